#!/usr/bin/env bash
# run_installed_tree.sh PREFIX PLUGINDIR OUT: runs an installed tree as a user would, from outside
# the build folder: vxhost info and the demo drive with the plug-in vxhost finds by itself (no
# --plugin), then velomark-log check on the files the drive wrote and each other command of the tool
# on them. PLUGINDIR is the tree's library folder relative to PREFIX (lib/velomark); OUT is made
# afresh for the drive's data folder.
set -euo pipefail
prefix=$1
plugins=$prefix/$2
out=$3
fail() { echo "run_installed_tree.sh: $*" >&2; exit 1; }

# Nothing from the build or the environment may stand in for the tree's own files.
unset LD_LIBRARY_PATH PYTHONPATH
[ -x "$prefix/bin/vxhost" ] || fail "no $prefix/bin/vxhost"
[ -L "$prefix/bin/velomark-log" ] || fail "no link $prefix/bin/velomark-log"

info=$("$prefix/bin/vxhost" info) || fail "vxhost info failed: $info"
echo "$info"
grep -q "^Loaded: 8 event handlers, 3 waypoint commands registered" <<<"$info" || fail "vxhost info loaded no plug-in"
# The libraries the loader gives vxhost are the tree's own.
libraries=$(LD_TRACE_LOADED_OBJECTS=1 "$prefix/bin/vxhost")
for lib in libVxPluginCore.so libVxWidgets.so; do
  found=$(awk -v lib="$lib" '$1 == lib { print $3 }' <<<"$libraries")
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$plugins/$lib")" ] ||
    fail "vxhost does not take $lib from $plugins:"$'\n'"$libraries"
done

rm -rf "$out"
mkdir -p "$out"
cd "$out"
"$prefix/bin/vxhost" run "$prefix/share/velomark/examples/demo/demo_drive.json" --data-folder data >drive.txt 2>&1 ||
  { cat drive.txt; fail "the demo drive failed"; }
mapfile -t files < <(find data/Log -maxdepth 1 -name '*.csv' | sort)
[ ${#files[@]} -gt 0 ] || { cat drive.txt; fail "the demo drive wrote no log file in $out/data/Log"; }

check=$("$prefix/bin/velomark-log" check "${files[@]}") || { echo "$check"; fail "velomark-log check failed"; }
echo "$check"
[ "$(grep -c ': ok: ' <<<"$check")" -eq ${#files[@]} ] || fail "velomark-log check passed not every file"

# Every other command, each leaving what it writes; the tool's Python packages are the system's.
tool="$prefix/bin/velomark-log"
commands=("summary data/Log --csv measures.csv" "package data/Log" "plot data/Log -o drive.png"
          "report data/Log -o report.html" "to-replay ${files[0]} --id 1 -o car1.jsonl")
outputs=(measures.csv data/Log/datapackage.json drive.png report.html car1.jsonl)
for i in "${!commands[@]}"; do
  # shellcheck disable=SC2086  # each command's words
  said=$("$tool" ${commands[$i]} 2>&1) || { echo "$said"; fail "velomark-log ${commands[$i]} failed"; }
  [ -s "${outputs[$i]}" ] || { echo "$said"; fail "velomark-log ${commands[$i]} wrote no ${outputs[$i]}"; }
  echo "velomark-log ${commands[$i]}: $said"
done
echo "run_installed_tree.sh: $prefix ran the demo drive, checked its ${#files[@]} log file(s) and ran every command on them"
