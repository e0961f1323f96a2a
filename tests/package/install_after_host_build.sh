#!/usr/bin/env bash
# install_after_host_build.sh SOURCE SCRATCH PLUGINDIR RUN_TREE: cmake --install after a build of
# vxhost alone, as scripts/demo.sh builds. From a build folder where nothing is built yet, the
# install stops before it copies anything, with one line naming the build to run; after
# `cmake --build --target vxhost` it lays out the whole tree, which RUN_TREE then runs.
set -euo pipefail
source=$1
scratch=$2
plugins=$3
run_tree=$4
fail() { echo "install_after_host_build.sh: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
build=$scratch/build
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELOMARK_BUILD_TESTS=OFF \
      -DVELOMARK_BUILD_BENCH=OFF -DVELOMARK_PACKAGE_TESTS=OFF >"$scratch/configure.log" ||
  fail "configure failed: $(cat "$scratch/configure.log")"

if cmake --install "$build" --prefix "$scratch/early" >"$scratch/early.log" 2>&1; then
  fail "an install from an unbuilt folder succeeded"
fi
grep -q "^ *velomark: $build lacks .*: run cmake --build $build --target vxhost" "$scratch/early.log" ||
  fail "the failed install does not name the build to run:"$'\n'"$(cat "$scratch/early.log")"
[ ! -e "$scratch/early" ] || fail "the failed install copied files: $(find "$scratch/early" | head)"

cmake --build "$build" --target vxhost -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >"$scratch/build.log" ||
  fail "the build of vxhost failed: $(tail -20 "$scratch/build.log")"
cmake --install "$build" --prefix "$scratch/tree" >"$scratch/install.log" 2>&1 ||
  fail "the install after the build of vxhost failed:"$'\n'"$(cat "$scratch/install.log")"
[ -f "$scratch/tree/share/doc/velomark/changelog.gz" ] || fail "no changelog.gz in the tree"
"$run_tree" "$scratch/tree" "$plugins" "$scratch/run"
