/*
 * Builds a mode table from per-band plate geometry, and defines the decay and pole formulas that
 * the refresh kernels repeat lane by lane. buildLists first lists, for every band, the (m, n)
 * modes whose frequency falls inside that band's range. A band with more than 60000 expected modes
 * is sampled at random instead. poolShares then sets each band's budget, and bands over budget are
 * thinned, with drive raised to make up for the lost modes. All candidates are weighted by the
 * crossover and a drive tilt and then sorted by frequency; finish copies them into the table and
 * computes its reference level, so buildLists must run first.
 */
#include "mode_table.h"

#include "band_weights.h"
#include "exact_float.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace quelvane
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    std::uint32_t bandHash (std::uint32_t seed, int band) noexcept
    {
        // Each band gets its own seed from the request seed, so bands with the same geometry still
        // jitter and sample differently.
        return seed + static_cast<std::uint32_t> (band) * 0x9E3779B9u;
    }

    // Per-mode detuning in [-1, 1): breaks the exact degeneracies of an ideal rectangle.
    double modeJitter (int m, int n, std::uint32_t h, int band) noexcept
    {
        const std::uint32_t bandSalt = static_cast<std::uint32_t> (band + 1) * 83492791u;
        // Mode indices, band seed and band salt are mixed, then scrambled by two
        // xor-shift-multiply rounds.
        std::uint32_t x = (static_cast<std::uint32_t> (m) * 73856093u) ^ (static_cast<std::uint32_t> (n) * 19349663u) ^ h ^ bandSalt;
        x = (x ^ (x >> 16)) * 0x7FEB352Du;
        x = (x ^ (x >> 15)) * 0x846CA68Bu;
        // (x >> 8) ^ (x >> 24) stays below 2^24, and scaling by 2^-23 and subtracting 1 maps it to
        // [-1, 1). The top value, 2^24 - 1, gives just under 1.
        return static_cast<double> ((x >> 8) ^ (x >> 24)) * (1.0 / 8388608.0) - 1.0;
    }

    // One linear congruential step; unsigned wraparound makes it modulo 2^32.
    std::uint32_t lcg (std::uint32_t s) noexcept { return s * 1664525u + 1013904223u; }

    // Uniform index in [0, range) from a 32-bit draw.
    std::uint64_t scaledDraw (std::uint32_t s, std::uint64_t range) noexcept
    {
        // Multiply-shift instead of modulo: s = 2^31 with range 10 gives 5.
        return (static_cast<std::uint64_t> (s) * range) >> 32;
    }

    std::int16_t toIndex16 (long long v) noexcept
    {
        // Indices above 32767 are capped instead of wrapping into negative int16 values.
        return static_cast<std::int16_t> (std::min<long long> (v, 32767));
    }

    double modeShape (double sinA, double sinB) noexcept { return sinA * sinB; }

    // The plate of one band: its mode law and the gains of the driver, pickups and pool.
    struct BandPlate
    {
        // Filled in order by the aggregate initialisers below: U from sizeScale, V from stiffness,
        // a from shape, then jitter.
        double U, V, a, jitter;
        std::uint32_t h;
        int band;
        const BandGeometry* g;

        double eigenvalue (long long m, long long n) const noexcept
        {
            const double md = static_cast<double> (m), nd = static_cast<double> (n);
            // Normalised so that mode (1, 1) has eigenvalue 1: (1 + 1/a²) / (1 + 1/a²).
            return (nd * nd + md * md / (a * a)) / (1.0 + 1.0 / (a * a));
        }

        double frequency (long long m, long long n) const noexcept
        {
            const double lambda = eigenvalue (m, n);
            // At eigenvalue 1 this is U, so U is the (1, 1) frequency before jitter. V blends the
            // stiff λ² term with the plain λ term, and the jitter factor lies in [1 - jitter, 1 +
            // jitter).
            return U * std::sqrt (V * lambda * lambda + (1.0 - V) * lambda)
                   * (1.0 + jitter * modeJitter (static_cast<int> (m), static_cast<int> (n), h, band));
        }

        // The mode law solved for the eigenvalue, without jitter.
        double eigenvalueAt (double nu) const noexcept
        {
            // Solves V λ² + (1 - V) λ = (nu / U)² for the positive root; with V almost 0 this
            // becomes λ = r². For example, V = 0 and nu = 2U give λ = 4.
            const double r = nu / U;
            if (V >= 1e-6)
                return (std::sqrt ((1.0 - V) * (1.0 - V) + 4.0 * V * r * r) - (1.0 - V)) / (2.0 * V);
            return r * r;
        }

        // How strongly the driver reaches each pickup through mode (m, n), as power.
        std::array<double, 2> pickupPower (long long m, long long n) const noexcept
        {
            const double pm = pi * static_cast<double> (m), pn = pi * static_cast<double> (n);
            // Each mode's shape is a product of sines across the plate, so drive and pickup
            // couplings are the shape's values at those points; squaring turns the amplitude path
            // into power.
            const double drive = modeShape (std::sin (pm * g->driverX), std::sin (pn * g->driverY));
            const double left = drive * modeShape (std::sin (pm * g->pickLX), std::sin (pn * g->pickLY));
            const double right = drive * modeShape (std::sin (pm * g->pickRX), std::sin (pn * g->pickRY));
            return { left * left, right * right };
        }

        ModeTableBuilder::Candidate candidate (double f, long long m, long long n) const noexcept
        {
            const double pm = pi * static_cast<double> (m), pn = pi * static_cast<double> (n);
            const double waterX = g->waterX;
            // The second water point sits 0.18 beside the first, on whichever side keeps it at or
            // below 0.95: waterX 0.8 gives 0.62.
            const double shiftedX = waterX + 0.18 > 0.95 ? waterX - 0.18 : waterX + 0.18;
            const double waterYs = std::sin (pn * static_cast<double> (g->waterY));
            const double wa = modeShape (std::sin (pm * waterX), waterYs);
            const double wb = modeShape (std::sin (pm * shiftedX), waterYs);

            ModeTableBuilder::Candidate c {};
            c.frequency = f;
            c.drive = static_cast<float> (modeShape (std::sin (pm * g->driverX), std::sin (pn * g->driverY)));
            c.pickL = static_cast<float> (modeShape (std::sin (pm * g->pickLX), std::sin (pn * g->pickLY)));
            c.pickR = static_cast<float> (modeShape (std::sin (pm * g->pickRX), std::sin (pn * g->pickRY)));
            // The water couplings are stored as powers, with the sign removed.
            c.waterA = static_cast<float> (wa * wa);
            c.waterB = static_cast<float> (wb * wb);
            c.m = toIndex16 (m);
            c.n = toIndex16 (n);
            c.band = static_cast<std::uint8_t> (band);
            return c;
        }
    };

    bool byFrequency (const ModeTableBuilder::Candidate& x, const ModeTableBuilder::Candidate& y) noexcept
    {
        return x.frequency < y.frequency;
    }

    void scaleDrive (ModeTableBuilder::Candidate& c, double factor) noexcept
    {
        c.drive = static_cast<float> (static_cast<double> (c.drive) * factor);
    }

    // Each band may keep `share` modes. The slots a band with fewer modes leaves empty go to the
    // bands with more, in proportion to how many more each has, so the table's capacity is spent
    // where thinning would otherwise leave the top end sparse. Cumulative rounding hands out every
    // spare slot and never more to a band than it has modes. A band counted -1 (sampled at random)
    // keeps its share and takes no part.
    void poolShares (const int (&count)[maxBands], int plates, int share, int (&budget)[maxBands]) noexcept
    {
        // Worked case with 3 plates, share 100, and counts 40, 150 and 250. Spare is 60 and excess
        // is 200, so 60 slots are handed out: the band of 150 gets 60·50/200 = 15 (budget 115),
        // and the band of 250 gets the remaining 45 (budget 160).
        long long spare = 0, excess = 0;
        for (int b = 0; b < plates; ++b)
        {
            budget[b] = share;
            if (count[b] >= 0 && count[b] < share)
                spare += share - count[b];
            if (count[b] > share)
                excess += count[b] - share;
        }
        // Nothing to move when no band leaves slots free or no band wants more than its share.
        if (spare == 0 || excess == 0)
            return;
        const long long handed = std::min (spare, excess);
        long long excessSoFar = 0, given = 0;
        for (int b = 0; b < plates; ++b)
        {
            if (count[b] <= share)
                continue;
            excessSoFar += count[b] - share;
            // Rounding the running total, instead of each band's part, makes the parts add up to
            // exactly handed.
            const long long upTo = handed * excessSoFar / excess;
            budget[b] = share + static_cast<int> (upTo - given);
            given = upTo;
        }
    }
} // namespace

ModeGeometry modeGeometryFrom (const EngineSettings& settings) noexcept
{
    ModeGeometry g;
    for (int b = 0; b < maxBands; ++b)
        g.geometry[b] = settings.geometry[b];
    for (int k = 0; k < 3; ++k)
        g.xover[k] = settings.xover[k];
    g.plates = settings.plates;
    return g;
}

bool geometryChanged (const ModeGeometry& kept, const ModeGeometry& next) noexcept
{
    // These eleven geometry floats are compared with a 1e-4 tolerance, so tiny control jitter does
    // not force a rebuild.
    const auto floatsOf = [] (const BandGeometry& g) {
        return std::array<float, bandGeometryFloatCount> { g.sizeScale, g.stiffness, g.shape, g.driverX, g.driverY,
                                                           g.pickLX, g.pickLY, g.pickRX, g.pickRY, g.waterX, g.waterY };
    };
    for (int b = 0; b < maxBands; ++b)
    {
        const auto x = floatsOf (kept.geometry[b]);
        const auto y = floatsOf (next.geometry[b]);
        for (int i = 0; i < bandGeometryFloatCount; ++i)
            if (std::abs (x[i] - y[i]) > 1e-4f)
                return true;
    }
    // Any move of a crossover at all: the bands are split exactly where the table says.
    for (int k = 0; k < 3; ++k)
        if (! exactlySame (kept.xover[k], next.xover[k]))
            return true;
    return kept.plates != next.plates;
}

void ModeTableRequest::setGeometry (const ModeGeometry& g) noexcept
{
    plates = g.plates;
    for (int b = 0; b < maxBands; ++b)
        geometry[b] = g.geometry[b];
    for (int k = 0; k < 3; ++k)
        xover[k] = g.xover[k];
}

double modeDecayTime (double f, double decay, double bandDecay, double metalDecay, double airFactor) noexcept
{
    const double base = f < 100.0 ? 10.0 : 1000.0 / f;
    const double exponent = f < 1000.0 ? 0.1 : airFactor;
    // Below 100 Hz the factor is 10^0.1 (about 1.26); above 1 kHz it falls as (1000 / f) to the
    // air factor. At 2000 Hz with decay 3, unit band and metal factors and air 0.55, t60 = 3 ×
    // 0.5^0.55 ≈ 2.05 s.
    const double t60 = bandDecay * decay * metalDecay * std::pow (base, exponent);
    if (! (f > 0.0))
        return t60;
    // Highs die fast whatever the settings, as on a real plate.
    const double ratio = 10000.0 / f;
    const double highLimit = 0.5 * ratio * ratio * ratio;
    // The two times combine like resistors in parallel, so the shorter one dominates. At 2000 Hz,
    // highLimit is 62.5 s and 2.05 s becomes about 1.98 s.
    return t60 * highLimit / (t60 + highLimit);
}

double modePoleRadius (double decayTime, double sampleRate) noexcept
{
    if (! (decayTime > 0.0) || ! (sampleRate > 0.0))
        return 0.0;
    // Picks r so that r to the power (decayTime × sampleRate) is 1/1000, which is 60 dB down. One
    // second at 48 kHz gives r ≈ 0.999856.
    return std::exp (-std::log (1000.0) / (decayTime * sampleRate));
}

double modePowerGain (double a1, double a2) noexcept
{
    // The output power of y = a1 y1 + a2 y2 + x per unit of white-noise input power. It is finite
    // and positive only for a stable pole pair, and 0 otherwise.
    const double g = (1.0 - a2) / ((1.0 + a2) * ((1.0 - a2) * (1.0 - a2) - a1 * a1));
    return std::isfinite (g) && g > 0.0 ? g : 0.0;
}

void ModeTableBuilder::buildLists (const ModeTableRequest& request)
{
    const int plates = std::clamp (request.plates, 1, maxBands);
    // Each band's default budget; integer division can leave a few table slots unused.
    const int share = maxModes / plates;

    allModes.clear();
    allModes.reserve (maxModes);
    reservoir.reserve (maxModes);

    struct BandPlan
    {
        bool active = false, sampled = false;
        double E = 0.0, expected = 0.0;
        long long mMax = 0;
        BandRange range {};
    };
    BandPlan plans[maxBands] {};
    int listed[maxBands] = {}; // -1: sampled, so not counted

    // Every band is listed before any is thinned: how many modes a band may keep depends on how
    // many the others have.
    for (int b = 0; b < plates; ++b)
    {
        bandLists[b].clear();
        const BandGeometry& geo = request.geometry[b];
        const BandPlate plate { geo.sizeScale, geo.stiffness, geo.shape, request.jitter, bandHash (request.seed, b), b, &geo };
        // A band with unusable geometry is skipped. Its listed count stays 0, so poolShares gives
        // its share to the others.
        if (! (plate.U > 0.0) || ! (plate.a > 0.0) || ! std::isfinite (plate.U) || ! std::isfinite (plate.a) || ! std::isfinite (plate.V))
            continue;

        const BandRange range = bandRange (b, request.xover, plates);
        const double lambdaLo = plate.eigenvalueAt (range.lo);
        const double lambdaHi = plate.eigenvalueAt (range.hi);
        if (! std::isfinite (lambdaLo) || ! std::isfinite (lambdaHi))
            continue;
        // The band's range must reach above mode (1, 1), whose eigenvalue is 1, and must not be
        // empty.
        if (lambdaHi <= 1.0 || std::max (lambdaLo, 1.0) >= lambdaHi)
            continue;

        BandPlan& plan = plans[b];
        plan.active = true;
        plan.range = range;
        // g turns the normalised eigenvalue into π²(n² + m²/a²). m²/a² ≤ E/π² then bounds m by
        // a√E/π.
        const double g = pi * pi * (1.0 + 1.0 / (plate.a * plate.a));
        plan.E = lambdaHi * g;
        const double F = std::max (lambdaLo, 1.0) * g;
        plan.mMax = static_cast<long long> (std::ceil (plate.a * std::sqrt (plan.E) / pi));
        // Counts the index pairs between the two quarter-ellipses n² + m²/a² = F/π² and E/π²; each
        // has area a × bound / 4.
        plan.expected = plate.a * (plan.E - F) / (4.0 * pi); // Weyl's law

        if (plan.expected > 60000.0)
        {
            plan.sampled = true;
            listed[b] = -1;
            continue;
        }

        auto& list = bandLists[b];
        list.reserve (static_cast<size_t> (plan.expected * 1.1) + 64); // one allocation, not a dozen doublings
        const double ePi = plan.E / (pi * pi), fPi = F / (pi * pi);
        for (long long m = 1; m <= plan.mMax; ++m)
        {
            const double q = static_cast<double> (m * m) / (plate.a * plate.a);
            if (ePi - q < 1.0)
                continue;
            // For each m, n runs from just below the lower edge to just above the upper edge; the
            // frequency test below decides membership after jitter.
            const long long nLo = fPi - q <= 1.0 ? 1 : std::max (1LL, static_cast<long long> (std::floor (std::sqrt (fPi - q))));
            const long long nHi = static_cast<long long> (std::ceil (std::sqrt (ePi - q)));
            for (long long n = nLo; n <= nHi; ++n)
            {
                const double f = plate.frequency (m, n);
                if (f >= range.lo && f <= range.hi)
                    list.push_back ({ f, toIndex16 (m), toIndex16 (n) });
            }
        }
        // Sorting by frequency lets thinning keep the lowest modes by taking a prefix.
        std::stable_sort (list.begin(), list.end(), [] (const Listed& x, const Listed& y) { return x.frequency < y.frequency; });
        listed[b] = static_cast<int> (list.size());
    }

    int budget[maxBands] = {};
    poolShares (listed, plates, share, budget);

    for (int b = 0; b < plates; ++b)
    {
        const BandPlan& plan = plans[b];
        if (! plan.active)
            continue;
        const BandGeometry& geo = request.geometry[b];
        const BandPlate plate { geo.sizeScale, geo.stiffness, geo.shape, request.jitter, bandHash (request.seed, b), b, &geo };

        if (! plan.sampled)
        {
            const auto& list = bandLists[b];
            const int count = static_cast<int> (list.size());
            const int slotsOfBand = budget[b];
            if (count > slotsOfBand)
            {
                // The lowest modes are kept whole; the rest are thinned, and the chosen ones are
                // made louder so the upper range keeps its total energy.
                const int keep = static_cast<int> (std::floor (request.keepFraction * slotsOfBand));
                const int slots = slotsOfBand - keep;
                reservoir.clear();
                // Only a band that received pooled slots uses the run-by-run pick; other bands use
                // reservoir sampling.
                if (slotsOfBand > share)
                {
                    // A band given spare slots takes one mode from each of `slots` equal runs: the
                    // one that, at the common compensation, brings the energy its picks carry into
                    // each pickup nearest to what all the candidates so far hold. Random picks left
                    // loud lone modes and gaps, heard as lines up high, and a sparsely thinned
                    // octave decayed as the few modes it drew happened to.
                    const long long span = count - keep;
                    // Each pick stands for step candidates. With count 500, keep 50 and 150 slots,
                    // the span is 450 and each run holds 3 modes.
                    const double step = static_cast<double> (span) / slots;
                    double owedL = 0.0, owedR = 0.0;
                    runPower.reserve (static_cast<size_t> (span / slots + 1));
                    for (int j = 0; j < slots; ++j)
                    {
                        // Integer run edges from the running product cover the span exactly, with
                        // no gap or overlap.
                        const int lo = keep + static_cast<int> (span * j / slots);
                        const int hi = keep + static_cast<int> (span * (j + 1) / slots);
                        runPower.clear();
                        for (int c = lo; c < hi; ++c)
                        {
                            runPower.push_back (plate.pickupPower (list[c].m, list[c].n));
                            owedL += runPower.back()[0];
                            owedR += runPower.back()[1];
                        }
                        int best = 0;
                        double bestMiss = 0.0;
                        for (int k = 0; k < hi - lo; ++k)
                        {
                            // owed is all the power met so far minus step times the power of each
                            // pick. The pick leaving the smallest combined left and right miss
                            // wins, and ties keep the earliest.
                            const double miss = std::abs (owedL - step * runPower[k][0]) + std::abs (owedR - step * runPower[k][1]);
                            if (k == 0 || miss < bestMiss)
                            {
                                best = k;
                                bestMiss = miss;
                            }
                        }
                        owedL -= step * runPower[best][0];
                        owedR -= step * runPower[best][1];
                        reservoir.push_back (lo + best);
                    }
                }
                else
                {
                    // Reservoir sampling: the slots start with the first candidates after keep.
                    // Candidate c then replaces a random slot with probability slots / (c - keep +
                    // 1); with 100 slots and 201 seen, that is 100/201.
                    for (int c = keep; c < slotsOfBand; ++c)
                        reservoir.push_back (c);
                    std::uint32_t s = plate.h;
                    for (int c = slotsOfBand; c < count; ++c)
                    {
                        const auto k = static_cast<std::uint64_t> (c - keep + 1);
                        s = lcg (s);
                        const std::uint64_t r = scaledDraw (s, k);
                        if (r < static_cast<std::uint64_t> (slots))
                            reservoir[r] = c;
                    }
                }

                // Each chosen mode stands for (count - keep) / slots modes, and drive is an
                // amplitude, so the power ratio goes under a square root: 450 / 150 gives √3 ≈
                // 1.73.
                const double compensation = std::sqrt (static_cast<double> (count - keep) / static_cast<double> (slots));
                for (int c = 0; c < keep; ++c)
                    allModes.push_back (plate.candidate (list[c].frequency, list[c].m, list[c].n));
                for (const int c : reservoir)
                {
                    allModes.push_back (plate.candidate (list[c].frequency, list[c].m, list[c].n));
                    scaleDrive (allModes.back(), compensation);
                }
            }
            else
            {
                for (const auto& c : list)
                    allModes.push_back (plate.candidate (c.frequency, c.m, c.n));
            }
        }
        else
        {
            // Too many modes to list: draw index pairs at random and let each stand for Y / B modes.
            std::uint32_t s = plate.h ^ 0x6D2B79F5u;
            // Bounds n by √E/π, from n² ≤ E/π² at m = 0.
            const long long nMax = static_cast<long long> (std::ceil (std::sqrt (plan.E) / pi));
            // Each accepted mode stands for expected / share modes, so its drive grows by the
            // square root of that.
            const double compensation = std::sqrt (plan.expected / share);
            // Caps the number of draws, since many fall outside the band; a band can end with
            // fewer than share modes.
            const long long attempts = 50LL * share - 1;
            int accepted = 0;
            for (long long attempt = 0; attempt < attempts && accepted < share; ++attempt)
            {
                long long m = 1, n = 1;
                if (plan.mMax > 0)
                {
                    s = lcg (s);
                    m = static_cast<long long> (scaledDraw (s, static_cast<std::uint64_t> (plan.mMax))) + 1;
                }
                if (nMax > 0)
                {
                    s = lcg (s);
                    n = static_cast<long long> (scaledDraw (s, static_cast<std::uint64_t> (nMax))) + 1;
                }
                const double f = plate.frequency (m, n);
                if (f >= plan.range.lo && f <= plan.range.hi)
                {
                    allModes.push_back (plate.candidate (f, m, n));
                    scaleDrive (allModes.back(), compensation);
                    ++accepted;
                }
            }
        }
    }

    // The crossover: each plate's modes fade out across its neighbour's band at constant power,
    // and drive grows with frequency so the plate is not dark.
    for (auto& c : allModes)
    {
        // The weights are taken at each mode's own frequency. The square root of its own band's
        // weight gives constant-power fades across crossovers, and (f / 1000)^tilt leaves 1 kHz
        // unchanged: a tilt of 0.5 doubles drive at 4 kHz.
        const BandWeightSet w = bandWeights (static_cast<float> (c.frequency), request.xover, plates);
        const double own = std::max (static_cast<double> (w.w[c.band]), 0.0);
        scaleDrive (c, std::sqrt (own) * std::pow (c.frequency / 1000.0, request.driveTiltExponent));
    }

    // Stable, so modes of equal frequency keep their band order, which keeps builds repeatable.
    std::stable_sort (allModes.begin(), allModes.end(), byFrequency);
}

void ModeTableBuilder::finish (const ModeTableRequest& request, ModeTable& table) const noexcept
{
    // Capped at maxModes; any surplus candidates are left out of the table.
    const int count = std::min (static_cast<int> (allModes.size()), maxModes);
    table.count = count;
    // The table is read as well as written: its sequence counts one up from whatever it held
    // before.
    table.sequence = table.sequence + 1;
    table.plates = std::clamp (request.plates, 1, maxBands);
    for (int k = 0; k < 3; ++k)
        table.xover[k] = request.xover[k];

    const double rate = request.sampleRate;
    double power = 0.0;
    for (int i = 0; i < maxModes; ++i)
    {
        // Entries past count are zeroed, so unused slots hold no coefficients, water, indices or
        // band.
        if (i >= count)
        {
            table.modes[i] = {};
            table.waterA[i] = table.waterB[i] = 0.0f;
            table.m[i] = table.n[i] = 0;
            table.band[i] = 0;
            continue;
        }
        const Candidate& c = allModes[static_cast<size_t> (i)];
        // The frequency is stored as a quarter of its value, next to drive and both pickups.
        table.modes[i] = { static_cast<float> (c.frequency * 0.25), c.drive, c.pickL, c.pickR };
        table.waterA[i] = c.waterA;
        table.waterB[i] = c.waterB;
        table.m[i] = c.m;
        table.n[i] = c.n;
        table.band[i] = c.band;

        // Reference level: the steady output power for white noise at the default decay settings.
        const double f = c.frequency;
        // Modes at or above 0.47 of the rate add nothing to the reference level.
        if (f < 0.47 * rate)
        {
            const double r = modePoleRadius (modeDecayTime (f, 3.0, 1.0, 1.0, 0.55), rate);
            const double a1 = 2.0 * r * std::cos (2.0 * pi * f / rate);
            const double a2 = -r * r;
            // The f² / (f² + 1225) weight is 0.5 at 35 Hz and nears 1 well above that, so the
            // lowest modes count for less.
            const double gain = static_cast<double> (c.drive) * f * f / (f * f + 1225.0);
            const double pl = c.pickL, pr = c.pickR;
            // Averages the two pickups' power and multiplies by the mode's power gain at the
            // default decay.
            power += gain * gain * (pl * pl + pr * pr) * 0.5 * modePowerGain (a1, a2);
        }
    }
    // The reference is the RMS of the summed power; an empty or silent table gets 1, so the norm
    // is never zero.
    table.norm = power > 0.0 ? static_cast<float> (std::sqrt (power)) : 1.0f;

    for (int b = 0; b < maxBands; ++b)
    {
        const BandGeometry& g = request.geometry[b];
        // Pickup geometry is copied for every band slot, including bands past plates.
        table.bandPickups[b] = { g.shape, g.pickLX, g.pickLY, g.pickRX, g.pickRY };
    }
}

// Only buildLists allocates, so a bad_alloc there leaves the table untouched; finish runs only
// after a complete list.
bool ModeTableBuilder::build (const ModeTableRequest& request, ModeTable& table) noexcept
{
    try
    {
        buildLists (request);
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory: the caller keeps the table it has; a half-built list is never copied out.
        allModes.clear();
        return false;
    }
    finish (request, table);
    return true;
}

bool buildModeTable (const ModeTableRequest& request, ModeTable& table) noexcept
{
    try
    {
        // A fresh builder for each call, so no lists carry over between builds; a failed
        // allocation anywhere here returns false.
        ModeTableBuilder builder;
        return builder.build (request, table);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace quelvane
