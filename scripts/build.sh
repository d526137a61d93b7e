#!/usr/bin/env bash
# Configures and builds everything (plug-ins, standalone app, renderer, tests, benchmarks) in build/,
# or only the targets QUELVANE_TARGETS names (space-separated) and what they link.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${QUELVANE_BUILD_DIR:-$root/build}
jobs=${QUELVANE_JOBS:-$(nproc)}

# Lets build folders share cached objects of the framework modules.
export CCACHE_BASEDIR="$root"
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
read -r -a targets <<<"${QUELVANE_TARGETS:-}"
cmake --build "$build_dir" -j "$jobs" ${targets[@]+--target "${targets[@]}"}
