#pragma once

#include "band_params.h"
#include "mode_bank.h"
#include "mode_table.h"
#include "plate_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

namespace quelvane::testing
{

// ---------------------------------------------------------------- tables

inline ModeTableRequest onePlate()
{
    ModeTableRequest r;
    r.plates = 1;
    return r;
}

// On the heap: a table is far too large for the stack.
inline std::unique_ptr<ModeTable> build (const ModeTableRequest& r)
{
    auto t = std::make_unique<ModeTable>();
    EXPECT_TRUE (buildModeTable (r, *t));
    return t;
}

// The default plate geometry with its shapes scaled, at 48 kHz.
inline std::unique_ptr<ModeTable> defaultTable (int plates, float shapeScale = 1.0f)
{
    ModeTableRequest r;
    r.plates = plates;
    r.sampleRate = 48000.0;
    for (auto& g : r.geometry)
        g.shape *= shapeScale;
    auto t = std::make_unique<ModeTable>();
    buildModeTable (r, *t);
    return t;
}

struct HandMode
{
    double frequency;
    int m = 1, n = 1;
    float waterA = 0.0f, waterB = 0.0f;
};

// A sparse one-plate table: every mode driven and heard at unit gain.
inline std::unique_ptr<ModeTable> handTable (const std::vector<HandMode>& modes)
{
    auto t = std::make_unique<ModeTable>();
    t->plates = 1;
    for (const HandMode& h : modes)
    {
        const int i = t->count++;
        t->modes[i] = { static_cast<float> (h.frequency / 4.0), 1.0f, 1.0f, 1.0f };
        t->m[i] = static_cast<std::int16_t> (h.m);
        t->n[i] = static_cast<std::int16_t> (h.n);
        t->waterA[i] = h.waterA;
        t->waterB[i] = h.waterB;
    }
    return t;
}

// The same with modes (1, 1) and no water.
inline std::unique_ptr<ModeTable> handTable (std::initializer_list<double> frequencies)
{
    std::vector<HandMode> modes;
    for (const double f : frequencies)
        modes.push_back ({ f });
    return handTable (modes);
}

// ---------------------------------------------------------------- banks

// Initialised, so every mode is already refreshed for params.
inline std::unique_ptr<ModeBank> preparedBank (const ModeTable& table, const BandParams& params = {}, double sampleRate = 48000.0)
{
    auto bank = std::make_unique<ModeBank>();
    bank->reset (sampleRate);
    bank->loadForPrepare (table);
    bank->setParams (params);
    return bank;
}

// ---------------------------------------------------------------- comparing and measuring

// Bitwise: +0 and -0 differ, and a not-a-number equals only itself.
inline bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
inline bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }

inline double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / n);
}

inline double rms (const std::vector<float>& x) { return rms (x.data(), static_cast<int> (x.size())); }

// Hann-windowed spectrum magnitude at one frequency.
inline double magnitudeAt (const std::vector<float>& x, double f, double sampleRate)
{
    constexpr double pi = 3.14159265358979323846;
    const double n = static_cast<double> (x.size());
    const double w = 2.0 * pi * f / sampleRate, v = 2.0 * pi / n;
    // Rotating phasors instead of a sine and cosine per sample.
    const double stepRe = std::cos (w), stepIm = -std::sin (w), winRe = std::cos (v), winIm = std::sin (v);
    double re = 0.0, im = 0.0, pRe = 1.0, pIm = 0.0, cRe = 1.0, cIm = 0.0;
    for (const float sample : x)
    {
        const double g = (0.5 - 0.5 * cRe) * sample;
        re += g * pRe;
        im += g * pIm;
        const double nextRe = pRe * stepRe - pIm * stepIm;
        pIm = pRe * stepIm + pIm * stepRe;
        pRe = nextRe;
        const double nextC = cRe * winRe - cIm * winIm;
        cIm = cRe * winIm + cIm * winRe;
        cRe = nextC;
    }
    return std::hypot (re, im);
}

inline double strongestOn (const std::vector<float>& x, double from, double to, double step, double sampleRate)
{
    double best = from, bestMag = -1.0;
    for (double f = from; f <= to; f += step)
    {
        const double m = magnitudeAt (x, f, sampleRate);
        if (m > bestMag)
        {
            bestMag = m;
            best = f;
        }
    }
    return best;
}

// The strongest partial within ±1 % of guess: a 1 Hz grid finds its lobe, a 0.05 Hz grid its
// top, and a parabola on the log magnitude the peak between grid points.
inline double partialNear (const std::vector<float>& x, double guess, double sampleRate)
{
    const double coarse = strongestOn (x, guess * 0.99, guess * 1.01, 1.0, sampleRate);
    const double step = 0.05;
    const double best = strongestOn (x, coarse - 1.0, coarse + 1.0, step, sampleRate);
    const double a = std::log (magnitudeAt (x, best - step, sampleRate)), b = std::log (magnitudeAt (x, best, sampleRate)),
                 c = std::log (magnitudeAt (x, best + step, sampleRate));
    return best + 0.5 * step * (a - c) / (a - 2.0 * b + c);
}

// ---------------------------------------------------------------- the engine

inline EngineSettings wetOnly()
{
    EngineSettings s;
    s.mix = 1.0f;
    return s;
}

// Waits until the worker has built a table for the engine's newest request, so the next control
// tick takes it whatever the machine's load. Tests that compare twins or look for a swap call it
// instead of sleeping for a guessed time. False only when no table came in a generous minute.
inline bool waitForBuiltTable (const PlateEngine& engine)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (engine.builtTableSequence() < engine.requestedTableSequence())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

} // namespace quelvane::testing
