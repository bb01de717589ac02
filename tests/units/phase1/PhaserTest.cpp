// Hilbert phaser: descriptor, the 90-degree pair's lanes and output order, the frequency shift
// of each row and direction, every row of the stereo routing table, hold, the chain lengths and
// their growth, the feedback and shaper limits, the LFO phase over an hour, empty blocks and bad
// input.

#include "units/phase1/Phaser.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace phase1_test
{

using namespace vad::pi::phase1;
using unit_rig::Rig;
using unit_rig::Signal;

TEST(PhaserDesc, MatchesTheParameterTable)
{
    PhaserDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "phaser1");
    EXPECT_EQ(info.name, "Phaser HT");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "modulation" }));
    EXPECT_EQ(info.chn_mode, 2);
    unit_rig::check_param_table<Phaser>({
        { 0, "S\nSpd\nSpeed", "Hz", 0.01, 100, 3, 0, 2, 2.5, "2.500" },
        { 1, "D\nDpt\nDepth", "", 0, 3, 0, 0, 0, 2, "16" },
        { 2, "F\nFdbk\nFdbk Lvl\nFdbk Level\nFeedback Level", "%", 0, 0.995, 0, 0, 0, 0.5, "50.0" },
        { 3, "C\nCol\nFdbk Col\nFdbk Color\nFeedback Color", "%", 0, 1, 0, 0, 0, 0.25, "90" },
        { 4, "M\nMix\nPh Mix\nPhase Mix", "%", 0, 1, 0, 0, 0.5, 0.25, "25.0" },
        { 5, "PO\nPh.Ofs\nOffset\nPhase Offset", "%", -1, 1, 0, 0, 0, -0.5, "-180" },
        { 6, "P\nPh.Set\nPhase Set", "\xC2\xB0", 0, 1, 0, 0, 0, 0.5, "180" },
        { 7, "H\nHold", "", 0, 1, 0, 0, 0, 1, "On" },
        { 8, "F\nFreq\nBPF F\nBPF Freq\nBand-Pass Filter Cutoff Frequency", "Hz", 40, 10240, 3, 0, 640, 1000, "1000" },
        { 9, "Q\nBPF Q\nBPF Selectivity\nBand-Pass Filter Selectivity", "", 0.1, 10, 0, 0, 0.1, 2.5, "2.5" },
        { 10, "Direction\nDir\nD", "", 0, 1, 0, 0, 0, 1, "Up" },
        { 11, "Mono phase mix\nMono mix\nMono\nM", "", 0, 1, 0, 0, 0, 1, "Mixed" },
        { 12, "Stereo phase mix\nStereo mix\nStereo\nS", "", 0, 2, 0, 0, 0, 2, "Bi-mono" },
        { 13, "All-pass delay\nAllP delay\nAP delay\nAP dly\nD", "us", 0, 0.0010000000474974513, 0, 0, 0, 0.00025,
          "250" },
        { 14, "All-pass coefficient\nAll-pass coef\nAllP coef\nAP coef\nC", "", -0.5, 0.5, 0, 0, -0.5, 0.25,
          "+0.25" },
    });
}

// One all-pass section y[n] = c (x[n] + y[n-2]) - x[n-2], in double.
struct Phase1Section
{
    double c, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x)
    {
        const double y = c * (x + y2) - x2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The pair as the lanes describe it: dst0 through c0, c4, ..., two samples, then c2, c6, ...;
// dst1 the input one sample later through c1, c5, ..., two samples, then c3, c7, ...
template <int N>
void check_pair_against_lanes()
{
    const double* coefs = PhasedVoice::use_coefs(N == 4 ? 0 : N == 8 ? 1 : N == 16 ? 2 : 3);
    Phase90Simd<N> pair;
    Phase90Interface& itf = pair;
    itf.set_coefs(coefs);
    EXPECT_EQ(itf.get_nbr_coefs(), N);
    std::vector<Phase1Section> p0, p1;
    for (int j : { 0, 2 })
        for (int k = 0; k < N / 4; ++k)
            p0.push_back({ double(float(coefs[4 * k + j])) });
    for (int j : { 1, 3 })
        for (int k = 0; k < N / 4; ++k)
            p1.push_back({ double(float(coefs[4 * k + j])) });
    const Signal x = unit_rig::noise(600, 1.0, 5);
    std::vector<double> a0(x.size()), a1(x.size());
    auto run_path = [&](std::vector<Phase1Section>& path, int delay_in, std::vector<double>& out) {
        std::vector<double> mid(x.size());
        const size_t half = path.size() / 2;
        for (size_t n = 0; n < x.size(); ++n)
        {
            double v = (long(n) - delay_in >= 0) ? double(x[n - size_t(delay_in)]) : 0.0;
            for (size_t s = 0; s < half; ++s)
                v = path[s].step(v);
            mid[n] = v;
            double w = n >= 2 ? mid[n - 2] : 0.0;
            for (size_t s = half; s < path.size(); ++s)
                w = path[s].step(w);
            out[n] = w;
        }
    };
    run_path(p0, 0, a0);
    run_path(p1, 1, a1);
    Signal d0(x.size()), d1(x.size());
    // Samples and blocks give the same outputs.
    for (size_t n = 0; n < 100; ++n)
        itf.process_sample(d0[n], d1[n], x[n]);
    itf.process_block(d0.data() + 100, d1.data() + 100, x.data() + 100, 500);
    for (size_t n = 0; n < x.size(); ++n)
    {
        ASSERT_NEAR(d0[n], a0[n], 2e-4) << N << " " << n;
        ASSERT_NEAR(d1[n], a1[n], 2e-4) << N << " " << n;
    }
}

TEST(PhaserPair, LanesAndOutputOrderFollowTheTwoAllPassPaths)
{
    check_pair_against_lanes<4>();
    check_pair_against_lanes<8>();
    check_pair_against_lanes<16>();
    check_pair_against_lanes<32>();
}

// Complex amplitude of f in y[from..to) under a Hann window (side lobes low enough to read a
// component a few hertz beside a strong one).
std::complex<double> phase1_tone(const Signal& y, double f, double fs, size_t from, size_t to)
{
    std::complex<double> acc = 0.0;
    double wsum = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * unit_rig::pi * double(i - from) / double(to - from));
        acc += w * double(y[i]) * std::exp(std::complex<double>(0.0, -2.0 * unit_rig::pi * f * double(i) / fs));
        wsum += w;
    }
    return acc * (2.0 / wsum);
}

TEST(PhaserPair, OutputsAreInQuadratureAcrossTheBand)
{
    // The phase difference is 90 degrees within the design's ripple, which shrinks with the
    // order: a few degrees for 4 coefficients (transition 0.01), tenths for 8 (0.001), and
    // hundredths for 16 and 32 (5e-5).
    for (int idx : { 0, 1, 2, 3 })
    {
        const double fs = 44100.0;
        const double* coefs = PhasedVoice::use_coefs(idx);
        for (double f : { 1000.0, 5000.0 })
        {
            Phase90Simd<32> p32;
            Phase90Simd<4> p4;
            Phase90Simd<8> p8;
            Phase90Simd<16> p16;
            Phase90Interface* arr[4] = { &p4, &p8, &p16, &p32 };
            Phase90Interface& p = *arr[idx];
            p.set_coefs(coefs);
            const Signal x = unit_rig::sine(f, fs, 16384);
            Signal d0(x.size()), d1(x.size());
            p.process_block(d0.data(), d1.data(), x.data(), int(x.size()));
            const auto t0 = phase1_tone(d0, f, fs, 8192, 16384);
            const auto t1 = phase1_tone(d1, f, fs, 8192, 16384);
            const double deg = std::remainder(std::arg(t0 / t1) * 180.0 / unit_rig::pi, 360.0);
            const double tol[4] = { 3.0, 0.5, 0.1, 0.05 };
            EXPECT_NEAR(std::fabs(deg), 90.0, tol[idx]) << idx << " " << f;
            EXPECT_NEAR(std::abs(t0), 1.0, 0.01);
        }
    }
}

// A phaser with the band-pass off and mix 1, running a sine.
std::vector<Signal> phase1_shift(double f, double speed, bool up, size_t n = 32768)
{
    Rig<Phaser> rig;
    rig.set_nat(Param_PHASE_MIX, 1.0);
    rig.set_nat(Param_SPEED, speed);
    rig.set_nat(Param_DEPTH, 3);
    rig.set_nat(Param_DIRECTION, up ? 1 : 0);
    const Signal x = unit_rig::sine(f, 44100.0, n, 0.25);
    return rig.run(x, x);
}

double phase1_level(const Signal& y, double f)
{
    return std::abs(phase1_tone(y, f, 44100.0, 8192, y.size()));
}

TEST(Phaser, RowsAreTheSineShiftedByTheLfoRateOneWayEach)
{
    const double f = 1000.0, s = 20.0;
    for (bool up : { false, true })
    {
        const auto y = phase1_shift(f, s, up);
        // "Spat mix": output 0 gets row 0, output 1 row 1; Up swaps the directions.
        const Signal& lower = up ? y[1] : y[0];
        const Signal& upper = up ? y[0] : y[1];
        EXPECT_GT(phase1_level(lower, f - s), 0.2) << up;
        EXPECT_LT(phase1_level(lower, f + s), 0.002) << up;
        EXPECT_GT(phase1_level(upper, f + s), 0.2) << up;
        EXPECT_LT(phase1_level(upper, f - s), 0.002) << up;
        EXPECT_LT(phase1_level(lower, f), 0.002) << up;
    }
}

TEST(Phaser, WithoutFeedbackTheRowsArePureProductsOfThePairAndTheOscillator)
{
    // Hold on at a set phase: after the first block's glide the angle stays at the phase set,
    // and each row is the shaped sum or difference of I cos and Q sin.
    const float fs = 44100.0f;
    std::vector<float> osc(4 * 64);
    PhasedVoice v;
    v.reset(fs, osc.data(), 64, 64);
    v.hold_flag = true;
    v.phase_set = 1.0f;
    v.phase_total = 1.0f;
    v.step_dirty = true;
    Phase90Simd<4> ref;
    ref.set_coefs(PhasedVoice::use_coefs(0));
    const Signal x = unit_rig::noise(64 * 4, 0.5, 9);
    for (int b = 0; b < 4; ++b)
    {
        Signal r0(64), r1(64), i_ref(64), q_ref(64);
        float* rows[2] = { r0.data(), r1.data() };
        v.process_block(rows, x.data() + 64 * b, 64);
        ref.process_block(i_ref.data(), q_ref.data(), x.data() + 64 * b, 64);
        EXPECT_EQ(v.get_fdbk_state(), 0.0f);
        if (b == 0)
            continue;
        const double c = std::cos(1.0), s = std::sin(1.0);
        for (int i = 0; i < 64; ++i)
        {
            const double a = i_ref[size_t(i)] * c, q = q_ref[size_t(i)] * s;
            ASSERT_NEAR(r0[size_t(i)], PhasedVoice::shape(float(a + q)), 2e-5) << b << " " << i;
            ASSERT_NEAR(r1[size_t(i)], PhasedVoice::shape(float(a - q)), 2e-5) << b << " " << i;
        }
    }
    // With feedback the same voice leaves the open loop and feeds back.
    v.fdbk_lvl = 0.5f;
    Signal r0(64), r1(64);
    float* rows[2] = { r0.data(), r1.data() };
    v.process_block(rows, x.data(), 64);
    EXPECT_NE(v.get_fdbk_state(), 0.0f);
}

TEST(Phaser, WithHoldTheNotchesSitWhereThePairsPhaseMinusTheHeldAngleReaches180Degrees)
{
    // Row 0 is I cos(angle) + Q sin(angle) at the held angle: where the pair is in quadrature,
    // the input turned by the pair's phase minus the angle, and half dry plus half of it cancels
    // where that difference is 180 degrees. Below the pair's band (441 Hz for 4 coefficients)
    // the two responses are used as they are.
    const double fs = 44100.0, set = 0.2;
    const double theta = 2.0 * unit_rig::pi * set;
    Phase90Simd<4> pair;
    pair.set_coefs(PhasedVoice::use_coefs(0));
    for (double f : { 150.0, 700.0, 2100.0, 5300.0, 9900.0 })
    {
        std::complex<double> h[2];
        for (int k = 0; k < 2; ++k)
        {
            pair.clear_buffers();
            h[k] = unit_rig::measure_response(
                [&](const Signal& x) {
                    Signal i_out(x.size()), q_out(x.size());
                    pair.process_block(i_out.data(), q_out.data(), x.data(), int(x.size()));
                    return k == 0 ? i_out : q_out;
                },
                f, fs);
        }
        const double want = std::abs(0.5 + 0.5 * (h[0] * std::cos(theta) + h[1] * std::sin(theta)));
        if (f > 441.0)
        {
            const double turn = std::arg(h[0]) - theta;
            EXPECT_NEAR(want, std::abs(0.5 + 0.5 * std::polar(1.0, turn)), 0.01) << f;
        }
        const auto got = unit_rig::measure_response(
            [&](const Signal& x) {
                Rig<Phaser> rig(fs);
                rig.set_nat(Param_HOLD, 1);
                rig.set_nat(Param_PHASE_SET, set);
                return rig.run_mono(x);
            },
            f, fs);
        EXPECT_NEAR(std::abs(got), want, 0.01) << f;
    }
}

TEST(Phaser, HoldKeepsTheLfoAngleAndPhaseSetStillGlides)
{
    Rig<Phaser> rig;
    rig.set_nat(Param_HOLD, 1);
    rig.run_mono(unit_rig::noise(640, 0.3));
    const float held = rig.unit->use_voice(0).get_lfo_phase();
    rig.run_mono(unit_rig::noise(640, 0.3));
    EXPECT_EQ(rig.unit->use_voice(0).get_lfo_phase(), held);
    // With hold on, a sine comes out as a sine of the same frequency scaled by the held angle.
    Rig<Phaser> h;
    h.set_nat(Param_HOLD, 1);
    h.set_nat(Param_PHASE_MIX, 1.0);
    h.set_nat(Param_PHASE_SET, 0.25);
    const Signal x = unit_rig::sine(1000.0, 44100.0, 16384, 0.25);
    const auto y = h.run(x, x);
    EXPECT_GT(phase1_level(y[0], 1000.0), 0.2);
}

TEST(Phaser, EveryRowOfTheRoutingTable)
{
    // Output c is dry_c (input c, or input 0 with one input) plus the voices' rows, measured
    // against stand-alone voices run on the same sources with the same settings.
    struct Case
    {
        int nbr_in, nbr_out, stereo, mono;
        // Per output: weights of (voice 0 row 0, voice 0 row 1, voice 1 row 0, voice 1 row 1).
        float w[2][4];
        bool mono_source; // voice 0 runs on (in0 + in1) / 2
    };
    const Case cases[] = {
        { 2, 2, 0, 0, { { 1, 0, 0, 0 }, { 0, 1, 0, 0 } }, true },
        { 2, 2, 0, 1, { { 1, 0, 0, 0 }, { 0, 1, 0, 0 } }, true },
        { 2, 2, 1, 0, { { 1, 0, 0, 0 }, { 0, 0, 0, 1 } }, false },
        { 2, 2, 1, 1, { { 1, 0, 0, 0 }, { 0, 0, 0, 1 } }, false },
        { 2, 2, 2, 0, { { 2, 0, 0, 0 }, { 0, 0, 2, 0 } }, false },
        { 2, 2, 2, 1, { { 1, 1, 0, 0 }, { 0, 0, 1, 1 } }, false },
        { 1, 1, 0, 0, { { 1, 0, 0, 0 }, { 0, 0, 0, 0 } }, false },
        { 1, 1, 2, 1, { { 1, 1, 0, 0 }, { 0, 0, 0, 0 } }, false },
        { 1, 2, 2, 0, { { 1, 0, 0, 0 }, { 1, 0, 0, 0 } }, false },
        { 1, 2, 0, 0, { { 1, 0, 0, 0 }, { 0, 1, 0, 0 } }, false },
        { 1, 2, 2, 1, { { 1, 0, 0, 0 }, { 0, 1, 0, 0 } }, false },
        { 2, 1, 0, 0, { { 1, 0, 0, 0 }, { 0, 0, 0, 0 } }, true },
        { 2, 1, 0, 1, { { 1, 1, 0, 0 }, { 0, 0, 0, 0 } }, true },
        { 2, 1, 1, 0, { { 1, 0, 0, 0 }, { 0, 0, 0, 0 } }, false }, // voice 1 has no output
    };
    const float fs = 44100.0f;
    const int n = 64;
    const Signal l = unit_rig::noise(n * 8, 0.4, 11), r = unit_rig::noise(n * 8, 0.4, 12);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.nbr_in) + "/" + std::to_string(c.nbr_out) + " stereo " + std::to_string(c.stereo)
                     + " mono " + std::to_string(c.mono));
        Rig<Phaser> rig(fs);
        rig.set_nat(Param_STEREO_MIX, c.stereo);
        rig.set_nat(Param_MONO_MIX, c.mono);
        std::vector<float> osc(4 * 64);
        PhasedVoice ref[2];
        for (PhasedVoice& v : ref)
        {
            v.reset(fs, osc.data(), 64, 64);
            v.lfo_freq = 2.0f;
            v.lfo_step = 6.2831855f * 2.0f / fs;
            v.ap_coef = -0.5f;
        }
        for (int b = 0; b < 8; ++b)
        {
            const float* in[2] = { l.data() + n * b, r.data() + n * b };
            Signal o0(n), o1(n);
            float* out[2] = { o0.data(), o1.data() };
            rig.block(in, out, n, c.nbr_in, c.nbr_out);
            Signal src0(n), rows[2][2] = { { Signal(n), Signal(n) }, { Signal(n), Signal(n) } };
            for (int i = 0; i < n; ++i)
                src0[size_t(i)] = c.mono_source ? 0.5f * (in[0][i] + in[1][i]) : in[0][i];
            float* d0[2] = { rows[0][0].data(), rows[0][1].data() };
            ref[0].process_block(d0, src0.data(), n);
            const bool two = (c.nbr_in >= 2 && c.stereo != 0);
            if (two)
            {
                float* d1[2] = { rows[1][0].data(), rows[1][1].data() };
                ref[1].process_block(d1, in[1], n);
            }
            const float* outs[2] = { o0.data(), o1.data() };
            for (int oc = 0; oc < c.nbr_out; ++oc)
                for (int i = 0; i < n; ++i)
                {
                    const int k = (c.nbr_out <= c.nbr_in) ? oc : 0;
                    float want = 0.5f * in[k][i];
                    want += 0.5f * (c.w[oc][0] * rows[0][0][size_t(i)] + c.w[oc][1] * rows[0][1][size_t(i)]);
                    if (two)
                        want += 0.5f * (c.w[oc][2] * rows[1][0][size_t(i)] + c.w[oc][3] * rows[1][1][size_t(i)]);
                    ASSERT_NEAR(outs[oc][i], want, 1e-5f) << "block " << b << " out " << oc << " i " << i;
                }
        }
    }
}

TEST(Phaser, ChainLengthsFollowTheDelayAndGrowFromTheLastStage)
{
    struct Case
    {
        double d; // samples
        int len;
        bool partial;
    };
    const float fs = 44100.0f;
    for (const Case& c : { Case { 0.0, 0, false }, Case { 0.001, 0, false }, Case { 2.5, 3, true },
                           Case { 2.0005, 2, false }, Case { 3.0, 3, false }, Case { 44.1, 45, true } })
    {
        std::vector<float> osc(4 * 64);
        PhasedVoice v;
        v.reset(fs, osc.data(), 64, 64);
        v.ap_delay = float(c.d / fs);
        v.ap_coef = 0.3f;
        v.ap_chain_dirty = true;
        Signal x(64, 0.1f), r0(64), r1(64);
        float* rows[2] = { r0.data(), r1.data() };
        v.process_block(rows, x.data(), 64);
        EXPECT_EQ(v.get_chain_len(), c.len) << c.d;
        EXPECT_EQ(v.get_chain_capacity(), 45);
        if (c.len > 0)
        {
            const float frac = float(c.d / fs * fs) - float(c.len - 1);
            const float want = c.partial ? 1.0f + (0.3f - 1.0f) * frac : 0.3f;
            EXPECT_NEAR(v.get_chain_coef(c.len - 1), want, 1e-3f) << c.d;
            for (int i = 0; i + 1 < c.len; ++i)
                EXPECT_EQ(v.get_chain_coef(i), 0.3f);
        }
    }
    // Growing: the new stages start from the last stage's memory.
    std::vector<float> osc(4 * 64);
    PhasedVoice v;
    v.reset(fs, osc.data(), 64, 64);
    v.ap_delay = 2.0f / fs;
    v.ap_coef = -0.4f;
    Signal x = unit_rig::noise(64, 0.5), r0(64), r1(64);
    float* rows[2] = { r0.data(), r1.data() };
    v.process_block(rows, x.data(), 64);
    const float last = v.get_chain_mem(1);
    v.ap_delay = 5.0f / fs;
    v.ap_chain_dirty = true;
    Signal none(0);
    v.process_block(rows, x.data(), 1);
    EXPECT_EQ(v.get_chain_len(), 5);
    // After one sample the copies have each moved by one step from the same memory.
    EXPECT_NE(v.get_chain_mem(4), 0.0f);
    EXPECT_NEAR(v.get_chain_mem(4), v.get_chain_mem(3), std::fabs(last) + 1.0f);
}

TEST(Phaser, FeedbackClipAndShaperLimits)
{
    EXPECT_FLOAT_EQ(PhasedVoice::clip_feedback(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(PhasedVoice::clip_feedback(-1.5f), -1.0f);
    EXPECT_FLOAT_EQ(PhasedVoice::clip_feedback(100.0f), 1.0f);
    EXPECT_FLOAT_EQ(PhasedVoice::clip_feedback(0.0f), 0.0f);
    struct Case
    {
        float x, y;
    };
    for (const Case& c : { Case { 2.0f, 1.0f }, Case { -5.0f, -2.5f }, Case { 0.0f, 0.0f }, Case { 3.0f, 1.0f },
                           Case { -7.0f, -2.5f }, Case { 1.0f, 0.75f }, Case { -1.0f, -0.9f } })
        EXPECT_FLOAT_EQ(PhasedVoice::shape(c.x), c.y) << c.x;
    // A loud input with the highest feedback keeps the fed-back sample within +-1.
    Rig<Phaser> rig;
    rig.set_nat(Param_FDBK_LEVEL, 0.995);
    rig.set_nat(Param_FDBK_COLOR, 0.3);
    const Signal x = unit_rig::noise(8192, 50.0);
    for (size_t pos = 0; pos < x.size(); pos += 64)
    {
        rig.run_mono(Signal(x.begin() + long(pos), x.begin() + long(pos + 64)));
        ASSERT_LE(std::fabs(rig.unit->use_voice(0).get_fdbk_state()), 1.0f);
    }
}

TEST(Phaser, LfoPhaseStaysInOneTurnAtItsSpeedThroughAnHour)
{
    for (double speed : { 2.0, 100.0 })
    {
        const float step = float(6.2831855 * speed / 44100.0) * 64.0f;
        const long updates = long(3600.0 * 44100.0 / 64.0);
        float p = 0.0f;
        double travelled = 0.0;
        for (long i = 0; i < updates; ++i)
        {
            const float q = PhasedVoice::advance_phase(p, step);
            ASSERT_GE(q, 0.0f);
            ASSERT_LT(q, 6.2831855f);
            if (i >= updates - 1000)
            {
                double d = double(q) - double(p);
                if (d < 0)
                    d += 6.2831855;
                travelled += d;
            }
            p = q;
        }
        EXPECT_NEAR(travelled / 1000.0 / step, 1.0, 1e-3) << speed;
    }
    // Negative steps (direction Up) and steps longer than a turn wrap too.
    EXPECT_NEAR(PhasedVoice::advance_phase(0.1f, -0.3f), 6.2831855f - 0.2f, 1e-5f);
    EXPECT_NEAR(PhasedVoice::advance_phase(1.0f, 20.0f), std::fmod(21.0, 6.2831855), 1e-4f);
}

TEST(Phaser, EmptyBlocksApplyEventsOnlyAndOneOutputSkipsTheMissingChannel)
{
    Rig<Phaser> a, b;
    const Signal x = unit_rig::noise(1024, 0.3);
    const auto ya = a.run(x, x, 64);
    const auto yb = b.run(x, x, 0); // an empty block before each block
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(ya[0][i], yb[0][i]) << i;
    Rig<Phaser> c;
    c.set_nat(Param_STEREO_MIX, 1);
    Signal o0(64), guard(64, 5.0f);
    const float* in[2] = { x.data(), x.data() + 64 };
    float* out[2] = { o0.data(), guard.data() };
    c.block(in, out, 64, 2, 1);
    for (float v : guard)
        ASSERT_EQ(v, 5.0f);
}

TEST(Phaser, ExtremeInputAndParametersGiveFiniteBoundedOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const size_t n = 2048;
    Signal step(n);
    for (size_t i = 0; i < n; ++i)
        step[i] = (i / 256 % 2) ? -1e5f : 1e5f;
    const Signal inputs[] = { Signal(n, 0.0f), unit_rig::noise(n, 1.0), Signal(n, 1.0f), Signal(n, -1.0f), step };
    for (double fs : { 2000.0, 8000.0, 44100.0, 192000.0 })
        for (float v : { 0.0f, 1.0f, -1.0f, 2.0f, nan })
            for (const Signal& x : inputs)
            {
                Rig<Phaser> rig(fs);
                for (int i = 0; i < Param_NBR_ELT; ++i)
                    rig.set_nrm(i, v);
                const auto y = rig.run(x, x, 61);
                float in_peak = 0.0f;
                for (float s : x)
                    in_peak = std::max(in_peak, std::fabs(s));
                for (const Signal& c : y)
                    for (float s : c)
                    {
                        ASSERT_TRUE(std::isfinite(s)) << v << " " << fs;
                        // Dry at most the input, each wet row within the shaper's -2.5..1.
                        ASSERT_LE(std::fabs(s), in_peak + 5.0f) << v << " " << fs;
                    }
            }
}

} // namespace phase1_test
