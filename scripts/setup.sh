#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when they are missing.
#   scripts/setup.sh            the Linux build, its tests and benchmarks, the log tool
#                               (tools/velomark-log: Debian's Python 3 with pandas and matplotlib,
#                               jsonschema for the metadata schema, venv and pip for its install
#                               test, R with readr and jsonlite for the R recipe's test, plotly and
#                               esbuild (which minifies plotly.js) for the report, headless Chromium
#                               with Selenium for the report's test),
#                               and what makes and checks the Debian package (dpkg-dev, file, lintian)
#   scripts/setup.sh --windows  also the MinGW-w64 cross compiler, its windres, Wine and unzip for the
#                               Windows build and its zip
# While another install holds the package manager's lock it waits (SETUP_LOCK_WAIT seconds, 1800).
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev libfmt-dev
          libcli11-dev nlohmann-json3-dev tmux python3 python3-pandas python3-matplotlib
          python3-jsonschema python3-venv python3-pip r-base-core r-cran-readr r-cran-jsonlite
          python3-plotly esbuild python3-selenium chromium chromium-driver dpkg-dev file lintian)
for arg in "$@"; do
  case "$arg" in
    --windows) packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 unzip) ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "setup.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done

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
