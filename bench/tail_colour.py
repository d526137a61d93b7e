#!/usr/bin/python3
"""The colour of the factory programs' tails, from impulse responses rendered by quelvane-render.

Per program, averaged over the two channels of the wet-only response (mix 1):
  - T30 in the octaves at 500 Hz, 1 kHz and 4 kHz (Schroeder integral, fit from -5 to -35 dB);
  - spectral lines of the late tail (0.3-0.8 s, 1 Hz bins): local peaks more than 10 dB above the
    third-octave-smoothed spectrum, 20 Hz-20 kHz ("full") and 200 Hz-4 kHz ("mid");
  - spectral deviation: the standard deviation in dB of the fine spectrum against that smoothing
    (a diffuse tail gives about 5.6 dB, the spread of one exponentially distributed bin).
Only bins whose smoothed level is within 80 dB of the loudest third octave count: above about
11 kHz the late tail of most programs has died away.

Usage: bench/tail_colour.py RENDERER [--before RENDERER] [--also LABEL=RENDERER ...] [--programs NAME,...]
                             [--snare DIR] [--snare-programs NAME,...] [--lines]
With --before, both renderers run on the same impulse in one go and the table shows both; --also adds
more renderers (other builds of one change) between them, in the order given.
With --snare, a synthesised snare is rendered through Default Plate and Aluminum Air (or the
--snare-programs) and sox draws spectrograms.
With --lines, each program's strongest lines (left channel) go to standard error.
Debian's python3-numpy and python3-soundfile; sox for the spectrograms.
"""

import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np
import soundfile

RATE = 48000
TAIL_SECONDS = 30.0  # the longest program's mid octaves need 16 s to fall 60 dB
LATE = (0.3, 0.8)
OCTAVES = (500.0, 1000.0, 4000.0)
RANGES = {"full": (20.0, 20000.0), "mid": (200.0, 4000.0)}
LINE_DB = 10.0
FLOOR_DB = 80.0


def list_programs(renderer):
    out = subprocess.run([renderer, "--list-programs"], check=True, capture_output=True, text=True).stdout
    return [line.split(None, 1)[1].strip() for line in out.splitlines() if line.strip()]


def render(renderer, source, program, target, tail=TAIL_SECONDS):
    subprocess.run([renderer, "--program", program, "--param", "mix=1", "--tail", str(tail), "--bits", "32",
                    source, target], check=True, capture_output=True)
    audio, rate = soundfile.read(target, dtype="float64", always_2d=True)
    assert rate == RATE
    return audio.T


def octave_bands(x):
    """Zero-phase octave bands by FFT masks, with raised-cosine skirts a sixth of an octave wide
    so a band's own ringing stays far shorter than any decay measured."""
    n = len(x)
    size = 1 << int(np.ceil(np.log2(2 * n)))  # the ringing before time zero lands in the padding
    spectrum = np.fft.rfft(x, size)
    f = np.fft.rfftfreq(size, 1.0 / RATE)
    bands = {}
    for centre in OCTAVES:
        octaves = np.abs(np.log2(np.maximum(f, 1e-9) / centre))
        edge, skirt = 0.5, 1.0 / 6.0
        mask = np.clip((edge + skirt / 2 - octaves) / skirt, 0.0, 1.0)
        mask = 0.5 - 0.5 * np.cos(np.pi * mask)
        bands[centre] = np.fft.irfft(spectrum * mask, size)[:n]
    return bands


def t30(y):
    energy = np.cumsum((y * y)[::-1])[::-1]
    if energy[0] <= 0.0:
        return float("nan")
    edc = 10.0 * np.log10(np.maximum(energy / energy[0], 1e-300))
    start = np.argmax(edc <= -5.0)
    stop = np.argmax(edc <= -35.0)
    if stop <= start or edc[-1] > -45.0:  # too short to fall well past -35 dB: truncation bends it
        return float("nan")
    t = np.arange(start, stop) / RATE
    slope = np.polyfit(t, edc[start:stop], 1)[0]
    return -60.0 / slope


def smoothed(power):
    """Mean power over a third of an octave centred on each bin (1 Hz bins)."""
    k = np.arange(len(power), dtype=np.float64)
    lo = np.clip(np.floor(k * 2.0 ** (-1.0 / 6.0)).astype(int), 0, len(power) - 1)
    hi = np.clip(np.ceil(k * 2.0 ** (1.0 / 6.0)).astype(int), 0, len(power) - 1)
    sums = np.concatenate(([0.0], np.cumsum(power)))
    return (sums[hi + 1] - sums[lo]) / (hi + 1 - lo)


def late_spectrum(x):
    a, b = (int(t * RATE) for t in LATE)
    segment = x[a:b] * np.hanning(b - a)
    power = np.abs(np.fft.rfft(segment, RATE)) ** 2  # zero-padded to one second: 1 Hz bins
    return power, smoothed(power)


def colour(x):
    power, smooth = late_spectrum(x)
    # Only what can be heard counts: bins within FLOOR_DB of the loudest third octave. Far below,
    # the tail is gone and the smoothing's running sums lose it in rounding.
    audible = smooth > smooth[20:20001].max() * 10.0 ** (-FLOOR_DB / 10.0)
    excess = np.zeros(len(power))
    excess[audible] = 10.0 * np.log10(np.maximum(power[audible], 1e-300) / smooth[audible])
    peak = np.zeros(len(power), dtype=bool)
    peak[1:-1] = (power[1:-1] > power[:-2]) & (power[1:-1] >= power[2:]) & (excess[1:-1] > LINE_DB)
    result = {}
    for name, (lo, hi) in RANGES.items():
        bins = np.arange(int(lo), int(hi) + 1)
        bins = bins[audible[bins]]
        result[name + "_lines"] = int(peak[bins].sum())
        result[name + "_dev"] = float(np.std(excess[bins]))
    strongest = np.argsort(np.where(peak, excess, -np.inf))[::-1][:8]
    result["top"] = [(int(k), float(excess[k])) for k in strongest if peak[k]]
    return result


def measure(audio):
    per_channel = []
    for x in audio:
        m = colour(x)
        for c, y in octave_bands(x).items():
            m["t30_%d" % c] = t30(y)
        per_channel.append(m)
    keys = [k for k in per_channel[0] if k != "top"]
    out = {k: float(np.mean([m[k] for m in per_channel])) for k in keys}
    out["top"] = per_channel[0]["top"]
    return out


def impulse(path):
    x = np.zeros((RATE // 100, 2), dtype=np.float32)
    x[0, :] = 1.0
    soundfile.write(path, x, RATE, subtype="FLOAT")


def snare(path):
    """A snare-like hit: a 190 Hz body that dies in 40 ms under a band of noise that dies in 120 ms."""
    t = np.arange(int(0.4 * RATE)) / RATE
    rng = np.random.default_rng(7)
    body = np.sin(2 * np.pi * 190.0 * t) * np.exp(-t / 0.04)
    spectrum = np.fft.rfft(rng.standard_normal(len(t)))
    f = np.fft.rfftfreq(len(t), 1.0 / RATE)
    spectrum *= (f > 300.0) * np.exp(-((np.log2(np.maximum(f, 1.0) / 4000.0)) ** 2) / 4.0)
    rattle = np.fft.irfft(spectrum, len(t))
    rattle *= np.exp(-t / 0.12) / np.abs(rattle).max()
    x = 0.5 * body + 0.5 * rattle
    x *= 0.5 / np.abs(x).max()
    soundfile.write(path, np.stack([x, x], axis=1).astype(np.float32), RATE, subtype="FLOAT")


def spectrograms(renderers, programs, folder):
    os.makedirs(folder, exist_ok=True)
    dry = os.path.join(folder, "snare.wav")
    snare(dry)
    for program in programs:
        stem = program.lower().replace(" ", "-")
        for label, renderer in renderers:
            wet = os.path.join(folder, "snare-%s-%s.wav" % (stem, label))
            subprocess.run([renderer, "--program", program, "--param", "mix=1", "--tail", "2.5", "--bits",
                            "32", dry, wet], check=True, capture_output=True)
            picture = os.path.join(folder, "snare-%s-%s.png" % (stem, label))
            # The first 1.2 s, left channel: the lines outlive the snare by a few tenths of a second.
            subprocess.run(["sox", wet, "-n", "remix", "1", "trim", "0", "1.2", "spectrogram", "-x", "1200", "-y",
                            "1025", "-z", "90", "-t", "%s, snare, wet only (%s)" % (program, label), "-o", picture],
                           check=True)
            print("spectrogram:", picture)


def cell(values, key, fmt):
    return " / ".join(fmt % v[key] for v in values)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("renderer")
    parser.add_argument("--before", help="renderer of the code before a change, shown first")
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=RENDERER",
                        help="another renderer to compare, shown after --before")
    parser.add_argument("--programs", help="comma-separated program names (default: all)")
    parser.add_argument("--snare", metavar="DIR", help="also render a snare through some programs and draw spectrograms")
    parser.add_argument("--snare-programs", default="Default Plate,Aluminum Air",
                        help="comma-separated programs the snare goes through (default: %(default)s)")
    parser.add_argument("--lines", action="store_true", help="also print each program's strongest lines")
    args = parser.parse_args()

    also = [tuple(a.split("=", 1)) for a in args.also]
    if any(len(a) != 2 for a in also):
        parser.error("--also takes LABEL=RENDERER")
    compared = bool(args.before or also)
    renderers = ([("before", args.before)] if args.before else []) + also + [("after" if compared else "now", args.renderer)]
    programs = args.programs.split(",") if args.programs else list_programs(args.renderer)

    if args.snare:
        spectrograms(renderers, args.snare_programs.split(","), args.snare)

    labels = " / ".join(label for label, _ in renderers)
    print("Values: %s. Lines: count above %g dB in the late tail; dev: dB; T30: seconds." % (labels, LINE_DB))
    print()
    print("| program | lines full | lines 0.2-4k | dev full | dev 0.2-4k | T30 500 | T30 1k | T30 4k |")
    print("|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "impulse.wav")
        impulse(source)
        for program in programs:
            values = []
            for label, renderer in renderers:
                values.append(measure(render(renderer, source, program, os.path.join(work, label + ".wav"))))
            print("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
                program, cell(values, "full_lines", "%.1f"), cell(values, "mid_lines", "%.1f"),
                cell(values, "full_dev", "%.1f"), cell(values, "mid_dev", "%.1f"),
                cell(values, "t30_500", "%.3f"), cell(values, "t30_1000", "%.3f"), cell(values, "t30_4000", "%.3f")))
            if args.lines:
                for (label, _), v in zip(renderers, values):
                    print("    %s %s: %s" % (program, label, ", ".join("%d Hz +%.1f dB" % p for p in v["top"])),
                          file=sys.stderr)
            sys.stdout.flush()


if __name__ == "__main__":
    main()
