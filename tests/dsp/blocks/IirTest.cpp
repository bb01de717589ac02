/*
 * Checks the scalar biquad, its two-filter and SIMD forms, the all-pass chain and the comb filter.
 * Most tests send seeded noise through a block or SIMD routine and through scalar Biquad objects
 * with the same coefficients, then compare the outputs. Equality is exact between the scalar
 * routines and within 1e-5 for the SIMD layouts. Both sides carry history from sample to sample,
 * so they must start from equal states and receive the same samples in the same order. The
 * remaining checks use known responses: a sine's peak, a constant, an impulse or a decaying tail.
 */
#include "BlocksTestUtil.h"
#include "dsp/halfband/VexEncoding.h"
#include "dsp/iir/Biquad.h"
#include "dsp/iir/Biquad4Simd.h"
#include "dsp/iir/BiquadPackSimd.h"
#include "dsp/iir/FilterComb.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <xmmintrin.h>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace vad::dsp;

namespace
{

using blocks_test::PI;

// RBJ low-pass at f0 / fs with quality q: b[3], a[3] normalised by a0.
void design_lowpass(float b[3], float a[3], double f0, double fs, double q)
{
    const double w = 2 * PI * f0 / fs;
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    // With b[1] twice b[0], both the b and the a coefficients sum to 2 (1 - cos w) / a0, so the
    // gain at 0 Hz is exactly 1. The DC check below relies on this.
    b[0] = float((1 - std::cos(w)) / 2 / a0);
    b[1] = float((1 - std::cos(w)) / a0);
    b[2] = b[0];
    a[0] = 1;
    // Stored with the sign it has in the denominator 1 + a1 z^-1 + a2 z^-2, so a filter using
    // these values subtracts the feedback terms.
    a[1] = float(-2 * std::cos(w) / a0);
    a[2] = float((1 - alpha) / a0);
}

std::vector<float> noise(int n, unsigned seed)
{
    // A fixed seed gives the same sequence on each run, so failures repeat, and different seeds
    // give unrelated channels.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ud(-1, 1);
    std::vector<float> v(static_cast<size_t>(n));
    for (float &x : v) { x = ud(rng); }
    return v;
}

// Steady-state gain of a filter on a sine of frequency f.
template <typename F>
double sine_gain(F &&run, double f, double fs)
{
    const int n = 8192;
    std::vector<float> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) { in[size_t(i)] = float(std::sin(2 * PI * f * i / fs)); }
    run(out.data(), in.data(), n);
    double pk = 0;
    // The input has amplitude 1, so the output peak is the gain. The first 4096 samples are
    // skipped to let the start-up transient die away.
    for (int i = n / 2; i < n; ++i) { pk = std::max(pk, double(std::fabs(out[size_t(i)]))); }
    return pk;
}

} // namespace

TEST(Biquad, IdentityPassesInputWhateverTheHistoryPosition)
{
    for (int start_pos : {0, 1})
    {
        iir::Biquad bq;
        // No coefficients are set, so the default filter must be an identity and the comparison
        // can be exact. Starting at 0 and then at 1 covers both history positions.
        bq.mem_pos = start_pos;
        const std::vector<float> in = noise(37, 1);
        std::vector<float> out(in.size());
        bq.process_block(out.data(), in.data(), int(in.size()));
        EXPECT_EQ(out, in);
    }
}

TEST(Biquad, LowpassPassesDcAndBlockRoutineMatchesSampleRoutine)
{
    iir::Biquad a, b;
    float bb[3], aa[3];
    design_lowpass(bb, aa, 1000, 44100, 0.7071);
    a.set_z_eq(bb, aa);
    b.set_z_eq(bb, aa);
    const std::vector<float> in = noise(101, 2);
    std::vector<float> ya(in.size()), yb(in.size());
    // A single sample first moves the history position, so the 100-sample block starts from the
    // other one and still has to match process_sample exactly.
    a.process_block(ya.data(), in.data(), 1);
    a.process_block(ya.data() + 1, in.data() + 1, 100);
    for (size_t i = 0; i < in.size(); ++i) { yb[i] = b.process_sample(in[i]); }
    EXPECT_EQ(ya, yb);
    std::vector<float> dc(4000, 1.0f);
    // Filter a still holds the history of the noise; 4000 samples at pole radius of about 0.9 make
    // that remainder vanish before the last output is read. The call also runs in place.
    a.process_block(dc.data(), dc.data(), 4000);
    EXPECT_NEAR(dc.back(), 1.0f, 1e-4f);
    iir::Biquad c;
    c.set_z_eq(bb, aa);
    // This low-pass has a gain equal to q at its design frequency, hence 0.7071 at 1000 Hz. The
    // sine hits 441 distinct phases, so the sampled peak misses the true one by far less than the
    // tolerance.
    EXPECT_NEAR(sine_gain([&](float *d, const float *s, int n) { c.process_block(d, s, n); }, 1000, 44100),
                0.7071, 2e-3);
}

// Equal bits, or both NaN (a NaN's sign depends on the operand order the compiler picks).
static bool same_sample(float a, float b)
{
    // memcmp tells +0 from -0, which == would treat as equal.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(float)) == 0;
}

TEST(Biquad, DualGivesEachFilterItsOwnBlockResultBitForBit)
{
    // Two different filters; blocks of every length 1..64 (an odd one leaves the history at
    // position 1, and the next block takes the one-filter path), in place and apart, with a
    // special value in filter a's input at one sample and in b's at another.
    float ba[3], aa[3], bb[3], ab[3];
    design_lowpass(ba, aa, 500, 44100, 0.7071);
    design_lowpass(bb, ab, 3000, 48000, 2.5);
    const float specials[] = {0.0f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              FLT_MAX,
                              -FLT_MAX,
                              std::numeric_limits<float>::denorm_min(),
                              -0.0f};
    int n = 0;
    // The lengths add up to 64 * 65 / 2 = 2080 samples, processed back to back with the filter
    // histories carried over between blocks.
    for (int len = 1; len <= 64; ++len) { n += len; }
    for (int run = 0; run < 4; ++run)
    {
        // Bit 0 of run selects in-place buffers and bit 1 the loop build, so runs 0 to 3 cover the
        // four combinations.
        const bool in_place = (run & 1) != 0;
        const bool vex = (run & 2) != 0;
        if (vex && !vex_supported())
        {
            continue;
        }
        // Both builds of the loop (dsp/halfband/VexEncoding.h).
        struct VexSetting
        {
            // The member initialiser runs before the constructor body, so it captures the old
            // global value before that is overwritten.
            bool saved = vex_enabled;
            explicit VexSetting(bool on) { vex_enabled = on; }
            // Runs at the end of each pass and also when a failed ASSERT returns from the test, so
            // later tests see the previous setting.
            ~VexSetting() { vex_enabled = saved; }
        } const build(vex);
        for (float special : specials)
        {
            SCOPED_TRACE(testing::Message()
                         << "in place " << in_place << " vex " << vex << " special " << special);
            std::vector<float> xa = noise(n, 3), xb = noise(n, 4);
            if (special != 0)
            {
                // With n = 2080 the special value sits at sample 693 in a and 1386 in b. After a
                // NaN enters a's feedback, b must stay unaffected for the samples up to its own
                // special value, which exposes any mixing between the two filters.
                xa[size_t(n / 3)] = special;
                xb[size_t(2 * n / 3)] = special;
            }
            iir::Biquad fa, fb, ra, rb;
            fa.set_z_eq(ba, aa);
            ra.set_z_eq(ba, aa);
            fb.set_z_eq(bb, ab);
            rb.set_z_eq(bb, ab);
            const size_t len_all = static_cast<size_t>(n);
            std::vector<float> ya(len_all), yb(len_all), za(len_all), zb(len_all);
            if (in_place)
            {
                // The outputs are preloaded with the inputs because the source pointers below then
                // point into ya and yb. The reference filters read the untouched xa and xb.
                ya = xa;
                yb = xb;
            }
            int pos = 0;
            for (int len = 1; len <= 64; ++len)
            {
                const float *sa = in_place ? ya.data() + pos : xa.data() + pos;
                const float *sb = in_place ? yb.data() + pos : xb.data() + pos;
                iir::Biquad::process_block_dual(fa, ya.data() + pos, sa, fb, yb.data() + pos, sb, len);
                ra.process_block(za.data() + pos, xa.data() + pos, len);
                rb.process_block(zb.data() + pos, xb.data() + pos, len);
                // Equal samples are not enough: the history position has to agree after each block
                // too, since the next block starts from it.
                ASSERT_EQ(fa.mem_pos, ra.mem_pos) << len;
                ASSERT_EQ(fb.mem_pos, rb.mem_pos) << len;
                pos += len;
            }
            for (int i = 0; i < n; ++i)
            {
                const size_t k = size_t(i);
                ASSERT_TRUE(same_sample(ya[k], za[k])) << i << ": " << ya[k] << " " << za[k];
                ASSERT_TRUE(same_sample(yb[k], zb[k])) << i << ": " << yb[k] << " " << zb[k];
            }
        }
    }
}

TEST(AllPass1pChain, UnitMagnitudeAndResizingKeepsOrZeroesStages)
{
    iir::AllPass1pChain ch;
    ch.set_length(4);
    float x1 = 0;
    const double g = sine_gain([&](float *d, const float *s, int n) {
        for (int i = 0; i < n; ++i) { d[i] = ch.process_sample(s[i], 0.6f, x1); }
    }, 3000, 44100);
    // An all-pass has gain 1 at any frequency, however many stages are chained. A 3000 Hz sine
    // hits 147 distinct phases, so the measured peak can fall about 2e-4 short, well within the
    // tolerance.
    EXPECT_NEAR(g, 1.0, 2e-3);
    ch[0].coef = 0.3f;
    ch.set_length(2);
    EXPECT_EQ(ch.get_length(), 2);
    EXPECT_EQ(ch[0].coef, 0.3f);
    // Going through length 0 drops the stages, so growing again must yield zeroed ones rather than
    // the 0.3 coefficient or the state left by the sine run.
    ch.set_length(0);
    EXPECT_EQ(ch.get_length(), 0);
    ch.set_length(3);
    EXPECT_EQ(ch[2].coef, 0.0f);
    EXPECT_EQ(ch[0].state, 0.0f);
}

// Holds four different low-passes twice, as the lanes of simd and as the scalar filters in ref.
// googletest builds a new fixture for each test, so the histories start afresh.
class Biquad4SimdFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const double fcs[4] = {500, 2000, 7000, 12000};
        for (int k = 0; k < 4; ++k)
        {
            // Cutoff and q (0.6, 0.9, 1.2, 1.5) differ in each lane, so a swapped lane changes the
            // result.
            design_lowpass(b[k], a[k], fcs[k], 44100, 0.6 + 0.3 * k);
            simd.set_z_eq_one(k, b[k], a[k]);
            ref[k].set_z_eq(b[k], a[k]);
        }
    }
    // Advances the history of all four filters, so call it exactly once per input sample, in
    // order.
    float ref_cascade(float x)
    {
        for (auto &r : ref) { x = r.process_sample(x); }
        return x;
    }
    float b[4][3], a[4][3];
    iir::Biquad4Simd simd;
    iir::Biquad ref[4];
};

TEST_F(Biquad4SimdFixture, SerialImmediateMatchesTheScalarCascadeForAnyBlockSplit)
{
    const std::vector<float> in = noise(300, 5);
    std::vector<float> out(in.size());
    // The lengths sum to 300. They include blocks shorter than the four lanes and ones that are
    // not multiples of four.
    const int splits[] = {5, 3, 1, 4, 8, 64, 2, 7, 100, 106};
    size_t pos = 0;
    for (int n : splits)
    {
        simd.process_block_serial_immediate(out.data() + pos, in.data() + pos, n);
        pos += size_t(n);
    }
    ASSERT_EQ(pos, in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_NEAR(out[i], ref_cascade(in[i]), 1e-5f) << i;
    }
}

TEST_F(Biquad4SimdFixture, SerialImmediateWorksInPlace)
{
    std::vector<float> buf = noise(64, 6);
    const std::vector<float> in = buf;
    simd.process_block_serial_immediate(buf.data(), buf.data(), 64);
    for (size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_NEAR(buf[i], ref_cascade(in[i]), 1e-5f);
    }
}

TEST_F(Biquad4SimdFixture, SerialLatencyDelaysTheCascadeByFourSamples)
{
    const std::vector<float> in = noise(100, 7);
    std::vector<float> out(in.size());
    iir::Biquad4SimdProcStd::process_block_serial_latency(simd.data, out.data(), in.data(), 100);
    std::vector<float> ref_out(in.size());
    for (size_t i = 0; i < in.size(); ++i) { ref_out[i] = ref_cascade(in[i]); }
    // out[4] corresponds to the first input; the four samples before it are not compared.
    for (size_t i = 4; i < in.size(); ++i)
    {
        EXPECT_NEAR(out[i], ref_out[i - 4], 1e-5f);
    }
}

TEST_F(Biquad4SimdFixture, TwoByTwoRunsEachChannelThroughTwoStagesWithOneSampleLatency)
{
    // Lanes 0/1 are the first stages of left/right, lanes 2/3 the second ones.
    const std::vector<float> l = noise(80, 8), r = noise(80, 9);
    std::vector<float> inter(160), out(160);
    // Left goes to even indices and right to odd ones, so 80 frames fill 160 floats. The count
    // passed below is in frames.
    for (int i = 0; i < 80; ++i) { inter[size_t(2 * i)] = l[size_t(i)]; inter[size_t(2 * i + 1)] = r[size_t(i)]; }
    iir::Biquad4SimdProcStd::process_block_2x2_latency(simd.data, out.data(), inter.data(), 80);
    for (int i = 1; i < 80; ++i)
    {
        // Starting at i = 1 and reading l[i - 1] still feeds the reference from sample 0 on
        // without a gap, while absorbing the one-sample latency.
        const float yl = ref[2].process_sample(ref[0].process_sample(l[size_t(i - 1)]));
        const float yr = ref[3].process_sample(ref[1].process_sample(r[size_t(i - 1)]));
        EXPECT_NEAR(out[size_t(2 * i)], yl, 1e-5f);
        EXPECT_NEAR(out[size_t(2 * i + 1)], yr, 1e-5f);
    }
}

TEST(BiquadPackSimd, ReserveSizesForBothLayoutsAndProcessesEachChannelCascade)
{
    iir::BiquadPackSimd pack;
    pack.reserve(5, 3);
    EXPECT_EQ(pack.get_nbr_coef_records(), 15);
    // With four biquads to a pack, chaining 5 stages takes 2 packs for each of 3 channels, 6 in
    // all; placing 3 channels side by side takes 1 pack for each of 5 stages, 5 in all. The larger
    // need wins.
    EXPECT_EQ(pack.get_nbr_packs(), std::max(3 * 2, 5 * 1));
    // New packs are identity filters.
    std::vector<float> c0 = noise(50, 10), c1 = noise(50, 11), c2 = noise(50, 12);
    const std::vector<float> keep = c1;
    float *d[3] = {c0.data(), c1.data(), c2.data()};
    pack.process_block(d, d, 50);
    EXPECT_EQ(c1, keep);
    float b[3], a[3];
    design_lowpass(b, a, 800, 44100, 0.7);
    iir::Biquad ref[5];
    for (int s = 0; s < 5; ++s)
    {
        // Only channel 1 gets a filter; channels 0 and 2 remain identities.
        pack.set_biquad(s, 1, b, a);
        ref[s].set_z_eq(b, a);
    }
    std::vector<float> x = noise(50, 13);
    const std::vector<float> x0 = x;
    float *d2[3] = {c0.data(), x.data(), c2.data()};
    // The identity run left samples in the histories, while the new reference filters start from
    // zero, so the pack must be cleared before comparing.
    pack.clear_buffers();
    pack.process_block(d2, d2, 50);
    for (size_t i = 0; i < x.size(); ++i)
    {
        float v = x0[i];
        for (auto &r : ref) { v = r.process_sample(v); }
        EXPECT_NEAR(x[i], v, 1e-5f);
    }
}

TEST(BiquadPackSimd, NewLayoutKeepsTheSectionsPresentBeforeAndAfter)
{
    iir::BiquadPackSimd pack;
    pack.reserve(8, 2); // the largest layout first: later ones move records within it
    pack.reserve(3, 2);
    float b[3], a[3];
    design_lowpass(b, a, 1200, 44100, 0.9);
    iir::Biquad ref[2][3];
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 3; ++s)
        {
            pack.set_biquad(s, c, b, a);
            ref[c][s].set_z_eq(b, a);
        }
    // Neither the pack nor ref is cleared between calls, so each call also checks that the
    // histories survived the preceding reserve. A failed ASSERT here leaves only the lambda, and
    // the test goes on.
    auto run_both = [&](int nbr_chn, int nbr_ref_stages, unsigned seed) {
        std::vector<float> x0 = noise(40, seed), x1 = noise(40, seed + 1);
        const std::vector<float> in0 = x0, in1 = x1;
        float *d[2] = {x0.data(), x1.data()};
        pack.process_block(d, d, 40);
        for (size_t i = 0; i < 40; ++i)
        {
            float v0 = in0[i], v1 = in1[i];
            for (int s = 0; s < nbr_ref_stages; ++s)
            {
                v0 = ref[0][s].process_sample(v0);
                if (nbr_chn > 1)
                    v1 = ref[1][s].process_sample(v1);
            }
            ASSERT_NEAR(x0[i], v0, 1e-5f) << i;
            if (nbr_chn > 1)
            {
                ASSERT_NEAR(x1[i], v1, 1e-5f) << i;
            }
        }
    };
    run_both(2, 3, 20);
    // More sections: the three kept ones continue, the new ones pass unchanged.
    pack.reserve(6, 2);
    EXPECT_EQ(pack.get_nbr_coef_records(), 12);
    EXPECT_EQ(pack.get_biquad(2, 1).b[0], b[0]);
    // Section 4 did not exist before, so it must read as an identity with b[0] = 1.
    EXPECT_EQ(pack.get_biquad(4, 1).b[0], 1.0f);
    run_both(2, 3, 30);
    // Fewer sections and one channel: channel 0's first two continue.
    pack.reserve(2, 1);
    EXPECT_EQ(pack.get_nbr_coef_records(), 2);
    // Dropping the third section leaves the first two undisturbed because it comes after them, so
    // the reference simply stops at two stages.
    run_both(1, 2, 40);
}

TEST(FilterComb, DefaultDelayReadsExactlyOneHundredSamplesBack)
{
    iir::FilterCombStd comb;
    comb.set_sample_freq(44100);
    EXPECT_FLOAT_EQ(comb.get_delay(), 101.0f);
    EXPECT_EQ(comb.get_delay_int(), 101);
    // A whole delay of 101 with full weight on tap 1 gives an echo after 101 - 1 = 100 samples, as
    // the impulse below confirms.
    EXPECT_FLOAT_EQ(comb.get_taps()[1], 1.0f);
    EXPECT_FLOAT_EQ(comb.get_taps()[0], 0.0f);
    std::vector<float> in(400, 0.0f), out(400);
    in[0] = 1;
    comb.process_block(out.data(), in.data(), 400);
    // Echoes every 100 samples with the feedback gain 0.5.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[100], 0.5f);
    EXPECT_FLOAT_EQ(out[200], 0.25f);
    // Silence on both sides of the echo shows that the whole-sample delay does not smear into its
    // neighbours.
    EXPECT_FLOAT_EQ(out[99], 0.0f);
    EXPECT_FLOAT_EQ(out[101], 0.0f);
}

TEST(FilterComb, MinimumFrequencySizesTheRingAndDecayLeavesNoSubnormals)
{
    iir::FilterCombStd comb;
    comb.set_sample_freq(44100);
    comb.set_min_freq(20);
    // One period of 20 Hz is 44100 / 20 = 2205 samples and the limit is two more. The ring takes
    // the next power of two, as 2048 would be too short.
    EXPECT_EQ(comb.get_max_delay(), 2207);
    EXPECT_EQ(comb.get_ring_len(), 4096);
    // The comb has no denormal guard: with the shell's flush-to-zero mode its tail after a
    // burst must contain no subnormal sample over 10 s, at every rate.
    const unsigned old_csr = _mm_getcsr();
    // OR keeps the other control bits, such as the rounding mode and exception masks.
    _mm_setcsr(old_csr | 0x8040); // FTZ | DAZ
    for (double fs : {44100.0, 96000.0, 192000.0})
    {
        comb.set_sample_freq(float(fs));
        comb.set_freq(333.3f);
        comb.set_feedback(0.95f);
        std::vector<float> blk = noise(64, 14), silent(64, 0.0f);
        comb.process_block(blk.data(), blk.data(), 64);
        int subnormals = 0;
        for (int b = 0; b < int(10 * fs / 64); ++b)
        {
            comb.process_block(blk.data(), silent.data(), 64);
            for (float v : blk) { subnormals += (v != 0 && std::fabs(v) < FLT_MIN) ? 1 : 0; }
        }
        EXPECT_EQ(subnormals, 0) << fs;
        // Ten seconds at 333.3 Hz is about 3333 trips round the loop, and 0.95 to the power 900 is
        // already near 1e-20.
        EXPECT_LT(std::fabs(blk.back()), 1e-20f);
    }
    // The register belongs to the thread, so without this the flush modes would carry over into
    // later tests.
    _mm_setcsr(old_csr);
}
