#!/usr/bin/env python3
"""Writes the byte-order fixtures of store/tests: runs of stored records as the platform of
the other byte order writes them (typeNN.foreign) and as this platform holds them
(typeNN.native).

Each record starts as pseudo-random native bytes with chosen kinds, models and flags; the
foreign bytes are derived from them field by field from the record layouts below, going the
other way from the program's converter: words and longs are written high byte first, flag
words mirrored, and bit-field words packed from the high bit down. Bytes the layouts do not
name are the same in both files.

The native files describe a translation with no upper-subsystem hooks registered, so fields
owned by colours, print settings, images and links stay as read.

Run from the repository root:
    python3 devtools/recordfixtures/make_byteorder_fixtures.py store/tests/data/byteorder
Standard library only; the outputs are checked in.
"""

import os
import random
import sys

# ---- field operations -------------------------------------------------------------------
# ("w", offset, count)   16-bit values
# ("l", offset, count)   32-bit values
# ("f", offset)          a word of single-bit flags
# ("bf", offset, widths) a word of bit fields, widths listed from bit 0 upward


def w(off, n=1):
    return [("w", off, n)]


def ws(first, last):
    """The words first, first + 2, ..., last."""
    return [("w", first, (last - first) // 2 + 1)]


def l(off, n=1):
    return [("l", off, n)]


def f(off):
    return [("f", off)]


def bf(off, widths):
    assert sum(widths) == 16
    return [("bf", off, widths)]


def shift(ops, base):
    return [(op[0], op[1] + base) + tuple(op[2:]) for op in ops]


def le16(rec, off):
    return rec[off] | rec[off + 1] << 8


def encode(native, ops):
    """The foreign bytes of a native record."""
    foreign = bytearray(native)
    touched = set()
    for op in ops:
        kind, off = op[0], op[1]
        if kind in ("w", "l"):
            size = 2 if kind == "w" else 4
            for i in range(op[2]):
                at = off + i * size
                foreign[at:at + size] = native[at:at + size][::-1]
                touched.update(range(at, at + size))
            continue
        value = le16(native, off)
        if kind == "f":
            stored = int(format(value, "016b")[::-1], 2)
        else:
            stored, low = 0, 0
            for width in op[2]:
                field = (value >> low) & ((1 << width) - 1)
                stored |= field << (16 - low - width)
                low += width
        foreign[off:off + 2] = stored.to_bytes(2, "big")
        touched.update((off, off + 1))
    return foreign, touched


def check_ops(ops, size):
    seen = set()
    for op in ops:
        width = {"w": 2, "l": 4}.get(op[0], 2) * (op[2] if op[0] in ("w", "l") else 1)
        span = set(range(op[1], op[1] + width))
        assert max(span) < size, ("past the record", op, size)
        assert not (span & seen), ("converted twice", op)
        seen |= span


# ---- record layouts -----------------------------------------------------------------------

def type_spec():
    return ws(0, 12) + ws(16, 30)


def para_spec():
    ops = w(0) + l(6) + ws(10, 34) + w(36) + w(40) + w(42)
    for rule in (44, 62):
        ops += w(rule) + l(rule + 4) + ws(rule + 8, rule + 16)
    return ops + ws(80, 90)


def tab_spec():
    ops = w(0)
    for stop in range(40):
        ops += w(4 + 4 * stop)
    return ops


def seg_xform():
    return l(0) + l(4) + w(8) + l(10, 2) + l(18) + l(22)


def page_record():
    return (f(0) + w(2) + w(4) + w(6) + l(8) + l(12) + ws(16, 30) + w(32, 84) + w(200, 120) +
            w(440) + w(442) + l(444) + l(448, 4) + l(464) + l(468))


def seg_ref(at):
    return w(at) + l(at + 2) + w(at + 6) + l(at + 8)


def segment(rec, base=0):
    kind = rec[base]
    ops = bf(0, [8] + [1] * 8) + f(2) + w(4) + l(6, 2) + ws(16, 26) + l(28)
    if kind == 1:
        ops += l(32) + l(36) + ws(44, 52) + l(54, 2) + l(62) + w(66) + l(68)
    elif kind == 3:
        ops += l(34) + l(40) + l(44)
    elif kind in (4, 5):
        ops += (l(34) + ws(40, 44) + f(46) + f(48) + w(50, 4) + ws(64, 68) + l(70, 21) +
                l(154) + l(158) + l(162) + seg_ref(166) + seg_ref(178) + l(190, 2))
    elif kind == 12:
        ops += (l(34) + ws(40, 46) + l(48) + l(52) + w(58) + l(60) + f(66) + f(68) +
                w(70, 4) + ws(84, 88) + l(90, 21) + l(174) + l(178) + l(182) +
                seg_ref(186) + seg_ref(198) + l(210, 2))
    elif kind == 14:
        ops += l(32) + l(36) + w(40) + l(42)
    elif kind in (2, 6, 7, 8, 9, 10, 15):
        ops += l(32, 2) + l(40, 2) + w(48) + l(52) + w(64) + w(66) + l(76)
        if kind == 6:
            ops += l(68) + l(72) + w(80) + w(82)
    elif kind == 11:
        ops += l(32, 2) + l(40, 2) + w(48) + l(52) + w(60)
    ops += f(218) + l(220) + w(224)
    for at in range(226, 255, 4):
        ops += l(at)
    return shift(ops, base)


def state_record():
    ops = (f(0) + ws(2, 20) + l(22) + ws(26, 34) + l(36) + l(40) + ws(44, 54) + l(56, 4) +
           l(72, 2) + w(912) + w(914) + f(916) + ws(918, 926) + l(930) + l(934) + l(938))
    # the defaults block, 942-2305
    ops += l(944) + ws(950, 956)
    ops += shift(type_spec(), 960) + shift(para_spec(), 998) + shift(tab_spec(), 1090)
    ops += (w(1256, 4) + w(1264) + w(1266) + ws(1284, 1288) + ws(1330, 1336) + w(1370) +
            f(1420) + f(1422) + ws(1424, 1432) + ws(2220, 2228) + w(2232) + l(2234) + l(2238) +
            ws(2242, 2252) + w(2256) + l(2258, 2) + l(2266, 2) + w(2274, 4) + w(2282, 8))
    ops += (f(2306) + l(2308) + l(2312) + ws(2316, 2332) + l(2334) + f(2338) + w(2340) +
            l(2342) + l(2346) + ws(2350, 2358) + l(2424, 2) + w(2432) + w(2442) + w(2444) +
            w(2446) + w(2450) + f(2452) + l(2454) + ws(2458, 2462) + w(2464, 5))
    return ops


def ink_slots(at):
    ops = []
    for slot in range(8):
        ops += l(at + 6 * slot) + w(at + 6 * slot + 4)
    return ops


def color_record(rec):
    ops = bf(32, [1] * 8 + [2, 2] + [1] * 4) + bf(34, [1, 1, 1, 3] + [1] * 10) + w(36)
    model = le16(rec, 36)
    if model == 0:
        ops += w(38, 4)
    elif model == 4:
        ops += w(38) + ink_slots(40)
    return (ops + w(88, 4) + w(96, 4) + w(116) + ink_slots(118) + l(170) + ws(174, 182) +
            w(204) + l(206))


def index_topic(rec):
    ops = f(0)
    ops += w(2, 28) if le16(rec, 0) & 1 else w(2) + w(4)
    return ops + l(58)


def link_marker(rec):
    ops = w(0)
    subtype = rec[3]
    if subtype == 1:
        ops += f(6) + l(8) + l(12)
    elif subtype in (2, 3, 5, 6):
        ops += w(4) + w(6) + l(8)
    elif subtype in (4, 7):
        ops += w(4) + w(6) + l(8) + l(12) + l(16) + l(20)
    return ops + l(24)


def print_record():
    return (f(0) + f(2) + bf(4, [1, 2, 1, 2] + [1] * 7 + [3]) + ws(6, 14) + ws(208, 216) +
            w(362) + bf(492, [1] * 12 + [2, 1, 1]) + w(514) + l(520))


def layer_record():
    return f(32) + w(34) + w(36, 3) + l(42)


LAYOUTS = {
    5: (472, lambda r: page_record()),
    6: (22, lambda r: w(8) + l(10) + w(14) + w(16) + l(18)),
    7: (52, lambda r: ws(0, 12) + w(14, 16) + l(48)),
    9: (16, lambda r: w(0) + bf(2, [3, 1, 1, 3, 1, 1, 1, 5]) + bf(4, [1] * 5 + [3, 8]) + ws(6, 14)),
    11: (92, lambda r: para_spec()),
    12: (164, lambda r: tab_spec()),
    16: (332, lambda r: l(292) + l(296) + l(300) + ws(306, 316) + w(326) + l(328)),
    17: (4, lambda r: l(0)),
    18: (294, lambda r: w(0) + segment(r, 4) + l(262) + w(266) + shift(seg_xform(), 268)),
    19: (94, lambda r: w(66) + w(88) + w(90)),
    20: (354, lambda r: f(0) + shift(tab_spec(), 2) + shift(para_spec(), 166) +
         shift(type_spec(), 258) + l(328) + l(332) + w(336) + l(338) + l(342) + l(346) + l(350)),
    21: (210, color_record),
    24: (2474, lambda r: state_record()),
    25: (258, lambda r: segment(r)),
    26: (40, lambda r: ws(0, 18) + l(20) + bf(24, [1] * 10 + [6]) + l(26) + ws(30, 34) + l(36)),
    27: (24, lambda r: ws(0, 4) + l(6) + ws(10, 16) + f(18) + l(20)),
    28: (38, lambda r: type_spec()),
    30: (294, lambda r: f(0) + w(2)),
    31: (62, index_topic),
    32: (14, lambda r: l(0) + l(4) + f(8) + l(10)),
    33: (28, link_marker),
    37: (562, lambda r: w(298) + w(300, 128) + w(556) + l(558)),
    40: (26, lambda r: seg_xform()),
    44: (31, lambda r: w(1) + l(3) + l(23) + l(27)),
    45: (524, lambda r: print_record()),
    47: (508, lambda r: w(32) + w(34) + shift(page_record(), 36)),
    48: (64, lambda r: f(52) + ws(54, 58) + l(60)),
    49: (46, lambda r: layer_record()),
    50: (64, lambda r: ws(0, 4) + w(46) + w(48) + f(50) + ws(52, 60)),
    51: (72, lambda r: ws(64, 70)),
    52: (34, lambda r: w(0) + w(2) + ws(10, 16) + l(20) + l(24) + l(28) + w(32)),
}


# ---- the records of each fixture ---------------------------------------------------------

def set16(rec, off, value):
    rec[off:off + 2] = (value & 0xFFFF).to_bytes(2, "little")


def shape(rec, kind, index):
    """Sets what selects a record's layout, and the fix-up inputs."""
    if kind in (25, 18):
        base = 0 if kind == 25 else 4
        kinds = [1, 3, 4, 5, 12, 14, 6, 2, 11, 13, 0, 16] if kind == 25 else [1, 6, 12]
        rec[base] = kinds[index % len(kinds)]
    elif kind == 21:
        set16(rec, 36, [0, 2, 4, 9][index % 4])
        if index % 4 == 2:
            set16(rec, 38, 0x1234)  # an ink-mix count far beyond the eight slots
    elif kind == 31:
        # A directory element, and a topic head that carries the added mark.
        set16(rec, 0, 0x0001 if index % 2 == 0 else 0x0082)
    elif kind == 33:
        rec[3] = index % 9  # subtypes 0-8: 0 and 8 name no fields
    elif kind == 49:
        set16(rec, 34, [5, 27][index % 2])
    elif kind == 19:
        # Valid and invalid character-set and pitch bytes; names are NUL-terminated text.
        rec[64] = [0, 128, 3, 255, 77][index % 5]
        rec[65] = [0x21, 0x00, 0x55, 0x60, 0x10][index % 5]
        name = ("Face %d" % index).encode()
        rec[0:64] = name + bytes(64 - len(name))


RECORD_COUNTS = {25: 12, 18: 3, 21: 4, 31: 2, 33: 9, 49: 2, 19: 5, 45: 2, 24: 1}


def fix_font(native):
    out = bytearray(native)
    family = out[65] & 0xF0
    if family < 0x10 or family > 0x50:
        out[65] = 0x20
    if out[64] not in (0, 1, 2, 128, 129, 136, 255):
        out[64] = 0
    return out


def file_spec_fields(rng, foreign, base):
    """The other platform's private spec fields: nonzero there, cleared here."""
    for lo, hi in ((2, 6), (7, 8), (12, 16), (276, 292)):
        for at in range(lo, hi):
            foreign[base + at] = rng.randrange(1, 256)


def make_fixture(kind):
    size, layout = LAYOUTS[kind]
    rng = random.Random(kind * 7919)
    natives, foreigns = bytearray(), bytearray()
    for index in range(RECORD_COUNTS.get(kind, 3)):
        native = bytearray(rng.randrange(256) for _ in range(size))
        shape(native, kind, index)
        ops = layout(native)
        check_ops(ops, size)
        foreign, _ = encode(native, ops)
        if kind == 19:
            native = fix_font(native)
        if kind == 30:
            for lo, hi in ((2, 6), (7, 8), (12, 16), (276, 292)):
                native[2 + lo:2 + hi] = bytes(hi - lo)
            foreign, _ = encode(native, layout(native))
            file_spec_fields(rng, foreign, 2)
        natives += native
        foreigns += foreign
    return foreigns, natives


def make_byte_stream(count):
    """Type 41: only the stream's two leading words are converted."""
    rng = random.Random(41 + count)
    native = bytearray(rng.randrange(256) for _ in range(count))
    foreign = bytearray(native)
    for at in range(0, min(count, 4) - 1, 2):
        foreign[at:at + 2] = native[at:at + 2][::-1]
    return foreign, native


def write(folder, name, foreign, native):
    with open(os.path.join(folder, name + ".foreign"), "wb") as out:
        out.write(foreign)
    with open(os.path.join(folder, name + ".native"), "wb") as out:
        out.write(native)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "store/tests/data/byteorder"
    os.makedirs(folder, exist_ok=True)
    for kind in sorted(LAYOUTS):
        write(folder, "type%02d" % kind, *make_fixture(kind))
    write(folder, "type41", *make_byte_stream(10))
    write(folder, "type41-short", *make_byte_stream(3))


if __name__ == "__main__":
    main()
