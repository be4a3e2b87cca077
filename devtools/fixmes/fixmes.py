#!/usr/bin/env python3
"""Lists every FIXME(<subsystem>) whose subsystem's folder is built now.

A FIXME(<subsystem>) marks what stands in for a subsystem that is not built yet (a neutral
service entry, a stand-in of the shell). Once the folder of that subsystem is in the build, the
mark is stale: the stand-in should give way to the folder's own code, or the mark should name
the part that is still missing. The folders built are those of LC_FOLDERS in the top
CMakeLists.txt. A subsystem names a folder when it is the folder's path or the last part of it,
compared without case, spaces, '-' and '_' ("story editor" is storyeditor/, "fontmap" is
platform/fontmap/); a whole path is matched before a last part ("store" is store/, not
platform/store/). Some subsystems go by a name of their own, not their folder's (the layout
view is view/): BUILT_BY_NAME lists those whose code is built, with the folder that holds it,
and a mark that names one is stale too once that folder (or the top folder it lies in) is
built. A mark that waits for a part still missing names that part ("FIXME(frame inset
outline)"), not the subsystem it will belong to.

    fixmes.py [--root DIR]     exit 0 when no mark is stale, 1 with the list, 2 on bad input
"""

import argparse
import os
import re
import sys

MARK = re.compile(r"FIXME\(([^()\n]+)\)")
FOLDER_LIST = re.compile(r"set\(\s*LC_FOLDERS\b([^)]*)\)", re.S)
# Folders that are not sources of ours: build trees, version control, test pictures.
SKIPPED = (".git", "screenshots")
SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".ipp", ".py", ".cmake", ".txt", ".md",
            ".rc", ".sh")


# Subsystems built under a name that is not their folder's, and the folder that holds each.
BUILT_BY_NAME = {
    "layout view": "view",
    "the layout view": "view",
    "placed images": "exchange/place",
    "selection": "edit",
    "layout tools": "tools",
    "publication window list": "app",
    "open story list": "text",
    "palette windows": "palettes",
    "print settings": "print",
    "links": "exchange/links",
    "links manager": "exchange/links/manager",
}


def built_folders(root):
    """The folders of LC_FOLDERS in root/CMakeLists.txt; ValueError when there is no list."""
    path = os.path.join(root, "CMakeLists.txt")
    with open(path, encoding="utf-8") as text:
        found = FOLDER_LIST.search(text.read())
    if not found:
        raise ValueError(f"{path}: no set(LC_FOLDERS ...)")
    folders = []
    for line in found.group(1).splitlines():
        line = line.split("#", 1)[0].strip()
        folders.extend(word for word in line.split() if word)
    return folders


def plain(name):
    return re.sub(r"[\s_\-]+", "", name).lower()


def folder_of(subsystem, folders):
    """The folder built that `subsystem` names, or None."""
    wanted = plain(subsystem)
    for name, folder in BUILT_BY_NAME.items():
        if wanted == plain(name) and any(folder == built or folder.startswith(built + "/")
                                         for built in folders):
            return folder
    for folder in folders:
        if wanted == plain(folder):
            return folder
    for folder in folders:
        if wanted == plain(folder.rsplit("/", 1)[-1]):
            return folder
    return None


def is_build_tree(path):
    return os.path.isfile(os.path.join(path, "CMakeCache.txt"))


def source_files(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(s for s in subfolders
                               if s not in SKIPPED and not is_build_tree(os.path.join(folder, s)))
        for name in sorted(files):
            if name.endswith(SUFFIXES) or name == "CMakeLists.txt":
                yield os.path.join(folder, name)


def stale_marks(root):
    """(file, line, subsystem, folder) of every mark whose folder is built."""
    folders = built_folders(root)
    # The lister's own folder: its texts and fixtures name subsystems as examples.
    own = os.path.dirname(os.path.abspath(__file__)) + os.sep
    stale = []
    for path in source_files(root):
        if os.path.abspath(path).startswith(own):
            continue
        try:
            with open(path, encoding="utf-8", errors="replace") as text:
                lines = text.readlines()
        except OSError:
            continue
        for number, line in enumerate(lines, 1):
            for mark in MARK.finditer(line):
                folder = folder_of(mark.group(1), folders)
                if folder:
                    stale.append((os.path.relpath(path, root), number, mark.group(1), folder))
    return stale


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    try:
        stale = stale_marks(root)
    except (OSError, ValueError) as error:
        print(f"fixmes: {error}", file=sys.stderr)
        return 2
    for path, number, subsystem, folder in stale:
        print(f"{path}:{number}: FIXME({subsystem}): {folder}/ is built")
    if stale:
        print(f"fixmes: {len(stale)} mark(s) name a subsystem whose folder is built")
        return 1
    print("fixmes: every FIXME names a subsystem not built yet")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
