#!/usr/bin/env bash
# Times the embossed paper filter (gurvesta) beside ImageMagick's `-emboss 2` on the same
# 4000 x 3000 RGB image, both on one thread, and prints megapixels per second of each.
#
#   bash devtools/bench-gurvesta.sh [build folder]      (default build/release)
#
# Our side is the Google Benchmark program filter_effects_bench (the host drives the filter
# over the image in memory). ImageMagick's side is the time of `convert in.mpc -emboss 2 null:`
# minus that of `convert in.mpc null:`, each the best of three runs, so that reading the image
# is left out of its figure as well; the image is given to it in its own pixel-cache format,
# which it maps instead of decoding.
set -euo pipefail

build="${1:-build/release}"
bench="$build/bin/filter_effects_bench"
library="$build/filters/libgurvesta.so"
for needed in "$bench" "$library"; do
  if [ ! -e "$needed" ]; then
    echo "bench-gurvesta: $needed is missing; build first (make build)" >&2
    exit 1
  fi
done
for tool in convert /usr/bin/time python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench-gurvesta: $tool is not installed" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MAGICK_THREAD_LIMIT=1

# The same image for both: a fixed plasma, 8-bit RGB.
convert -seed 7 -size 4000x3000 plasma:fractal -depth 8 -type TrueColor "$work/in.png"
convert "$work/in.png" "$work/in.mpc"

# Best of three wall-clock seconds of one command.
best_of_three() {
  local best="" t
  for _ in 1 2 3; do
    /usr/bin/time -f %e -o "$work/seconds" "$@" >/dev/null 2>&1
    t="$(tail -n 1 "$work/seconds")"
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$t"
    fi
  done
  echo "$best"
}

echo "Image: 4000 x 3000 RGB (12 megapixels), one thread each."
LC_BUILD_DIR="$build" LC_BENCH_IMAGE="$work/in.png" "$bench" \
  --benchmark_filter='BM_GurvestaRgb' --benchmark_format=json >"$work/ours.json" 2>/dev/null
ours="$(python3 -c '
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
print("%.1f %.1f" % (runs[0]["MP/s"], runs[0]["real_time"]))
' "$work/ours.json")"
ours_mps="${ours% *}"
ours_ms="${ours#* }"

plain="$(best_of_three convert "$work/in.mpc" null:)"
emboss="$(best_of_three convert "$work/in.mpc" -emboss 2 null:)"
theirs_mps="$(awk -v e="$emboss" -v p="$plain" 'BEGIN {
  d = e - p; if (d <= 0) d = e; printf "%.1f", 12.0 / d }')"

printf 'gurvesta (defaults):       %8s MP/s  (%s ms a run)\n' "$ours_mps" "$ours_ms"
printf 'ImageMagick -emboss 2:     %8s MP/s  (%s s with reading, %s s reading alone)\n' \
  "$theirs_mps" "$emboss" "$plain"
awk -v a="$ours_mps" -v b="$theirs_mps" 'BEGIN { printf "Ratio: %.1fx\n", a / b }'
