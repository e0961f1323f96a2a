#!/usr/bin/env bash
# Builds the plug-in and the reference host, then runs the host on the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target vxhost Velomark
build/release/bin/vxhost info
