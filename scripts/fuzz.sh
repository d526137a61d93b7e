#!/usr/bin/env bash
# libFuzzer targets on the shared code (state load, XML text, preset file, update JSON, WAV reading).
# Usage: fuzz.sh build BUILD_DIR
#        fuzz.sh run BUILD_DIR TARGET SECONDS
#        fuzz.sh campaign BUILD_DIR TARGET MINUTES
# "run" first replays every input that once crashed (tests/fuzz/regressions/TARGET), then fuzzes from
# the seeds for SECONDS; any crash, leak, timeout or out-of-memory fails it. New inputs go to a
# corpus in the build folder, so the seeds in the repository stay small, and a later run or campaign
# goes on from there. "campaign" is the same for MINUTES at low priority, for the long hunts the
# test command has no time for; what it finds lands in BUILD_DIR/fuzz-crashes/TARGET.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command=$1
build_dir=$2

if [ "$command" = build ]; then
    exec bash "$root/scripts/build-harness.sh" address "$build_dir"
fi
target=$3
case "$command" in
    run) seconds=$4 nice=() log="$build_dir/fuzz-$target.log" ;;
    campaign) seconds=$(($4 * 60)) nice=(nice -n 10) log="$build_dir/fuzz-$target-campaign.log" ;;
    *) echo "usage: fuzz.sh build BUILD_DIR | run BUILD_DIR TARGET SECONDS | campaign BUILD_DIR TARGET MINUTES" >&2; exit 2 ;;
esac
binary="$build_dir/tests/harness/fuzz_$target"
seeds="$root/tests/fuzz/corpus/$target"
regressions="$root/tests/fuzz/regressions/$target"
corpus="$build_dir/fuzz-corpus/$target"
crashes="$build_dir/fuzz-crashes/$target"
mkdir -p "$corpus" "$crashes"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
limits=(-rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10)

if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "${nice[@]}" "$binary" "${limits[@]}" "$regressions"/*
    echo "replayed $(ls -A "$regressions" | wc -l) regression inputs"
fi

options=()
[ -f "$root/tests/fuzz/$target.dict" ] && options+=(-dict="$root/tests/fuzz/$target.dict")
# Inputs as long as the code under test accepts, where length is what would break it (nesting,
# attribute floods); the others keep the default, sized from their seeds.
case "$target" in
    update_json) options+=(-max_len=66000) ;;
    xml_text) options+=(-max_len=65536) ;;
esac
# A fixed seed makes a run repeatable, so the test command gives the same answer for the same code;
# QUELVANE_FUZZ_SEED=0 asks for a fresh random seed when hunting.
options+=(-seed="${QUELVANE_FUZZ_SEED:-1}")
set +e
"${nice[@]}" "$binary" "${limits[@]}" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$corpus" "$seeds" > "$log" 2>&1
status=$?
set -e
# The log in full is in the build folder; the test output keeps the findings and the figures.
grep -v '^#[0-9]*	\(NEW\|REDUCE\|pulse\)' "$log" | tail -n 80
echo "$target: corpus $(ls -A "$corpus" | wc -l) files (seeds $(ls -A "$seeds" | wc -l))"
exit "$status"
