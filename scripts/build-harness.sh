#!/usr/bin/env bash
# Builds the shared code and the framework modules it needs with clang under a sanitizer: "address"
# (with UBSan, libFuzzer coverage, the fuzz targets and the soak) or "thread".
# Usage: build-harness.sh address|thread BUILD_DIR
set -euo pipefail
kind=$1
build_dir=$2
root=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="$root"

case "$kind" in
    address) flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
             link="-fsanitize=address,undefined" ;;
    thread)  flags="-fsanitize=thread"
             link="-fsanitize=thread" ;;
    *) echo "unknown sanitizer: $kind" >&2; exit 2 ;;
esac
flags="$flags -fno-omit-frame-pointer -gline-tables-only"

start=$(date +%s)
cmake -S "$root" -B "$build_dir" -G Ninja -DQUELVANE_HARNESS="$kind" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$link" > /dev/null
cmake --build "$build_dir" -j 2
echo "harness ($kind) built in $(( $(date +%s) - start )) s"
