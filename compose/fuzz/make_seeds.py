#!/usr/bin/env python3
"""Writes the seed corpora of the compose fuzz targets: rule-set files into rulefiles/ and
track tables into tracktables/, in the layouts of compose/RuleSets.h and compose/TrackTable.h.
Each corpus holds sound files that reach every table and a few with one fault each.
Deterministic; the files are checked in.

    python3 compose/fuzz/make_seeds.py
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def rule_file(name, script, overrides=(), breaks=(), pair_first=None, pair_second=None,
              spacing=None, pairs=()):
    out = bytearray(104)
    struct.pack_into("<I", out, 0, 0x434A4B54)
    out[4:4 + len(name)] = name.encode("ascii")
    struct.pack_into("<I", out, 68, script)

    def here(header_at):
        struct.pack_into("<I", out, header_at, len(out))

    def codes(header_at, entries):
        if entries:
            here(header_at)
            out.extend(struct.pack("<H", len(entries)))
            for code, a, b in entries:
                out.extend(struct.pack("<HBB", code, a, b))

    def pair_table(header_at, table):
        if table:
            classes, matrix, triples = table
            here(header_at)
            at = len(out)
            out.extend(b"\0\0\0\0")
            out.extend(struct.pack("<H", classes))
            for cell in matrix:
                out.extend(struct.pack("<H", cell))
            struct.pack_into("<I", out, at, len(out))
            for triple in triples:
                out.extend(struct.pack("<8b", *triple))

    codes(80, overrides)
    pair_table(84, pair_first)
    pair_table(88, pair_second)
    if spacing:
        entries, values = spacing
        here(92)
        out.extend(struct.pack("<HH", len(entries), len(values)))
        for first, last, base in entries:
            out.extend(struct.pack("<HHH", first, last, base))
        for value in values:
            out.extend(struct.pack("<4b", *value))
    if pairs:
        here(96)
        out.extend(struct.pack("<H", len(pairs)))
        for first, second, a, b in pairs:
            out.extend(struct.pack("<HHbb", first, second, a, b))
    codes(100, breaks)
    return bytes(out)


def track_table(sections):
    out = bytearray(struct.pack("<H", 1024))
    for selectors, tracks in sections:
        body = bytearray(struct.pack("<H", len(selectors)))
        for style, text in selectors:
            raw = text.encode("ascii")
            body.extend(struct.pack("<H", style) + raw + b"\0" + (b"\0" if len(raw) % 2 == 0 else b""))
        body.extend(struct.pack("<H", len(tracks)))
        for number, points in tracks:
            body.extend(struct.pack("<BB", number & 0xFF, len(points)))
            for size, amount in points:
                body.extend(struct.pack("<hh", size, amount))
        out.extend(struct.pack("<H", len(body) + 2) + body)
    out.extend(struct.pack("<HH", 0, 0xBABE))
    return bytes(out)


def main():
    triples = [(0, 0, 0, 0, 0, 0, 0, 0), (10, 20, 30, 0, 1, 2, 3, 0), (-30, -20, -10, 0, -3, -2, -1, 0)]
    good = rule_file(
        "Good", 1,
        overrides=[(0x8141, 0x23, 0x27), (0x8160, 0x28, 0x28)],
        breaks=[(0x8142, 0x01, 0), (0x8145, 0x08, 0)],
        pair_first=(3, [0, 1, 0, 1, 2, 0, 0, 0, 1], triples),
        pair_second=(3, [0, 0, 0, 0, 1, 0, 0, 0, 2], triples),
        spacing=([(0x8140, 0x8142, 0), (0x8169, 0x8169, 3)],
                 [(1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (-5, -5, -4, -4)]),
        pairs=[(0x8150, 0x8151, 5, 7), (0x8169, 0x889F, -10, -5)])
    seeds = {
        "good-set": good,
        "spacing-table": rule_file("MS Mincho", 1, spacing=([(0x8140, 0x83FF, 0)], [(0, -1, 0, -1)] * 0x2C0),
                                   pairs=[(0x8169, 0x816A, -20, -10)]),
        "korean-set": rule_file("Korean", 3, overrides=[(0xA1A4, 0x27, 0x27)], breaks=[(0xA1A5, 0x03, 0)]),
        "header-only": rule_file("Empty", 1),
        "bad-signature": b"TKJD" + good[4:],
        "bad-triple-index": good[:-60] + struct.pack("<H", 40) + good[-58:],
        "bad-offset": good[:80] + struct.pack("<I", len(good) - 1) + good[84:],
        "short": good[:50],
    }
    folder = HERE / "rulefiles"
    folder.mkdir(exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)

    documented = (0, [(6, 0), (12, -10), (24, -20)])
    tables = {
        "documented": track_table([([(0, "")], [documented])]),
        "fonts-and-devices": track_table([
            ([(0, "Proof:"), (1, "A")], [documented, (1, [(4, 10), (72, 0)])]),
            ([(0, ":Batang"), (0, "Proof:Batang")], [(-2 & 0xFF, [(4, -20), (12, -50)])]),
            ([(2, "Other:A"), (0, "Missing")], [(2, [(1, 1)])]),
        ]),
        "no-points": track_table([([(0, "")], [(0, []), (1, [(12, 5)])])]),
    }
    odd = bytearray(tables["documented"])
    odd[2] |= 1
    tables["odd-size"] = bytes(odd)
    tables["no-end"] = tables["documented"][:-2]
    folder = HERE / "tracktables"
    folder.mkdir(exist_ok=True)
    for name, data in tables.items():
        (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
