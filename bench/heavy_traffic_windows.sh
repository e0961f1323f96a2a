#!/usr/bin/env bash
# Whole-process benchmark of the Windows build to ship, under Wine, beside the Linux release build:
# the heavy-traffic drive (200 car instances reported at every one of 3601 steps) with logging on
# throughout, the same drive with the plug-in loaded but logging never started, open_write_close,
# the least as many records of the same length can cost (open for appending, write, close per
# record, through the system's own calls), and file_floor, the bare file work the format describes
# (the same with an existence test by path, through the plug-in's platform calls). Each round runs
# all eight, Windows then Linux, the sides after the logged drive in reversed order every other
# round; the ratios are taken per round and their median is given with the lowest and highest:
#   record work / open-write-close = (logging - no logging) / open_write_close, per platform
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
  cmake --build --preset "$preset" -j "$jobs" --target vxhost Velomark open_write_close file_floor >/dev/null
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

# One side of a round: its time in seconds to the variable named after it.
side() {  # side PLATFORM FLOOR_FILE NAME
  case "$3" in
    logging) rm -rf "$scratch/data"
             tl=$(seconds "$1" vxhost run examples/heavy-traffic/heavy_traffic.json --data-folder "$scratch/data")
             count_records ;;
    nologging) tn=$(seconds "$1" vxhost run examples/heavy-traffic/heavy_traffic_nolog.json --data-folder "$scratch/nolog") ;;
    owc) to=$(seconds "$1" open_write_close "$records" "$length" "$2") ;;
    floor) tf=$(seconds "$1" file_floor "$records" "$length" "$2") ;;
  esac
}

round() {  # round PLATFORM FLOOR_FILE ORDER...: prints "logging no-logging owc floor" in seconds, "records length"
  local platform=$1 floor=$2 tl tn to tf name
  shift 2
  for name in "$@"; do side "$platform" "$floor" "$name"; done
  rm -rf "$scratch/floor.csv" "$scratch/nolog"
  echo "$tl $tn $to $tf $records $length"
}

# The Wine server and the file cache warm up once before the rounds count.
windows vxhost info >/dev/null 2>&1
for name in owc_windows owc_linux record_windows record_linux logging platform; do : >"$scratch/$name"; done
for i in $(seq 1 "$rounds"); do
  # The plug-in is told an absolute path with a drive (vxhost makes it so); the baselines get the
  # same form, so that Wine's path handling costs them alike. The logged drive goes first (it gives
  # the records' count and length); the other sides take turns in reversed order every other round.
  if [ $((i % 2)) -eq 1 ]; then order="logging nologging owc floor"; else order="logging floor owc nologging"; fi
  # shellcheck disable=SC2086
  read -r wl wn wo wf windows_records _ < <(round windows "Z:${scratch//\//\\}\\floor.csv" $order)
  # shellcheck disable=SC2086
  read -r ll ln lo lf records length < <(round linux "$scratch/floor.csv" $order)
  [ "$windows_records" = "$records" ] || { echo "records differ: Windows $windows_records, Linux $records" >&2; exit 1; }
  awk -v l="$wl" -v n="$wn" -v f="$wo" 'BEGIN {print (l - n) / f}' >>"$scratch/owc_windows"
  awk -v l="$ll" -v n="$ln" -v f="$lo" 'BEGIN {print (l - n) / f}' >>"$scratch/owc_linux"
  awk -v l="$wl" -v n="$wn" -v f="$wf" 'BEGIN {print (l - n) / f}' >>"$scratch/record_windows"
  awk -v l="$ll" -v n="$ln" -v f="$lf" 'BEGIN {print (l - n) / f}' >>"$scratch/record_linux"
  awk -v l="$wl" -v n="$wn" 'BEGIN {print l / n}' >>"$scratch/logging"
  awk -v w="$wl" -v l="$ll" 'BEGIN {print w / l}' >>"$scratch/platform"
  printf 'round %d (%d records of %d bytes): Windows logging %.2f s, no logging %.2f s, open-write-close %.2f s, file work %.2f s; Linux %.2f s, %.2f s, %.2f s, %.2f s\n' \
    "$i" "$records" "$length" "$wl" "$wn" "$wo" "$wf" "$ll" "$ln" "$lo" "$lf"
done
summary() {  # summary NAME FILE: median of the per-round ratios, with the lowest and highest
  sort -g "$2" | awk -v name="$1" '{a[NR]=$1} END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2
    printf "%s: median %.2f (lowest %.2f, highest %.2f, %d rounds)\n", name, m, a[1], a[NR], NR }'
}
summary "record work / open-write-close, Windows build under Wine" "$scratch/owc_windows"
summary "record work / open-write-close, Linux build" "$scratch/owc_linux"
summary "record work / bare file work, Windows build under Wine" "$scratch/record_windows"
summary "record work / bare file work, Linux build" "$scratch/record_linux"
summary "Windows build, logging / no logging" "$scratch/logging"
summary "logging, Windows build under Wine / Linux build" "$scratch/platform"
