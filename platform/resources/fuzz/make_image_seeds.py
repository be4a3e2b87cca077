#!/usr/bin/env python3
"""Writes the seed corpus of the resource image fuzzer into images/.

Real modules are compiled by rescomp from scripts of the tree; the damaged ones are derived
from them, each with one fault, and most with the checksum made right again so that the
fault reaches the structural checks. The files are checked in: a file written by today's
compiler must still load tomorrow, and platform_resources_tests checks each seed against
what the reader must answer for it.

    platform/resources/fuzz/make_image_seeds.py build/release/bin/rescomp
"""
import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[2]
IMAGES = HERE / "images"

HEADER = 40
STRING_ENTRY = 12
DATA_ENTRY = 20


def compile_scripts(rescomp, scripts):
    with tempfile.TemporaryDirectory() as folder:
        out = pathlib.Path(folder) / "out.rsl"
        subprocess.run([rescomp, "--library", str(out)] + [str(ROOT / s) for s in scripts],
                       check=True)
        return bytearray(out.read_bytes())


def reseal(image):
    struct.pack_into("<I", image, 12, zlib.crc32(bytes(image[16:])) & 0xFFFFFFFF)
    return image


def counts(image):
    strings, = struct.unpack_from("<I", image, 20)
    data, = struct.unpack_from("<I", image, 28)
    return strings, data


def data_entry(image, type_, key):
    """The offset of the data entry of `type_` with integer id or name `key`."""
    strings, data = counts(image)
    table = HEADER + strings * STRING_ENTRY
    for n in range(data):
        at = table + n * DATA_ENTRY
        t, id_, flags, name_length, name_offset = struct.unpack_from("<HHHHI", image, at)
        name = bytes(image[name_offset:name_offset + name_length]).decode() if flags & 1 else None
        if t == type_ and (name == key if isinstance(key, str) else (name is None and id_ == key)):
            return at
    raise KeyError((type_, key))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_image_seeds.py RESCOMP")
    rescomp = sys.argv[1]
    sample = compile_scripts(rescomp, ["devtools/rescomp/tests/data/sample.lcr"])
    templates = compile_scripts(rescomp, ["platform/resources/fuzz/scripts/templates.lcr"])
    seeds = {
        "sample.rsl": sample,
        "templates.rsl": templates,
        "shell-messages.rsl": compile_scripts(rescomp, ["filters/shell/tests/data/shell.lcr"]),
        "filter-hostima.rsl": compile_scripts(
            rescomp, ["filters/shell/resources/common.lcr", "filters/shell/resources/hostima.lcr"]),
        "empty.rsl": reseal(bytearray(b"LCRS" + struct.pack("<HHIIIIIIII", 1, HEADER, HEADER, 0,
                                                              949, 0, HEADER, 0, HEADER, 0))),
    }

    strings, _ = counts(sample)
    damaged = {}
    damaged["damaged-truncated.rsl"] = sample[:len(sample) // 2]
    flipped = bytearray(sample)
    flipped[-1] ^= 0x01
    damaged["damaged-checksum.rsl"] = flipped
    version = bytearray(sample)
    struct.pack_into("<H", version, 4, 2)
    damaged["damaged-version.rsl"] = reseal(version)
    past_end = bytearray(sample)
    struct.pack_into("<I", past_end, HEADER + 4, len(sample))
    damaged["damaged-text-past-end.rsl"] = reseal(past_end)
    huge = bytearray(sample)
    struct.pack_into("<I", huge, 28, 0x0CCCCCCC)
    damaged["damaged-huge-count.rsl"] = reseal(huge)
    unsorted = bytearray(sample)
    first = sample[HEADER:HEADER + STRING_ENTRY]
    unsorted[HEADER:HEADER + STRING_ENTRY] = sample[HEADER + STRING_ENTRY:HEADER + 2 * STRING_ENTRY]
    unsorted[HEADER + STRING_ENTRY:HEADER + 2 * STRING_ENTRY] = first
    damaged["damaged-unsorted.rsl"] = reseal(unsorted)
    overlap = bytearray(sample)
    struct.pack_into("<I", overlap, data_entry(sample, 302, "Prolog") + 8, HEADER + strings * STRING_ENTRY)
    damaged["damaged-name-in-table.rsl"] = reseal(overlap)
    # A sound module holding a dialog whose item count runs past its items.
    dialog = bytearray(templates)
    payload, = struct.unpack_from("<I", dialog, data_entry(templates, 5, 200) + 12)
    items, = struct.unpack_from("<H", dialog, payload + 6)
    struct.pack_into("<H", dialog, payload + 6, items + 1)
    damaged["damaged-dialog.rsl"] = reseal(dialog)

    IMAGES.mkdir(exist_ok=True)
    for name, image in {**seeds, **damaged}.items():
        (IMAGES / name).write_bytes(bytes(image))
        print(f"{name}: {len(image)} bytes")


if __name__ == "__main__":
    main()
