#!/usr/bin/env bash
# The processor where threads meet (mode-table worker, state from another thread, program changes,
# the update checker's thread) under AddressSanitizer+UBSan or ThreadSanitizer; with "soak", a
# ten-minute render under AddressSanitizer with leak checking.
# Usage: sanitize-processor.sh address|thread|soak BUILD_DIR
set -euo pipefail
kind=$1
build_dir=$2
root=$(cd "$(dirname "$0")/.." && pwd)

# The address harness is built once by the fuzz tests' set-up, which these share; the thread one here.
[ "$kind" = thread ] && bash "$root/scripts/build-harness.sh" thread "$build_dir"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1

if [ "$kind" = soak ]; then
    exec "$build_dir/tests/harness/quelvane_soak" 600
fi
exec "$build_dir/tests/harness/quelvane_processor_threads"
