#!/usr/bin/env bash
# jalv on a private dummy JACK server: the LV2 loads, lists the 99 parameters with their values
# and the factory presets (their URIs in program order), passes a click signal from another JACK
# client through to its outputs, shows a preset's values once chosen, and a value set from jalv
# changes what the plug-in does.
# Usage: jalv_lv2.sh <path to Quelvane.lv2>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

bundle=$(realpath "${1:?path to Quelvane.lv2}")
uri=${QUELVANE_LV2_URI:?the plug-in LV2 URI, set by CTest}
[ -f "$bundle/manifest.ttl" ] || fail "no LV2 bundle at $bundle"

make_private_home
pids=()
cleanup() {
    local p
    exec 7>&- 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do
        timeout 5 tail --pid="$p" -f /dev/null 2>/dev/null || kill -9 "$p" 2>/dev/null || true
    done
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

# Only this bundle is visible, so an installed copy can never answer instead.
mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/Quelvane.lv2"
export LV2_PATH="$work/lv2"
# A client that finds no server fails at once instead of starting one of its own; every client call
# is bounded, and the server and jalv outlive a slow run on a loaded machine (CTest stops at 300 s).
export JACK_DEFAULT_SERVER="quelvane-jalv-$$-$RANDOM" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
jack() { timeout 20 "$@"; }

timeout 240 jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
timeout 10 jack_wait -w -t 8 >"$work/wait.log" 2>&1 || { cat "$work/jackd.log"; fail "JACK dummy server did not start"; }

# jalv reads commands from stdin: hold a FIFO open so it runs until told otherwise.
mkfifo "$work/jalv.in"
timeout 230 jalv -x -n quelvane "$uri" <"$work/jalv.in" >"$work/jalv.out" 2>"$work/jalv.err" &
jalv_pid=$!
pids+=($jalv_pid)
exec 7>"$work/jalv.in"

ports=""
for _ in $(seq 1 100); do
    ports=$(jack jack_lsp 2>/dev/null || true)
    grep -q '^quelvane:audio_out_2$' <<<"$ports" && break
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.2
done
for p in audio_in_1 audio_in_2 audio_in_3 audio_in_4 audio_out_1 audio_out_2; do
    grep -q "^quelvane:$p\$" <<<"$ports" || { cat "$work/jalv.err"; fail "jalv did not register port quelvane:$p"; }
done
pass "jalv instantiated $uri: stereo in, stereo sidechain in, stereo out on JACK"

# A click every 250 ms into the main input, and the plug-in's output recorded for 2 s.
timeout 200 jack_metro -n click -b 240 -f 1000 -A 0.5 -D 20 >"$work/metro.log" 2>&1 7>&- &
pids+=($!)
for _ in $(seq 1 50); do jack jack_lsp 2>/dev/null | grep -q '^click:' && break; sleep 0.2; done
click_port=$(jack jack_lsp | grep '^click:' | head -n1)
[ -n "$click_port" ] || fail "click source did not start"
jack jack_connect "$click_port" quelvane:audio_in_1
jack jack_connect "$click_port" quelvane:audio_in_2
jack jack_connect system:capture_1 quelvane:audio_in_3
jack jack_connect system:capture_2 quelvane:audio_in_4
jack jack_connect quelvane:audio_out_1 system:playback_1
jack jack_connect quelvane:audio_out_2 system:playback_2
timeout 20 jack_rec -f "$work/out.wav" -d 2 -b 24 quelvane:audio_out_1 quelvane:audio_out_2 >"$work/rec.log" 2>&1 \
    || { cat "$work/rec.log"; fail "recording the plug-in's output failed"; }

peak=$(wav_stat "$work/out.wav" "Maximum amplitude")
rms=$(wav_stat "$work/out.wav" "RMS     amplitude")
length=$(wav_stat "$work/out.wav" "Length")
float_ge "$length" 1.5 || fail "recording too short: ${length}s"
float_ge "$peak" 0.05 || fail "plug-in output is silent (peak $peak) with a 0.5 click at its input"
float_lt "$peak" 1.0 || fail "plug-in output peak $peak is not below full scale"
float_ge "$rms" 0.002 || fail "plug-in output RMS $rms too low"
pass "audio through jalv: ${length}s recorded, peak $peak, RMS $rms"

kill -0 "$jalv_pid" 2>/dev/null || { cat "$work/jalv.err"; fail "jalv exited while running the plug-in"; }
echo controls >&7
echo presets >&7

# A factory preset chosen in the host: its values are what jalv shows next.
echo "preset $uri:preset02" >&7
sleep 0.5
echo controls >&7

# The tail after the clicks stop, then the same with Mix set to 0 from jalv: only the dry clicks
# are left, so the tail is gone.
record_tail() {
    jack jack_connect "$click_port" quelvane:audio_in_1
    sleep 1
    jack jack_disconnect "$click_port" quelvane:audio_in_1
    sleep 0.1
    timeout 20 jack_rec -f "$work/$1" -d 1 -b 24 quelvane:audio_out_1 quelvane:audio_out_2 >"$work/rec.log" 2>&1 \
        || { cat "$work/rec.log"; fail "recording the plug-in's output failed"; }
}
jack jack_disconnect "$click_port" quelvane:audio_in_1
jack jack_disconnect "$click_port" quelvane:audio_in_2
record_tail tail_wet.wav
echo "set mix 0" >&7
sleep 0.5
record_tail tail_dry.wav
wet_tail=$(wav_stat "$work/tail_wet.wav" "Maximum amplitude")
dry_tail=$(wav_stat "$work/tail_dry.wav" "Maximum amplitude")
float_ge "$wet_tail" 0.001 || fail "no reverb tail after the clicks (peak $wet_tail) with preset 2's Mix"
float_lt "$dry_tail" 0.0001 || fail "a tail (peak $dry_tail) is left after jalv set Mix to 0: the plug-in did not take the value"
pass "jalv set Mix to 0 and the plug-in took it: tail peak $wet_tail before, $dry_tail after"

# jalv's output reaches the file only when it exits: ask, then end its input and wait.
# (Every other child was started without the FIFO's write end, so this really ends it.)
exec 7>&-
status=0; wait "$jalv_pid" || status=$?
[ "$status" -eq 0 ] || { cat "$work/jalv.err"; fail "jalv did not exit cleanly (status $status)"; }
pass "jalv ran the plug-in and exited cleanly"

# Lines look like "mix = 0.350000" (a prompt "> " may precede one); each listing starts with Mix.
# The first is the plug-in as it starts, the last preset 2's (Mix aside, which is set to 0 meanwhile).
sed -n 's/^\(> \)*\([A-Za-z0-9_]*\) = \(.*\)$/\2 \3/p' "$work/jalv.out" \
    | awk '$1 == "mix" { n++ } { print n, $0 }' >"$work/listings.txt"
last=$(cut -d' ' -f1 "$work/listings.txt" | uniq -c | awk '$1 >= 99 { n = $2 } END { print n }')
awk '$1 == 1 { print $2, $3 }' "$work/listings.txt" | sort -u -k1,1 >"$work/controls.txt"
awk -v n="$last" '$1 == n { print $2, $3 }' "$work/listings.txt" | sort -u -k1,1 >"$work/preset_controls.txt"
listed=$(wc -l <"$work/controls.txt")
diff <(expected_parameter_ids | sort) <(cut -d' ' -f1 "$work/controls.txt") \
    || fail "jalv lists $listed controls, not exactly the 99 parameter IDs (diff above)"
pass "jalv lists exactly the 99 parameter IDs"
value_of() { awk -v id="$2" '$1 == id { print $2 }' "$work/$1"; }
# Plates is the number of plates, 1 to 4, as the renderer and the window count them (4 at the start).
for check in "controls.txt mix 0.35" "controls.txt decay 3" "controls.txt xover2 1000" "controls.txt plates 4" \
             "preset_controls.txt band1Size 0.75" "preset_controls.txt band1Shape 1.6"; do
    read -r file id expected <<<"$check"
    shown=$(value_of "$file" "$id")
    awk -v a="$shown" -v b="$expected" 'BEGIN { exit !(a != "" && a - b < 1e-4 && b - a < 1e-4) }' \
        || fail "jalv shows $id = '$shown' in $file, expected $expected"
done
pass "jalv shows the plug-in's values: Mix 0.35 and 4 plates at the start, preset 2's Band 1 Size 0.75 once chosen"

presets=$(grep -o "${uri#*://}:preset[0-9]* ([^)]*)" "$work/jalv.out" | sort -u | wc -l)
[ "$presets" -eq 23 ] || fail "jalv lists $presets factory presets, expected 23"
grep -q 'quelvane:preset01 (Default Plate)' "$work/jalv.out" || fail "preset01 is not 'Default Plate'"
pass "jalv lists the 23 factory presets"

# Ardour lists presets by URI (a map by URI): sorted so, they must be the programs in program order,
# as a VST3 host lists them. (jalv lists them as lilv holds them, by where its nodes lie in memory,
# which no plug-in can order.)
grep -o "${uri#*://}:preset[0-9]* ([^)]*)" "$work/jalv.out" | LC_ALL=C sort -u | sed 's/^[^(]*(\(.*\))$/\1/' >"$work/preset_order.txt"
diff <(grep -v '^#' "$here/programs.txt") "$work/preset_order.txt" \
    || fail "the presets, in the order of their URIs, are not the programs in program order (diff above)"
pass "the presets' URIs sort in program order"
