#!/usr/bin/env bash
# Whole-process benchmark: vxhost runs the heavy-traffic drive (200 car instances reported at every
# one of 3601 steps) with logging on throughout, and the same drive with the plug-in loaded but
# logging never started. The two runs alternate, side by side, ROUNDS times; the medians are
# compared.
#   bench/heavy_traffic.sh [ROUNDS]     (default 3; builds the release preset when needed)
# VXHOST=path/to/vxhost picks another build.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-3}
vxhost=${VXHOST:-build/release/bin/vxhost}
if [ -z "${VXHOST:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target vxhost Velomark >/dev/null
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs one scenario in a fresh data folder; prints "seconds records".
run() {
  local data="$scratch/data-$1-$2"
  local start end
  start=$(date +%s.%N)
  "$vxhost" run "examples/heavy-traffic/$1.json" --data-folder "$data" >"$scratch/out" 2>&1 || {
    cat "$scratch/out" >&2; exit 1; }
  end=$(date +%s.%N)
  local records=0
  if [ -d "$data/Log" ]; then
    # Every line of every file but its header line is a record.
    records=$(find "$data/Log" -name '*.csv' -exec cat {} + | grep -vc '^Time,' || true)
  fi
  rm -rf "$data"
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}') $records"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

: >"$scratch/with"; : >"$scratch/without"
for i in $(seq 1 "$rounds"); do
  read -r t records < <(run heavy_traffic "$i")
  echo "$t" >>"$scratch/with"
  read -r t0 _ < <(run heavy_traffic_nolog "$i")
  echo "$t0" >>"$scratch/without"
  printf 'round %d: logging %.3f s (%d records), no logging %.3f s\n' "$i" "$t" "$records" "$t0"
done
with=$(median <"$scratch/with")
without=$(median <"$scratch/without")
printf 'median: logging %.3f s, no logging %.3f s\n' "$with" "$without"
awk -v r="$records" -v w="$with" -v n="$without" 'BEGIN {
  printf "records per second (whole run with logging): %.0f\n", r / w
  printf "ratio logging / no logging: %.2f\n", w / n }'
