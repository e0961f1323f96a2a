#!/usr/bin/env bash
# run_windows_tree.sh WINE FOLDER VERSION VENDOR LOGTOOL: runs the unpacked zip under Wine as a user
# would, from its own folder: vxhost.exe info without --plugin (so the plug-in beside it), whose
# version and vendor must be the build's, then the demo drive into a data folder there, then
# LOGTOOL check on the files it wrote.
set -euo pipefail
wine=$1
top=$2
version=$3
vendor=$4
tool=$5
fail() { echo "run_windows_tree.sh: $*" >&2; exit 1; }

cd "$top"
info=$("$wine" vxhost.exe info | tr -d '\r') || fail "vxhost.exe info failed: $info"
echo "$info"
grep -Fxq "Version: $version" <<<"$info" || fail "the plug-in reports another version than $version"
grep -Fxq "Vendor:  $vendor" <<<"$info" || fail "the plug-in reports another vendor than $vendor"
grep -q "^Loaded: 8 event handlers, 3 waypoint commands registered" <<<"$info" || fail "vxhost.exe loaded no plug-in"

rm -rf data
"$wine" vxhost.exe run 'examples\demo\demo_drive.json' --data-folder data >drive.txt 2>&1 ||
  { cat drive.txt; fail "the demo drive failed"; }
mapfile -t files < <(find data/Log -maxdepth 1 -name '*.csv' | sort)
[ ${#files[@]} -gt 0 ] || { cat drive.txt; fail "the demo drive wrote no log file in $top/data/Log"; }
check=$(/usr/bin/python3 "$tool" check "${files[@]}") || { echo "$check"; fail "velomark-log check failed"; }
echo "$check"
[ "$(grep -c ': ok: ' <<<"$check")" -eq ${#files[@]} ] || fail "velomark-log check passed not every file"
echo "run_windows_tree.sh: $top ran the demo drive under Wine and checked its ${#files[@]} log file(s)"
