#!/usr/bin/python3
"""Independent reference for the rank filter tests.

Runs scipy.ndimage.rank_filter with mode 'mirror' (reflection about the edge pixel, which is not
repeated) over one image, once per job, and writes the results one after the other.

    scipy_rank.py IMAGE JOBS OUT

IMAGE: three little-endian int32 (height, width, planes), then height x width x planes bytes.
JOBS:  one job a line, "rows cols rank row_origin col_origin footprint": a rows x cols window per
       plane, rank counted from 0 (the minimum), the origins passed to SciPy for the row and column
       axes; footprint is "-" for the whole window, or rows x cols characters 0/1 row after row
       (the pixels of the window that take part).
OUT:   the result images of the jobs, each height x width x planes bytes, in job order.
"""
import sys

import numpy as np
from scipy import ndimage


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    image_path, jobs_path, out_path = argv[1:4]
    raw = np.fromfile(image_path, dtype=np.uint8)
    height, width, planes = (int(v) for v in np.frombuffer(raw[:12].tobytes(), dtype="<i4"))
    image = raw[12:].reshape(height, width, planes)
    results = []
    with open(jobs_path, encoding="ascii") as jobs:
        for line in jobs:
            if not line.strip():
                continue
            fields = line.split()
            rows, cols, rank, row_origin, col_origin = (int(v) for v in fields[:5])
            if fields[5] == "-":
                footprint = np.ones((rows, cols, 1), dtype=bool)
            else:
                footprint = (np.frombuffer(fields[5].encode("ascii"), dtype=np.uint8) == ord("1"))
                footprint = footprint.reshape(rows, cols, 1)
            results.append(ndimage.rank_filter(image, rank=rank, footprint=footprint,
                                               mode="mirror", origin=(row_origin, col_origin, 0)))
    np.concatenate([r.ravel() for r in results]).astype(np.uint8).tofile(out_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
