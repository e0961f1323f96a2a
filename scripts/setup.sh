#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when they are missing.
#   scripts/setup.sh            everything the build, its tests and benchmarks need: the demo's set
#                               below, and clang with its sanitizer runtimes, GoogleTest, Google
#                               Benchmark, fmt, tmux, venv and pip for the tool's install test, R with
#                               readr and jsonlite for the R recipe's test, headless Chromium with
#                               Selenium for the report's test, and what makes and checks the Debian
#                               package (dpkg-dev, file, lintian)
#   scripts/setup.sh --demo     only what scripts/demo.sh needs: cmake, Ninja and g++ with CLI11 and
#                               nlohmann-json for the plug-in and vxhost, and Debian's Python 3 with
#                               pandas, matplotlib, plotly and jsonschema for the log tool
#                               (tools/velomark-log: check, plot, report), and esbuild, which
#                               minifies the report's chart library
#   scripts/setup.sh --windows  also the MinGW-w64 cross compiler, its windres, Wine and unzip for the
#                               Windows build and its zip
#   scripts/setup.sh --list     with the options above: print the packages, one a line, and install nothing
# While another install holds the package manager's lock it waits (SETUP_LOCK_WAIT seconds, 1800).
set -euo pipefail

# One package a line, so that additions merge cleanly.
demo_packages=(
  cmake
  ninja-build
  g++
  libcli11-dev
  nlohmann-json3-dev
  python3
  python3-pandas
  python3-matplotlib
  python3-plotly
  python3-jsonschema
  esbuild
)
test_packages=(
  clang
  libclang-rt-14-dev
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libfmt-dev
  tmux
  python3-venv
  python3-pip
  r-base-core
  r-cran-readr
  r-cran-jsonlite
  python3-selenium
  chromium
  chromium-driver
  dpkg-dev
  file
  lintian
)
windows_packages=(
  g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64
  wine64
  unzip
)

packages=("${demo_packages[@]}" "${test_packages[@]}")
for arg in "$@"; do
  case "$arg" in
    --demo) packages=("${demo_packages[@]}") ;;
    --windows) windows=1 ;;
    --list) list=1 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) echo "setup.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done
[ -z "${windows:-}" ] || packages+=("${windows_packages[@]}")
if [ -n "${list:-}" ]; then printf '%s\n' "${packages[@]}"; exit 0; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup.sh: missing packages; as root, run:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
# Another install (or the system's own updates) may hold the package manager's locks: wait for it
# instead of failing. apt waits for dpkg's lock when asked (DPkg::Lock::Timeout), not for the
# package lists' lock that "update" takes, so a refused lock is tried again after a pause.
lock_wait_seconds=${SETUP_LOCK_WAIT:-1800}
apt_get() {
  local log waited=0 status
  log=$(mktemp)
  while true; do
    status=0
    apt-get -o DPkg::Lock::Timeout=60 "$@" 2>&1 | tee "$log" || status=$?
    if [ "$status" -eq 0 ]; then rm -f "$log"; return 0; fi
    if ! grep -q -e 'Could not get lock' -e 'Unable to lock' "$log" || [ "$waited" -ge "$lock_wait_seconds" ]; then
      rm -f "$log"
      return "$status"
    fi
    echo "setup.sh: another package manager holds its lock; trying again in 10 s" >&2
    sleep 10
    waited=$((waited + 10))
  done
}

echo "setup.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
