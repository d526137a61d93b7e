#include "denormal_guard.h"
#include "engine_test_support.h"
#include "plate_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace quelvane;

namespace
{
constexpr double rate = 48000.0;

// The left output of a stereo impulse and the half second after it, in host blocks of 512.
std::vector<float> impulseResponse (PlateEngine& engine)
{
    const ScopedFlushDenormals flush;
    std::vector<float> in (24000, 0.0f), left (in.size()), right (in.size());
    in[0] = 0.5f;
    for (size_t start = 0; start < in.size(); start += 512)
    {
        const int n = static_cast<int> (std::min<size_t> (512, in.size() - start));
        engine.process (in.data() + start, in.data() + start, left.data() + start, right.data() + start, n, nullptr, nullptr);
    }
    return left;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}
} // namespace

// What a host sets between prepare and the first block sounds from the first sample, as if the
// engine had been prepared with it; handed over as a change instead, it glides there.
TEST (PlateEngineStart, StartsAtTheSettingsAsAPrepareWithThemWould)
{
    EngineSettings later;
    later.mix = 1.0f;
    later.bandLevel[0] = 0.5f;
    later.bandLevel[2] = 0.25f;
    later.inGain = 2.0f;
    later.tilt = 0.3f;
    later.predelayMs = 20.0f;
    later.wetLoCutHz = 80.0f;

    auto prepared = std::make_unique<PlateEngine>();
    prepared->prepare (later, rate);
    const auto expected = impulseResponse (*prepared);

    auto started = std::make_unique<PlateEngine>();
    started->prepare (EngineSettings {}, rate);
    started->startAt (later);
    EXPECT_LT (largestDifference (impulseResponse (*started), expected), 1.0e-6f);

    auto glided = std::make_unique<PlateEngine>();
    glided->prepare (EngineSettings {}, rate);
    glided->applySettings (later);
    EXPECT_GT (largestDifference (impulseResponse (*glided), expected), 0.1f) << "a change glides";
}
