#!/usr/bin/env bash
# Installs what is missing, builds the renderer (and only what it links), and renders a hand clap
# through the reverb into a WAV file and a spectrogram picture.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${QUELVANE_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
QUELVANE_TARGETS=quelvane_render "$root/scripts/build.sh"

out="$root/out/example"
mkdir -p "$out"

# A clap: three quick bursts of band-limited noise, then silence.
burst="$out/burst.wav"
sox -q -n -r 48000 -b 24 -c 2 "$burst" synth 0.008 whitenoise fade p 0.0005 0.008 0.0075 pad 0 0.004
sox -q "$burst" "$burst" "$burst" -p | sox -q - "$out/clap.wav" gain -6 highpass 600 lowpass 6000 gain -n -1 pad 0 0.3
rm -f "$burst"

"$build_dir/tools/quelvane-render" --param mix=50% --param decay=4s \
    "$out/clap.wav" "$out/clap-quelvane.wav"
sox "$out/clap-quelvane.wav" -n spectrogram -x 1200 -y 513 -z 100 \
    -t "Quelvane: hand clap through the plates" -o "$out/clap-quelvane.png"

echo "Dry input:   $out/clap.wav"
echo "Reverb:      $out/clap-quelvane.wav"
echo "Spectrogram: $out/clap-quelvane.png"
