#!/usr/bin/env bash
# Times `lcfilter run` end to end, PNG in and PNG out, as a user runs it on a 4000 x 3000 RGB
# image (a fixed plasma made by ImageMagick), on one core and one thread.
#
#   bash devtools/bench-lcfilter.sh [compare|all] [build folder]     (default: compare,
#                                                                      build/release)
#
# compare: six effects beside ImageMagick's nearest operator, also with PNG in and out, on the
#          same image: seconds of each end to end and the ratio (ImageMagick's seconds over
#          ours; the goal is 2 or more). Our seconds are split into reading, the effect and
#          writing as lcfilter --time reports them.
# all:     every filter library of the build at its defaults: the effect's throughput
#          (megapixels a second, the run through the host without the files), reading, writing
#          and the whole command.
#
# Everything runs under `taskset -c CORE` with MAGICK_THREAD_LIMIT=1; CORE is LC_BENCH_CORE, or
# else the first core this script may run on (so `taskset -c 9 bash devtools/bench-lcfilter.sh`
# measures on core 9). Each command runs LC_BENCH_RUNS times (default 1) and its best time
# counts. LC_BENCH_SIZE (WIDTHxHEIGHT) makes a smaller image for a quick try of the script.
set -euo pipefail

mode="${1:-compare}"
build="${2:-build/release}"
lcfilter="$build/bin/lcfilter"
runs="${LC_BENCH_RUNS:-1}"
case "$mode" in
  compare | all) ;;
  *)
    echo "usage: bash devtools/bench-lcfilter.sh [compare|all] [build folder]" >&2
    exit 2
    ;;
esac
if [ ! -x "$lcfilter" ]; then
  echo "bench-lcfilter: $lcfilter is missing; build first (make build)" >&2
  exit 1
fi
for tool in convert taskset awk; do
  if ! command -v "$tool" >/dev/null; then
    echo "bench-lcfilter: $tool is not installed" >&2
    exit 1
  fi
done

core="${LC_BENCH_CORE:-$(awk '/^Cpus_allowed_list/ { split($2, a, /[-,]/); print a[1] }' /proc/self/status)}"
export MAGICK_THREAD_LIMIT=1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

size="${LC_BENCH_SIZE:-4000x3000}"
convert -seed 7 -size "$size" plasma:fractal -depth 8 -type TrueColor "$work/in.png"

# Wall-clock seconds of one command on the chosen core, its output in $work/last; fails with
# the command.
seconds_of() {
  local start end
  start="$(date +%s.%N)"
  taskset -c "$core" "$@" </dev/null >"$work/last" 2>&1 || return 1
  end="$(date +%s.%N)"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

# The best of $runs runs; for lcfilter also the read, effect and write seconds of that run:
# "total read effect write megapixels/s".
best_of() {
  local best="" line t
  for ((i = 0; i < runs; i++)); do
    t="$(seconds_of "$@")" || return 1
    if [ -z "$best" ] || awk -v a="$t" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
      line="$(awk '/seconds:/ { gsub(/[(),]/, ""); print $4, $6, $10, $7 }' "$work/last")"
      best="$t${line:+ $line}"
    fi
  done
  echo "$best"
}

failed() {
  echo "bench-lcfilter: a command failed:" >&2
  cat "$work/last" >&2
  exit 1
}

library_of() {
  echo "$build/filters/lib$1.so"
}

echo "Image: $size RGB plasma (seed 7), PNG in and out; core $core, one thread;" \
  "best of $runs."
echo

if [ "$mode" = compare ]; then
  printf '%-9s %-24s %8s %6s %7s %6s %10s %7s\n' effect "ImageMagick" "ours s" read effect \
    write "theirs s" ratio
  while read -r effect operator; do
    # shellcheck disable=SC2086  # the operator is several words on purpose
    theirs="$(best_of convert "$work/in.png" $operator "$work/theirs.png")" || failed
    ours="$(best_of "$lcfilter" run "$(library_of "$effect")" --in "$work/in.png" \
      --out "$work/ours.png" --time)" || failed
    read -r total read_s effect_s write _ <<<"$ours"
    printf '%-9s %-24s %8s %6s %7s %6s %10s %6sx\n' "$effect" "$operator" "$total" "$read_s" \
      "$effect_s" "$write" "$theirs" \
      "$(awk -v a="$theirs" -v b="$total" 'BEGIN { printf "%.2f", a / b }')"
  done <<'EOF'
gurvesta -emboss 2
zolvime -statistic Median 5x5
karudel -paint 3
hostima -wave 20x150
brevasto -charcoal 2
sabrunt -edge 2
EOF
  exit 0
fi

printf '%-9s %9s %8s %6s %6s %8s\n' effect "effect MP/s" "effect s" read write "total s"
for library in "$build"/filters/lib*.so; do
  effect="$(basename "$library" .so)"
  effect="${effect#lib}"
  if ! ours="$(best_of "$lcfilter" run "$library" --in "$work/in.png" --out "$work/ours.png" \
    --time)"; then
    printf '%-9s %s\n' "$effect" "failed: $(tail -n 1 "$work/last")"
    continue
  fi
  read -r total read_s effect_s write rate <<<"$ours"
  printf '%-9s %11s %8s %6s %6s %8s\n' "$effect" "$rate" "$effect_s" "$read_s" "$write" "$total"
done
