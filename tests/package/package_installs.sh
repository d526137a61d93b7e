#!/usr/bin/env bash
# The Debian package as a user gets it: cpack writes it, lintian finds no error, and unpacked into a
# temporary root it holds every file in its place; from there the framework's hosts load the VST3
# and the LV2, jalv plays through the LV2, the app opens its window and the renderer renders.
# `cmake --install` puts the same files under a prefix.
# Usage: package_installs.sh BUILD_DIR VERSION VALIDATION_SUITE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tests=$(dirname "$here")
source "$tests/hosts/common.sh"
build=$(realpath "${1:?build folder}")
version=${2:?package version}
validation=${3:?validation suite}

work=$(mktemp -d "${TMPDIR:-/tmp}/quelvane-package.XXXXXX")
trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb="$work/out/quelvane_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/out"; fail "no $(basename "$deb")"; }
pass "cpack wrote $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

# Warnings are shown; an error fails.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports errors"; }
[ -s "$work/lintian.log" ] && sed 's/^/  lintian: /' "$work/lintian.log"
pass "lintian: no error"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libasound2 libfreetype6 libcurl3-gnutls libsndfile1; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library (from the binaries): $depends"
done
pass "Depends from the binaries: $depends"

root="$work/root"
dpkg-deb -x "$deb" "$root"
icons=""
for size in 16 22 24 32 48 64 128 256 512; do icons+=" usr/share/icons/hicolor/${size}x${size}/apps/quelvane.png"; done
fonts=""
for family in Bitter ChakraPetch EBGaramond HankenGrotesk JosefinSans Orbitron; do fonts+=" usr/share/doc/quelvane/fonts/$family-OFL.txt"; done
expected="usr/bin/quelvane usr/bin/quelvane-render
    usr/lib/lv2/Quelvane.lv2/libQuelvane.so usr/lib/lv2/Quelvane.lv2/manifest.ttl usr/lib/lv2/Quelvane.lv2/dsp.ttl
    usr/lib/lv2/Quelvane.lv2/ui.ttl usr/lib/vst3/Quelvane.vst3/Contents/x86_64-linux/Quelvane.so
    usr/share/applications/quelvane.desktop usr/share/man/man1/quelvane-render.1.gz
    usr/share/doc/quelvane/copyright usr/share/doc/quelvane/changelog.gz $icons $fonts"
for f in $expected; do [ -f "$root/$f" ] || fail "the package lacks $f"; done
pass "every file in its place"

# Icons are the size their folder says.
for size in 16 22 24 32 48 64 128 256 512; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/quelvane.png"
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4, $7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}"
done
grep -q '^Exec=quelvane$' "$root/usr/share/applications/quelvane.desktop" || fail "the launcher entry does not start quelvane"
# The manual page is the renderer's --help.
man=$(zcat "$root/usr/share/man/man1/quelvane-render.1.gz")
for option in --tail --bits --program --automate --list-params; do
    grep -q -- "${option//-/\\\\-}" <<<"$man" || fail "the manual page lacks $option"
done
pass "icons at their sizes, launcher entry, manual page"

# The same files through cmake --install.
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
diff <(cd "$root/usr" && find . -type f | sort) <(cd "$work/prefix" && find . -type f | sort) || fail "cmake --install and the package hold other files"
pass "cmake --install puts the same files under a prefix"

# What hosts show of the maker: an address each, not the description file itself.
info=$(LV2_PATH="$root/usr/lib/lv2" lv2info "$QUELVANE_LV2_URI")
grep -q 'Author Homepage: *https://vexoaudio.com$' <<<"$info" || { echo "$info"; fail "lv2info shows no maker's homepage"; }
grep -q 'Author Email: *mailto:support@vexoaudio.com$' <<<"$info" || { echo "$info"; fail "lv2info shows no maker's mailbox"; }
pass "lv2info: the maker's homepage and mailbox"

# The framework's hosts load the installed plug-ins. (The suite's real-time trap needs symbols the
# package strips: the built bundles run it.)
mkdir -p "$work/home"
HOME="$work/home" \
QUELVANE_INSTALLED_VST3_BINARY="$root/usr/lib/vst3/Quelvane.vst3/Contents/x86_64-linux/Quelvane.so" \
QUELVANE_INSTALLED_LV2_BUNDLE="$root/usr/lib/lv2/Quelvane.lv2" \
    "$validation" --gtest_filter='*HostedPlugin.AnswersLikeThePlugIn/*:*HostedPlugin.HostChosenProgramIsShownToTheHost/*' \
    >"$work/validation.log" 2>&1 || { cat "$work/validation.log"; fail "the framework's hosts did not load the installed plug-ins"; }
grep -q '4 tests from 1 test suite ran' "$work/validation.log" || { cat "$work/validation.log"; fail "not all four host checks ran"; }
pass "the framework's VST3 and LV2 hosts load the installed plug-ins"

# jalv plays through the installed LV2.
bash "$tests/hosts/jalv_lv2.sh" "$root/usr/lib/lv2/Quelvane.lv2" >"$work/jalv.log" 2>&1 || { cat "$work/jalv.log"; fail "jalv and the installed LV2"; }
pass "jalv: $(grep -c '^ok:' "$work/jalv.log") checks on the installed LV2"

# The installed app opens its window.
QUELVANE_SCREENSHOT_DIR="$work/shots" bash "$tests/standalone/standalone_starts.sh" "$root/usr/bin/quelvane" >"$work/app.log" 2>&1 || { cat "$work/app.log"; fail "the installed app"; }
pass "the installed app starts with its window"

# The installed renderer renders.
sox -n -r 48000 -c 2 -b 16 "$work/in.wav" synth 0.2 sine 440 gain -6
"$root/usr/bin/quelvane-render" --tail 0.3 "$work/in.wav" "$work/out.wav" >"$work/render.log" 2>&1 || { cat "$work/render.log"; fail "the installed renderer"; }
[ "$(soxi -s "$work/out.wav")" = 24000 ] || fail "the installed renderer wrote $(soxi -s "$work/out.wav") samples, not 24000"
pass "the installed renderer renders"
