#!/usr/bin/env bash
# The Windows build: cross-builds the plug-in, the SDK and window-library DLLs, vxhost.exe and the
# tests with MinGW-w64, runs every test under Wine, then drives an example through vxhost.exe and
# checks its CSV output byte for byte against the Linux host's for the same replayed states.
#   scripts/test-windows.sh            build, unit tests, end-to-end drive
#   scripts/test-windows.sh --no-e2e   build and unit tests only
set -euo pipefail
cd "$(dirname "$0")/.."

e2e=1
for arg in "$@"; do
  case "$arg" in
    --no-e2e) e2e=0 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "test-windows.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done

scripts/setup.sh --windows
jobs=$(nproc)
build=build/mingw

# Wine as the tests see it (cmake/windows/WineEnvironment.cmake.in sets the same for ctest).
export WINEPREFIX="$PWD/$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= LC_ALL=C.UTF-8
# Ends the Wine server this run started, so nothing is left running in the prefix.
trap '[ -d "$WINEPREFIX" ] && /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

echo "=== mingw: configure and build"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs"
echo "=== mingw: test (under Wine)"
ctest --preset mingw -j "$jobs"

[ "$e2e" -eq 1 ] || exit 0

# The same replayed drive through the Linux host and through vxhost.exe under Wine; the Linux host
# comes from the ci-gcc preset (VELOMARK_LINUX_BUILD names another build folder for it).
echo "=== mingw: end-to-end drive, Linux and Windows"
root=$PWD
drive=tests/windows/drive/replay_drive.json
linux_build=${VELOMARK_LINUX_BUILD:-build/ci-gcc}
cmake --preset ci-gcc -B "$linux_build" >/dev/null
cmake --build "$linux_build" -j "$jobs" --target vxhost Velomark >/dev/null

out=$build/e2e
rm -rf "$out"
mkdir -p "$out/linux" "$out/windows"
run_host() {  # run_host NAME COMMAND...: runs a host in $out/NAME, showing its output when it fails
  local name=$1
  shift
  if ! (cd "$out/$name" && "$@") >"$out/$name.txt" 2>&1; then
    cat "$out/$name.txt"
    echo "test-windows.sh: the $name host failed" >&2
    exit 1
  fi
}
# The Linux host writes the system's code page, which C.UTF-8 makes UTF-8.
run_host linux env LC_ALL=C.UTF-8 "$root/$linux_build/bin/vxhost" run "$root/$drive"
run_host windows /usr/lib/wine/wine64 "$root/$build/bin/vxhost.exe" run \
  "$(/usr/lib/wine/wine64 winepath -w "$root/$drive" | tr -d '\r')"
python3 tests/windows/drive/compare_csv.py "$out/linux/data/Log" "$out/windows/data/Log"
# The road's name reaches the file in code page 1252, not as UTF-8.
LC_ALL=C grep -q -a "$(printf 'Quai Zo\351')," "$out"/windows/data/Log/*.csv ||
  { echo "test-windows.sh: no road name in code page 1252 in the Windows file" >&2; exit 1; }
echo "=== mingw: the Windows drive wrote the Linux drive's files in CR LF and code page 1252"
