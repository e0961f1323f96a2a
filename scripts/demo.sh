#!/usr/bin/env bash
# Builds the plug-in and the reference host, then runs the demo drive through the plug-in; the CSV
# files land in data/Log.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target vxhost Velomark
build/release/bin/vxhost run examples/demo/demo_drive.json --data-folder data
