#!/usr/bin/env python3
"""Writes resources/ko/cursors.lcr: the program's cursor set, cursors base + 0 to base + 44
for the two bases the start-up code chooses between (300 on screens of at least 120 dots per
inch vertically, 200 otherwise).

Each cursor is drawn below as a 16 x 16 mask ('#' black, '.' clear); the script outlines it in
white (every clear pixel touching a black one, diagonals included) so that it shows on any
background. The 200 set places the 16-pixel picture at the top left of the 32 x 32 cursor; the
300 set doubles every pixel before outlining, so its outline stays one pixel wide. A few
pictures are made from others: the vertical-text cursors turn their horizontal ones a quarter
turn clockwise. Numbers the tools never show get the arrow.

Deterministic. Run from the repository root:
    python3 devtools/cursors/draw_cursors.py resources/ko/cursors.lcr
With --check the file is compared instead of written (exit 1 when it differs).
Standard library only; the output is checked in.
"""

import sys

SIZE = 16
CURSOR = 32
COUNT = 45

# index: (hot x, hot y, 16 rows)
PICTURES = {}


def picture(index, hot_x, hot_y, rows):
    assert len(rows) == SIZE and all(len(r) == SIZE for r in rows), index
    assert set("".join(rows)) <= {"#", "."}, index
    PICTURES[index] = (hot_x, hot_y, rows)


ARROW = [
    "#...............",
    "##..............",
    "#.#.............",
    "#..#............",
    "#...#...........",
    "#....#..........",
    "#.....#.........",
    "#......#........",
    "#.......#.......",
    "#....#####......",
    "#..#.#..........",
    "#.#..#..........",
    "##....#.........",
    "#.....#.........",
    ".......#........",
    ".......#........",
]
picture(0, 0, 0, ARROW)

picture(1, 7, 7, [  # crosshair: the drawing tools
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#........",
    "................",
    "................",
    "#####.....#####.",
    "................",
    "................",
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#........",
    "................",
])

IBEAM = [
    "....###.###.....",
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#........",
    "......###.......",
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#........",
    "....###.###.....",
    "................",
]
picture(2, 7, 8, IBEAM)

picture(3, 3, 3, [  # cropping
    "...#............",
    "...#............",
    "...#............",
    "############....",
    "...#.......#....",
    "...#.......#....",
    "...#.......#....",
    "...#.......#....",
    "...#.......#....",
    "...#.......#....",
    "...#.......#....",
    "...#.......#....",
    "...#########....",
    "...........#....",
    "...........#....",
    "...........#....",
])

TEXT_PLACE = [  # loaded text, placed by hand
    "#...............",
    "##..............",
    "#.#.............",
    "#..#............",
    "####............",
    "................",
    "...###########..",
    "...#.........#..",
    "...#.#######.#..",
    "...#.........#..",
    "...#.#######.#..",
    "...#.........#..",
    "...#.#####...#..",
    "...#.........#..",
    "...###########..",
    "................",
]
picture(4, 0, 0, TEXT_PLACE)

picture(5, 0, 0, [  # graphic place: a drawing
    "#...............",
    "##..............",
    "#.#.............",
    "#..#............",
    "####............",
    "................",
    "...###########..",
    "...#.........#..",
    "...#.###.....#..",
    "...#.#.#.....#..",
    "...#.###.##..#..",
    "...#....#..#.#..",
    "...#.....##..#..",
    "...#.........#..",
    "...###########..",
    "................",
])
picture(6, 0, 0, [  # graphic place: a painted picture
    "#...............",
    "##..............",
    "#.#.............",
    "#..#............",
    "####............",
    "................",
    "...###########..",
    "...#.........#..",
    "...#.........#..",
    "...#.....##..#..",
    "...#....####.#..",
    "...#.#.#######..",
    "...####.######..",
    "...###########..",
    "...###########..",
    "................",
])
picture(7, 0, 0, [  # graphic place: a scanned image
    "#...............",
    "##..............",
    "#.#.............",
    "#..#............",
    "####............",
    "................",
    "...###########..",
    "...#.#.#.#.#.#..",
    "...##.#.#.#.##..",
    "...#.#.#.#.#.#..",
    "...##.#.#.#.##..",
    "...#.#.#.#.#.#..",
    "...##.#.#.#.##..",
    "...#.#.#.#.#.#..",
    "...###########..",
    "................",
])
picture(16, 0, 0, [  # graphic place: any other graphic
    "#...............",
    "##..............",
    "#.#.............",
    "#..#............",
    "####............",
    "................",
    "...###########..",
    "...##.......##..",
    "...#.#.....#.#..",
    "...#..#...#..#..",
    "...#...#.#...#..",
    "...#...#.#...#..",
    "...#..#...#..#..",
    "...#.#.....#.#..",
    "...###########..",
    "................",
])

picture(8, 7, 7, [  # horizontal resize
    "................",
    "................",
    "................",
    "................",
    "................",
    "...#.......#....",
    "..##.......##...",
    ".###########.#..",
    "..##.......##...",
    "...#.......#....",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
])
picture(10, 7, 7, [  # refusal: nothing to act on
    "................",
    ".....#####......",
    "...##.....##....",
    "..#.........#...",
    "..#.#......##...",
    ".#...#....#..#..",
    ".#....#..#...#..",
    ".#.....##....#..",
    ".#.....##....#..",
    ".#....#..#...#..",
    ".#...#....#..#..",
    "..##......#.#...",
    "..#.........#...",
    "...##.....##....",
    ".....#####......",
    "................",
])
picture(11, 7, 7, [  # resize along the rising diagonal
    "................",
    "........#####...",
    "..........###...",
    ".........#.##...",
    "........#...#...",
    ".......#........",
    "......#.........",
    ".....#..........",
    "....#...........",
    "...#............",
    "..#...#.........",
    "..##.#..........",
    "..###...........",
    "..#####.........",
    "................",
    "................",
])
picture(14, 7, 7, [  # the grabber hand
    "................",
    "......##........",
    "...##.#.#.......",
    "..#.#.#.#.#.....",
    "..#.#.#.#.##....",
    "..#.#.#.#.#.#...",
    "..#.......#.#...",
    "##.#........#...",
    "#..#........#...",
    "#...........#...",
    ".#..........#...",
    "..#.........#...",
    "..#........#....",
    "...#.......#....",
    "....#.....#.....",
    "....#######.....",
])
picture(15, 7, 7, [  # busy: an hourglass
    "..###########...",
    "...#.......#....",
    "...#.......#....",
    "...#.#####.#....",
    "....#.###.#.....",
    ".....#.#.#......",
    "......#.#.......",
    ".......#........",
    "......#.#.......",
    ".....#...#......",
    "....#..#..#.....",
    "...#...#...#....",
    "...#..###..#....",
    "...#.#####.#....",
    "..###########...",
    "................",
])

AUTOFLOW = [  # loaded text, flowing on by itself
    "................",
    "..#.............",
    ".###............",
    "#.#.#...........",
    "..#.........#...",
    "..#.........#...",
    "..#.........#...",
    "..#.........#...",
    "..#.........#...",
    "..#....#....#...",
    "..#....#....#...",
    "..#....#....#...",
    "..#....#....#...",
    "...####.####....",
    "................",
    "................",
]
picture(17, 2, 1, AUTOFLOW)
SEMI_AUTO = [  # loaded text, flowing one column at a time
    "................",
    "..#.............",
    ".###............",
    "#.#.#...........",
    "..#.........#...",
    "............#...",
    "..#.............",
    "............#...",
    "..#.............",
    "..#....#....#...",
    ".......#........",
    "..#....#....#...",
    ".......#........",
    "...#.#...#.#....",
    "................",
    "................",
]
picture(18, 2, 1, SEMI_AUTO)

picture(19, 0, 0, [  # context help
    "#...............",
    "##..............",
    "#.#.............",
    "#..#.......###..",
    "#...#.....#...#.",
    "#....#........#.",
    "#.....#......#..",
    "#......#....#...",
    "#.......#..#....",
    "#....#####.#....",
    "#..#.#..........",
    "#.#..#.....#....",
    "##....#.........",
    "#.....#.........",
    ".......#........",
    ".......#........",
])
picture(20, 7, 7, [  # rotating
    "................",
    ".....#####......",
    "...##.....##....",
    "..#.........#...",
    "..#.........#.#.",
    ".#...........##.",
    ".#.........####.",
    ".#.....#........",
    "........#.....#.",
    ".####.........#.",
    ".##...........#.",
    ".#.#.........#..",
    "...#.........#..",
    "....##.....##...",
    "......#####.....",
    "................",
])

MAGNIFIER = [
    "....#####.......",
    "...#.....#......",
    "..#.......#.....",
    ".#.........#....",
    ".#.........#....",
    ".#.........#....",
    ".#.........#....",
    ".#.........#....",
    "..#.......#.....",
    "...#.....##.....",
    "....#####.##....",
    "...........##...",
    "............##..",
    ".............##.",
    "..............#.",
    "................",
]


def with_rows(base, changes):
    rows = [list(r) for r in base]
    for y, x, c in changes:
        rows[y][x] = c
    return ["".join(r) for r in rows]


MINUS = [(5, x, "#") for x in range(4, 9)]
PLUS = MINUS + [(y, 6, "#") for y in range(3, 8)]
picture(21, 6, 5, with_rows(MAGNIFIER, PLUS))
picture(22, 6, 5, with_rows(MAGNIFIER, MINUS))
picture(27, 6, 5, MAGNIFIER)

picture(28, 7, 8, [  # a tool refused on the current layer
    "....###.###.....",
    ".......#........",
    ".......#........",
    ".......#........",
    ".......#.#####..",
    ".......##.....#.",
    ".......##....##.",
    "......###...#.#.",
    ".......##..#..#.",
    ".......##.#...#.",
    ".......###....#.",
    ".......#.#####..",
    ".......#........",
    ".......#........",
    "....###.###.....",
    "................",
])

LINK_HAND = [  # a hand pointing at a hyperlink
    ".....##.........",
    "....#..#........",
    "....#..#........",
    "....#..#........",
    "....#..###......",
    "....#..#..###...",
    ".##.#..#..#..##.",
    "#..##........#.#",
    "#...#..........#",
    ".#.............#",
    "..#............#",
    "..#...........#.",
    "...#..........#.",
    "....#........#..",
    ".....#.......#..",
    ".....#########..",
]
picture(35, 5, 0, LINK_HAND)
picture(36, 5, 0, with_rows(LINK_HAND, [(11, 8, "#"), (11, 9, "#"), (12, 7, "#"), (12, 10, "#"),
                                        (13, 8, "#"), (13, 9, "#")]))

picture(39, 0, 0, [  # the pointer carrying a thread
    "#...............",
    "##..............",
    "#.#.............",
    "#..#............",
    "#...#...........",
    "#....#..........",
    "#.....#.........",
    "#......#........",
    "#....####.......",
    "#..#.#..........",
    "#.#...#...##.##.",
    "##....#..#..#..#",
    "#......#.#..#..#",
    "...........#.##.",
    "................",
    "................",
])


def quarter_turn(hot_x, hot_y, rows):
    """The picture turned a quarter turn clockwise (its hot spot with it)."""
    turned = ["".join(rows[SIZE - 1 - x][y] for x in range(SIZE)) for y in range(SIZE)]
    return SIZE - 1 - hot_y, hot_x, turned


for vertical, horizontal in ((40, 4), (41, 17), (42, 18), (43, 2)):
    picture(vertical, *quarter_turn(*PICTURES[horizontal]))


def mirrored(hot_x, hot_y, rows):
    return SIZE - 1 - hot_x, hot_y, [r[::-1] for r in rows]


picture(12, *mirrored(*PICTURES[11]))                # the falling diagonal
picture(9, *quarter_turn(*PICTURES[8]))               # vertical resize


def cursor_rows(index, scale):
    hot_x, hot_y, rows = PICTURES.get(index, PICTURES[0])
    black = [[False] * CURSOR for _ in range(CURSOR)]
    for y in range(SIZE):
        for x in range(SIZE):
            if rows[y][x] == "#":
                for dy in range(scale):
                    for dx in range(scale):
                        black[y * scale + dy][x * scale + dx] = True
    out = []
    for y in range(CURSOR):
        row = []
        for x in range(CURSOR):
            if black[y][x]:
                row.append("#")
                continue
            near = any(0 <= y + dy < CURSOR and 0 <= x + dx < CURSOR and black[y + dy][x + dx]
                       for dy in (-1, 0, 1) for dx in (-1, 0, 1))
            row.append("o" if near else ".")
        out.append("".join(row))
    hx = min(CURSOR - 1, hot_x * scale + scale // 2)
    hy = min(CURSOR - 1, hot_y * scale + scale // 2)
    return hx, hy, out


NAMES = {
    0: "arrow", 1: "crosshair: the drawing tools", 2: "text I-beam", 3: "cropping",
    4: "text place, by hand", 5: "graphic place: a drawing", 6: "graphic place: a painting",
    7: "graphic place: a scanned image", 8: "horizontal resize", 9: "vertical resize",
    10: "refusal", 11: "resize on the rising diagonal", 12: "resize on the falling diagonal",
    14: "grabber hand", 15: "busy (the system's wait cursor is shown instead)",
    16: "graphic place: another graphic", 17: "text place, autoflow",
    18: "text place, one column at a time", 19: "context help", 20: "rotating",
    21: "zoom in", 22: "zoom out", 27: "zoom at the end of its range",
    28: "tool refused on the current layer", 35: "hand over a hyperlink",
    36: "hand over a URL hyperlink", 39: "pointer carrying a thread",
    40: "vertical text place, by hand", 41: "vertical text place, autoflow",
    42: "vertical text place, one column at a time", 43: "vertical text I-beam",
}


def script():
    lines = [
        "# The program's cursors, base + index for the bases 200 (ordinary screens) and 300",
        "# (screens of at least 120 dots per inch). Written by devtools/cursors/draw_cursors.py:",
        "# edit the pictures there and run it again.",
        "",
    ]
    for base, scale in ((200, 1), (300, 2)):
        for index in range(COUNT):
            hx, hy, rows = cursor_rows(index, scale)
            lines.append(f"# {index}: {NAMES.get(index, 'unused by the tools: the arrow')}")
            lines.append(f"cursor {base + index} {hx} {hy} {{")
            lines.extend(f'  "{r}"' for r in rows)
            lines.append("}")
    return "\n".join(lines) + "\n"


def main(argv):
    check = "--check" in argv
    paths = [a for a in argv[1:] if a != "--check"]
    if len(paths) != 1:
        sys.stderr.write("usage: draw_cursors.py [--check] resources/ko/cursors.lcr\n")
        return 2
    text = script()
    if check:
        try:
            with open(paths[0], encoding="ascii") as f:
                same = f.read() == text
        except OSError:
            same = False
        if not same:
            sys.stderr.write(f"{paths[0]} is not what draw_cursors.py writes\n")
        return 0 if same else 1
    with open(paths[0], "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
