#!/usr/bin/env python3
"""Writes the checksum the compiler cache takes for the test programs' precompiled header.

GCC writes a different precompiled header each time it compiles the same one, and the cache
hashes the header a source is compiled with: a tree that compiled the header itself, or took
another one from the cache, would miss every test source compiled elsewhere. With
pch_external_checksum the cache hashes <header>.gch.sum instead, which this script fills with
what the header is made of: the compile command (with the source and build folders left out)
and the text of every file the compiler reads for it.

    PchChecksum.py --compile-commands FILE --output FILE.gch.sum --object OBJECT
                   --source-dir DIR --build-dir DIR
"""

import argparse
import hashlib
import json
import os
import shlex
import subprocess
import sys
import tempfile


def pch_command(compile_commands, obj):
    with open(compile_commands, encoding="utf-8") as f:
        for entry in json.load(f):
            words = shlex.split(entry["command"])
            if "-o" in words and words[words.index("-o") + 1] == obj:
                return entry["directory"], words
    raise SystemExit(f"PchChecksum: no compile command writes {obj}")


def dependencies(directory, words, depfile):
    """The files the compiler reads for the header, by a preprocessor run with its flags."""
    run = []
    skip = 0
    for word in words:
        if skip:
            skip -= 1
            continue
        if word in ("-o", "-MT", "-MF", "-MQ"):
            skip = 1
            continue
        if word in ("-MD", "-MMD", "-c"):
            continue
        run.append(word)
    run += ["-M", "-MF", depfile]
    subprocess.run(run, cwd=directory, check=True, stdout=subprocess.DEVNULL)
    with open(depfile, encoding="utf-8") as f:
        text = f.read().replace("\\\n", " ")
    return text.split(":", 1)[1].split()


def main(argv):
    parser = argparse.ArgumentParser()
    for name in ("--compile-commands", "--output", "--object", "--source-dir", "--build-dir"):
        parser.add_argument(name, required=True)
    args = parser.parse_args(argv)

    directory, words = pch_command(args.compile_commands, args.object)
    folders = [(os.path.abspath(args.build_dir), "<build>"),
               (os.path.abspath(args.source_dir), "<source>")]

    def neutral(text):
        for folder, token in folders:
            text = text.replace(folder, token)
        return text

    digest = hashlib.sha256()
    digest.update(neutral(" ".join(words)).encode())
    with tempfile.TemporaryDirectory() as scratch:
        for dep in dependencies(directory, words, os.path.join(scratch, "pch.d")):
            path = os.path.join(directory, dep)
            digest.update(b"\0" + neutral(os.path.abspath(path)).encode() + b"\0")
            with open(path, "rb") as f:
                digest.update(f.read())
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(digest.hexdigest() + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
