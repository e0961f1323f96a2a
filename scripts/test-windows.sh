#!/usr/bin/env bash
# The Windows builds: cross-builds the plug-in, the SDK and window-library DLLs, vxhost.exe and the
# tests with MinGW-w64, Debug (preset mingw) and the build to ship (mingw-release), runs every test
# of each under Wine, then drives an example through each vxhost.exe and checks its CSV output byte
# for byte against the Linux host's for the same replayed states.
#   scripts/test-windows.sh            both builds: build, unit tests, end-to-end drive
#   scripts/test-windows.sh --no-e2e   both builds: build and unit tests only
#   scripts/test-windows.sh -j N       at most N parallel jobs (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/job_count.sh

e2e=1
jobs=$(nproc)
while [ $# -gt 0 ]; do
  if take_jobs_option test-windows.sh "$@"; then shift "$taken"; continue; fi
  case "$1" in
    --no-e2e) e2e=0; shift ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "test-windows.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done

scripts/setup.sh --windows
presets=(mingw mingw-release)
root=$PWD
flaky=()

# Wine as the tests see it (cmake/windows/WineEnvironment.cmake.in sets the same for ctest), in the
# prefix of the build at hand.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= LC_ALL=C.UTF-8
# Ends the Wine servers this run started, so nothing is left running in the prefixes.
stop_wine() {
  for preset in "${presets[@]}"; do
    [ -d "build/$preset/wine-prefix" ] && WINEPREFIX="$root/build/$preset/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
  true
}
trap stop_wine EXIT

for preset in "${presets[@]}"; do
  export WINEPREFIX="$root/build/$preset/wine-prefix"
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: test (under Wine)"
  # Wine now and then fails to start a test program at all (no output, within milliseconds); a test
  # that fails is run once more, and its first failure stays in the output above. Each test that
  # passes only then is named again at the end, so that a flaky test is seen.
  if ! ctest --preset "$preset" -j "$jobs"; then
    failed_first=$(cut -d: -f2- "build/$preset/Testing/Temporary/LastTestsFailed.log")
    echo "=== $preset: the failed tests once more"
    ctest --preset "$preset" -j "$jobs" --rerun-failed
    while IFS= read -r name; do flaky+=("$name ($preset)"); done <<<"$failed_first"
  fi
done
for name in "${flaky[@]}"; do
  echo "test-windows.sh: passed only on its second try: $name" >&2
done

[ "$e2e" -eq 1 ] || exit 0

# The same replayed drive through the Linux host and through each vxhost.exe under Wine; the Linux
# host comes from the ci-gcc preset (VELOMARK_LINUX_BUILD names another build folder for it).
drive=tests/windows/drive/replay_drive.json
linux_build=${VELOMARK_LINUX_BUILD:-build/ci-gcc}
cmake --preset ci-gcc -B "$linux_build" >/dev/null
cmake --build "$linux_build" -j "$jobs" --target vxhost Velomark >/dev/null

for preset in "${presets[@]}"; do
  echo "=== $preset: end-to-end drive, Linux and Windows"
  build=build/$preset
  export WINEPREFIX="$root/$build/wine-prefix"
  out=$build/e2e
  rm -rf "$out"
  mkdir -p "$out/linux" "$out/windows"
  run_host() {  # run_host NAME COMMAND...: runs a host in $out/NAME, showing its output when it fails
    local name=$1
    shift
    if ! (cd "$out/$name" && "$@") >"$out/$name.txt" 2>&1; then
      cat "$out/$name.txt"
      echo "test-windows.sh: the $name host ($preset) failed" >&2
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
    { echo "test-windows.sh: no road name in code page 1252 in the Windows file ($preset)" >&2; exit 1; }
  echo "=== $preset: the Windows drive wrote the Linux drive's files in CR LF and code page 1252"
done
