#!/usr/bin/env bash
# Whole-process benchmark of the Windows build to ship, under Wine, beside the Linux release build:
# the heavy-traffic drive (200 car instances reported at every one of 3601 steps) with logging on
# throughout, the same drive with the plug-in loaded but logging never started, and file_floor, the
# bare file work of as many records of the same length (existence test, open for appending, write,
# close per record). Each round runs all six, Windows then Linux; the ratios are taken per round
# and their median is given with the lowest and highest:
#   record work / bare file work = (logging - no logging) / file_floor, per platform
#   logging / no logging (Windows build)
#   logging, Windows build under Wine / Linux build
#   bench/heavy_traffic_windows.sh [ROUNDS]     (default 5; builds both presets when needed)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
jobs=${JOBS:-6}
for preset in mingw-release release; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target vxhost Velomark file_floor >/dev/null
done
export WINEPREFIX="$PWD/build/mingw-release/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= LC_ALL=C.UTF-8
[ -d "$WINEPREFIX" ] || /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

# Programs of each build; vxhost.exe reads an absolute Unix path as one on Wine's drive Z:.
windows() { /usr/lib/wine/wine64 "build/mingw-release/bin/$1.exe" "${@:2}"; }
linux() { "build/release/bin/$1" "${@:2}"; }

seconds() {  # seconds COMMAND...: runs it, its output to $scratch/out; prints the seconds it took
  local start end
  start=$(date +%s.%N)
  "$@" >"$scratch/out" 2>&1 || { cat "$scratch/out" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {print b - a}'
}

# The records of the logged drive and their mean length in bytes, line break included (Windows
# lines are one byte longer: CR LF).
count_records() {
  records=$(find "$scratch/data/Log" -name '*.csv' -exec cat {} + | grep -vc '^Time,' || true)
  local bytes header
  bytes=$(find "$scratch/data/Log" -name '*.csv' -exec cat {} + | wc -c)
  header=$(find "$scratch/data/Log" -name '*.csv' -exec head -qn1 {} + | wc -c)
  length=$(( (bytes - header) / records ))
}

round() {  # round PLATFORM FLOOR_FILE: prints "logging no-logging floor" in seconds, "records length"
  local platform=$1 tl tn tf
  rm -rf "$scratch/data"
  tl=$(seconds "$platform" vxhost run examples/heavy-traffic/heavy_traffic.json --data-folder "$scratch/data")
  count_records
  rm -rf "$scratch/data"
  tn=$(seconds "$platform" vxhost run examples/heavy-traffic/heavy_traffic_nolog.json --data-folder "$scratch/data")
  tf=$(seconds "$platform" file_floor "$records" "$length" "$2")
  rm -f "$scratch/floor.csv"
  echo "$tl $tn $tf $records $length"
}

# The Wine server and the file cache warm up once before the rounds count.
windows vxhost info >/dev/null 2>&1
for name in record_windows record_linux logging platform; do : >"$scratch/$name"; done
for i in $(seq 1 "$rounds"); do
  # The plug-in is told an absolute path with a drive (vxhost makes it so); file_floor gets the same
  # form, so that Wine's path handling costs both the same.
  read -r wl wn wf windows_records _ < <(round windows "Z:${scratch//\//\\}\\floor.csv")
  read -r ll ln lf records length < <(round linux "$scratch/floor.csv")
  [ "$windows_records" = "$records" ] || { echo "records differ: Windows $windows_records, Linux $records" >&2; exit 1; }
  awk -v l="$wl" -v n="$wn" -v f="$wf" 'BEGIN {print (l - n) / f}' >>"$scratch/record_windows"
  awk -v l="$ll" -v n="$ln" -v f="$lf" 'BEGIN {print (l - n) / f}' >>"$scratch/record_linux"
  awk -v l="$wl" -v n="$wn" 'BEGIN {print l / n}' >>"$scratch/logging"
  awk -v w="$wl" -v l="$ll" 'BEGIN {print w / l}' >>"$scratch/platform"
  printf 'round %d (%d records of %d bytes): Windows logging %.2f s, no logging %.2f s, file work %.2f s; Linux %.2f s, %.2f s, %.2f s\n' \
    "$i" "$records" "$length" "$wl" "$wn" "$wf" "$ll" "$ln" "$lf"
done
summary() {  # summary NAME FILE: median of the per-round ratios, with the lowest and highest
  sort -g "$2" | awk -v name="$1" '{a[NR]=$1} END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%s: median %.2f (lowest %.2f, highest %.2f, %d rounds)\n", name, m, a[1], a[NR], NR }'
}
summary "record work / bare file work, Windows build under Wine" "$scratch/record_windows"
summary "record work / bare file work, Linux build" "$scratch/record_linux"
summary "Windows build, logging / no logging" "$scratch/logging"
summary "logging, Windows build under Wine / Linux build" "$scratch/platform"
