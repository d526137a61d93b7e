#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the example render need.
# Only what is missing is installed and nothing is ever removed; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config patch
  clang libclang-rt-dev clang-format
  juce-modules-source
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libxtst-dev # tests turn knobs in the plug-in's window through the X server's test extension
  libgtest-dev libgmock-dev libbenchmark-dev libhwy-dev
  sox xvfb xauth
  jalv jackd2 ardour lilv-utils
  dragonfly-reverb-lv2 # an open-source plate the hosted benchmark compares against
  python3 python3-soundfile # the renderer's tests read its output as other tools do
  python3-numpy # bench/tail_colour.py measures the rendered tails
  libsndfile1-dev # the renderer's audio files
  libexpat1-dev # reads untrusted states and presets, to a depth of its own
  libcli11-dev # the command-line tools' options
  help2man dpkg-dev lintian # the Debian package: its manual page, dependencies and check
)

# Any curl development package will do. The flavours conflict: asking for another than the one
# present would make apt remove it.
curl_dev=libcurl4-gnutls-dev # what the framework's package pulls in
for p in libcurl4-gnutls-dev libcurl4-openssl-dev libcurl4-nss-dev; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    curl_dev=$p
    break
  fi
done
packages+=("$curl_dev")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All packages present."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable realtime scheduling; the answer does not matter for a dummy server.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
# --no-remove: stop rather than let apt resolve a conflict by removing something already installed.
$SUDO apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}"
