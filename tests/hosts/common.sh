# Shared by the host tests: a private temp home, the expected parameter IDs, WAV checks.
# Sourced, not run.

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

# Each test gets its own home and XDG folders so nothing from the machine's
# own host configuration, plug-in caches or plug-in folders leaks in.
make_private_home() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/quelvane-host.XXXXXX")
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
           XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # The plug-ins must run headless, as on CI.
    unset DISPLAY WAYLAND_DISPLAY
}

# The 99 parameter IDs, from the hand-written list next to this file.
expected_parameter_ids() {
    grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/parameters.txt" | cut -d'|' -f1
}

# Prints one sox "stat" figure of a WAV file (or of a trimmed part when trim args follow).
wav_stat() {
    local file=$1 key=$2; shift 2
    sox "$file" -n "$@" stat 2>&1 | awk -F: -v k="$key" '$1 ~ "^"k {gsub(/ /, "", $2); print $2; exit}'
}

# awk compare: float_ge A B  -> true when A >= B (and both are numbers)
float_ge() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a+0 == a && a >= b) }'; }
float_lt() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a+0 == a && a < b) }'; }
