#include "BlocksTestUtil.h"

#include "dsp/reverb/ApfLine.h"
#include "dsp/reverb/ReverbDattorro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

using namespace vad::dsp::spat;
using blocks_test::FtzGuard;

namespace
{

constexpr double REF_FS = 29761;

// The published plate lengths in samples at 29761 Hz.
// Tank per branch: first all-pass, first delay, second all-pass, second delay.
constexpr int tank_len[2][4] = {{672, 4453, 1800, 3720}, {908, 4217, 2656, 3163}};
constexpr int tap_len[2][7] = {{266, 2974, 1913, 1996, 1990, 187, 1066},
                               {353, 3627, 1228, 2673, 2111, 335, 121}};
constexpr int diff_len[4] = {142, 107, 379, 277};

struct Outputs
{
    std::vector<float> l, r;
};

Outputs run_tank(ReverbDattorro &rv, const std::vector<float> &in0, const std::vector<float> &in1, int blk)
{
    const int n = int(in0.size());
    Outputs o{std::vector<float>(size_t(n)), std::vector<float>(size_t(n))};
    for (int pos = 0; pos < n; pos += blk)
    {
        const int len = std::min(blk, n - pos);
        rv.process_block(in0.data() + pos, in1.data() + pos, o.l.data() + pos, o.r.data() + pos, len);
    }
    return o;
}

// A tank of pure delays: no diffusion, no modulation, identity filters.
void make_pure_delays(ReverbDattorro &rv, double fs, float decay)
{
    rv.set_sample_freq(fs);
    rv.set_diffusion_out(0);
    rv.set_diffusion_tank(0);
    rv.set_mod_depth(0, 0);
    rv.set_decay(decay);
}

// Independent xoroshiro128+ for checking the modulation's random targets.
struct Xoroshiro
{
    uint64_t s0 = 0x0123456789ABCDEFull;
    uint64_t s1 = 0xB50A4F93E82D71C6ull;
    double next01()
    {
        const uint64_t out = s0 + s1;
        uint64_t t = s1 ^ s0;
        s0 = ((s0 << 24) | (s0 >> 40)) ^ t ^ (t << 16);
        s1 = (t << 37) | (t >> 27);
        return double(out) / 18446744073709551616.0;
    }
};

} // namespace

TEST(ReverbDattorro, LengthsAndTapsArePublishedPlateLengthsScaledToTheRate)
{
    const double rates[] = {REF_FS, 44100, 48000, 96000, 192000};
    for (double fs : rates)
    {
        ReverbDattorro rv;
        rv.set_sample_freq(fs);
        const double k = fs / REF_FS;
        EXPECT_NEAR(rv.get_len_30ms(), 0.03 * fs, 1e-3);
        EXPECT_NEAR(rv.get_min_mod_dly(), 0.001 * fs, 1e-3);
        for (int c = 0; c < 2; ++c)
        {
            const auto &chn = rv.use_channel(c);
            for (int t = 0; t < 7; ++t)
            {
                // The tables are in seconds to 9 digits: at most one sample off the exact value.
                EXPECT_NEAR(chn.tap_arr[size_t(t)], tap_len[c][t] * k, 1.0) << fs << " c" << c << " t" << t;
            }
            EXPECT_NEAR(chn.line.use_delay().get_delay(), tank_len[c][1] * k, 1.0);
            // Branch B's second delay is 64 samples short: the cross-feed ring makes them up.
            EXPECT_NEAR(chn.dly2.get_delay(), tank_len[c][3] * k - ((c == 1) ? 64 : 0), 1.0);
            for (int a = 0; a < 2; ++a)
            {
                const double nominal = tank_len[c][2 * a] * k;
                EXPECT_NEAR(chn.mod_arr[size_t(a)].dly_nominal, nominal, 1e-3 * k);
                EXPECT_EQ(chn.mod_arr[size_t(a)].dly_max, int(std::ceil(4 * nominal + 0.035 * fs - 1e-3)));
                EXPECT_EQ(chn.mod_arr[size_t(a)].rnd_len, int(std::lround(fs)));
            }
            for (int d = 0; d < 4; ++d)
            {
                const auto &line = chn.diff_arr[size_t(d)].use_line();
                const double q = line.get_delay_int() * 64 + line.get_delay_phase();
                EXPECT_NEAR(q, 64 * diff_len[d] * k, 1.0);
            }
        }
        if (fs == REF_FS)
        {
            // At the reference rate the lengths are the published integers.
            for (int c = 0; c < 2; ++c)
            {
                const auto &chn = rv.use_channel(c);
                for (int t = 0; t < 7; ++t)
                {
                    EXPECT_EQ(chn.tap_arr[size_t(t)], tap_len[c][t]);
                }
                EXPECT_EQ(chn.diff_arr[0].use_line().get_delay_int(), 142);
                EXPECT_EQ(chn.diff_arr[0].use_line().get_delay_phase(), 0);
            }
        }
    }
}

TEST(ReverbDattorro, RoomSizeScalesTheTankButNotTheTaps)
{
    ReverbDattorro rv;
    rv.set_sample_freq(REF_FS);
    rv.set_room_size(0.5f);
    const auto &a = rv.use_channel(0);
    const auto &b = rv.use_channel(1);
    EXPECT_EQ(a.line.use_delay().get_delay(), 2227); // round(4453 / 2), halves round up
    EXPECT_EQ(a.dly2.get_delay(), 1860);
    EXPECT_EQ(b.dly2.get_delay(), 1582 - 64);
    EXPECT_NEAR(a.mod_arr[0].dly_base, 336, 1e-3);
    EXPECT_EQ(a.tap_arr[1], 2974);
    // Size 4 still fits the rings (taps and a 64-sample chunk beside the delay).
    rv.set_room_size(4);
    EXPECT_EQ(a.line.use_delay().get_delay(), 4 * 4453);
    EXPECT_LE(a.line.use_delay().get_delay() + 64, a.line.use_delay().get_ring_len());
}

// An impulse into pure delays reaches each output at the sum of the lengths along its path.
TEST(ReverbDattorro, ImpulseReachesTheOutputsAtTheTapSet)
{
    const float g = 0.5f; // decay
    // Arrival times (in samples) of an impulse fed to branch B (left input) at 0: B's first
    // delay ring holds it from tb1, B's second all-pass ring (u) from tb2 with gain g, B's
    // second delay ring from tb3 (g), branch A's input from ta0 (g^2, via the cross-feed) ...
    const int tb1 = tank_len[1][0];
    const int tb2 = tb1 + tank_len[1][1];
    const int tb3 = tb2 + tank_len[1][2];
    const int ta0 = tb3 + tank_len[1][3] - 64 + 64;
    const int ta1 = ta0 + tank_len[0][0];
    const int ta2 = ta1 + tank_len[0][1];
    const int ta3 = ta2 + tank_len[0][2];
    const int diff = diff_len[0] + diff_len[1] + diff_len[2] + diff_len[3];
    const double g2 = g * g, g3 = g2 * g;
    const auto &tl = tap_len[0];
    const auto &tr = tap_len[1];
    std::map<int, double> exp_l = {
        {tb1 + tl[0], 1}, {tb1 + tl[1], 1}, {tb3 + tl[3], g}, {tb2 + tl[2], -g},
        {ta3 + tl[4], -g3}, {ta2 + tl[5], -g3}, {ta1 + tl[6], -g2}};
    std::map<int, double> exp_r = {
        {ta1 + tr[0], g2}, {ta1 + tr[1], g2}, {ta3 + tr[3], g3}, {ta2 + tr[2], -g3},
        {tb3 + tr[4], -g}, {tb2 + tr[5], -g}, {tb1 + tr[6], -1}};
    // The next lap enters branch B at ta3 + 3720 and cannot reach an output before this.
    const int horizon = ta3 + tank_len[0][3] + tb1 + tr[6] + diff;

    ReverbDattorro rv;
    make_pure_delays(rv, REF_FS, g);
    std::vector<float> in0(size_t(horizon), 0.0f), in1(size_t(horizon), 0.0f);
    in0[0] = 1;
    const Outputs o = run_tank(rv, in0, in1, 64);
    for (int i = 0; i < horizon; ++i)
    {
        const auto il = exp_l.find(i - diff);
        const auto ir = exp_r.find(i - diff);
        EXPECT_NEAR(o.l[size_t(i)], (il != exp_l.end()) ? il->second : 0.0, 1e-6) << "left " << i;
        EXPECT_NEAR(o.r[size_t(i)], (ir != exp_r.end()) ? ir->second : 0.0, 1e-6) << "right " << i;
    }

    // The right input enters branch A: the left output's first tap (A's first delay at t6)
    // then comes from A's first all-pass alone.
    ReverbDattorro rv2;
    make_pure_delays(rv2, REF_FS, g);
    const Outputs o2 = run_tank(rv2, in1, in0, 64);
    int first = -1;
    for (int i = 0; i < horizon && first < 0; ++i)
    {
        first = (o2.l[size_t(i)] != 0) ? i : -1;
    }
    EXPECT_EQ(first, tank_len[0][0] + tl[6] + diff);
    EXPECT_NEAR(o2.l[size_t(first)], -1.0, 1e-6);
}

TEST(ReverbDattorro, OutputDoesNotDependOnTheBlockSplit)
{
    const std::vector<float> n0 = blocks_test::make_noise(20000, 3);
    const std::vector<float> n1 = blocks_test::make_noise(20000, 4);
    std::vector<Outputs> res;
    for (int blk : {64, 1, 37, 200})
    {
        ReverbDattorro rv;
        rv.set_sample_freq(48000);
        rv.set_mod_depth(12, 30);
        rv.set_mod_saw_step(2 * 0.7f / 48000);
        rv.set_decay(0.8f);
        rv.set_room_size(0.7f);
        res.push_back(run_tank(rv, n0, n1, blk));
    }
    for (size_t k = 1; k < res.size(); ++k)
    {
        EXPECT_EQ(res[k].l, res[0].l) << k;
        EXPECT_EQ(res[k].r, res[0].r) << k;
    }
}

TEST(ReverbDattorro, ResetRepeatsTheModulationAndFlushSilencesTheTank)
{
    const std::vector<float> n0 = blocks_test::make_noise(30000, 5);
    const std::vector<float> zero(30000, 0.0f);
    ReverbDattorro rv;
    rv.set_sample_freq(44100);
    rv.set_mod_depth(8, 40);
    rv.set_mod_saw_step(2 * 1.3f / 44100);
    rv.set_decay(0.9f);
    const Outputs a = run_tank(rv, n0, n0, 64);
    // Without a reset the generator runs on: the same input gives another output.
    rv.flush_tank();
    const Outputs b = run_tank(rv, n0, n0, 64);
    EXPECT_NE(a.l, b.l);
    // A reset reseeds: the output repeats exactly (the rate gives the random depth its
    // default of 0.005 s again, so the test's depths are set anew).
    rv.set_sample_freq(44100);
    rv.set_mod_depth(8, 40);
    const Outputs c = run_tank(rv, n0, n0, 64);
    EXPECT_EQ(a.l, c.l);
    EXPECT_EQ(a.r, c.r);
    // After a flush silence stays silent.
    rv.flush_tank();
    const Outputs d = run_tank(rv, zero, zero, 64);
    for (size_t i = 0; i < zero.size(); ++i)
    {
        ASSERT_EQ(d.l[i], 0.0f) << i;
        ASSERT_EQ(d.r[i], 0.0f) << i;
    }
}

TEST(ReverbDattorro, ModulationRampsTheSawWrapsAndGlidesToRandomTargets)
{
    ReverbDattorro rv;
    rv.set_sample_freq(44100); // reseeds; minimum modulated delay 44.1 samples
    rv.set_mod_depth(4, 10);

    // Saw alone: base 100 + 4 x phase, phase -1, -0.75 ... wrapping from 1 to -1.
    ReverbDattorro::ModDlyState st;
    st.dly_base = 100;
    st.dly_max = 200;
    st.saw_phase = -1;
    st.saw_step = 0.25f;
    st.rnd_len = 1000000;
    int dly[64];
    rv.process_modulation_block(dly, st, 10);
    const float phases[10] = {-1, -0.75f, -0.5f, -0.25f, 0, 0.25f, 0.5f, 0.75f, -1, -0.75f};
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(dly[i], int(std::lround((100 + 4 * phases[i]) * 64))) << i;
    }
    // Limits: the minimum modulated delay and the state's maximum.
    ReverbDattorro::ModDlyState lo = st, hi = st;
    lo.dly_base = 10;
    hi.dly_base = 300;
    rv.process_modulation_block(dly, lo, 1);
    EXPECT_EQ(dly[0], int(std::lround(44.1 * 64)));
    rv.process_modulation_block(dly, hi, 1);
    EXPECT_EQ(dly[0], 200 * 64);

    // Random alone, segments of 4 samples: still for the first segment, then gliding to
    // 2 r - 1 with r the generator's outputs in order.
    rv.set_mod_depth(0, 10);
    ReverbDattorro::ModDlyState rs;
    rs.dly_base = 100;
    rs.dly_max = 200;
    rs.rnd_len = 4;
    Xoroshiro ref;
    const double t1 = 2 * ref.next01() - 1;
    const double t2 = 2 * ref.next01() - 1;
    rv.process_modulation_block(dly, rs, 12);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(dly[i], 6400);
    }
    for (int i = 4; i < 8; ++i)
    {
        EXPECT_NEAR(dly[i], (100 + 10 * t1 * (i - 4) / 4) * 64, 1.0) << i;
    }
    for (int i = 8; i < 12; ++i)
    {
        EXPECT_NEAR(dly[i], (100 + 10 * (t1 + (t2 - t1) * (i - 8) / 4)) * 64, 1.0) << i;
    }
}

TEST(ReverbDattorro, SilenceAfterABurstDecaysWithoutSubnormalsAtEveryRate)
{
    FtzGuard ftz;
    for (double fs : blocks_test::host_rates())
    {
        ReverbDattorro rv;
        rv.set_sample_freq(fs);
        rv.set_mod_depth(float(0.0005 * fs), float(0.005 * fs));
        rv.set_mod_saw_step(float(2 * 0.5 / fs));
        rv.set_decay(0.7f);
        ReverbDattorro::FilterSpec damp;
        damp.f_lo = 20;
        damp.f_hi = 8000;
        rv.compute_filter_coef(damp);
        rv.set_filter_tank(damp);
        const int burst = int(0.1 * fs);
        const int total = burst + int(10 * fs);
        const std::vector<float> noise = blocks_test::make_noise(burst, 9);
        std::vector<float> in(64), l(64), r(64);
        int subnormals = 0;
        float peak_burst = 0, peak_last = 0;
        for (int pos = 0; pos < total; pos += 64)
        {
            for (int i = 0; i < 64; ++i)
            {
                in[size_t(i)] = (pos + i < burst) ? noise[size_t(pos + i)] : 0.0f;
            }
            rv.process_block(in.data(), in.data(), l.data(), r.data(), 64);
            for (int i = 0; i < 64; ++i)
            {
                subnormals += blocks_test::is_subnormal(l[size_t(i)]) + blocks_test::is_subnormal(r[size_t(i)]);
                const float p = std::max(std::fabs(l[size_t(i)]), std::fabs(r[size_t(i)]));
                if (pos < 2 * burst)
                {
                    peak_burst = std::max(peak_burst, p);
                }
                else if (pos >= total - int(fs))
                {
                    peak_last = std::max(peak_last, p); // the last second
                }
            }
        }
        EXPECT_EQ(subnormals, 0) << fs;
        EXPECT_GT(peak_burst, 0.01f) << fs;
        EXPECT_LT(peak_last, 1e-6f * peak_burst) << fs;
    }
}

TEST(ApfLine, AllPassDelayAndFilterRunInSeries)
{
    ApfLine<1, true, true> line;
    line.use_apf().set_max_len(300);
    line.use_apf().set_coef(0.5f);
    line.use_delay().set_max_len(500);
    line.use_delay().set_delay(150);
    std::vector<int> dly(64, 100 * 64);
    const int *dly_ptr = dly.data();
    std::vector<float> buf(640, 0.0f);
    buf[0] = 1;
    for (int pos = 0; pos < 640; pos += 64)
    {
        line.process_block_var_dly(buf.data() + pos, buf.data() + pos, &dly_ptr, 64);
    }
    // The all-pass gives g at 0, 1 - g^2 at 100, -g (1 - g^2) at 200; the delay adds 150.
    for (int i = 0; i < 640; ++i)
    {
        const double e = (i == 150) ? 0.5 : (i == 250) ? 0.75 : (i == 350) ? -0.375 : (i == 450) ? 0.1875 : (i == 550) ? -0.09375 : 0.0;
        EXPECT_NEAR(buf[size_t(i)], e, 1e-6) << i;
    }
    // Delays shorter than the block read the block's own samples; 0 passes it through.
    line.clear_buffers();
    line.use_apf().set_coef(0);
    line.use_delay().set_delay(0);
    std::fill(buf.begin(), buf.end(), 0.0f);
    buf[0] = 1;
    line.process_block_var_dly(buf.data(), buf.data(), &dly_ptr, 64);
    line.process_block_var_dly(buf.data() + 64, buf.data() + 64, &dly_ptr, 64);
    EXPECT_FLOAT_EQ(buf[100], 1.0f);
}

namespace
{

// Per-lap pitch law: octaves per all-pass h, quadratic 2^h, saw depth G and speed factor K.
struct PitchCase
{
    float cents;
    bool multi;
    double ratio; // read-speed ratio p of each moving all-pass
};

void expect_pitch_law(const ReverbDattorro &rv, const PitchCase &pc, double fs)
{
    const double e = 0.03 * fs;
    const double g_full = (pc.ratio - 1) * fs * -0.5;
    const double k = std::max(1.0, std::fabs(g_full) / e);
    EXPECT_NEAR(rv.get_pitch_speed(), k, 1e-4 * k);
    EXPECT_NEAR(rv.get_mod_depth_saw(), g_full / k, 1e-3 + 1e-5 * std::fabs(g_full));
    // The delay moves by w G = 1 - p samples per sample on every moving all-pass.
    const float w = float(2 * k / fs);
    for (int c = 0; c < 2; ++c)
    {
        for (int a = 0; a < 2; ++a)
        {
            const bool moving = pc.multi || (c == 1 && a == 1);
            EXPECT_FLOAT_EQ(rv.use_channel(c).mod_arr[size_t(a)].saw_step, moving ? w : 0.0f) << c << a;
        }
    }
    if (pc.cents != 0)
    {
        EXPECT_NEAR(double(w) * rv.get_mod_depth_saw(), 1 - pc.ratio, 1e-5);
    }
}

} // namespace

TEST(ReverbDattorro, PitchLawGivesTheSawDepthAndSpeedOfThePart)
{
    const double fs = 44100;
    const PitchCase cases[] = {
        {0, true, 1.0},
        {0, false, 1.0},
        {1200, true, 1.1875},   // h = 0.25: (0.25/3 + 2/3) 0.25 + 1
        {-1200, true, 0.84375}, // h = -0.25: n = -1, f = 0.75, (0.75/3 + 2/3) 0.75 + 1 = 1.6875, halved
        {1200, false, 2.0},
        {-1200, false, 0.5},
        {100, true, ((1.0 / 48 / 3 + 2.0 / 3) / 48 + 1)},
    };
    ReverbDattorro rv;
    rv.set_sample_freq(fs);
    for (const PitchCase &pc : cases)
    {
        SCOPED_TRACE(testing::Message() << pc.cents << (pc.multi ? " multi" : " single"));
        rv.set_pitch(pc.cents, pc.multi);
        expect_pitch_law(rv, pc, fs);
    }
    // +1200 cents in "Multi": G is limited to 0.03 fs and the saw runs 3.125 times faster.
    rv.set_pitch(1200, true);
    EXPECT_NEAR(rv.get_mod_depth_saw(), -0.03 * fs, 1e-2);
    EXPECT_NEAR(rv.get_pitch_speed(), 3.125, 1e-5);
    // The random depth is 0.005 s at every rate.
    EXPECT_NEAR(rv.get_mod_depth_rnd(), 0.005 * fs, 1e-3);
}

TEST(ReverbDattorro, PerSampleReferenceEqualsBlockOutputAtFullPitchShiftInBothModes)
{
    // One-sample calls are the reference: every all-pass reads only samples written before. The
    // block run must give the same output, also where the shifted delays shrink within a
    // sub-block and jump at the saw's wrap, and at the smallest room where they reach Dmin.
    const std::vector<float> n0 = blocks_test::make_noise(12000, 21);
    const std::vector<float> n1 = blocks_test::make_noise(12000, 22);
    struct Case
    {
        float cents;
        bool multi;
        float room;
    };
    const Case cases[] = {{1200, true, 1}, {1200, false, 1}, {-1200, true, 1}, {-1200, false, 1},
                          {1200, false, 1.0f / 256}, {-1200, true, 1.0f / 256}, {1200, true, 4}};
    for (const Case &cs : cases)
    {
        SCOPED_TRACE(testing::Message() << cs.cents << (cs.multi ? " multi" : " single") << " room " << cs.room);
        std::vector<Outputs> res;
        int shortest = ReverbDattorro::MAX_CHUNK;
        for (int blk : {1, 64, 45})
        {
            ReverbDattorro rv;
            rv.set_sample_freq(22050);
            rv.set_room_size(cs.room);
            rv.set_pitch(cs.cents, cs.multi);
            rv.set_decay(0.7f);
            const int n = int(n0.size());
            Outputs o{std::vector<float>(size_t(n)), std::vector<float>(size_t(n))};
            for (int pos = 0; pos < n; pos += blk)
            {
                const int len = std::min(blk, n - pos);
                rv.process_block(n0.data() + pos, n1.data() + pos, o.l.data() + pos, o.r.data() + pos, len);
                if (blk == 64)
                {
                    shortest = std::min(shortest, rv.get_last_sub_block_len());
                }
            }
            res.push_back(std::move(o));
        }
        for (size_t k = 1; k < res.size(); ++k)
        {
            for (size_t i = 0; i < res[0].l.size(); ++i)
            {
                ASSERT_NEAR(res[k].l[i], res[0].l[i], 1e-5f) << "block run " << k << " sample " << i;
                ASSERT_NEAR(res[k].r[i], res[0].r[i], 1e-5f) << "block run " << k << " sample " << i;
            }
        }
        EXPECT_GE(shortest, 1);
        if (cs.room < 0.01f)
        {
            // Delays at Dmin (22 samples) bound the sub-blocks below 64.
            EXPECT_LT(shortest, ReverbDattorro::MAX_CHUNK);
        }
    }
}

TEST(ReverbDattorro, FreezeHoldsTheLoopAndFadesTheInputInAboutTenMilliseconds)
{
    const double fs = 44100;
    ReverbDattorro rv;
    rv.set_sample_freq(fs);
    rv.set_decay(0.5f);
    const std::vector<float> noise = blocks_test::make_noise(int(0.3 * fs), 31);
    std::vector<float> l(64), r(64);
    for (size_t pos = 0; pos + 64 <= noise.size(); pos += 64)
    {
        rv.process_block(noise.data() + pos, noise.data() + pos, l.data(), r.data(), 64);
    }
    rv.set_freeze(true);
    EXPECT_EQ(rv.get_freeze_target(), 1.0f);
    // The input keeps coming; 10 ms later the input gain 1 - amount is near 1/e, and 100 ms later
    // it is gone.
    const int n10 = int(0.01 * fs);
    for (int pos = 0; pos < n10; pos += 1)
    {
        rv.process_block(noise.data() + pos, noise.data() + pos, l.data(), r.data(), 1);
    }
    EXPECT_NEAR(1 - rv.get_freeze_amount(), std::exp(-1.0), 0.02);
    const std::vector<float> zero(64, 0.0f);
    for (int b = 0; b < int(0.1 * fs) / 64; ++b)
    {
        rv.process_block(noise.data() + 64 * b, noise.data() + 64 * b, l.data(), r.data(), 64);
    }
    EXPECT_LT(1 - rv.get_freeze_amount(), 1e-4);
    // Frozen with decay 0.5 (no damping filter here): the level holds over two seconds.
    auto level = [&](int blocks) {
        double e = 0;
        for (int b = 0; b < blocks; ++b)
        {
            rv.process_block(zero.data(), zero.data(), l.data(), r.data(), 64);
            for (int i = 0; i < 64; ++i)
            {
                e += double(l[size_t(i)]) * l[size_t(i)] + double(r[size_t(i)]) * r[size_t(i)];
            }
        }
        return 10 * std::log10(e / blocks);
    };
    const int half_s = int(0.5 * fs) / 64;
    const double first = level(half_s);
    level(2 * half_s);
    const double later = level(half_s);
    EXPECT_GT(first, -40.0);
    EXPECT_NEAR(later, first, 1.0);
    // Thawed, the stored decay returns: the tail falls.
    rv.set_freeze(false);
    level(half_s);
    EXPECT_LT(level(half_s), first - 6.0);
    // A restart takes the freeze amount to its target at once.
    rv.set_freeze(true);
    rv.restart_modulation();
    EXPECT_EQ(rv.get_freeze_amount(), 1.0f);
}
