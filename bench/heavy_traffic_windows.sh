#!/usr/bin/env bash
# Whole-process benchmark of the Windows build to ship: the heavy-traffic drive (200 car instances
# reported at every one of 3601 steps) run by vxhost.exe of mingw-release under Wine with logging on
# throughout and with the plug-in loaded but logging never started, and by the Linux release host
# with logging on. Each round runs the three one after the other; the ratios are taken per round and
# their median is given with the lowest and highest.
#   bench/heavy_traffic_windows.sh [ROUNDS]     (default 7; builds both presets when needed)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-7}
jobs=${JOBS:-6}
for preset in mingw-release release; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target vxhost Velomark >/dev/null
done
export WINEPREFIX="$PWD/build/mingw-release/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= LC_ALL=C.UTF-8
[ -d "$WINEPREFIX" ] || /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

windows() { /usr/lib/wine/wine64 build/mingw-release/bin/vxhost.exe "$@"; }
linux() { build/release/bin/vxhost "$@"; }

# run HOST SCENARIO: runs one scenario in a fresh data folder (vxhost.exe reads the absolute Unix
# path as one on Wine's drive Z:); prints "seconds records".
run() {
  local data="$scratch/data" start end records=0
  start=$(date +%s.%N)
  "$1" run "examples/heavy-traffic/$2.json" --data-folder "$data" >"$scratch/out" 2>&1 || {
    cat "$scratch/out" >&2; exit 1; }
  end=$(date +%s.%N)
  if [ -d "$data/Log" ]; then
    # Every line of every file but its header line is a record.
    records=$(find "$data/Log" -name '*.csv' -exec cat {} + | grep -vc '^Time,' || true)
  fi
  rm -rf "$data"
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}') $records"
}

# The Wine server and the file cache warm up once before the rounds count.
windows info >/dev/null 2>&1
: >"$scratch/logging"; : >"$scratch/platform"
for i in $(seq 1 "$rounds"); do
  read -r tw records < <(run windows heavy_traffic)
  read -r tn _ < <(run windows heavy_traffic_nolog)
  read -r tl linux_records < <(run linux heavy_traffic)
  [ "$records" = "$linux_records" ] || { echo "records differ: Windows $records, Linux $linux_records" >&2; exit 1; }
  awk -v w="$tw" -v n="$tn" 'BEGIN {print w / n}' >>"$scratch/logging"
  awk -v w="$tw" -v l="$tl" 'BEGIN {print w / l}' >>"$scratch/platform"
  printf 'round %d: Windows logging %.3f s (%d records), Windows no logging %.3f s, Linux logging %.3f s\n' \
    "$i" "$tw" "$records" "$tn" "$tl"
done
summary() {  # summary NAME FILE: median of the per-round ratios, with the lowest and highest
  sort -g "$2" | awk -v name="$1" '{a[NR]=$1} END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%s: median %.2f (lowest %.2f, highest %.2f, %d rounds)\n", name, m, a[1], a[NR], NR }'
}
summary "Windows build, logging / no logging" "$scratch/logging"
summary "logging, Windows build under Wine / Linux build" "$scratch/platform"
