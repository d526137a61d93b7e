#!/usr/bin/env bash
# The standalone app starts and keeps running (no audio device here) until it is told to quit.
# Usage: standalone_starts.sh PATH_TO_APP
set -euo pipefail
app=$1
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"

run() {
    "$app" > "$home/app.log" 2>&1 &
    pid=$!
    sleep 4
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" || true
        echo "the standalone app exited on its own:"; cat "$home/app.log"
        exit 1
    fi
    kill -TERM "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"; echo "the standalone app did not quit when asked"; exit 1
    fi
    echo "standalone app started, ran 4 s and quit when asked"
}

run
