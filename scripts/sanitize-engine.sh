#!/usr/bin/env bash
# Builds the framework-free engine with a sanitizer and runs its tests.
# Usage: sanitize-engine.sh address|thread BUILD_DIR
set -euo pipefail
kind=$1
build_dir=$2
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="$root"

case "$kind" in
    address) flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" ;;
    thread)  flags="-fsanitize=thread -fno-omit-frame-pointer" ;;
    *) echo "unknown sanitizer: $kind" >&2; exit 2 ;;
esac

cmake -S "$root" -B "$build_dir" -G Ninja -DQUELVANE_ENGINE_ONLY=ON -DQUELVANE_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > /dev/null
cmake --build "$build_dir" -j 2
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$build_dir" --output-on-failure -j 2
