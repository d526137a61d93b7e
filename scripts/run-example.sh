#!/usr/bin/env bash
# Installs what is missing, builds, and renders a hand clap through the reverb into a WAV file
# and a spectrogram picture.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

out="$root/out/example"
mkdir -p "$out"

# A clap: three quick bursts of band-passed noise, then silence.
sox -q -n -r 48000 -b 24 -c 2 "$out/clap.wav" synth 0.012 whitenoise \
    fade q 0.001 0.012 0.011 repeat 2 bandpass 1500 0.8 gain -3 pad 0 0.3

"$root/build/tools/quelvane-render" --tail 4 --param mix=0.5 --param decay=4 \
    "$out/clap.wav" "$out/clap-quelvane.wav"
sox "$out/clap-quelvane.wav" -n spectrogram -x 1200 -y 513 -z 100 \
    -t "Quelvane: hand clap through the plates" -o "$out/clap-quelvane.png"

echo "Dry input:   $out/clap.wav"
echo "Reverb:      $out/clap-quelvane.wav"
echo "Spectrogram: $out/clap-quelvane.png"
