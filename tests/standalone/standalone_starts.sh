#!/usr/bin/env bash
# The standalone app starts with the plate editor in its window, keeps running (no audio device here)
# until it is told to quit, and says nothing about the JACK server it did not find.
# Usage: standalone_starts.sh PATH_TO_APP
set -euo pipefail
app=$1
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
shots=${QUELVANE_SCREENSHOT_DIR:-$(mktemp -d)}
mkdir -p "$shots"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
# A server name nobody runs, and no starting one: the app meets no JACK server, as on most desktops.
export JACK_DEFAULT_SERVER="quelvane-test-none-$$" JACK_NO_START_SERVER=1

run() {
    "$app" > "$home/app.log" 2>&1 &
    pid=$!
    sleep 4
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" || true
        echo "the standalone app exited on its own:"; cat "$home/app.log"
        exit 1
    fi
    # Its window holds the plate editor at the size it opens with.
    if ! /usr/bin/python3 "$here/find_editor.py" "$shots/standalone.png"; then
        kill -KILL "$pid"; exit 1
    fi
    kill -TERM "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"; echo "the standalone app did not quit when asked"; exit 1
    fi
    if grep -q -i -e "jack server" -e "connect to server" -e "JackShm" "$home/app.log"; then
        echo "the standalone app printed JACK's complaints about a missing server:"; cat "$home/app.log"
        exit 1
    fi
    echo "standalone app started quietly, ran 4 s and quit when asked"
}

run
