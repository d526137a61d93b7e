#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, processor, renderer and real hosts).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Formatting first: a slip is the first thing reported, before an hour of building and testing.
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"

cd "$root/build"
# Editor tests draw into images: give them a virtual display.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)" --timeout 900
fi
exec ctest --output-on-failure -j "$(nproc)" --timeout 900
