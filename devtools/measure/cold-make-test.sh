#!/usr/bin/env bash
# Measures a cold `make test` the way CI runs it: a fresh clone in a temporary folder, an empty
# compiler cache, pinned to a set of cores with as many jobs. Prints the wall time and the CPU
# time (user + system, of every process the stage started) of each part: the configure and
# build of each configuration, each test stage, and the total.
#
#   devtools/measure/cold-make-test.sh [--cores 0-7] [--jobs 8] [--changes] [--keep]
#                                      [--stages "release asan fuzz"] [--source DIR]
#                                      [--cache-dir DIR]
#
#   --cores    the cores to pin every stage to (taskset -c); default 0-7
#   --jobs     JOBS for make; default the number of cores pinned
#   --changes  clone HEAD and lay the working tree's uncommitted and untracked changes over it,
#              to measure work before it is committed (default: HEAD as committed)
#   --keep     leave the temporary folder (clone, builds, cache) for a look afterwards
#   --stages   which configurations to run; default all three, in make test's order
#   --source   the repository to clone; default the one holding this script
#   --cache-dir  use this compiler cache as it is instead of an empty one: a second run with
#              the first run's cache (kept with --keep, in <folder>/ccache) shows what a clone
#              elsewhere gets from a cache that a build of the same sources left, as CI does
#              on the machine where the work was built
#
# Other work on the machine slows the wall times down; the CPU times stay nearly the same.
set -euo pipefail

cores="0-7"
jobs=""
changes=0
keep=0
stages="release asan fuzz"
source="$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
cache=""

while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --changes) changes=1; shift ;;
    --keep) keep=1; shift ;;
    --stages) stages="$2"; shift 2 ;;
    --source) source="$2"; shift 2 ;;
    --cache-dir) cache="$(cd "$2" && pwd)"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "cold-make-test: unknown argument $1" >&2; exit 2 ;;
  esac
done

count_cores() {
  local total=0 part lo hi
  IFS=',' read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    if [[ "$part" == *-* ]]; then
      lo="${part%-*}"; hi="${part#*-}"; total=$((total + hi - lo + 1))
    else
      total=$((total + 1))
    fi
  done
  echo "$total"
}
jobs="${jobs:-$(count_cores "$cores")}"

work="$(mktemp -d /tmp/lc-cold-make-test.XXXXXX)"
if [ "$keep" -eq 0 ]; then
  trap 'rm -rf -- "$work"' EXIT
fi
clone="$work/src"
log="$work/log"
mkdir -p "$log"

git clone --quiet --no-hardlinks "$source" "$clone"
if [ "$changes" -eq 1 ]; then
  git -C "$source" diff HEAD --binary | git -C "$clone" apply --allow-empty --whitespace=nowarn
  (cd "$source" && git ls-files --others --exclude-standard -z) |
    (cd "$source" && xargs -0 -r tar cf -) | (cd "$clone" && tar xf -)
fi

# An empty cache of our own, so that neither this run nor anyone else's cache sees the other.
export CCACHE_DIR="${cache:-$work/ccache}"
mkdir -p "$CCACHE_DIR"
have_ccache=0
if command -v ccache >/dev/null; then
  have_ccache=1
  ccache --zero-stats >/dev/null
fi

printf '%s make test: %s%s, cores %s, JOBS=%s, in %s\n' \
  "$([ -n "$cache" ] && echo "warm-cache" || echo "cold")" \
  "$(git -C "$clone" rev-parse --short HEAD)" "$([ "$changes" -eq 1 ] && echo ' with working-tree changes')" \
  "$cores" "$jobs" "$work"
printf '%-28s %10s %10s\n' "stage" "wall s" "CPU s"

total_wall=0
total_cpu=0
failed=""
# run <name> <make target>: one stage, timed with its children.
run() {
  local name="$1" target="$2" out="$log/$1.log" times note=""
  local start end
  start="$(date +%s.%N)"
  if ! /usr/bin/time -f '%U %S' -o "$log/$name.time" \
       taskset -c "$cores" make -C "$clone" "$target" JOBS="$jobs" >"$out" 2>&1; then
    failed="$failed; $name"
    note="   FAILED"
  fi
  end="$(date +%s.%N)"
  times="$(tail -n 1 "$log/$name.time")"
  local wall cpu
  wall="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')"
  cpu="$(awk '{ printf "%.1f", $1 + $2 }' <<<"$times")"
  total_wall="$(awk -v a="$total_wall" -v b="$wall" 'BEGIN { printf "%.1f", a + b }')"
  total_cpu="$(awk -v a="$total_cpu" -v b="$cpu" 'BEGIN { printf "%.1f", a + b }')"
  printf '%-28s %10s %10s%s\n' "$name" "$wall" "$cpu" "$note"
  if [ -n "$note" ]; then
    tail -n 25 "$out" | sed 's/^/    | /'
  fi
}

# The order of make test: each configuration is built, then tested.
run "setup" setup
for stage in $stages; do
  case "$stage" in
    release) run "release configure+build" build; run "release tests" test-release ;;
    asan) run "asan configure+build" build-asan; run "asan tests" test-asan ;;
    fuzz) run "fuzz configure+build" build-fuzz; run "fuzz tests" test-fuzz ;;
    *) echo "cold-make-test: unknown stage $stage" >&2; exit 2 ;;
  esac
done
printf '%-28s %10s %10s\n' "total" "$total_wall" "$total_cpu"

for stage in $stages; do
  summary="$(grep -h 'tests passed\|tests failed' "$log/$stage tests.log" 2>/dev/null | tail -n 1 || true)"
  [ -n "$summary" ] && printf '%-10s %s\n' "$stage:" "$summary"
done
if [ "$have_ccache" -eq 1 ]; then
  echo "ccache over the whole run:"
  ccache --show-stats | sed -n '/Hits:\|Misses:\|Cacheable/p' | sed 's/^/  /'
fi
if [ -n "$failed" ]; then
  if [ "$keep" -eq 1 ]; then
    echo "failed: ${failed#; } (logs in $log)"
  else
    echo "failed: ${failed#; } (run with --keep to keep the logs)"
  fi
  exit 1
fi
