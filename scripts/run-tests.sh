#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, processor, renderer and real hosts).
# --quick, for iterating: the same but for fuzzing, the sanitizer builds, the soak, the package and
# the real hosts, which take most of the time; the test command itself always runs everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
skip=()
case "${1:-}" in
    "") ;;
    --quick) skip=(-E '^(fuzz_|soak_|host_|package_|standalone_)|_sanitizer_') ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
"$root/scripts/install-deps.sh"
# Formatting first: a slip is the first thing reported, before an hour of building and testing.
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"

cd "$root/build"
# Editor tests draw into images: give them a virtual display.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)" --timeout 900 "${skip[@]}"
fi
exec ctest --output-on-failure -j "$(nproc)" --timeout 900 "${skip[@]}"
