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
# UNFINISHED: the end-to-end drive (vxhost.exe run of an example, CSV compared with the Linux run's)
# waits for the host's run command and examples/.
echo "=== mingw: UNFINISHED: no end-to-end drive yet (vxhost has no run command)"
