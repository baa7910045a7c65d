#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (Ninja, ccache).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="${VELK_BUILD_DIR:-$root/build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Hits across clones in other folders: paths are hashed relative to the tree.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Warnings in the project's own targets fail the build, also in a build folder
# configured before or without it.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_WERROR=ON "$@"
elif ! grep -qx "VELK_WERROR:BOOL=ON" "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DVELK_WERROR=ON
fi
jobs="$(nproc)"
cmake --build "$build" -j "$jobs"
