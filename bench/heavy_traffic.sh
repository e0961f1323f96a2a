#!/usr/bin/env bash
# Whole-process benchmark: what logging adds to a drive, against the least its file work can cost.
# Three sides take turns in every round, in reversed order every other round:
#   - vxhost runs the heavy-traffic drive (200 car instances reported at every one of 3601 steps)
#     with logging on throughout;
#   - the same drive with the plug-in loaded but logging never started;
#   - open_write_close, which opens, writes and closes as many lines of the same mean length.
# Each side's CPU time (user + system) is taken. The figure of record, per round, is
#   (drive with logging - drive without) / open-write-close
# reported as the median of the rounds with its interquartile range. The host's own end-of-run
# work (the summary's count of the log's lines, run as summary_count on the same file) is shown
# apart, and the figure without it.
#   bench/heavy_traffic.sh [ROUNDS] [FOLDER]   (default 9 rounds, the system's temporary folder;
#                                               builds the release preset when needed)
# Pin it to cores of their own for steady figures: taskset -c 12,13 bench/heavy_traffic.sh 9 /dev/shm
# VXHOST=path/to/vxhost and BENCH_BIN=folder of open_write_close and summary_count pick another build.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-9}
base=${2:-${TMPDIR:-/tmp}}
vxhost=${VXHOST:-build/release/bin/vxhost}
bin=${BENCH_BIN:-build/release/bin}
if [ -z "${VXHOST:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target vxhost Velomark open_write_close summary_count >/dev/null
fi
scratch=$(mktemp -d -p "$base" velomark-heavy-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
echo "files in $scratch ($(stat -f -c %T "$scratch"))"

# CPU seconds (user + system) of a command, its output going to $scratch/out.
cpu() {
  local TIMEFORMAT='%U %S' times
  times=$( { time "$@" >"$scratch/out" 2>&1; } 2>&1 ) || { cat "$scratch/out" >&2; exit 1; }
  awk -v t="$times" 'BEGIN { split(t, a, " "); printf "%.4f", a[1] + a[2] }'
}

drive() { rm -rf "$scratch/data"; cpu "$vxhost" run "examples/heavy-traffic/$1.json" --data-folder "$scratch/data"; }

# A first drive with logging, not counted: the number of records and their mean length.
drive heavy_traffic >/dev/null
log=$(ls "$scratch"/data/Log/*.csv)
lines=$(wc -l <"$log")
records=$((lines - 1))
length=$(( ($(stat -c %s "$log") - $(head -1 "$log" | wc -c) + records / 2) / records ))
echo "$records records of $length bytes on average"

side() {
  case "$1" in
    with) with=$(drive heavy_traffic)
          summary=$(cpu "$bin/summary_count" "$scratch/data/Log") ;;
    without) without=$(drive heavy_traffic_nolog) ;;
    owc) owc=$(cpu "$bin/open_write_close" "$records" "$length" "$scratch/owc.csv") ;;
  esac
}

: >"$scratch/rounds"
for i in $(seq 1 "$rounds"); do
  if [ $((i % 2)) -eq 1 ]; then order="with without owc"; else order="owc without with"; fi
  for s in $order; do side "$s"; done
  echo "$with $without $owc $summary" >>"$scratch/rounds"
  printf 'round %d: logging %.3f s, no logging %.3f s, open-write-close %.3f s, summary count %.3f s\n' \
    "$i" "$with" "$without" "$owc" "$summary"
done

# Medians and quartiles by linear interpolation, as the in-process benchmarks give them.
awk '
  function q(a, n, p,   pos, lo) { pos = p * (n - 1) + 1; lo = int(pos); return a[lo] + (a[lo + (lo < n)] - a[lo]) * (pos - lo) }
  function report(label, a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    printf "%s: %.3f (interquartile %.3f to %.3f, %d rounds)\n", label, q(a, n, 0.5), q(a, n, 0.25), q(a, n, 0.75), n
  }
  { n++; w[n] = $1; o[n] = $2; c[n] = $3; s[n] = $4
    r[n] = ($1 - $2) / $3; rs[n] = ($1 - $2 - $4) / $3; sh[n] = $4 / $1 }
  END {
    report("CPU seconds, drive with logging", w, n)
    report("CPU seconds, drive without logging", o, n)
    report("CPU seconds, open-write-close", c, n)
    report("CPU seconds, the summary'"'"'s line count", s, n)
    report("what logging adds / open-write-close", r, n)
    report("the same without the summary'"'"'s line count", rs, n)
    report("the summary'"'"'s line count / the drive with logging", sh, n)
  }' "$scratch/rounds"
