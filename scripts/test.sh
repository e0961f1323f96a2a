#!/usr/bin/env bash
# Builds and runs every test: g++ and clang++ with warnings as errors, AddressSanitizer with
# UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer with both compilers, the soak
# drive (on the ci-gcc build), a bounded run of each libFuzzer target, the Debian package and the
# installed tree run from outside the build (package), and the Windows build with its tests under
# Wine, Debug and the build to ship with its zip (scripts/test-windows.sh).
#   scripts/test.sh              all of it
#   scripts/test.sh PRESET...    only these presets (ci-gcc ci-clang asan tsan-gcc tsan-clang soak fuzz package mingw;
#                                mingw stands for both Windows builds, mingw and mingw-release)
#   scripts/test.sh -j N ...     at most N parallel jobs in builds and tests (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/job_count.sh

presets=()
jobs=$(nproc)
while [ $# -gt 0 ]; do
  if take_jobs_option test.sh "$@"; then shift "$taken"; continue; fi
  case "$1" in
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    -*) echo "test.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
    *) presets+=("$1"); shift ;;
  esac
done
[ ${#presets[@]} -gt 0 ] || presets=(ci-gcc ci-clang asan tsan-gcc tsan-clang soak fuzz package mingw)

scripts/setup.sh

for preset in "${presets[@]}"; do
  if [ "$preset" = mingw ]; then
    scripts/test-windows.sh -j "$jobs"
    continue
  fi
  if [ "$preset" = soak ]; then
    echo "=== soak: the soak drive on the ci-gcc build"
    cmake --preset ci-gcc >/dev/null
    cmake --build --preset ci-gcc -j "$jobs"
    ctest --preset soak
    continue
  fi
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: test"
  ctest --preset "$preset" -j "$jobs"
done
echo "=== all test presets passed: ${presets[*]}"
