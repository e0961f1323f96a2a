#!/usr/bin/env bash
# install_after_demo_build.sh SOURCE SCRATCH RUN_TREE: cmake --install after the demo's
# build (the presets "demo": build/release without tests and benchmarks, vxhost alone built), here in
# a build folder of its own. The build finds no package that scripts/setup.sh --demo leaves out. From
# the folder with nothing built yet, the install stops before it copies anything, with one line
# naming the build to run; after the build it lays out the whole tree, which RUN_TREE then runs.
set -euo pipefail
source=$1
scratch=$2
run_tree=$3
fail() { echo "install_after_demo_build.sh: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
build=$scratch/build
(cd "$source" && cmake --preset demo -B "$build") >"$scratch/configure.log" ||
  fail "configure failed: $(cat "$scratch/configure.log")"
demo_set=$("$source/scripts/setup.sh" --demo --list)
while IFS= read -r found; do
  owner=$(dpkg -S "$found" 2>/dev/null | head -1 | cut -d: -f1) || true
  [ -n "$owner" ] || fail "the demo's build found $found, which no Debian package holds"
  grep -qxF "$owner" <<<"$demo_set" ||
    fail "the demo's build found $found of $owner, which scripts/setup.sh --demo does not install"
done < <(sed -n 's/^[A-Za-z0-9_]*_DIR:PATH=//p' "$build/CMakeCache.txt")

if cmake --install "$build" --prefix "$scratch/early" >"$scratch/early.log" 2>&1; then
  fail "an install from an unbuilt folder succeeded"
fi
grep -q "^ *velomark: $build lacks .*: run cmake --build $build --target vxhost" "$scratch/early.log" ||
  fail "the failed install does not name the build to run:"$'\n'"$(cat "$scratch/early.log")"
[ ! -e "$scratch/early" ] || fail "the failed install copied files: $(find "$scratch/early" | head)"

# The build preset "demo" builds vxhost.
cmake --build "$build" --target vxhost -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >"$scratch/build.log" ||
  fail "the demo's build failed: $(tail -20 "$scratch/build.log")"
cmake --install "$build" --prefix "$scratch/tree" >"$scratch/install.log" 2>&1 ||
  fail "the install after the demo's build failed:"$'\n'"$(cat "$scratch/install.log")"
[ -f "$scratch/tree/share/doc/velomark/changelog.gz" ] || fail "no changelog.gz in the tree"
# The tree's library folder, as this build's prefix gives it (lib/velomark).
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
"$run_tree" "$scratch/tree" "$libdir/velomark" "$scratch/run"
