/*
 * Builds each request from a fixed stream of 400 twice, once with buildModeTable and once with a
 * reference builder written out in this file that gives every band the same share of slots, and
 * compares the two tables. The reference builder also fills Lists with each band's full sorted
 * mode list, or marks the band as sampled, and both tests use that list to rank every (m, n) they
 * find in a built table. The first test decides from those counts whether any slots could pool: if
 * none could, the tables must match bit for bit; if some could, it checks each band on its own.
 * The second test checks that the thinned upper range of an enlarged band, weighted by its
 * compensation, carries the pickup energy of the modes it stands for.
 */
#include "band_weights.h"
#include "engine_settings.h"
#include "mode_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace quelvane;

// The builder as it was before bands could take the slots others leave empty: every band has
// 8192 / plates slots, keeps 70 % of them whole and picks the rest at random. Tables with nothing
// to pool must still come out of the builder exactly so, and so must every band that got no extra
// slot. Written out in full so the comparison is bit for bit.
namespace
{
namespace reference
{
    constexpr double pi = 3.14159265358979323846;
    using Candidate = ModeTableBuilder::Candidate;

    // One in-range mode of a fully listed band; its (m, n) is the key the tests use to find the
    // mode's rank in the list.
    struct Listed
    {
        double frequency;
        std::int16_t m, n;
    };

    // What the old builder saw of each band: its sorted list, or -1 when sampled at random.
    struct Lists
    {
        // Each listed band's in-range modes, stably sorted by frequency; it stays empty for
        // sampled or skipped bands.
        std::vector<Listed> band[maxBands];
        // List length per band, -1 for a band sampled at random, and 0 for a band that was skipped
        // or lies beyond the plate count.
        int count[maxBands] = { 0, 0, 0, 0 };
    };

    // One linear congruential step; the unsigned arithmetic wraps modulo 2^32.
    std::uint32_t lcg (std::uint32_t s) { return s * 1664525u + 1013904223u; }
    // Maps a state to [0, range) by keeping the high 32 bits of s * range; e.g. s = 2^31 and range
    // = 10 give 5.
    std::uint64_t draw (std::uint32_t s, std::uint64_t range) { return (static_cast<std::uint64_t> (s) * range) >> 32; }
    // Saturates large indices at 32767 instead of letting them wrap in the int16 cast.
    std::int16_t index16 (long long v) { return static_cast<std::int16_t> (std::min<long long> (v, 32767)); }

    // Hashes the mode indices, the plate hash and a band salt into [-1, 1): the xor of x >> 8 and
    // x >> 24 is below 2^24, and scaling by 2^-23 gives [0, 2) before the offset.
    double jitterOf (int m, int n, std::uint32_t h, int band)
    {
        const std::uint32_t salt = static_cast<std::uint32_t> (band + 1) * 83492791u;
        std::uint32_t x = (static_cast<std::uint32_t> (m) * 73856093u) ^ (static_cast<std::uint32_t> (n) * 19349663u) ^ h ^ salt;
        x = (x ^ (x >> 16)) * 0x7FEB352Du;
        x = (x ^ (x >> 15)) * 0x846CA68Bu;
        return static_cast<double> ((x >> 8) ^ (x >> 24)) * (1.0 / 8388608.0) - 1.0;
    }

    // U scales frequency, V blends membrane and stiff-plate behaviour, a is the aspect ratio,
    // jitter scales the per-mode hash offset, and h seeds both the jitter and the band's random
    // draws.
    struct Plate
    {
        double U, V, a, jitter;
        std::uint32_t h;
        int band;
        const BandGeometry* g;

        // lambda is normalised so that mode (1, 1) gives 1 whatever a is, so before jitter f(1,1)
        // = U; V = 0 gives U * sqrt(lambda) and V = 1 gives U * lambda.
        double frequency (long long m, long long n) const
        {
            const double md = static_cast<double> (m), nd = static_cast<double> (n);
            const double lambda = (nd * nd + md * md / (a * a)) / (1.0 + 1.0 / (a * a));
            return U * std::sqrt (V * lambda * lambda + (1.0 - V) * lambda)
                   * (1.0 + jitter * jitterOf (static_cast<int> (m), static_cast<int> (n), h, band));
        }

        // Inverts the unjittered frequency by solving V lambda^2 + (1 - V) lambda = (nu / U)^2 for
        // the positive root; e.g. V = 1 and nu = 2U give lambda = 2. Near-zero V falls back to the
        // membrane case r^2, avoiding division by V.
        double eigenvalueAt (double nu) const
        {
            const double r = nu / U;
            return V >= 1e-6 ? (std::sqrt ((1.0 - V) * (1.0 - V) + 4.0 * V * r * r) - (1.0 - V)) / (2.0 * V) : r * r;
        }

        // Evaluates the mode shape sin(pi m x) sin(pi n y) at the driver, both pickups and two
        // water points; the second water point sits 0.18 to the right of the first, or 0.18 to its
        // left when the right side would pass 0.95.
        Candidate candidate (double f, long long m, long long n) const
        {
            const double pm = pi * static_cast<double> (m), pn = pi * static_cast<double> (n);
            const double shiftedX = g->waterX + 0.18 > 0.95 ? g->waterX - 0.18 : g->waterX + 0.18;
            const double wy = std::sin (pn * static_cast<double> (g->waterY));
            const double wa = std::sin (pm * g->waterX) * wy;
            const double wb = std::sin (pm * shiftedX) * wy;
            Candidate c {};
            c.frequency = f;
            c.drive = static_cast<float> (std::sin (pm * g->driverX) * std::sin (pn * g->driverY));
            c.pickL = static_cast<float> (std::sin (pm * g->pickLX) * std::sin (pn * g->pickLY));
            c.pickR = static_cast<float> (std::sin (pm * g->pickRX) * std::sin (pn * g->pickRY));
            c.waterA = static_cast<float> (wa * wa);
            c.waterB = static_cast<float> (wb * wb);
            c.m = index16 (m);
            c.n = index16 (n);
            c.band = static_cast<std::uint8_t> (band);
            return c;
        }
    };

    // Only drive is scaled, in double, then rounded back to float each call, so the order of scale
    // calls must match the builder's for the rows to be bit-identical.
    void scale (Candidate& c, double factor) { c.drive = static_cast<float> (static_cast<double> (c.drive) * factor); }

    void build (const ModeTableRequest& request, ModeTable& table, Lists& lists)
    {
        // Out-of-range plate counts are clamped; every band's budget is the same share of
        // maxModes, and keep is the leading part of it taken whole.
        const int plates = std::clamp (request.plates, 1, maxBands);
        const int budget = maxModes / plates;
        const int keep = static_cast<int> (std::floor (request.keepFraction * budget));
        std::vector<Candidate> all;

        for (int b = 0; b < plates; ++b)
        {
            const BandGeometry& geo = request.geometry[b];
            const Plate plate { geo.sizeScale, geo.stiffness, geo.shape, request.jitter, request.seed + static_cast<std::uint32_t> (b) * 0x9E3779B9u, b, &geo };
            // Non-positive or non-finite geometry skips the plate, leaving its count at 0.
            if (! (plate.U > 0.0) || ! (plate.a > 0.0) || ! std::isfinite (plate.U) || ! std::isfinite (plate.a) || ! std::isfinite (plate.V))
                continue;
            const BandRange range = bandRange (b, request.xover, plates);
            const double lambdaLo = plate.eigenvalueAt (range.lo), lambdaHi = plate.eigenvalueAt (range.hi);
            // Skips a band lying wholly below mode (1, 1) (lambdaHi <= 1) or one with an empty
            // eigenvalue range.
            if (! std::isfinite (lambdaLo) || ! std::isfinite (lambdaHi) || lambdaHi <= 1.0 || std::max (lambdaLo, 1.0) >= lambdaHi)
                continue;
            // E / pi^2 and F / pi^2 bound n^2 + m^2 / a^2, since lambda * (1 + 1/a^2) equals that
            // sum; m^2 / a^2 <= E / pi^2 then gives mMax.
            const double g = pi * pi * (1.0 + 1.0 / (plate.a * plate.a));
            const double E = lambdaHi * g, F = std::max (lambdaLo, 1.0) * g;
            const long long mMax = static_cast<long long> (std::ceil (plate.a * std::sqrt (E) / pi));
            // Area of the quarter-elliptic ring between the two bounds in (m, n), a * (E - F) / (4
            // pi), which estimates how many modes the band holds.
            const double expected = plate.a * (E - F) / (4.0 * pi);

            // Too many modes to list: draws (m, n) at random from the bounding box and keeps
            // in-range ones, ending with fewer than budget if attempts run out.
            if (expected > 60000.0)
            {
                lists.count[b] = -1;
                std::uint32_t s = plate.h ^ 0x6D2B79F5u;
                const long long nMax = static_cast<long long> (std::ceil (std::sqrt (E) / pi));
                int accepted = 0;
                for (long long attempt = 0; attempt < 50LL * budget - 1 && accepted < budget; ++attempt)
                {
                    long long m = 1, n = 1;
                    if (mMax > 0)
                        m = static_cast<long long> (draw (s = lcg (s), static_cast<std::uint64_t> (mMax))) + 1;
                    if (nMax > 0)
                        n = static_cast<long long> (draw (s = lcg (s), static_cast<std::uint64_t> (nMax))) + 1;
                    const double f = plate.frequency (m, n);
                    if (f >= range.lo && f <= range.hi)
                    {
                        all.push_back (plate.candidate (f, m, n));
                        // Each accepted draw stands for expected / budget modes, so its amplitude
                        // is raised by the square root of that ratio.
                        scale (all.back(), std::sqrt (expected / budget));
                        ++accepted;
                    }
                }
                continue;
            }

            auto& list = lists.band[b];
            const double ePi = E / (pi * pi), fPi = F / (pi * pi);
            for (long long m = 1; m <= mMax; ++m)
            {
                const double q = static_cast<double> (m * m) / (plate.a * plate.a);
                // No n >= 1 fits this m; continue rather than break, though larger m cannot fit
                // either.
                if (ePi - q < 1.0)
                    continue;
                // nLo is floored so it may start below the band; the frequency check below drops
                // those, together with any jitter spill.
                const long long nLo = fPi - q <= 1.0 ? 1 : std::max (1LL, static_cast<long long> (std::floor (std::sqrt (fPi - q))));
                const long long nHi = static_cast<long long> (std::ceil (std::sqrt (ePi - q)));
                for (long long n = nLo; n <= nHi; ++n)
                {
                    const double f = plate.frequency (m, n);
                    if (f >= range.lo && f <= range.hi)
                        list.push_back ({ f, index16 (m), index16 (n) });
                }
            }
            // Stable sort keeps equal frequencies in m-then-n order, so every rank is
            // deterministic.
            std::stable_sort (list.begin(), list.end(), [] (const Listed& x, const Listed& y) { return x.frequency < y.frequency; });
            const int count = static_cast<int> (list.size());
            lists.count[b] = count;
            if (count <= budget)
            {
                for (const auto& c : list)
                    all.push_back (plate.candidate (c.frequency, c.m, c.n));
                continue;
            }
            // Reservoir sampling over ranks keep..count-1: the reservoir starts with ranks
            // keep..budget-1, and rank c replaces a random slot with probability (budget - keep) /
            // (c - keep + 1); e.g. budget 10, keep 7, c = 10 draws over 4 and replaces when r < 3.
            std::vector<int> reservoir;
            for (int c = keep; c < budget; ++c)
                reservoir.push_back (c);
            std::uint32_t s = plate.h;
            for (int c = budget; c < count; ++c)
            {
                s = lcg (s);
                const std::uint64_t r = draw (s, static_cast<std::uint64_t> (c - keep + 1));
                if (r < static_cast<std::uint64_t> (budget - keep))
                    reservoir[r] = c;
            }
            for (int c = 0; c < keep; ++c)
                all.push_back (plate.candidate (list[c].frequency, list[c].m, list[c].n));
            // Each pick stands for (count - keep) / (budget - keep) candidates, so its amplitude
            // gets the square root of that; kept modes stay unscaled.
            for (const int c : reservoir)
            {
                all.push_back (plate.candidate (list[c].frequency, list[c].m, list[c].n));
                scale (all.back(), std::sqrt (static_cast<double> (count - keep) / static_cast<double> (budget - keep)));
            }
        }

        for (auto& c : all)
        {
            // Every candidate, sampled or listed, is weighted by the square root of its own band's
            // crossover weight at its frequency, clamped at zero, times the drive tilt.
            const double own = std::max (static_cast<double> (bandWeights (static_cast<float> (c.frequency), request.xover, plates).w[c.band]), 0.0);
            scale (c, std::sqrt (own) * std::pow (c.frequency / 1000.0, request.driveTiltExponent));
        }
        std::stable_sort (all.begin(), all.end(), [] (const Candidate& x, const Candidate& y) { return x.frequency < y.frequency; });

        // Candidates beyond maxModes in frequency order are dropped.
        table.count = std::min (static_cast<int> (all.size()), maxModes);
        // Sequence advances from the table's prior value, so the whole-table memcmp holds only
        // because both tables start freshly value-initialised.
        table.sequence = table.sequence + 1;
        table.plates = plates;
        for (int k = 0; k < 3; ++k)
            table.xover[k] = request.xover[k];
        double power = 0.0;
        for (int i = 0; i < table.count; ++i)
        {
            const Candidate& c = all[static_cast<size_t> (i)];
            table.modes[i] = { static_cast<float> (c.frequency * 0.25), c.drive, c.pickL, c.pickR };
            table.waterA[i] = c.waterA;
            table.waterB[i] = c.waterB;
            table.m[i] = c.m;
            table.n[i] = c.n;
            table.band[i] = c.band;
            const double f = c.frequency;
            // Modes at 0.47 of the sample rate or above add no power; below it, gain follows f^2 /
            // (f^2 + 1225), 0.5 at f = 35, and each mode's power uses fixed decay settings.
            if (f < 0.47 * request.sampleRate)
            {
                const double r = modePoleRadius (modeDecayTime (f, 3.0, 1.0, 1.0, 0.55), request.sampleRate);
                const double a1 = 2.0 * r * std::cos (2.0 * pi * f / request.sampleRate), a2 = -r * r;
                const double gain = static_cast<double> (c.drive) * f * f / (f * f + 1225.0);
                power += gain * gain * (static_cast<double> (c.pickL) * c.pickL + static_cast<double> (c.pickR) * c.pickR) * 0.5 * modePowerGain (a1, a2);
            }
        }
        // An empty or silent table gets norm 1 instead of 0.
        table.norm = power > 0.0 ? static_cast<float> (std::sqrt (power)) : 1.0f;
        // Pickup geometry is copied for every band, including those beyond the plate count.
        for (int b = 0; b < maxBands; ++b)
        {
            const BandGeometry& g = request.geometry[b];
            table.bandPickups[b] = { g.shape, g.pickLX, g.pickLY, g.pickRX, g.pickRY };
        }
    }
} // namespace reference

// A fixed stream of requests: plate counts, sizes, stiffness (membranes included, some sampled at
// random), shapes, positions and crossovers across their ranges.
struct RequestStream
{
    // A fixed seed makes the 400 requests identical on every run.
    std::uint32_t s = 12345u;

    // Uses the top 24 bits of the state, giving a value in [0, 1).
    double unit() { return static_cast<double> ((s = reference::lcg (s)) >> 8) / 16777216.0; }
    float between (double lo, double hi) { return static_cast<float> (lo + (hi - lo) * unit()); }

    ModeTableRequest next()
    {
        ModeTableRequest r;
        r.plates = 1 + static_cast<int> (unit() * 4.0);
        r.sampleRate = unit() < 0.5 ? 48000.0 : 44100.0;
        for (auto& g : r.geometry)
        {
            g.sizeScale = sizeScaleFromSize (between (0.0, 1.0));
            const double kind = unit();
            // About one request in ten gets a membrane (stiffness 0), one in ten stiffness below
            // 0.1, and the rest up to 1.
            g.stiffness = kind < 0.1 ? 0.0f : between (0.0, kind < 0.2 ? 0.1 : 1.0);
            g.shape = between (0.5, 3.0);
            for (float* p : { &g.driverX, &g.driverY, &g.pickLX, &g.pickLY, &g.pickRX, &g.pickRY, &g.waterX, &g.waterY })
                *p = between (0.05, 0.95);
        }
        float x[3] = { between (25.0, 2000.0), between (100.0, 8000.0), between (400.0, 16000.0) };
        // Crossovers are sorted before spacing so they enter spaceCrossovers in rising order.
        std::sort (x, x + 3);
        spaceCrossovers (x);
        std::copy (x, x + 3, r.xover);
        return r;
    }
};

// The rows of one band, in table order.
std::vector<int> rowsOf (const ModeTable& t, int band)
{
    std::vector<int> rows;
    for (int i = 0; i < t.count; ++i)
        if (t.band[i] == band)
            rows.push_back (i);
    return rows;
}

// Compares the raw bits of the entry, both water values and the indices; the band is implied by
// rowsOf.
bool sameRow (const ModeTable& x, int i, const ModeTable& y, int j)
{
    return std::memcmp (&x.modes[i], &y.modes[j], sizeof (ModeEntry)) == 0 && std::memcmp (&x.waterA[i], &y.waterA[j], sizeof (float)) == 0
           && std::memcmp (&x.waterB[i], &y.waterB[j], sizeof (float)) == 0 && x.m[i] == y.m[j] && x.n[i] == y.n[j];
}
} // namespace

// 400 requests against the old builder. Where no band is short of its share or none is over it
// (one plate always), the table is the old one bit for bit; elsewhere so is every band that got no
// extra slot, sampled bands included. A band that got extra slots keeps its lowest 70 % whole and
// thins the rest, with the drive of every pick raised so the picks carry the energy of all the
// modes they were picked from.
TEST (ModeTableReference, OnlyBandsGivenSpareSlotsDifferFromTheOldBuilder)
{
    RequestStream stream;
    int onePlate = 0, nothingToPool = 0, pooled = 0, withSampled = 0, enlargedBands = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        const ModeTableRequest r = stream.next();
        SCOPED_TRACE (::testing::Message() << "request " << trial << ", " << r.plates << " plates");
        auto now = std::make_unique<ModeTable>();
        auto old = std::make_unique<ModeTable>();
        ASSERT_TRUE (buildModeTable (r, *now));
        reference::Lists lists;
        reference::build (r, *old, lists);

        const int share = maxModes / r.plates;
        bool shortBand = false, overBand = false, sampled = false;
        for (int b = 0; b < r.plates; ++b)
        {
            // A listed band under its share leaves spare slots, and a band over it could use them;
            // sampled bands (-1) count as neither, and pooling is possible only when both kinds
            // appear.
            shortBand = shortBand || (lists.count[b] >= 0 && lists.count[b] < share);
            overBand = overBand || lists.count[b] > share;
            sampled = sampled || lists.count[b] < 0;
        }
        withSampled += sampled;
        if (! shortBand || ! overBand)
        {
            onePlate += r.plates == 1;
            nothingToPool += r.plates > 1;
            ASSERT_EQ (std::memcmp (now.get(), old.get(), sizeof (ModeTable)), 0);
            continue;
        }
        ++pooled;
        ASSERT_LE (now->count, maxModes);
        // Pooling only adds rows, so the count cannot shrink.
        ASSERT_GE (now->count, old->count);

        for (int b = 0; b < r.plates; ++b)
        {
            SCOPED_TRACE (::testing::Message() << "band " << b);
            const auto rowsNow = rowsOf (*now, b), rowsOld = rowsOf (*old, b);
            const int count = lists.count[b];
            // Bands not over their share, sampled ones included, or over but given no extra slot,
            // must match the reference row for row.
            if (count <= share || static_cast<int> (rowsNow.size()) == share)
            {
                ASSERT_EQ (rowsNow.size(), rowsOld.size());
                for (size_t k = 0; k < rowsNow.size(); ++k)
                    ASSERT_TRUE (sameRow (*now, rowsNow[k], *old, rowsOld[k])) << "mode " << k;
                continue;
            }

            ++enlargedBands;
            const int slotsOfBand = static_cast<int> (rowsNow.size());
            ASSERT_GT (slotsOfBand, share);
            ASSERT_LE (slotsOfBand, count);
            // Maps each (m, n) of the reference list to its frequency rank, so thinning can be
            // checked by rank.
            std::map<std::pair<int, int>, int> rankOf;
            for (int k = 0; k < count; ++k)
                rankOf[{ lists.band[b][k].m, lists.band[b][k].n }] = k;
            std::vector<int> ranks;
            for (const int i : rowsNow)
                ranks.push_back (rankOf.at ({ now->m[i], now->n[i] }));
            std::sort (ranks.begin(), ranks.end());
            if (slotsOfBand == count)
                continue; // room for every mode: nothing thinned

            // keep is recomputed from the enlarged slot count, not from the share.
            const int keep = static_cast<int> (std::floor (0.7 * slotsOfBand));
            const double step = static_cast<double> (count - keep) / (slotsOfBand - keep);
            for (int k = 0; k < keep; ++k)
                ASSERT_EQ (ranks[k], k);
            // The rest are distinct modes from above the kept ones.
            for (int k = keep; k < slotsOfBand; ++k)
                ASSERT_LT (ranks[k - 1], ranks[k]) << "pick " << k;

            // Energy: kept modes as the old builder drives them, picks by sqrt(step) more.
            std::map<std::pair<int, int>, float> oldPlain; // the old table's unthinned modes of this band
            // Modes the reference kept whole carry unscaled drive, and an enlarged band keeps at
            // least those, so their drive must match exactly.
            const int oldKeep = static_cast<int> (std::floor (0.7 * share));
            for (const int i : rowsOld)
                if (rankOf.at ({ old->m[i], old->n[i] }) < oldKeep)
                    oldPlain[{ old->m[i], old->n[i] }] = old->modes[i].drive;
            int compared = 0;
            for (const int i : rowsNow)
            {
                const auto it = oldPlain.find ({ now->m[i], now->n[i] });
                // Near-zero drives are skipped.
                if (it == oldPlain.end() || std::abs (it->second) < 1e-3f)
                    continue;
                ASSERT_EQ (now->modes[i].drive, it->second);
                ++compared;
            }
            EXPECT_GT (compared, 0);
            for (const int i : rowsNow)
                if (rankOf.at ({ now->m[i], now->n[i] }) >= keep)
                {
                    // Rebuild the plain drive of this pick from the old builder's list position.
                    const BandGeometry& g = r.geometry[b];
                    // Rebuilds the uncompensated drive from driver shape, band weight and f /
                    // 1000; e.g. count 2000, 800 slots, keep 560 give step 6, so the ratio must be
                    // sqrt(6), about 2.449.
                    const double f = 4.0 * static_cast<double> (now->modes[i].quarterFreq);
                    const double w = bandWeights (static_cast<float> (f), r.xover, r.plates).w[b];
                    const double plain = std::sin (reference::pi * now->m[i] * g.driverX) * std::sin (reference::pi * now->n[i] * g.driverY)
                                         * std::sqrt (std::max (w, 0.0)) * f / 1000.0;
                    if (std::abs (plain) > 1e-3)
                        ASSERT_NEAR (now->modes[i].drive / plain, std::sqrt (step), 1e-4 * std::sqrt (step)) << "mode " << i;
                }
        }
    }
    // The stream reaches every path.
    EXPECT_GE (onePlate, 40);
    // These minimums make the stream reach every branch: one plate, nothing to pool, pooling,
    // sampled bands and enlarged bands.
    EXPECT_GE (nothingToPool, 20);
    EXPECT_GE (pooled, 100);
    EXPECT_GE (withSampled, 20);
    EXPECT_GE (enlargedBands, 50);
}

// A band given spare slots thins its upper range so that the energy reaching each pickup stays
// where its modes put it: over any 128 consecutive runs of candidates (one pick each), the picks at
// the common compensation carry within 15 % of what all the stretch's candidates would. Random
// picks miss by up to three quarters, which left loud lone modes in the tail; a pick from the middle
// of each run, or the one nearest the run's mean, by more than half.
TEST (ModeTableReference, PicksCarryTheEnergyOfTheirStretchToEachPickup)
{
    // Picks grouped into stretches of 128 runs, one pick expected per run.
    constexpr int runsPerStretch = 128;
    RequestStream stream;
    int stretches = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        const ModeTableRequest r = stream.next();
        auto now = std::make_unique<ModeTable>();
        auto old = std::make_unique<ModeTable>();
        ASSERT_TRUE (buildModeTable (r, *now));
        reference::Lists lists;
        reference::build (r, *old, lists);
        const int share = maxModes / r.plates;

        for (int b = 0; b < r.plates; ++b)
        {
            const int count = lists.count[b];
            const auto rows = rowsOf (*now, b);
            const int slotsOfBand = static_cast<int> (rows.size());
            // Only enlarged bands with modes actually thinned are checked.
            if (slotsOfBand <= share || slotsOfBand >= count)
                continue; // not enlarged, or nothing thinned
            SCOPED_TRACE (::testing::Message() << "request " << trial << ", band " << b);

            const BandGeometry& geo = r.geometry[b];
            // The hash is left at 0 because candidate never reads h, and frequencies come from the
            // list.
            const reference::Plate plate { geo.sizeScale, geo.stiffness, geo.shape, r.jitter, 0u, b, &geo };
            // Squared drive times pickup per side, from the raw mode shape before band weight and
            // tilt.
            const auto powerOf = [&] (const reference::Listed& mode) {
                const reference::Candidate c = plate.candidate (mode.frequency, mode.m, mode.n);
                const double left = static_cast<double> (c.drive) * c.pickL, right = static_cast<double> (c.drive) * c.pickR;
                return std::pair { left * left, right * right };
            };
            const int keep = static_cast<int> (std::floor (0.7 * slotsOfBand));
            const int picks = slotsOfBand - keep;
            const long long span = count - keep;
            // Candidates each pick stands for; e.g. span 1440 over 240 picks gives 6.
            const double step = static_cast<double> (span) / picks;
            std::map<std::pair<int, int>, int> rankOf;
            for (int k = 0; k < count; ++k)
                rankOf[{ lists.band[b][k].m, lists.band[b][k].n }] = k;
            std::vector<int> pickRanks;
            for (const int i : rows)
                if (const int rank = rankOf.at ({ now->m[i], now->n[i] }); rank >= keep)
                    pickRanks.push_back (rank);
            ASSERT_EQ (static_cast<int> (pickRanks.size()), picks);

            for (int first = 0; first + runsPerStretch <= picks; first += runsPerStretch)
            {
                // Stretch bounds in rank, integer-divided; with span 1440 and 240 picks the first
                // stretch covers keep to keep + 768.
                const int lo = keep + static_cast<int> (span * first / picks);
                const int hi = keep + static_cast<int> (span * (first + runsPerStretch) / picks);
                double allL = 0.0, allR = 0.0, keptL = 0.0, keptR = 0.0;
                for (int k = lo; k < hi; ++k)
                {
                    const auto [left, right] = powerOf (lists.band[b][k]);
                    allL += left;
                    allR += right;
                }
                int inStretch = 0;
                for (const int rank : pickRanks)
                    if (rank >= lo && rank < hi)
                    {
                        const auto [left, right] = powerOf (lists.band[b][rank]);
                        // Each pick is weighted by step, so its squared amplitude counts for step
                        // candidates.
                        keptL += step * left;
                        keptR += step * right;
                        ++inStretch;
                    }
                // Exactly one pick per run means 128 picks in each stretch.
                ASSERT_EQ (inStretch, runsPerStretch) << "one pick per run, from rank " << lo;
                // A stretch a pickup barely hears (near its nodal lines) has nothing to carry.
                for (const auto& [all, kept] : { std::pair { allL, keptL }, std::pair { allR, keptR } })
                    if (all > 1e-3 * (hi - lo))
                    {
                        EXPECT_NEAR (kept / all, 1.0, 0.15) << "from rank " << lo;
                        ++stretches;
                    }
            }
        }
    }
    // Guards against the comparisons being skipped too often to mean anything.
    EXPECT_GE (stretches, 2000);
}
