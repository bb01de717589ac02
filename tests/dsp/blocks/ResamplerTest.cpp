/*
 * Checks a looping-cycle resampler from its parts up to the whole. One cycle is filtered into a
 * mip map of halved levels, an interpolator reads a level at a fractional position, and for
 * pitches of zero and above a 2:1 decimator turns pairs of half-step reads into output samples.
 * The early tests compare each part with its formula, and the later ones drive the joined
 * resampler through Player. A resampler is first bound to its interpolators and its sample, then
 * given a pitch, then played block by block, with its state carried on from one call to the next.
 */
#include "BlocksTestUtil.h"

#include "dsp/resample/Downsampler2Flt.h"
#include "dsp/resample/InterpPack.h"
#include "dsp/resample/MipMapFlt.h"
#include "dsp/resample/ResamplerFlt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace rskit;

namespace
{

constexpr long CYCLE = 1024;
constexpr long MARGIN = 80;
// 1024 halves down to 1 at level 10, and rounding up keeps level 11 at 1 as well, so the last two
// levels both hold a single sample.
constexpr int NBR_LEVELS = 12;
constexpr double TWO_PI = 6.283185307179586;

// A whole h gives whole periods in the cycle, so the end joins the start without a step when it
// loops.
std::vector<float> harmonic(int h, double phase = 0)
{
    std::vector<float> v(static_cast<size_t>(CYCLE));
    for (long j = 0; j < CYCLE; ++j)
    {
        v[size_t(j)] = float(std::sin(TWO_PI * h * j / CYCLE + phase));
    }
    return v;
}

// One fill call passes the whole cycle, which completes the sample, so it is ready for set_sample.
std::unique_ptr<MipMapFlt> make_sample(const std::vector<float> &cycle)
{
    auto mm = std::make_unique<MipMapFlt>();
    mm->init_sample(CYCLE, MARGIN, MARGIN, NBR_LEVELS, MipMapFlt::HALFBAND_COEF_ARR, MipMapFlt::HALFBAND_LEN);
    mm->fill_sample(cycle.data(), CYCLE);
    return mm;
}

// DC gain of the mip-map filter: c0 + 2 (c1 + ... + c40).
double halfband_dc()
{
    double s = MipMapFlt::HALFBAND_COEF_ARR[0];
    for (int l = 1; l < MipMapFlt::HALFBAND_LEN; ++l)
    {
        s += 2 * MipMapFlt::HALFBAND_COEF_ARR[l];
    }
    return s;
}

// Skips the first samples so that filter start-up does not count. The start index must be below
// the size, or the division has no samples to average over.
double rms(const std::vector<float> &v, size_t from)
{
    double e = 0;
    for (size_t i = from; i < v.size(); ++i)
    {
        e += double(v[i]) * v[i];
    }
    return std::sqrt(e / double(v.size() - from));
}

// Keeps a resampler together with what it is bound to. The pack and the sample are declared before
// the resampler, so they are built first and destroyed last.
struct Player
{
    InterpPack pack;
    std::unique_ptr<MipMapFlt> spl;
    ResamplerFlt rs;

    explicit Player(const std::vector<float> &cycle)
        : spl(make_sample(cycle))
    {
        rs.set_interp(pack);
        rs.set_sample(*spl);
    }
    // Renders n samples in blocks of at most blk, the last one shorter if needed: 1000 samples at
    // 64 are 15 full blocks and one of 40. The resampler is not reset, so a second call continues
    // where the first one stopped.
    std::vector<float> play(long n, long blk = 64)
    {
        std::vector<float> out(static_cast<size_t>(n));
        for (long pos = 0; pos < n; pos += blk)
        {
            rs.interpolate_block(out.data() + pos, std::min(blk, n - pos));
        }
        return out;
    }
};

} // namespace

TEST(MipMapFlt, FillBuildsLevelsWithWrappedMargins)
{
    const std::vector<float> cyc = blocks_test::make_noise(int(CYCLE), 11);
    MipMapFlt mm;
    mm.init_sample(CYCLE, MARGIN, MARGIN, NBR_LEVELS, MipMapFlt::HALFBAND_COEF_ARR, MipMapFlt::HALFBAND_LEN);
    // The return value is the running total, not the size of this call: 500 here, then 1024 once
    // the rest is in.
    EXPECT_EQ(mm.fill_sample(cyc.data(), 500), 500);
    EXPECT_FALSE(mm.is_ready());
    // More than the rest is cut to the sample length.
    EXPECT_EQ(mm.fill_sample(cyc.data() + 500, 2000), CYCLE);
    EXPECT_TRUE(mm.is_ready());
    long len = CYCLE;
    for (int i = 0; i < NBR_LEVELS; ++i)
    {
        EXPECT_EQ(mm.get_lev_len(i), len) << i;
        len = (len + 1) / 2;
    }
    EXPECT_EQ(mm.get_lev_len(11), 1); // ceil(1024 / 2048)
    const float *l0 = mm.use_table(0);
    for (long j = 0; j < MARGIN; ++j)
    {
        // The front margin holds the end of the cycle and the back margin its start, so an
        // interpolator near either end can read across the loop point without wrapping its index.
        EXPECT_EQ(l0[-MARGIN + j], cyc[size_t(CYCLE - MARGIN + j)]);
        EXPECT_EQ(l0[CYCLE + j], cyc[size_t(j)]);
    }
    // Level 1 sample j is the filter centred on level 0 sample 2j, wrapping around.
    for (long j : {0L, 1L, 100L, 511L})
    {
        double e = MipMapFlt::HALFBAND_COEF_ARR[0] * cyc[size_t(2 * j)];
        for (int l = 1; l < 41; ++l)
        {
            // CYCLE is added before the modulo because 2j - l can be negative: for j = 0 and l =
            // 40 it gives 984. On the other side j = 511 and l = 40 reach 1062, which wraps to 38.
            e += MipMapFlt::HALFBAND_COEF_ARR[l]
               * (cyc[size_t((2 * j - l + CYCLE) % CYCLE)] + cyc[size_t((2 * j + l) % CYCLE)]);
        }
        EXPECT_NEAR(mm.use_table(1)[j], e, 1e-5) << j;
    }
    // A level's margins continue the loop too.
    EXPECT_NEAR(mm.use_table(3)[-1], mm.use_table(3)[127], 1e-6);
    EXPECT_NEAR(mm.use_table(3)[128], mm.use_table(3)[0], 1e-6);
}

TEST(MipMapFlt, LevelsKeepThePassbandAndDropWhatWouldAlias)
{
    // A constant scales by the filter's DC gain per level.
    auto dc = make_sample(std::vector<float>(size_t(CYCLE), 1.0f));
    const double g = halfband_dc();
    for (int i = 0; i < NBR_LEVELS; ++i)
    {
        // Level i has passed through the filter i times, so the gain g appears to the power i.
        EXPECT_NEAR(dc->use_table(i)[0], std::pow(g, i), 1e-4) << i;
    }
    // Harmonic 16 stays in the passband down to level 3 (16 / 128 samples per cycle).
    auto h16 = make_sample(harmonic(16));
    for (int i = 1; i <= 3; ++i)
    {
        const long len = h16->get_lev_len(i);
        for (long j = 0; j < len; j += 7)
        {
            // The filter is symmetric, so it adds no delay and sample j of a level still lies at j
            // / len of the cycle.
            EXPECT_NEAR(h16->use_table(i)[j], std::sin(TWO_PI * 16 * j / len), 0.01) << i << " " << j;
        }
    }
    // Harmonic 300 cannot be held by 512 samples: level 1 drops it (stopband about -90 dB).
    auto h300 = make_sample(harmonic(300));
    for (long j = 0; j < 512; ++j)
    {
        // Without the filter, taking every second sample would fold harmonic 300 down to 512 - 300
        // = 212.
        EXPECT_LT(std::fabs(h300->use_table(1)[j]), 1e-3f) << j;
    }
}

TEST(InterpPack, GeneratedTablesPeakAtTheGivenCentresAndHaveUnityGainPerPhase)
{
    struct Case
    {
        const double *h;
        int taps;
        double centre;
    };
    const Case cases[] = {
        {InterpPack::use_fir_1x_coef_arr().data(), 24, 0.96494},
        {InterpPack::use_fir_2x_coef_arr().data(), 12, 1.159896529},
    };
    for (const Case &c : cases)
    {
        // Each table has 64 phases per tap, and the taps of one phase lie 64 entries apart. The
        // peak is in the middle: entry 768 for 24 taps, 384 for 12.
        const int len = c.taps * 64;
        EXPECT_NEAR(c.h[len / 2], c.centre, 1e-6) << c.taps;
        for (int m = 1; m < len / 2; ++m)
        {
            ASSERT_NEAR(c.h[len / 2 + m], c.h[len / 2 - m], 1e-12) << c.taps << " " << m;
        }
        // Entry 0 has no mirror partner inside the table, so the symmetry loop leaves it out and
        // it is checked on its own.
        EXPECT_NEAR(c.h[0], 0.0, 1e-12);
        for (int q = 0; q < 64; ++q)
        {
            double s = 0;
            for (int t = 0; t < c.taps; ++t)
            {
                s += c.h[t * 64 + q];
            }
            // Were the sums to differ between phases, a constant input would come out with a
            // ripple that follows the fractional position.
            EXPECT_NEAR(s, 1.0, 1e-12) << c.taps << " phase " << q;
        }
    }
    // The single-precision tables hold each tap and its step to the next phase.
    InterpPack pack;
    const double *h1 = InterpPack::use_fir_1x_coef_arr().data();
    EXPECT_EQ(pack.use_interp_1x().get_coef(5, 3), float(h1[3 * 64 + 5]));
    // The difference is formed in double and rounded once. Subtracting two values already rounded
    // to float could miss this exact comparison.
    EXPECT_EQ(pack.use_interp_1x().get_dif(5, 3), float(h1[3 * 64 + 6] - h1[3 * 64 + 5]));
    // After the last phase comes phase 0 of the next tap: entry 256 minus entry 255.
    EXPECT_EQ(pack.use_interp_1x().get_dif(63, 3), float(h1[4 * 64] - h1[3 * 64 + 63]));

    // Built once, even when two packs start on two threads.
    const double *p1 = nullptr;
    const double *p2 = nullptr;
    std::thread t1([&] { p1 = InterpPack::use_fir_2x_coef_arr().data(); });
    std::thread t2([&] { p2 = InterpPack::use_fir_2x_coef_arr().data(); });
    t1.join();
    t2.join();
    // Both threads are joined before the pointers are compared, so the writes to p1 and p2 are
    // finished and visible here.
    EXPECT_EQ(p1, p2);
}

TEST(InterpPack, InterpolatorsFollowASlowSineAtAnyFraction)
{
    InterpPack pack;
    std::vector<float> x(200);
    for (int j = 0; j < 200; ++j)
    {
        x[size_t(j)] = float(std::sin(TWO_PI * 0.03 * j));
    }
    for (uint32_t frac : {0u, 0x40000000u, 0x80000000u, 0x12345678u, 0xFFFFFFFFu})
    {
        // The fraction is an unsigned 32-bit part of a sample: 0x40000000 is 0.25, and 0xFFFFFFFF
        // lies just below the next sample.
        const double f = frac / 4294967296.0;
        // Starting at 20 and stopping below 180 leaves the 24-tap kernel enough samples on both
        // sides.
        for (int i = 20; i < 180; i += 13)
        {
            const double e = std::sin(TWO_PI * 0.03 * (i + f));
            EXPECT_NEAR(pack.use_interp_1x().interpolate(x.data() + i, frac), e, 2e-3) << frac << " " << i;
            EXPECT_NEAR(pack.use_interp_2x().interpolate(x.data() + i, frac), e, 2e-3) << frac << " " << i;
        }
    }
}

TEST(Downsampler2Flt, PassesTheLowBandAndStopsTheUpperHalf)
{
    struct Case
    {
        double f; // cycles per input sample
        double gain_lo, gain_hi;
    };
    // Two all-pass chains summed: gain 2 in the passband, about -87 dB above 0.28.
    const Case cases[] = {{0.0, 1.999, 2.001}, {0.05, 1.995, 2.005}, {0.2, 1.995, 2.005},
                          {0.3, 0.0, 2e-4}, {0.4, 0.0, 2e-4}, {0.45, 0.0, 2e-4}};
    for (const Case &c : cases)
    {
        Downsampler2Flt ds;
        ds.set_coefs(Downsampler2Flt::COEF_ARR);
        const int n = 4000;
        std::vector<float> in(static_cast<size_t>(2 * n)), out(static_cast<size_t>(n));
        for (int i = 0; i < 2 * n; ++i)
        {
            in[size_t(i)] = float(std::cos(TWO_PI * c.f * i));
        }
        // The count is in output samples, so the call consumes 2n inputs.
        ds.downsample_block(out.data(), in.data(), n);
        // Amplitude from the RMS (DC: the value itself).
        const double amp = rms(out, size_t(n / 2)) * ((c.f == 0) ? 1 : std::sqrt(2.0));
        EXPECT_GE(amp, c.gain_lo) << c.f;
        EXPECT_LE(amp, c.gain_hi) << c.f;
    }
}

TEST(ResamplerFlt, PitchSetsLevelAndStep)
{
    struct Case
    {
        // Pitch is in 1/65536 octave, with 0 playing the cycle at its own speed.
        int64_t pitch;
        int level;
        // Step in level samples, with 32 fraction bits. From pitch 0 upwards two steps make one
        // output sample, so 2^31, half a sample, is normal speed. Below 0 one step makes one
        // output sample, so the same 2^31 means an octave down.
        int64_t step;
    };
    const double s31 = 2147483648.0;
    const Case cases[] = {
        {0, 0, int64_t(1) << 31},
        {32768, 0, int64_t(std::floor(std::sqrt(2.0) * s31))},
        {65536, 1, int64_t(1) << 31},
        {3 * 65536 + 16384, 3, int64_t(std::floor(std::exp2(0.25) * s31))},
        {-65536, 0, int64_t(1) << 31},                              // 2^-1 per output sample
        {-32768, 0, int64_t(std::floor(std::sqrt(2.0) * s31))},     // 2^-0.5
        {-3 * 65536, 0, int64_t(1) << 29},                          // 2^-3
        {-3 * 65536 - 16384, 0, int64_t(std::floor(std::exp2(0.75) * s31)) >> 3}, // 2^-3.25
    };
    for (const Case &c : cases)
    {
        Player p(harmonic(1));
        p.rs.set_pitch(c.pitch);
        p.play(64);
        EXPECT_EQ(p.rs.get_level(), c.level) << c.pitch;
        EXPECT_EQ(p.rs.get_step(), c.step) << c.pitch;
        EXPECT_FALSE(p.rs.is_fading()) << c.pitch;
    }
}

TEST(ResamplerFlt, PitchZeroPlaysTheCycleThroughTheDecimator)
{
    Player p(harmonic(8));
    const std::vector<float> out = p.play(3000, 100);
    // Reference: the decimator fed with the cycle at half-sample steps, each scaled by 0.5.
    Downsampler2Flt ref;
    ref.set_coefs(Downsampler2Flt::COEF_ARR);
    std::vector<float> pairs(6000), exp(3000);
    for (int i = 0; i < 6000; ++i)
    {
        // The factor 0.5 cancels the decimator's gain of 2.
        pairs[size_t(i)] = float(0.5 * std::sin(TWO_PI * 8 * (i * 0.5) / CYCLE));
    }
    ref.downsample_block(exp.data(), pairs.data(), 3000);
    for (int i = 0; i < 3000; ++i)
    {
        // Playback ran in blocks of 100 and the reference in a single call, so this also shows
        // that block borders leave no trace.
        ASSERT_NEAR(out[size_t(i)], exp[size_t(i)], 1e-3) << i;
    }
    EXPECT_NEAR(rms(out, 500), std::sqrt(0.5), 0.01);
}

TEST(ResamplerFlt, OctaveCrossingFadesToTheNextLevelWithoutAJump)
{
    Player p(harmonic(8));
    // 65535 is the highest pitch still on level 0. One unit more sounds practically the same but
    // reads the half-length table of level 1 at half the step, so a jump could only come from the
    // switch.
    p.rs.set_pitch(65535);
    std::vector<float> a = p.play(1000);
    p.rs.set_pitch(65536);
    std::vector<float> b(64);
    p.rs.interpolate_block(b.data(), 32);
    // The fade is longer than 32 samples and ends within 64.
    EXPECT_TRUE(p.rs.is_fading());
    EXPECT_EQ(p.rs.get_level(), 1);
    p.rs.interpolate_block(b.data() + 32, 32);
    EXPECT_FALSE(p.rs.is_fading());
    const std::vector<float> c = p.play(1000);
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    // Harmonic 8 at +1 octave: 16 cycles per 1024 samples, slope at most 2 pi 16 / 1024.
    const double max_step = TWO_PI * 16 / CYCLE * 1.2;
    for (size_t i = 200; i < a.size(); ++i)
    {
        // The three runs are joined first, so the borders before and after the fade are tested
        // too. The limit is about 0.118.
        ASSERT_LT(std::fabs(a[i] - a[i - 1]), max_step) << i;
    }
    EXPECT_NEAR(rms(c, 0), std::sqrt(0.5), 0.02);
}

TEST(ResamplerFlt, RestartPositionIsScaledToTheLevel)
{
    Player p(harmonic(1));
    p.rs.set_pitch(2 * 65536);
    p.play(64);
    ASSERT_EQ(p.rs.get_level(), 2);
    p.rs.set_playback_pos(int64_t(CYCLE / 2) << 32);
    // The position is given in level 0 samples but reported in samples of the current level: 512 /
    // 4 = 128. The pitch is played first so that level 2 is in use.
    EXPECT_EQ(p.rs.get_playback_pos(), int64_t(128) << 32);
}

TEST(ResamplerFlt, MipMapKeepsHighPitchesFreeOfAliases)
{
    struct Case
    {
        int harmonic;
        int64_t pitch;
        double rms_lo, rms_hi;
    };
    const Case cases[] = {
        {40, 3 * 65536, 0.65, 0.75},   // 0.31 cycles per output sample: kept
        {100, 3 * 65536, 0.0, 0.01},   // 0.78: above Nyquist, removed by the levels
        {4, -65536, 0.69, 0.72},       // one octave down through the 24-tap path
        {1, 10 * 65536, 0.0, 0.05},    // the whole cycle in one sample of level 10
    };
    for (const Case &c : cases)
    {
        Player p(harmonic(c.harmonic));
        p.rs.set_pitch(c.pitch);
        const std::vector<float> out = p.play(8192);
        // The first 1024 samples are left out to let the decimator settle.
        const double r = rms(out, 1024);
        EXPECT_GE(r, c.rms_lo) << c.harmonic << " " << c.pitch;
        EXPECT_LE(r, c.rms_hi) << c.harmonic << " " << c.pitch;
    }
}

TEST(ResamplerFlt, UnboundOrOutOfRangeInputStaysSafe)
{
    ResamplerFlt rs;
    // Filled with ones, so a block that was left untouched would not pass for silence.
    std::vector<float> out(100, 1.0f);
    rs.interpolate_block(out.data(), 100);
    for (float v : out)
    {
        EXPECT_EQ(v, 0.0f);
    }
    // Beyond the top level the top level is read at a longer step.
    Player p(harmonic(1));
    // 14 octaves with the level held at 11 leave 3 octaves to the step, which becomes 8 times
    // longer.
    p.rs.set_pitch(14 * 65536);
    const std::vector<float> hi = p.play(4096);
    EXPECT_EQ(p.rs.get_level(), NBR_LEVELS - 1);
    for (float v : hi)
    {
        ASSERT_TRUE(std::isfinite(v));
    }
    // Pitches far outside any use keep their shifts within the word (no undefined shifts).
    for (int64_t pitch : {int64_t(-200) * 65536, int64_t(60) * 65536})
    {
        p.rs.set_pitch(pitch);
        for (float v : p.play(256))
        {
            ASSERT_TRUE(std::isfinite(v)) << pitch;
        }
    }
}

TEST(ResamplerFlt, SilentSampleAfterPlayingGivesNoSubnormals)
{
    blocks_test::FtzGuard ftz;
    for (int64_t pitch : {int64_t(0), int64_t(-2 * 65536 - 100), int64_t(4 * 65536 + 3000)})
    {
        Player p(harmonic(3));
        p.rs.set_pitch(pitch);
        p.play(4096);
        auto silent = make_sample(std::vector<float>(size_t(CYCLE), 0.0f));
        // The pitch is saved and set again around the change of sample, so the run does not depend
        // on set_sample keeping it.
        const int64_t keep_pitch = p.rs.get_pitch();
        p.rs.set_sample(*silent);
        p.rs.set_pitch(keep_pitch);
        // The sample is now silent, so what is left to hear is the decay of the filter memories,
        // which has to end at exactly zero.
        const std::vector<float> out = p.play(441000);
        int subnormals = 0;
        for (float v : out)
        {
            subnormals += blocks_test::is_subnormal(v);
        }
        EXPECT_EQ(subnormals, 0) << pitch;
        EXPECT_EQ(out.back(), 0.0f) << pitch;
    }
}

// Two resamplers driven alike report the same state; any difference that changes what they play
// next (pitch, position, a level crossfade, the sample) makes them differ. A state taken over with copy_state plays on exactly as the original does, crossfade
// included.
TEST(ResamplerFlt, SameStateTellsWhenTwoWouldPlayAlike)
{
    blocks_test::FtzGuard ftz;
    InterpPack pack;
    auto cycle = make_sample(harmonic(3));
    auto other_cycle = make_sample(harmonic(5));
    const int64_t pitch = 2 * 65536 + 1234;
    // Brings a resampler to a fixed state 101 samples into playback; the odd second block ends it
    // away from a multiple of 64.
    auto start = [&](ResamplerFlt &r) {
        r.set_interp(pack);
        r.set_sample(*cycle);
        r.set_pitch(pitch);
        r.set_playback_pos(int64_t(100) << 32);
        float out[64];
        r.interpolate_block(out, 64);
        r.interpolate_block(out, 37);
    };
    struct Case
    {
        const char *name;
        // A plain function pointer takes only lambdas without captures, so the other sample comes
        // in as a parameter.
        void (*change)(ResamplerFlt &, const MipMapFlt &);
    };
    const Case cases[] = {
        {"pitch", [](ResamplerFlt &r, const MipMapFlt &) { r.set_pitch(2 * 65536 + 1235); }},
        {"level crossfade", [](ResamplerFlt &r, const MipMapFlt &) {
             r.set_pitch(3 * 65536);
             float out[5];
             // The new pitch needs level 3 instead of 2, and five samples are too few to end the
             // fade.
             r.interpolate_block(out, 5);
         }},
        {"position", [](ResamplerFlt &r, const MipMapFlt &) { r.set_playback_pos(int64_t(101) << 32); }},
        {"sample", [](ResamplerFlt &r, const MipMapFlt &s) {
             r.set_sample(s);
             // The pitch is set back to its old value, so that it does not account for the
             // difference.
             r.set_pitch(2 * 65536 + 1234);
         }},
    };
    for (const Case &c : cases)
    {
        ResamplerFlt a, b;
        start(a);
        start(b);
        EXPECT_TRUE(b.same_state(a)) << c.name;
        c.change(b, *other_cycle);
        EXPECT_FALSE(b.same_state(a)) << c.name;

        // b takes a's state in the middle of a level crossfade and plays on as a does.
        a.set_pitch(pitch + 65536);
        float out_a[64], out_b[64];
        a.interpolate_block(out_a, 10);
        ASSERT_TRUE(a.is_fading()) << c.name;
        // At this point b differs from a in another way in each case, up to a different sample, so
        // the copy has to replace all of that state.
        b.copy_state(a);
        EXPECT_TRUE(b.same_state(a)) << c.name;
        for (int k = 0; k < 4; ++k)
        {
            // Four blocks of 64 run past the end of the fade, so both the crossfade and the plain
            // playback after it are compared, bit for bit.
            a.interpolate_block(out_a, 64);
            b.interpolate_block(out_b, 64);
            for (int i = 0; i < 64; ++i)
            {
                ASSERT_EQ(out_a[i], out_b[i]) << c.name << " block " << k << " sample " << i;
            }
        }
        EXPECT_FALSE(a.is_fading()) << c.name;
    }
}

// Decimators compare by their memories: fed alike they stay the same, one more pair tells them apart.
TEST(Downsampler2Flt, SameStateFollowsTheMemories)
{
    Downsampler2Flt a, b;
    a.set_coefs(Downsampler2Flt::COEF_ARR);
    b.set_coefs(Downsampler2Flt::COEF_ARR);
    EXPECT_TRUE(a.same_state(b));
    const float pairs[8] = {0.5f, -0.25f, 0.125f, 1.0f, -1.0f, 0.75f, 0.0f, 0.3f};
    float out[4];
    a.downsample_block(out, pairs, 4);
    // Both have the same coefficients, so only the memories left by the four pairs can tell them
    // apart.
    EXPECT_FALSE(a.same_state(b));
    b.downsample_block(out, pairs, 4);
    EXPECT_TRUE(a.same_state(b));
    a.downsample_block(out, pairs, 1);
    EXPECT_FALSE(a.same_state(b));
    a.clear_buffers();
    b.clear_buffers();
    EXPECT_TRUE(a.same_state(b));
    Downsampler2Flt c;
    c.clear_buffers();
    EXPECT_FALSE(c.same_state(a)); // no coefficients set
}
