// The "Bit/Samplerate" unit by behaviour: each waveshaper against its formula and far outside it,
// the quantiser's levels, the sample hold's period, the DC stage with and without AUTODC, the
// dry/wet law and the on/off fade, and the neutral settings that pass the audio bit-exact.

#include "effects/own/Didadu_FX_Utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace bitred_test
{
constexpr double kRate = 44100.0;

/// A parameter held constant over the block.
struct Held
{
    float values[64];
    explicit Held (float x) { std::fill (std::begin (values), std::end (values), x); }
};

/// A unit with its parameters; defaults are the neutral ones (Bit, Sample, Level, Dry/Wet at 1).
struct BitRed
{
    Didadu_FX_BitRed unit { kRate };
    float bits = 1.0f, rate = 1.0f;
    int shaper = 0;
    Held level { 1.0f };
    float offset = 0.5f;
    bool bitsOn = true, rateOn = true, mathOn = true, dcOn = false, autoDc = false;
    Held dryWet { 1.0f };
    bool on = true;

    void block (float* l, float* r, int n)
    {
        unit.filter (l, r, bits, rate, shaper, level.values, 0, offset, bitsOn, rateOn, mathOn, dcOn, autoDc,
                     dryWet.values, 0, on, n);
    }
    /// Runs a whole signal in 64-sample blocks, in place.
    void run (std::vector<float>& l, std::vector<float>& r)
    {
        for (size_t s = 0; s < l.size(); s += 64)
            block (l.data() + s, r.data() + s, (int) std::min<size_t> (64, l.size() - s));
    }
};

std::vector<float> sine (int n, double hz, double amp)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) (amp * std::sin (2.0 * M_PI * hz * i / kRate));
    return v;
}

double clamp1 (double y)
{
    return std::min (1.0, std::max (-1.0, y));
}

struct ShaperCase
{
    int type;
    std::function<double (double)> formula; // before the clamp
    double lo, hi;                           // where float and double evaluation agree closely
};

// The formulas with their single-precision constants, evaluated in double.
const std::vector<ShaperCase>& shaper_cases()
{
    static const std::vector<ShaperCase> all = {
        { 1, [] (double x) { return 2 * x * std::sin (2 * (double) 3.141592f * x); }, -2, 2 },
        { 2, [] (double x) { return 2 * std::pow (std::sin ((double) 3.1415892f * x), 3); }, -2, 2 },
        { 3, [] (double x) { return 0.8 * std::sin (std::exp (10 * x)); }, -2, 0.5 },
        { 4, [] (double x) { return std::cos (std::pow (x + (double) 1.095f, 5)); }, -2, 1.2 },
        { 5, [] (double x) { return std::sin (2 * x * std::cos (x * x * x)); }, -2, 2 },
        { 6, [] (double x) { return std::cos (std::sin (40 * x)); }, -2, 2 },
        { 7, [] (double x) { return 0.6 * std::atan2 (x, (double) 0.02f); }, -2, 2 },
        { 8, [] (double x) { return std::log (1 / (100 * x * x + (double) 0.01f)) / 3; }, -2, 2 },
        { 9, [] (double x) { return 2 * std::sin (x * std::sin (100 * x) + 2 * x * x); }, -2, 2 },
        { 10, [] (double x) { return std::min (1.0, std::sqrt (std::fabs (std::sin (2 * (double) 3.1415927f * x)))); }, -2, 2 },
        { 11, [] (double x) { return std::cos (std::sin (100 * x)); }, -2, 2 },
        { 12, [] (double x) { return x > 0 ? std::sin (std::sqrt (x)) : -std::sin (std::sqrt (-x)); }, -2, 2 },
        { 13, [] (double x) { return x >= 0 ? x - (double) 0.1f : x + (double) 0.1f; }, -2, 2 },
        { 14,
          [] (double x) {
              double c = clamp1 (x);
              for (int k = 0; k < 5; ++k)
                  c = c > 0 ? std::sin (std::sqrt (8 * c)) : -std::sin (std::sqrt (-(double) 2.0002f * c));
              return 0.25 * c;
          },
          -2, 2 },
        { 15,
          [] (double x) {
              const double s = x >= 0 ? x - (double) 0.1f : x + (double) 0.1f;
              return 2 * s * s * s + s * std::sin (200 * s * s) + 0.1 * std::sin (100 * s * s * s * s);
          },
          -1.2, 1.2 },
        { 16, [] (double x) { return 2 * (x * x - 0.5); }, -2, 2 },
    };
    return all;
}

TEST (BitRedShapers, EachMatchesItsFormulaOverAndBeyondTheUnitRange)
{
    for (const auto& c : shaper_cases())
    {
        std::vector<float> x;
        for (double v = c.lo; v <= c.hi; v += 0.000731)
            x.push_back ((float) v);
        std::vector<float> y = x;
        Didadu_FX_BitRed::Process_Math (y.data(), c.type, (int) y.size());
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max (worst, std::fabs (y[i] - clamp1 (c.formula (x[i]))));
        // Float arguments of up to 400 radians (type 15) carry about 3e-5 of phase error.
        EXPECT_LT (worst, 2e-4) << "type " << c.type;
    }
}

TEST (BitRedShapers, StayFiniteAndWithinOneForHugeAndNonFiniteInputs)
{
    const float inputs[] = { 1e5f, -1e5f, 3e4f, -3e4f, 8.9f, 20.0f, -20.0f, 1e38f, -1e38f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() };
    for (int type = 1; type <= 16; ++type)
    {
        float y[std::size (inputs)];
        std::copy (std::begin (inputs), std::end (inputs), y);
        Didadu_FX_BitRed::Process_Math (y, type, (int) std::size (inputs));
        for (size_t i = 0; i < std::size (inputs); ++i)
        {
            EXPECT_TRUE (std::isfinite (y[i])) << "type " << type << " x " << inputs[i];
            EXPECT_LE (std::fabs (y[i]), 1.0f) << "type " << type << " x " << inputs[i];
        }
    }
}

TEST (BitRedShapers, ExponentialOverflowBecomesZeroAndTypeZeroLeavesTheSignal)
{
    float x[] = { 8.9f, 50.0f };
    Didadu_FX_BitRed::Process_Math (x, 3, 2); // e^89 is past the float range: sin(inf) would be NaN
    EXPECT_EQ (x[0], 0.0f);
    EXPECT_EQ (x[1], 0.0f);

    float zero = 0.0f;
    Didadu_FX_BitRed::Process_Math (&zero, 13, 1);
    EXPECT_FLOAT_EQ (zero, -0.1f);

    for (int type : { 0, 17, -1, 1000 })
    {
        float v[] = { 0.3f, -2.0f, 1e5f };
        Didadu_FX_BitRed::Process_Math (v, type, 3);
        EXPECT_EQ (v[0], 0.3f);
        EXPECT_EQ (v[1], -2.0f);
        EXPECT_EQ (v[2], 1e5f);
    }
}

/// The shapers as plain float formulas (type 7 as the unit first had it), one sample at a time, each
/// result limited as the unit does: Process_Math must give these bit for bit, however it splits the
/// work.
float limited (float y)
{
    return std::isfinite (y) ? std::min (1.0f, std::max (-1.0f, y)) : 0.0f;
}

float shifted (float x)
{
    return x >= 0.0f ? x - 0.1f : x + 0.1f;
}

const std::vector<std::pair<int, float (*) (float)>>& plain_shapers()
{
    static const std::vector<std::pair<int, float (*) (float)>> all = {
        { 1, [] (float x) { return 2.0f * x * std::sin (2.0f * 3.141592f * x); } },
        { 2,
          [] (float x) {
              const float v = std::sin (3.1415892f * x);
              return 2.0f * v * v * v;
          } },
        { 3, [] (float x) { return 0.8f * std::sin (std::exp (10.0f * x)); } },
        { 4,
          [] (float x) {
              const float u = x + 1.095f;
              return std::cos (u * u * (u * u) * u);
          } },
        { 5, [] (float x) { return std::sin (2.0f * x * std::cos (x * x * x)); } },
        { 6, [] (float x) { return std::cos (std::sin (40.0f * x)); } },
        { 7, [] (float x) { return 0.6f * std::atan2 (x, 0.02f); } },
        { 8, [] (float x) { return std::log (1.0f / (10.0f * x * (10.0f * x) + 0.01f)) / 3.0f; } },
        { 9, [] (float x) { return 2.0f * std::sin (x * std::sin (100.0f * x) + 2.0f * x * x); } },
        { 10,
          [] (float x) {
              return std::min (1.0f, std::sqrt (std::fabs (std::sin (2.0f * 3.1415927f * x))));
          } },
        { 11, [] (float x) { return std::cos (std::sin (100.0f * x)); } },
        { 12, [] (float x) { return x > 0.0f ? std::sin (std::sqrt (x)) : -std::sin (std::sqrt (-x)); } },
        { 13, [] (float x) { return shifted (x); } },
        { 14,
          [] (float x) {
              float c = std::min (1.0f, std::max (-1.0f, x));
              for (int k = 0; k < 5; ++k)
                  c = c > 0.0f ? std::sin (std::sqrt (8.0f * c)) : -std::sin (std::sqrt (-2.0002f * c));
              return 0.25f * c;
          } },
        { 15,
          [] (float x) {
              const float v = shifted (x);
              const float v2 = v * v;
              return 2.0f * v2 * v + v * std::sin (200.0f * v2) + 0.1f * std::sin (100.0f * v2 * v2);
          } },
        { 16, [] (float x) { return 2.0f * (x * x - 0.5f); } },
    };
    return all;
}

std::uint32_t bits_of (float f)
{
    std::uint32_t u;
    std::memcpy (&u, &f, sizeof u);
    return u;
}

TEST (BitRedShapers, EachTypeGivesItsPlainFormulaBitForBitInAnyBlockLength)
{
    std::vector<float> x;
    for (double v = -4.0; v <= 4.0; v += 0.00731)
        x.push_back ((float) v);
    std::mt19937 rng (19);
    std::uniform_real_distribution<float> d (-1.5f, 1.5f);
    for (int i = 0; i < 500; ++i)
        x.push_back (d (rng));
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    for (float v : { 0.0f, -0.0f, inf, -inf, nan, big, -big, tiny, -1e-40f, 1e-30f, 0.1f, -0.1f, 8.9f, 50.0f,
                     1e5f, -3e4f, 1e38f })
        x.push_back (v);
    for (const auto& [type, formula] : plain_shapers())
    {
        std::vector<std::uint32_t> expected;
        for (float v : x)
            expected.push_back (bits_of (limited (formula (v))));
        // Every block length from 1 to 64, and a long one the unit takes in runs.
        for (int n = 1; n <= 65; ++n)
        {
            const int len = n <= 64 ? n : 1000;
            std::vector<float> y = x;
            for (size_t at = 0; at < y.size(); at += (size_t) len)
            {
                const int count = (int) std::min ((size_t) len, y.size() - at);
                Didadu_FX_BitRed::Process_Math (y.data() + at, type, count);
            }
            int wrong = 0;
            for (size_t i = 0; i < x.size(); ++i)
                if (bits_of (y[i]) != expected[i] && ++wrong <= 3)
                    ADD_FAILURE() << "type " << type << " blocks of " << len << ": x " << x[i] << " gives "
                                  << y[i];
            ASSERT_EQ (wrong, 0) << "type " << type << " blocks of " << len;
        }
    }
}

float float_from_bits (std::uint32_t u)
{
    float f;
    std::memcpy (&f, &u, sizeof f);
    return f;
}

TEST (BitRedShapers, SteepArctangentGivesWhatAtan2GivesOverEveryRangeOfFloats)
{
    // Every 509th float of both signs from 0 up to the largest, and every float around 0.02 (where
    // the quotient is 1), the binade ends near it and the largest floats.
    std::vector<float> x;
    for (std::uint32_t u = 0; u < 0x7f800000u; u += 509)
        x.push_back (float_from_bits (u)), x.push_back (-float_from_bits (u));
    for (float centre : { 0.011547005f, 0.02f, 0.0125f, 0.05f, 1.0f, 1e-3f, 6.8e36f })
    {
        float v = centre;
        for (int k = 0; k < 3000; ++k)
            v = std::nextafter (v, 0.0f);
        for (int k = 0; k < 6000; ++k, v = std::nextafter (v, 1e38f))
            x.push_back (v), x.push_back (-v);
    }
    // Blocks of 1..64 samples.
    std::vector<float> y = x;
    for (size_t at = 0, n = 1; at < y.size(); at += n, n = n % 64 + 1)
        Didadu_FX_BitRed::Process_Math (y.data() + at, 7, (int) std::min (n, y.size() - at));
    int wrong = 0;
    for (size_t i = 0; i < x.size(); ++i)
        if (bits_of (y[i]) != bits_of (limited (0.6f * std::atan2 (x[i], 0.02f))) && ++wrong <= 10)
            ADD_FAILURE() << std::hexfloat << "x " << x[i] << " gives " << y[i] << ", atan2 gives "
                          << 0.6f * std::atan2 (x[i], 0.02f);
    EXPECT_EQ (wrong, 0) << "of " << x.size();
}

TEST (BitRedShapers, SteepArctangentOfSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float halfPi = (float) (M_PI / 2.0); // atan2 (inf, 0.02f), and of every x from 1e7 on
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float smallestNormal = std::numeric_limits<float>::min();
    struct Case
    {
        float x, y;
    };
    const Case cases[] = {
        { 0.0f, 0.0f },
        { -0.0f, -0.0f },
        { inf, 0.6f * halfPi },
        { -inf, -0.6f * halfPi },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { -std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::signaling_NaN(), 0.0f },
        { std::numeric_limits<float>::max(), 0.6f * halfPi },
        { -std::numeric_limits<float>::max(), -0.6f * halfPi },
        { 1e7f, 0.6f * halfPi },
        { 0.02f, 0.6f * (float) (M_PI / 4.0) },
        { -0.02f, -0.6f * (float) (M_PI / 4.0) },
        // Denormal inputs and outputs: the quotient 50 x rounded once.
        { tiny, 0.6f * (float) ((double) tiny / (double) 0.02f) },
        { -tiny, -0.6f * (float) ((double) tiny / (double) 0.02f) },
        { 1e-40f, 0.6f * (float) ((double) 1e-40f / (double) 0.02f) },
        { smallestNormal, 0.6f * (float) ((double) smallestNormal / (double) 0.02f) },
    };
    for (const auto& c : cases)
    {
        // Alone and inside a full block, where the vector loop takes it.
        float one = c.x;
        Didadu_FX_BitRed::Process_Math (&one, 7, 1);
        float block[64];
        std::fill (std::begin (block), std::end (block), 0.25f);
        block[37] = c.x;
        Didadu_FX_BitRed::Process_Math (block, 7, 64);
        for (float y : { one, block[37] })
        {
            EXPECT_EQ (y, c.y) << std::hexfloat << "x " << c.x;
            EXPECT_EQ (std::signbit (y), std::signbit (c.y)) << std::hexfloat << "x " << c.x;
        }
    }
}

TEST (BitRedUnit, NeutralSettingsPassTheAudioBitExactFromTheFirstSample)
{
    BitRed b; // WS 0, Bit, Sample, Level, Dry/Wet 1: the template's settings
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> l (2000), r (2000);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = d (rng), r[i] = d (rng);
    const auto l0 = l, r0 = r;
    b.run (l, r); // includes the 200-sample fade-in
    EXPECT_EQ (l, l0);
    EXPECT_EQ (r, r0);
    EXPECT_EQ (b.unit.on_off_level, 1.0f);
}

TEST (BitRedUnit, QuantiserGivesTheFormulasLevels)
{
    for (float bits : { 0.0f, 0.2f, 0.5f, 0.9f })
    {
        BitRed b;
        b.unit.on_off_level = 1.0f;
        b.bits = bits;
        auto l = sine (512, 97.0, 0.9), r = sine (512, 131.0, -0.7);
        const auto l0 = l, r0 = r;
        b.run (l, r);
        const double w = std::exp2 (16.0 * bits + 0.1) / 2.0;
        const double h = 0.5 / w;
        auto q = [w, h] (double x) {
            if (x > 0)
                return std::floor (x * w + h) / w - h;
            if (x < 0)
                return -(std::floor (h - x * w) / w - h);
            return 0.0;
        };
        // Float and double may round an input lying on a step boundary to neighbouring steps: allow
        // a one-step difference for a few samples, nothing else.
        int oneStep = 0;
        for (size_t i = 0; i < l.size(); ++i)
            for (const auto& [y, x] : { std::pair { l[i], l0[i] }, std::pair { r[i], r0[i] } })
            {
                const double d = std::fabs (y - q (x));
                if (d > 1e-5 + 1e-6 * std::fabs (x))
                {
                    ++oneStep;
                    EXPECT_NEAR (d, 1.0 / w, 1e-5) << "bits " << bits << " at " << i;
                }
            }
        EXPECT_LE (oneStep, 4) << "bits " << bits;
    }
}

TEST (BitRedUnit, SampleHoldTakesANewSampleEveryHoldPlusTwoSamples)
{
    struct Case
    {
        double rate;
        float s;
    };
    for (const Case c : { Case { 44100.0, 0.0f }, Case { 44100.0, 0.5f }, Case { 96000.0, 0.3f }, Case { 48000.0, 0.95f } })
    {
        Didadu_FX_BitRed u (c.rate);
        u.on_off_level = 1.0f;
        const int period = (int) std::floor (c.rate / (70.0 + 16314.0 * c.s * c.s * c.s)) + 2;
        std::vector<float> l (4096), r (4096);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = (float) (i + 1) * 1e-4f; // a ramp: every sample differs
        Held one (1.0f);
        for (size_t s = 0; s < l.size(); s += 64)
            u.filter (l.data() + s, r.data() + s, 1.0f, c.s, 0, one.values, 0, 0.5f, true, true, true, false, false,
                      one.values, 0, true, 64);
        // Positions where the held value changes are whole periods apart.
        std::vector<int> changes;
        for (size_t i = 1; i < l.size(); ++i)
            if (l[i] != l[i - 1])
                changes.push_back ((int) i);
        ASSERT_GE (changes.size(), 2u) << c.rate << " " << c.s;
        EXPECT_EQ (changes[0], period - 1) << "first sample taken once the counter passes the hold length";
        for (size_t k = 1; k < changes.size(); ++k)
            EXPECT_EQ (changes[k] - changes[k - 1], period) << c.rate << " " << c.s;
        EXPECT_EQ (l[(size_t) changes[0]], (float) (changes[0] + 1) * 1e-4f);
        EXPECT_EQ (r, l);
    }
}

TEST (BitRedUnit, DcStageGlidesFromOneHalfAndSilenceGlidesItToZero)
{
    BitRed b;
    b.dcOn = true;
    b.offset = 1.0f; // target +1
    const float slew = (float) (4.0 / kRate);

    // A steady input of 0.1: the output is 0.1 plus an offset rising from 0.5 by 4/rate per sample.
    std::vector<float> l (8192, 0.1f), r (8192, 0.1f);
    b.run (l, r);
    EXPECT_NEAR (l[0], 0.6f, 1e-6f);
    EXPECT_NEAR (l[1000], std::min (1.0f, 0.6f + 1000 * slew), 1e-4f);
    EXPECT_EQ (l[8000], 1.0f); // clipped at +1 once the offset reached 1 after 0.125 s
    EXPECT_NEAR (b.unit.dc_offset, 1.0f, 1e-6f);

    // Silent blocks aim the offset at 0 whatever the target.
    std::vector<float> zl (512, 0.0f), zr (512, 0.0f);
    b.run (zl, zr);
    EXPECT_NEAR (zl[0], 1.0f, 1e-6f);
    EXPECT_NEAR (zl[511], 1.0f - 511 * slew, 1e-4f);
    EXPECT_NEAR (b.unit.dc_offset, 1.0f - 512 * slew, 1e-4f);
}

TEST (BitRedUnit, AutoDcClipsByTheOffsetAndTakesItOffAgain)
{
    BitRed b;
    b.dcOn = b.autoDc = true;
    b.offset = 0.75f; // target 0.5, the starting offset
    auto l = sine (4096, 220.0, 0.8), r = sine (4096, 330.0, 0.3);
    const auto l0 = l, r0 = r;
    b.run (l, r);
    const float o = 0.5f;
    for (size_t i = 0; i < l.size(); ++i)
    {
        // clamp(clamp(x + o) - o): the top clips at 1 - o, the rest passes.
        EXPECT_NEAR (l[i], std::min (l0[i], 1.0f - o), 2.0f * (float) (4.0 / kRate) + 1e-6f);
        EXPECT_NEAR (r[i], r0[i], 2.0f * (float) (4.0 / kRate) + 1e-6f);
    }
    EXPECT_EQ (b.unit.dc_offset, o); // already at its target: no step

    // A new target: the offset steps by the full slew every sample, so once there it stays within
    // one step of the target, passing it and coming back.
    b.offset = 0.6f; // target 0.2
    std::vector<float> l2 (8192, 0.0f), r2 (8192, 0.0f);
    b.run (l2, r2);
    EXPECT_LE (std::fabs (b.unit.dc_offset - 0.2f), (float) (4.0 / kRate) * 1.01f);
}

TEST (BitRedUnit, DcStageAloneIgnoresLevelDryWetAndOn)
{
    BitRed b;
    b.dcOn = true;
    b.bitsOn = b.rateOn = b.mathOn = false;
    b.offset = 0.5f; // target 0
    b.level = Held (0.3f);
    b.dryWet = Held (0.2f);
    b.on = false;
    b.bits = 0.0f;
    std::vector<float> l (256, 0.2f), r (256, -0.2f);
    b.run (l, r);
    const float slew = (float) (4.0 / kRate);
    for (int i : { 0, 100, 255 })
    {
        const float o = 0.5f - i * slew;
        EXPECT_NEAR (l[(size_t) i], 0.2f + o, 1e-4f);
        EXPECT_NEAR (r[(size_t) i], -0.2f + o, 1e-4f);
    }
}

TEST (BitRedUnit, OnDcWithOnOffHasNoBlockRateRipple)
{
    // The same chain with "On" on and off: while "ON DC" is on both give the same samples, so no
    // fade runs inside a block and nothing is forced back at its start.
    BitRed a, b;
    for (BitRed* u : { &a, &b })
    {
        u->dcOn = true;
        u->offset = 0.55f;
        u->shaper = 2;
        u->level = Held (0.8f);
    }
    b.on = false;
    auto la = sine (64 * 40, 440.0, 0.5), ra = la;
    auto lb = la, rb = la;
    a.run (la, ra);
    b.run (lb, rb);
    EXPECT_EQ (la, lb);
    EXPECT_EQ (b.unit.on_off_level, 1.0f);
    // Once "ON DC" goes off, "On" off fades the unit out over 200 samples and then leaves it untouched.
    b.dcOn = false;
    std::vector<float> l (512, 0.25f), r (512, 0.25f);
    b.run (l, r);
    EXPECT_EQ (b.unit.on_off_level, 0.0f);
    EXPECT_EQ (l[300], 0.25f);
}

TEST (BitRedUnit, DryWetLawAndOnOffFade)
{
    BitRed b;
    b.unit.on_off_level = 1.0f;
    b.level = Held (0.5f);
    b.dryWet = Held (0.25f); // wet min(1, 0.5), dry min(1, 1.5) = 1
    std::vector<float> l (64, 0.4f), r (64, -0.4f);
    b.run (l, r);
    EXPECT_FLOAT_EQ (l[10], 0.5f * 0.5f * 0.4f + 0.4f);
    EXPECT_FLOAT_EQ (r[10], -(0.5f * 0.5f * 0.4f + 0.4f));

    // A fresh unit fades in: level 0.005 at the first sample, +0.005 per sample.
    BitRed f;
    f.level = Held (0.0f); // processed signal is silence: the output is (1 - level) x input
    std::vector<float> fl (256, 1.0f), fr (256, 1.0f);
    f.run (fl, fr);
    EXPECT_NEAR (fl[0], 0.995f, 1e-6f);
    EXPECT_NEAR (fl[99], 1.0f - 0.5f, 1e-5f);
    EXPECT_EQ (fl[210], 0.0f);

    // Off at level 0: the block passes untouched and the states do not move.
    f.on = false;
    std::vector<float> ol (256, 0.7f), or_ (256, 0.7f);
    f.run (ol, or_);
    std::vector<float> again (256, 0.7f), againR (256, 0.7f);
    f.run (again, againR);
    EXPECT_EQ (again, std::vector<float> (256, 0.7f));
}

TEST (BitRedUnit, VaryingLevelIsReadPerSampleAndBadValuesAreClamped)
{
    Didadu_FX_BitRed u (kRate);
    u.on_off_level = 1.0f;
    float level[64], mix[64];
    for (int i = 0; i < 64; ++i)
        level[i] = i / 63.0f, mix[i] = 1.0f;
    std::vector<float> l (64, 1.0f), r (64, 1.0f);
    u.filter (l.data(), r.data(), 1.0f, 1.0f, 0, level, 1, 0.5f, true, true, true, false, false, mix, 1, true, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (l[(size_t) i], i / 63.0f);

    // NaN parameters take their defaults, values past 0..1 their ends; loud input stays finite.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float nanLevel[64], bigMix[64];
    std::fill (std::begin (nanLevel), std::end (nanLevel), nan);
    std::fill (std::begin (bigMix), std::end (bigMix), 7.0f);
    std::vector<float> loudL (64, 1e5f), loudR (64, -1e5f);
    u.filter (loudL.data(), loudR.data(), nan, nan, 16, nanLevel, 1, nan, true, true, true, true, true, bigMix, 1,
              true, 64);
    for (size_t i = 0; i < 64; ++i)
    {
        EXPECT_TRUE (std::isfinite (loudL[i]) && std::isfinite (loudR[i]));
        EXPECT_LE (std::fabs (loudL[i]), 1.0f); // shaped within +-1, level at most 1, dry/wet 1
    }
    EXPECT_TRUE (std::isfinite (u.dc_offset));

    // A 0-sample block changes nothing.
    const float before = u.dc_offset;
    u.filter (loudL.data(), loudR.data(), 0.0f, 0.0f, 3, level, 0, 0.0f, true, true, true, true, false, mix, 0, true, 0);
    EXPECT_EQ (u.dc_offset, before);
}
} // namespace bitred_test
