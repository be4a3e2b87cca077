"""Judges the results of the region tests with GEOS, through shapely.

Run with Debian's /usr/bin/python3 (python3-shapely):
    region_oracle.py CASES.json RESULTS.txt

CASES.json is a list of cases, each
    {"a": [ring, ...], "b": [ring, ...], "op": OP, "result": [ring, ...]}
where a ring is a list of [x, y] points (the closing point not repeated). The rings of "a"
make one shape by the even-odd rule, as do those of "b" and those of "result". GEOS nodes the
rings' sides and cuts the plane into faces; a face belongs to the shape when a ray from a
point inside it crosses the rings' sides an odd number of times, each side counted as often
as it occurs. (GEOS's own repair of an invalid ring would count a side lying on another side
once, so that a spike out and back along a side would enclose something.)
OP names the expected shape:
    "and" a inside b, "a-b" a outside b, "b-a" b outside a, "a" a alone.
RESULTS.txt gets one line per case, in order:
    <index> <area of result xor expected> <area of expected>
"""

import json
import sys

from shapely.geometry import GeometryCollection, LineString
from shapely.ops import polygonize, unary_union


def crossings(rings, point):
    x, y = point.x, point.y
    count = 0
    for ring in rings:
        for i, (x1, y1) in enumerate(ring):
            x2, y2 = ring[(i + 1) % len(ring)]
            if (y1 > y) != (y2 > y) and x1 + (y - y1) * (x2 - x1) / (y2 - y1) > x:
                count += 1
    return count


def even_odd(rings):
    sides = []
    for ring in rings:
        for i, start in enumerate(ring):
            end = ring[(i + 1) % len(ring)]
            if tuple(start) != tuple(end):
                sides.append(LineString([start, end]))
    if not sides:
        return GeometryCollection()
    faces = polygonize(unary_union(sides))
    return unary_union([f for f in faces if crossings(rings, f.representative_point()) % 2 == 1])


def expected(case):
    a = even_odd(case["a"])
    b = even_odd(case["b"])
    op = case["op"]
    if op == "and":
        return a.intersection(b)
    if op == "a-b":
        return a.difference(b)
    if op == "b-a":
        return b.difference(a)
    if op == "a":
        return a
    raise ValueError("unknown op " + op)


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    with open(sys.argv[2], "w") as out:
        for index, case in enumerate(cases):
            want = expected(case)
            got = even_odd(case["result"])
            out.write("%d %.9g %.9g\n" % (index, got.symmetric_difference(want).area, want.area))


if __name__ == "__main__":
    main()
