#!/usr/bin/env bash
# Headless Ardour (ardour7-lua, dummy backend) with Quelvane as VST3 or LV2:
#  1. it loads, and Ardour lists the 99 parameters (VST3: plus JUCE's bypass) with the plug-in's values;
#  2. a recorded test signal bounced through it comes out finite, non-silent and with a reverb tail,
#     and the values set through Ardour ("Water Bowl" through Ardour's preset menu, then mix 0.8 and
#     decay 7 s on top of it) change the sound;
#  3. a second Ardour process reopens the saved session: same values, same plug-in state, same sound;
#  4. the editor's zoom and skin travel with the session: the saved state, after a real editor on it
#     picked 150 % and a non-default skin, comes back from the reopened session and opens the real
#     editor at 1500 x 1173 in that skin.
# Usage: ardour_host.sh <vst3|lv2> <path to Quelvane.vst3 or Quelvane.lv2> <path to quelvane-editor-state>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

format=${1:?vst3 or lv2}
bundle=$(realpath "${2:?path to the bundle}")
editor_state=${3:?path to quelvane-editor-state}
[ -d "$bundle" ] || fail "no bundle at $bundle"
[ -x "$editor_state" ] || fail "no editor state tool at $editor_state"

make_private_home
trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT

mkdir -p "$work/lv2"
export LV2_PATH="$work/lv2"
if [ "$format" = vst3 ]; then
    # ardour7-lua only loads VST3s already in Ardour's scan cache: scan the bundle where Ardour looks.
    mkdir -p "$HOME/.vst3"
    ln -s "$bundle" "$HOME/.vst3/Quelvane.vst3"
    scanner=$(ls /usr/lib/ardour*/ardour-vst3-scanner | head -n1)
    LD_LIBRARY_PATH="$(dirname "$scanner")" timeout 60 "$scanner" -f "$HOME/.vst3/Quelvane.vst3" >"$work/scan.log" 2>&1 \
        || { cat "$work/scan.log"; fail "Ardour's VST3 scanner failed on the bundle"; }
    grep -q "Found Plugin: Quelvane" "$work/scan.log" || { cat "$work/scan.log"; fail "the scanner did not find Quelvane"; }
    pass "Ardour's VST3 scanner indexed $(sed -n 's/.*Found Plugin: //p' "$work/scan.log")"
else
    ln -s "$bundle" "$work/lv2/Quelvane.lv2"
fi

session="$work/session"
run_ardour() {
    local phase=$1 status=0
    timeout 120 ardour7-lua "$here/ardour_session.lua" "$phase" "$format" "$session" "$here/parameters.txt" \
        "$QUELVANE_LV2_URI" >"$work/$phase.log" 2>&1 || status=$?
    grep -E '^(ok|note|FAIL|Ardour|  \[)' "$work/$phase.log" || true
    [ "$status" -eq 0 ] || { tail -n 30 "$work/$phase.log"; fail "ardour7-lua $phase exited with status $status"; }
}
log_value() { awk -v k="$2" '$1 == "value" && $2 == k { print $3 }' "$work/$1.log"; }
bounce_file() { awk -v k="$2" -v c="$3" '$1 == "bounce" && $2 == k && $3 == c { print $4 }' "$work/$1.log"; }
rms() { wav_stat "$1" "RMS     amplitude" trim "$2" "$3"; }

run_ardour create

# The take ends where the recording stopped: everything later in a bounce is the plug-in's tail.
take=$(awk '$1 == "take" { print $2 }' "$work/create.log")
take_length=$(soxi -D "$take" 2>/dev/null)
float_ge "$take_length" 1.0 && float_lt "$take_length" 2.0 || fail "take is ${take_length}s, expected about 1.5 s"
early=$(awk -v t="$take_length" 'BEGIN { print t + 0.1 }')
late=$(awk -v t="$take_length" 'BEGIN { print t + 1.5 }')
input_rms=$(rms "$take" 0.2 1.0)
for c in 0 1; do
    out=$(bounce_file create defaults $c)
    peak=$(wav_stat "$out" "Maximum amplitude")
    body=$(rms "$out" 0.2 1.0)
    tail_early=$(rms "$out" "$early" 0.5)
    tail_late=$(rms "$out" "$late" 0.5)
    float_lt "$peak" 1.0 || fail "channel $c: peak $peak is not finite or reaches full scale"
    float_ge "$body" "$(awk -v r="$input_rms" 'BEGIN { print r / 4 }')" \
        || fail "channel $c: RMS $body while the signal plays, input RMS $input_rms: audio does not pass"
    float_ge "$tail_early" 0.001 || fail "channel $c: no reverb tail after the signal stops (RMS $tail_early)"
    float_lt "$tail_late" "$tail_early" || fail "channel $c: the tail does not decay ($tail_early then $tail_late)"
    pass "defaults, channel $c: peak $peak, RMS $body under input RMS $input_rms, tail RMS $tail_early then $tail_late"
done

set_tail=$(rms "$(bounce_file create set 0)" "$late" 0.5)
default_tail=$(rms "$(bounce_file create defaults 0)" "$late" 0.5)
float_ge "$set_tail" "$(awk -v r="$default_tail" 'BEGIN { print 3 * r }')" \
    || fail "Water Bowl + mix 0.8 + decay 7 s tail RMS $set_tail is not well above the default's $default_tail"
pass "the values set through Ardour reach the sound: late tail RMS $set_tail vs $default_tail at defaults"

check_state() {
    local snapshot=$1 what=$2
    python3 "$here/plugin_state.py" "$snapshot" "$format" --save-state "$work/state.bin" >"$work/state.txt" \
        || fail "could not read the plug-in state of $what"
    diff <(expected_parameter_ids | sort) <(grep -v -E '^(program|programSelected|editorZoom|theme) ' "$work/state.txt" | cut -d' ' -f1 | sort) >/dev/null \
        || fail "the plug-in state of $what does not hold exactly the 99 parameters"
    local key want got
    while read -r key want; do
        got=$(awk -v k="$key" '$1 == k { print $2 }' "$work/state.txt")
        awk -v a="$got" -v b="$want" 'BEGIN { exit !(a != "" && (a - b) < 1e-4 && (b - a) < 1e-4) }' \
            || fail "$what: plug-in state has $key = '${got}', expected $want"
    done <<VALUES
program $expected_program
programSelected 1
mix 0.8
decay 7
band1Water 0.85
air 0.72
plates 1
VALUES
    pass "$what: the plug-in's own state holds program $expected_program (selected), mix 0.8, decay 7, band1Water 0.85, air 0.72, 2 plates (index 1)"
}
# "Water Bowl" is program 7, chosen through Ardour's preset menu.
expected_program=7
expected_preset=Water_Bowl
check_state "$session/quelvane.ardour" "the saved session"

# Headless Ardour opens no window, so the state an editor leaves goes into the saved session: the real
# editor opens on the saved state, picks 150 % and a skin from its menu, and the instance's state takes
# the saved one's place.
editor_zoom=1.5 editor_skin=nightwire
"$editor_state" edit "$work/state.bin" "$work/edited.state" "$editor_zoom" "$editor_skin" \
    && python3 "$here/plugin_state.py" "$session/quelvane.ardour" "$format" --replace-state "$work/edited.state" \
    || fail "could not put the state the editor left into the saved session"

run_ardour reopen
echo "Ardour reports after reopening: mix $(log_value reopen mix), decay $(log_value reopen decay)," \
     "band1Water $(log_value reopen band1Water), last preset $(log_value reopen preset)" \
     "(as set: mix $(log_value create mix), decay $(log_value create decay), band1Water $(log_value create band1Water))"
python3 "$here/plugin_state.py" "$session/reopened.ardour" "$format" \
    | awk '$1 ~ /^(program|programSelected|mix|decay|band1Water)$/ { printf "%s %s  ", $1, $2 } END { print "" }' \
    | sed 's/^/plug-in state after reopening: /'
# Ardour shows VST3 values normalised (decay 7 s sits at 0.76675 on its 0.2..12 s skewed range),
# LV2 values in the plug-in's units.
for key in mix decay band1Water plates; do
    awk -v a="$(log_value reopen $key)" -v b="$(log_value create $key)" 'BEGIN { exit !((a - b) < 1e-3 && (b - a) < 1e-3) }' \
        || fail "Ardour reads $key = $(log_value reopen $key) after reopening, $(log_value create $key) was saved"
done
pass "Ardour reads back mix, decay, band1Water and plates as saved"
[ "$(log_value reopen preset)" = "$expected_preset" ] || fail "Ardour's last preset is $(log_value reopen preset) after reopening"
check_state "$session/reopened.ardour" "the reopened session, saved again"

# check_state left the reopened session's plug-in state in state.txt and state.bin.
for want in "editorZoom $editor_zoom" "theme $editor_skin"; do
    grep -qx "$want" "$work/state.txt" || fail "the reopened session, saved again: no '$want' in the plug-in's state"
done
window=$("$editor_state" open "$work/state.bin") || fail "the editor did not open on the reopened session's state"
[ "$window" = "1500 x 1173 $editor_skin" ] \
    || fail "the real editor opens the reopened session's state at $window, expected 1500 x 1173 $editor_skin"
pass "the reopened session, saved again, holds editor zoom $editor_zoom and skin $editor_skin; the real editor opens it at $window"

for c in 0 1; do
    before=$(bounce_file create set $c)
    after=$(bounce_file reopen reopened $c)
    level=$(wav_stat "$before" "RMS     amplitude")
    difference=$(sox -m -v 1 "$before" -v -1 "$after" -n stat 2>&1 | awk -F: '/^RMS +amplitude/ { gsub(/ /, "", $2); print $2 }')
    # The water's slosh runs from the moment the plug-in is prepared, and its phase is not part of
    # the state, so the two bounces differ slightly (0.3 to 0.8 % seen); a wrong state differs by tens of %.
    float_lt "$difference" "$(awk -v r="$level" 'BEGIN { print r / 20 }')" \
        || fail "channel $c: the reopened session sounds different (difference RMS $difference, signal RMS $level)"
    pass "channel $c: the reopened session bounces the same sound (difference RMS $difference, signal RMS $level)"
done
