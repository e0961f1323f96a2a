#!/usr/bin/env bash
# Installs what the demo needs when it is missing (scripts/setup.sh --demo), builds the plug-in and
# the reference host in build/release, then runs the demo drive through the plug-in at the pace of
# the wall clock (20 seconds), so Time holds real elapsed seconds and each start of logging has a
# file of its own in data/Log of the project's folder, wherever the script is run from. Ends with
# the files of this run, their check summary, a plot of them beside the logs
# (data/Log/demo_<time>.png) and the drive's report to open in a browser (data/Log/demo_<time>.html).
# The first run also builds (about 40 to 90 s, depending on the machine); later runs rebuild only
# what changed.
#   scripts/demo.sh            build with as many parallel jobs as there are cores
#   scripts/demo.sh -j N       at most N parallel jobs in the build
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/job_count.sh

jobs=$(nproc)
while [ $# -gt 0 ]; do
  if take_jobs_option demo.sh "$@"; then shift "$taken"; continue; fi
  case "$1" in
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "demo.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done

# Only what the demo uses: the tests' toolchain is scripts/test.sh's to install.
scripts/setup.sh --demo
# build/release without the tests and benchmarks; the build preset builds vxhost, which brings the
# plug-in and all that `cmake --install build/release` copies.
cmake --preset demo >/dev/null
cmake --build --preset demo -j "$jobs"

log=data/Log
mkdir -p "$log"
before=$(mktemp)
trap 'rm -f "$before"' EXIT
find "$log" -maxdepth 1 -name '*.csv' | sort >"$before"

build/release/bin/vxhost run examples/demo/demo_drive.json --data-folder data --realtime

mapfile -t files < <(find "$log" -maxdepth 1 -name '*.csv' | sort | comm -13 "$before" -)
if [ ${#files[@]} -eq 0 ]; then
  echo "demo.sh: the drive wrote no new log file in $log" >&2
  exit 1
fi
echo
echo "Log files of this drive:"
printf '  %s\n' "${files[@]}"
echo
echo "tools/velomark-log check:"
tools/velomark-log check "${files[@]}"
stamp=$(date +%Y%m%d%H%M%S)
tools/velomark-log plot "${files[@]}" -o "$log/demo_$stamp.png"
tools/velomark-log report "${files[@]}" -o "$log/demo_$stamp.html"
