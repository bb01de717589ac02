/*
 * Checks the reverb's building blocks one at a time against values worked out by hand: impulse
 * responses of the all-passes, interpolation weights, band filter gains and early reflection taps.
 * Most tests feed an impulse or a sine through a block in place and look at single output samples,
 * at the peak or at the energy. Others run equal inputs through different block sizes or delay
 * forms and ask for identical results. Filter coefficients pass through a spec: its edges are set,
 * the plate computes the coefficients at its sample rate, and the filter then takes them over.
 */
#include "dsp/reverb/DelayAllPassSimd.h"
#include "dsp/reverb/DelayFrac.h"
#include "dsp/reverb/EarlyRef.h"
#include "dsp/reverb/ReverbBandFilter.h"
#include "dsp/reverb/ReverbDattorro.h"

#include <gtest/gtest.h>

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <map>
#include <thread>
#include <vector>

using namespace vad::dsp::spat;

namespace
{

// Sets flush-to-zero and denormals-are-zero for the scope, as the shell does.
struct FtzScope
{
    // This initialiser runs before the constructor body, so it keeps the control word as it was.
    // The OR leaves the other bits alone, and the destructor puts the old word back however the
    // test ends its scope.
    unsigned int saved = _mm_getcsr();
    FtzScope() { _mm_setcsr(saved | 0x8040); }
    ~FtzScope() { _mm_setcsr(saved); }
};

bool is_subnormal(float x)
{
    return std::fpclassify(x) == FP_SUBNORMAL;
}

std::vector<float> impulse(int n)
{
    std::vector<float> v(size_t(n), 0.0f);
    v[0] = 1;
    return v;
}

// Peak of a sine of frequency f after the filter has settled.
void take_coefs(BandFilter &flt, const ReverbDattorro::FilterSpec &spec)
{
    flt.set_coefs(spec.g0, spec.g1, spec.g2, spec.m0, spec.m1, spec.m2);
}

// Runs one second of a unit sine through a new filter, one sample at a time, and takes the peak
// from the second half only, so the start-up transient does not count. The spec's coefficients
// must already be computed.
float band_gain(const ReverbDattorro::FilterSpec &spec, double fs, double f)
{
    BandFilter flt;
    take_coefs(flt, spec);
    const int n = int(fs); // 1 s
    float peak = 0;
    for (int i = 0; i < n; ++i)
    {
        float x = float(std::sin(2 * M_PI * f * i / fs));
        flt.process_block(&x, &x, 1);
        if (i > n / 2)
        {
            peak = std::max(peak, std::fabs(x));
        }
    }
    return peak;
}

} // namespace

// With a zero coefficient the all-pass is a plain delay, so an impulse brings out the
// interpolation weights themselves, and samples outside the listed taps must be zero.
TEST(DelayAllPass, ZeroCoefficientReadsTheFractionalDelay)
{
    struct Case
    {
        int dly; // 1/64 samples
        std::map<int, float> taps;
    };
    // 6400 / 64 is 100 with no fraction, hence a single tap; 6432 is 100.5 and spreads over
    // samples 99 to 102. The third case gives about -0.0703, 0.8672, 0.2266 and -0.0234, which add
    // up to 1.
    const Case cases[] = {
        {6400, {{100, 1.0f}}},
        {6432, {{99, -0.0625f}, {100, 0.5625f}, {101, 0.5625f}, {102, -0.0625f}}},
        // Phase 16: b = 0.75, b^2 = 0.5625, b^3 = 0.421875; 70.25 samples back.
        {64 * 70 + 16, {{69, float(0.5 * 0.421875 - 0.5 * 0.5625)},
                       {70, float(-1.5 * 0.421875 + 2 * 0.5625 + 0.5 * 0.75)},
                       {71, float(1.5 * 0.421875 - 2.5 * 0.5625 + 1)},
                       {72, float(-0.5 * 0.421875 + 0.5625 - 0.5 * 0.75)}}},
    };
    for (const Case &c : cases)
    {
        DelayAllPass<float, 6> ap;
        ap.set_max_len(200);
        ap.set_coef(0);
        ap.set_delay(c.dly);
        // Blocks of 64 samples as the units run them: a chunk reads before it writes, so
        // only delays of at least the block length see the block's own input.
        std::vector<float> buf = impulse(320);
        for (int pos = 0; pos < 320; pos += 64)
        {
            ap.process_block(buf.data() + pos, buf.data() + pos, 64);
        }
        for (int i = 0; i < 300; ++i)
        {
            const auto it = c.taps.find(i);
            EXPECT_NEAR(buf[size_t(i)], (it != c.taps.end()) ? it->second : 0.0f, 1e-6f)
                << c.dly << " at " << i;
        }
    }
}

TEST(DelayAllPass, ImpulseResponseIsAllPassWithPerSampleDelaysToo)
{
    DelayAllPass<float, 6> fixed, var;
    for (auto *ap : {&fixed, &var})
    {
        ap->set_max_len(200);
        ap->set_coef(0.5f);
    }
    fixed.set_delay(6400);
    std::vector<float> a = impulse(20032), b = impulse(20032);
    std::vector<int> dly(64, 6400);
    for (int pos = 0; pos < 20032; pos += 64)
    {
        fixed.process_block(a.data() + pos, a.data() + pos, 64);
        var.process_block_var_dly(b.data() + pos, b.data() + pos, dly.data(), 64);
    }
    EXPECT_EQ(a, b);
    // u0 = 1, y0 = g; y100 = 1 - g^2; y200 = -g (1 - g^2).
    EXPECT_FLOAT_EQ(a[0], 0.5f);
    EXPECT_FLOAT_EQ(a[100], 0.75f);
    EXPECT_FLOAT_EQ(a[200], -0.375f);
    // An all-pass keeps the impulse's energy: 0.25 from the first sample, then 0.5625 + 0.140625 +
    // ..., a series with ratio 0.25 that adds up to 0.75.
    double energy = 0;
    for (float v : a) { energy += double(v) * v; }
    EXPECT_NEAR(energy, 1.0, 1e-5);
}

TEST(DelayFrac, RingSizeAndSharedTable)
{
    DelayFrac<float, 6> d;
    // 1024 samples would hold a delay of 1000, yet the ring is 2048: it keeps room beyond the
    // length asked for.
    d.set_max_len(1000);
    EXPECT_EQ(d.get_ring_len(), 2048);
    d.set_max_len(1);
    EXPECT_EQ(d.get_ring_len(), 64);

    // Two instances starting on two threads get one table.
    const DelayFrac<float, 6>::Table *t1 = nullptr;
    const DelayFrac<float, 6>::Table *t2 = nullptr;
    std::thread th1([&] { t1 = &DelayFrac<float, 6>::use_table(); });
    std::thread th2([&] { t2 = &DelayFrac<float, 6>::use_table(); });
    th1.join();
    th2.join();
    EXPECT_EQ(t1, t2);
    // Entry 32 is the half-sample phase, 32 / 64, so its weights are symmetric.
    const auto &w = (*t1)[32];
    EXPECT_FLOAT_EQ(w[0], -0.0625f);
    EXPECT_FLOAT_EQ(w[1], 0.5625f);
    EXPECT_FLOAT_EQ(w[2], 0.5625f);
    EXPECT_FLOAT_EQ(w[3], -0.0625f);
    for (const auto &ph : *t1)
    {
        EXPECT_NEAR(ph[0] + ph[1] + ph[2] + ph[3], 1.0f, 1e-6f); // weights sum to 1
    }
}

TEST(ReverbBandFilter, GainsAtTheWorkedFrequencies)
{
    struct Case
    {
        float f_lo, f_hi;
        double fs, f, gain, tol;
    };
    // Equal edges give half gain at the edge, at each rate. 1414 Hz is the geometric middle of 500
    // and 4000: near full gain with the low edge first, strongly reduced with the edges swapped,
    // while 100 Hz lies well outside that stop band.
    const Case cases[] = {
        {1000, 1000, 44100, 1000, 0.5, 0.01},
        {1000, 1000, 96000, 1000, 0.5, 0.01},
        {1000, 1000, 192000, 1000, 0.5, 0.01},
        {500, 4000, 44100, 1414, 0.89, 0.02},
        {4000, 500, 44100, 1414, 0.22, 0.02},
        {4000, 500, 44100, 100, 0.98, 0.02},
    };
    for (const Case &c : cases)
    {
        ReverbDattorro rv;
        rv.set_sample_freq(c.fs);
        ReverbDattorro::FilterSpec spec;
        spec.f_lo = c.f_lo;
        spec.f_hi = c.f_hi;
        rv.compute_filter_coef(spec);
        EXPECT_NEAR(band_gain(spec, c.fs, c.f), c.gain, c.tol) << c.f_lo << " " << c.f_hi << " " << c.fs;
    }
}

TEST(ReverbBlocks, SilenceAfterABurstGivesNoSubnormalsWithFlushToZero)
{
    FtzScope ftz;
    const int fs = 48000;
    fv::DelayAllPassSimd fva;
    fva.set_delay(556);
    fva.set_feedback(0.5f);
    DelayAllPass<float, 6> ap;
    ap.set_max_len(1000);
    ap.set_delay(379 * 64 + 17);
    ap.set_coef(0.7f);
    ReverbDattorro rv;
    rv.set_sample_freq(fs);
    ReverbDattorro::FilterSpec spec;
    spec.f_lo = 300;
    spec.f_hi = 6000;
    rv.compute_filter_coef(spec);
    BandFilter flt;
    take_coefs(flt, spec);

    std::vector<float> buf(64);
    int subnormals = 0;
    // 100 blocks of sine are followed by 7500 blocks of silence, which is ten seconds. The three
    // units run in series in one buffer, so each also gets the decaying tail of the one before.
    for (int blk = 0; blk < (fs * 10) / 64 + 100; ++blk)
    {
        for (int i = 0; i < 64; ++i)
        {
            buf[size_t(i)] = (blk < 100) ? float(std::sin(0.1 * (blk * 64 + i))) : 0.0f;
        }
        fva.process_block(buf.data(), buf.data(), 64);
        ap.process_block(buf.data(), buf.data(), 64);
        flt.process_block(buf.data(), buf.data(), 64);
        for (float v : buf)
        {
            subnormals += is_subnormal(v) ? 1 : 0;
        }
    }
    EXPECT_EQ(subnormals, 0);
    EXPECT_LT(std::fabs(buf.back()), 1e-30f); // settled at or just above the smallest normal
}

TEST(DelayAllPassSimd, ImpulseResponseAndBlockSplits)
{
    for (int dly : {1, 7, 100, 1557})
    {
        const float fb = 0.6f;
        std::vector<float> ref;
        // The run with blocks of one sample comes first and becomes the reference for the other
        // sizes; 5000 does the whole signal in one call.
        for (int blk : {1, 3, 64, 5000})
        {
            fv::DelayAllPassSimd ap;
            ap.set_delay(dly);
            ap.set_feedback(fb);
            std::vector<float> buf = impulse(5000);
            for (int pos = 0; pos < 5000; pos += blk)
            {
                const int n = std::min(blk, 5000 - pos);
                ap.process_block(buf.data() + pos, buf.data() + pos, n);
            }
            if (ref.empty())
            {
                ref = buf;
                // y0 = -x; the ring returns x after the delay, then x fb, x fb^2 ...
                EXPECT_EQ(buf[0], -1.0f);
                EXPECT_FLOAT_EQ(buf[size_t(dly)], 1.0f);
                if (2 * dly < 5000)
                {
                    EXPECT_FLOAT_EQ(buf[size_t(2 * dly)], fb);
                }
            }
            EXPECT_EQ(buf, ref) << dly << " blk " << blk;
        }
    }
}

TEST(EarlyRef, TapsAreRepeatableAndDecayToTheEndLevel)
{
    for (double fs : {44100.0, 96000.0, 192000.0})
    {
        EarlyRef<float> l1, l2, r;
        for (auto *e : {&l1, &l2, &r})
        {
            e->set_sample_freq(fs);
        }
        // l1 and l2 get equal arguments and must match tap for tap; r differs only in the first
        // argument, which must move at least one tap.
        l1.generate_taps(0, 24, 0.08f, 0.1f, 0);
        l2.generate_taps(0, 24, 0.08f, 0.1f, 0);
        r.generate_taps(1, 24, 0.08f, 0.1f, 0);
        ASSERT_EQ(l1.get_nbr_taps(), 24);
        bool differ = false;
        const double norm = 1 / (std::sqrt(24.0 / 64) + 1);
        for (int i = 0; i < 24; ++i)
        {
            EXPECT_EQ(l1.get_tap_pos(i), l2.get_tap_pos(i));
            EXPECT_EQ(l1.get_tap_gain(i), l2.get_tap_gain(i));
            differ = differ || l1.get_tap_pos(i) != r.get_tap_pos(i);
            if (i > 0)
            {
                EXPECT_GT(l1.get_tap_pos(i), l1.get_tap_pos(i - 1));
            }
            // |gain| within the exponential envelope from 1 (x norm) at 0 to 0.1 at the end.
            const double env = norm * std::exp(std::log(0.1) * l1.get_tap_pos(i) / (0.08 * fs));
            EXPECT_LE(std::fabs(l1.get_tap_gain(i)), env * 1.0001 + 1e-7);
        }
        EXPECT_TRUE(differ);
        // The last tap lands at the end of the 0.08 s span, sample 3528 at 44.1 kHz. The 24
        // spacings add up to at least 2.4 units, so the first tap lies below 3528 * 0.1 / 2.4 + 1
        // = 148.
        EXPECT_NEAR(l1.get_tap_pos(23), 0.08 * fs, 1.0);
        // Hash of 0 is 0: the first spacing is 0.1 of a unit; spacings are 0.1..1.1.
        EXPECT_LT(l1.get_tap_pos(0), 0.08 * fs * 0.1 / (24 * 0.1) + 1);
    }
    EarlyRef<float> none;
    none.generate_taps(3, 0, 0.1f, 0.1f, 0);
    EXPECT_EQ(none.get_nbr_taps(), 0);
}
