#!/usr/bin/env bash
# Times the rank and median painting filters beside ImageMagick's `-statistic Median 5x5` and
# `-paint 3` on the same 4000 x 3000 RGB image (and `-paint 3` on its grey version), everything
# on one thread, and prints megapixels per second of each and the ratios for the same window (our
# 5 x 5 median against the median, our 7 x 7 most-frequent-value paint against the paint of
# radius 3).
#
#   bash devtools/bench-rank-effects.sh [build folder]      (default build/release)
#
# Our side is the Google Benchmark program filter_effects_bench (the host drives each filter over
# the image in memory). ImageMagick's side is the time of `convert in.mpc <operator> out.mpc`
# minus that of a plain read and write `convert in.mpc out.mpc` (best of three), so that its
# reading and writing are left out of its figure; the image is handed over in its own pixel-cache
# format, which it maps instead of decoding. Its operators take about a minute each, so they run
# once.
set -euo pipefail

build="${1:-build/release}"
bench="$build/bin/filter_effects_bench"
for needed in "$bench" "$build/filters/libzolvime.so" "$build/filters/libivorund.so"; do
  if [ ! -e "$needed" ]; then
    echo "bench-rank-effects: $needed is missing; build first (make build)" >&2
    exit 1
  fi
done
for tool in convert /usr/bin/time python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench-rank-effects: $tool is not installed" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MAGICK_THREAD_LIMIT=1

# The same image for both: a fixed plasma, 8-bit RGB.
convert -seed 7 -size 4000x3000 plasma:fractal -depth 8 -type TrueColor "$work/in.png"
convert "$work/in.png" "$work/in.mpc"
convert "$work/in.png" -colorspace Gray -depth 8 -type Grayscale "$work/grey.png"
convert "$work/grey.png" "$work/grey.mpc"

# Wall-clock seconds of one command.
seconds_of() {
  /usr/bin/time -f %e -o "$work/seconds" "$@" >/dev/null 2>&1
  tail -n 1 "$work/seconds"
}

best_of_three() {
  local best="" t
  for _ in 1 2 3; do
    t="$(seconds_of "$@")"
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$t"
    fi
  done
  echo "$best"
}

echo "Image: 4000 x 3000 RGB (12 megapixels), one thread each."
LC_BUILD_DIR="$build" LC_BENCH_IMAGE="$work/in.png" LC_BENCH_GREY_IMAGE="$work/grey.png" "$bench" \
  --benchmark_filter='BM_(Selkano|Zolvime|Sabrunt|Ivorund|Nostiva|Halvimo|Karudel|Kolvest)Defaults|BM_Median5x5|BM_Paint7x7' \
  --benchmark_format=json >"$work/ours.json" 2>/dev/null
python3 -c '
import json, sys
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    name = run["name"].split("/")[0][3:]
    print("%-22s %8.1f MP/s  (%.0f ms a run)" % (name, run["MP/s"], run["real_time"]))
' "$work/ours.json"
ours_of() {
  python3 -c '
import json, sys
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    if run["name"].startswith(sys.argv[2] + "/"):
        print("%.2f" % run["MP/s"])
' "$work/ours.json" "$1"
}
median_ours="$(ours_of BM_Median5x5)"
paint_ours="$(ours_of BM_Paint7x7)"
grey_paint_ours="$(ours_of BM_Paint7x7Grey)"

plain="$(best_of_three convert "$work/in.mpc" "$work/out.mpc")"
grey_plain="$(best_of_three convert "$work/grey.mpc" "$work/out.mpc")"
median="$(seconds_of convert "$work/in.mpc" -statistic Median 5x5 "$work/out.mpc")"
paint="$(seconds_of convert "$work/in.mpc" -paint 3 "$work/out.mpc")"
grey_paint="$(seconds_of convert "$work/grey.mpc" -paint 3 "$work/out.mpc")"
rate() {
  awk -v t="$1" -v p="$2" 'BEGIN { d = t - p; if (d <= 0) d = t; printf "%.3f", 12.0 / d }'
}
median_theirs="$(rate "$median" "$plain")"
paint_theirs="$(rate "$paint" "$plain")"
grey_paint_theirs="$(rate "$grey_paint" "$grey_plain")"

printf 'ImageMagick -statistic Median 5x5: %8s MP/s  (%s s, %s s of it reading and writing)\n' \
  "$median_theirs" "$median" "$plain"
printf 'ImageMagick -paint 3:              %8s MP/s  (%s s)\n' "$paint_theirs" "$paint"
printf 'ImageMagick -paint 3, grey:        %8s MP/s  (%s s, %s s of it reading and writing)\n' \
  "$grey_paint_theirs" "$grey_paint" "$grey_plain"
awk -v a="$median_ours" -v b="$median_theirs" \
  'BEGIN { printf "Ratio, 5 x 5 median:       %.1fx\n", a / b }'
awk -v a="$paint_ours" -v b="$paint_theirs" \
  'BEGIN { printf "Ratio, 7 x 7 paint:        %.1fx\n", a / b }'
awk -v a="$grey_paint_ours" -v b="$grey_paint_theirs" \
  'BEGIN { printf "Ratio, 7 x 7 paint, grey:  %.1fx\n", a / b }'
