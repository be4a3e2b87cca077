"""The differences the wrap benchmark makes, made by GEOS through shapely.

Run with Debian's /usr/bin/python3 (python3-shapely):
    wrap_shapely.py PAGE.json ROUNDS

PAGE.json is {"blocks": [[left, top, right, bottom], ...], "objects": [[[x, y], ...], ...]}:
every block rectangle less each object outline that meets it, one after the other, as the
benchmark's recomputation takes them. Prints the median milliseconds of one page's differences
over ROUNDS rounds.
"""

import json
import statistics
import sys
import time

from shapely.geometry import Polygon, box


def main():
    with open(sys.argv[1]) as f:
        page = json.load(f)
    rounds = int(sys.argv[2])
    blocks = [box(*b) for b in page["blocks"]]
    objects = [Polygon(o) for o in page["objects"]]
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        for b in blocks:
            area = b
            for o in objects:
                if area.intersects(o):
                    area = area.difference(o)
        times.append((time.perf_counter() - start) * 1000.0)
    print("%.6f" % statistics.median(times))


if __name__ == "__main__":
    main()
