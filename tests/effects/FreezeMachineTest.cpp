// The freeze machine with its real spectral-freeze units: the freeze position law and the slot
// switching times, captures handed to the slaves once each, the report one frame after the first
// hand-over and the equal-power takeover of the texture, the scan window, rate changes, extreme
// input and the wrapper shell (gates, dry/wet, on/off).

#include "effects/own/MR_FreezeMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace freeze_machine_test
{

// The parameters that act, as the slot passes them (constant unless a buffer is given).
struct Settings
{
    float freeze = 0.0f;
    float level = 1.0f;
    float timeGap = 0.0f;
    float scan = 0.0f;
    float scanQ = 0.0f;
    float dryWet = 1.0f;
    bool on = true;
    float cry = 0.0f;
    const float* freezeValues = nullptr; // 64 values varying within the block
};

struct Machine
{
    explicit Machine (double rate) : m (std::make_unique<MR_FreezeMachine> (rate, 64)) {}

    void run (float* l, float* r, const Settings& s, int n)
    {
        std::fill (freeze, freeze + 64, s.freeze);
        std::fill (level, level + 64, s.level);
        std::fill (scan, scan + 64, s.scan);
        std::fill (dw, dw + 64, s.dryWet);
        std::fill (other, other + 64, 0.5f);
        const float* fz = s.freezeValues != nullptr ? s.freezeValues : freeze;
        const int64_t fv = s.freezeValues != nullptr ? 1 : 0;
        const float c = s.cry;
        m->filter_FreezeMachine (l, r, fz, fv, 0.5f, false, other, 0, c, c, c, c, false, 0.5f, 0.5f, level, 0, level, 0,
                                 level, 0, level, 0, s.timeGap, scan, 0, s.scanQ, other, 0, other, 0, other, 0, 0,
                                 0.0f, other, 0, 0, false, 0.5f, true, true, false, c, c, c, c, c, c, c, c, c, c, c, c,
                                 other, 0, other, 0, other, 0, other, 0, -1, dw, 0, s.on, n);
    }

    std::unique_ptr<MR_FreezeMachine> m;
    float freeze[64], level[64], scan[64], dw[64], other[64];
};

// A two-sine stereo test signal.
struct Signal
{
    explicit Signal (double rate) : fs (rate) {}
    void fill (float* l, float* r, int n)
    {
        for (int i = 0; i < n; ++i, ++t)
        {
            const double x = 2.0 * 3.14159265358979 * (double) t / fs;
            l[i] = (float) (0.3 * std::sin (440.0 * x) + 0.1 * std::sin (1250.0 * x));
            r[i] = (float) (0.3 * std::sin (660.0 * x) + 0.1 * std::sin (1900.0 * x));
        }
    }
    double fs;
    long t = 0;
};

double rms (const std::vector<float>& v, size_t from, size_t len)
{
    double s = 0.0;
    for (size_t i = from; i < from + len; ++i)
        s += (double) v[i] * v[i];
    return std::sqrt (s / (double) len);
}

} // namespace freeze_machine_test

using namespace freeze_machine_test;

TEST (FreezeMachine, AtRestTheOutputIsTheInputAndNoSlotSwitches)
{
    Machine fm (44100.0);
    Signal sig (44100.0);
    for (int b = 0; b < 200; ++b)
    {
        float l[64], r[64], inL[64], inR[64];
        sig.fill (inL, inR, 64);
        std::copy (inL, inL + 64, l);
        std::copy (inR, inR + 64, r);
        fm.run (l, r, Settings {}, 64);
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_EQ (l[i], inL[i]);
            ASSERT_EQ (r[i], inR[i]);
        }
    }
    EXPECT_EQ (fm.m->freeze_position, 0.0f);
    EXPECT_EQ (fm.m->dry_env.stride, 0);
    EXPECT_EQ (fm.m->dry_env.val[0], 1.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (fm.m->slot_switch[k], 0.0f);
}

// The samples at which each slot's switch turns on (or off) while the machine runs
// one-sample blocks.
struct SwitchTimes
{
    long on[4] = { -1, -1, -1, -1 };
    long off[4] = { -1, -1, -1, -1 };
};

SwitchTimes freeze_machine_switch_times (Machine& fm, Signal& sig, const Settings& s, long samples)
{
    SwitchTimes t;
    for (long i = 0; i < samples; ++i)
    {
        float before[4];
        std::copy (fm.m->slot_switch, fm.m->slot_switch + 4, before);
        float l[1], r[1];
        sig.fill (l, r, 1);
        fm.run (l, r, s, 1);
        for (int k = 0; k < 4; ++k)
        {
            if (before[k] == 0.0f && fm.m->slot_switch[k] == 1.0f && t.on[k] < 0)
                t.on[k] = i;
            if (before[k] == 1.0f && fm.m->slot_switch[k] == 0.0f && t.off[k] < 0)
                t.off[k] = i;
        }
    }
    return t;
}

TEST (FreezeMachine, SlotsSwitchOnAQuarterOfTheRiseTimeApartAndOffOverATenthOfASecond)
{
    struct Case { double rate; float gap; };
    // Rise time 8 g^4 + 0.05 s: 0.05 s at g = 0, 0.55 s at g = 0.5 (the "Vevodave" default).
    const Case cases[] = { { 44100.0, 0.0f }, { 48000.0, 0.5f }, { 8000.0, 0.25f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.gap);
        Machine fm (c.rate);
        Signal sig (c.rate);
        Settings s;
        s.freeze = 1.0f;
        s.timeGap = c.gap;
        const double rise = 8.0 * std::pow ((double) c.gap, 4.0) + 0.05;
        const SwitchTimes up = freeze_machine_switch_times (fm, sig, s, (long) (rise * c.rate) + 10);
        EXPECT_EQ (up.on[0], 0);
        for (int k = 1; k < 4; ++k)
            // The position accumulates in single precision: a few samples over a long rise.
            EXPECT_NEAR ((double) up.on[k], 0.25 * rise * c.rate * k, 1.0 + 5e-4 * rise * c.rate);
        EXPECT_EQ (fm.m->freeze_position, 4.0f);

        // Release: slot 3 off when the position reaches 3 (25 ms), ... slot 0 at 0 (0.1 s).
        s.freeze = 0.0f;
        const SwitchTimes down = freeze_machine_switch_times (fm, sig, s, (long) (0.1 * c.rate) + 10);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR ((double) down.off[k], 0.025 * (4 - k) * c.rate - 1.0, 1.5);
        EXPECT_EQ (fm.m->freeze_position, 0.0f);
        EXPECT_EQ (fm.m->dry_env.val[0], 1.0f);
    }
}

TEST (FreezeMachine, AVaryingFreezeMovesThePositionSampleBySample)
{
    Machine fm (44100.0);
    float ramp[64];
    for (int i = 0; i < 64; ++i)
        ramp[i] = i < 32 ? 1.0f : 0.0f;
    Settings s;
    s.freezeValues = ramp;
    float l[64] = {}, r[64] = {};
    fm.run (l, r, s, 64);
    // 32 rising steps of 4 / (0.05 fs), then 32 falling steps of 40 / fs.
    const float up = 32.0f * 4.0f / (0.05f * 44100.0f);
    const float down = 32.0f * 40.0f / 44100.0f;
    EXPECT_NEAR (fm.m->freeze_position, std::max (0.0f, up - down), 1e-5f);
    EXPECT_EQ (fm.m->slot_switch[0], 1.0f);
    EXPECT_EQ (fm.m->slot_switch[1], 0.0f);
}

TEST (FreezeMachine, AHalfFreezeHoldsTwoSlotsAndTheTextureTakesOverWithoutAHole)
{
    const double fs = 44100.0;
    Machine fm (fs);
    Signal sig (fs);
    Settings s;
    s.freeze = 0.5f;
    const int blocks = 420; // 0.61 s
    std::vector<float> in, out;
    long reportSample = -1;
    long handoverSample = -1;
    for (int b = 0; b < blocks; ++b)
    {
        float l[64], r[64], inL[64], inR[64];
        sig.fill (inL, inR, 64);
        std::copy (inL, inL + 64, l);
        std::copy (inR, inR + 64, r);
        fm.run (l, r, s, 64);
        // The position holds at 2: the master never starts a capture of slot 2.
        ASSERT_EQ (fm.m->master->use_chn (0).slot_arr[2].state, 0) << b;
        if (handoverSample < 0 && fm.m->handover_count[0] == 1)
            handoverSample = (long) b * 64;
        if (reportSample < 0 && fm.m->reported)
            reportSample = (long) b * 64;
        for (int i = 0; i < 64; ++i)
        {
            in.push_back (inL[i]);
            out.push_back (l[i]);
            // Until the report the block is the input, bit for bit.
            if (! fm.m->reported)
            {
                ASSERT_EQ (l[i], inL[i]) << b;
                ASSERT_EQ (r[i], inR[i]) << b;
            }
        }
    }
    EXPECT_EQ (fm.m->freeze_position, 2.0f);
    EXPECT_EQ (fm.m->slot_gain[2].at (63), 0.0f);
    EXPECT_EQ (fm.m->slot_switch[0], 1.0f);
    EXPECT_EQ (fm.m->slot_switch[1], 1.0f);
    EXPECT_EQ (fm.m->slot_switch[2], 0.0f);
    EXPECT_EQ (fm.m->slot_switch[3], 0.0f);
    EXPECT_TRUE (fm.m->slot_active[0]);
    EXPECT_TRUE (fm.m->slot_active[1]);
    EXPECT_FALSE (fm.m->slot_active[2]);
    // Each slave of a switched slot got its capture once.
    EXPECT_EQ (fm.m->handover_count[0], 1);
    EXPECT_EQ (fm.m->handover_count[1], 1);
    EXPECT_EQ (fm.m->handover_count[2], 0);
    ASSERT_GE (handoverSample, 0);
    // The report comes one frame after the first hand-over.
    EXPECT_EQ (reportSample - handoverSample, 4096);
    EXPECT_EQ (fm.m->slaves[0]->reported_freq, 1.0f);
    // After the fade-in the dry share is the position's: (4 - 2) / 4.
    EXPECT_EQ (fm.m->fade_in, 1.0f);
    EXPECT_EQ (fm.m->dry_env.stride, 0);
    EXPECT_EQ (fm.m->dry_env.val[0], 0.5f);

    // Short-term RMS never falls into a hole across the takeover, and the texture carries the
    // signal's level (the captured sines played back at about their level).
    const double inRms = rms (in, 0, 4096);
    double lowest = 1e9;
    for (size_t w = 0; w + 1024 <= out.size(); w += 256)
        lowest = std::min (lowest, rms (out, w, 1024));
    EXPECT_GT (lowest, 0.6 * inRms);
    const double tail = rms (out, out.size() - 4096, 4096);
    // Each slave plays its slot at full slot gain (2) with the unit's makeup (2 for one slot of
    // gain 1): about 4 x the captured level. Two slots of the same sines summed with unrelated
    // phases, at dry share 0.5: sqrt(0.5 + 0.5 x 2 x 16) = 4.06 x the input.
    EXPECT_GT (tail, 2.6 * inRms);
    EXPECT_LT (tail, 5.5 * inRms);
    RecordProperty ("TextureToInputRms", std::to_string (tail / inRms));
}

TEST (FreezeMachine, AFreezeBackToZeroClosesTheWetPathAndARecaptureIsHandedOverAgain)
{
    const double fs = 32000.0;
    Machine fm (fs);
    Signal sig (fs);
    Settings s;
    s.freeze = 1.0f;
    auto run_blocks = [&] (int count) {
        for (int b = 0; b < count; ++b)
        {
            float l[64], r[64];
            sig.fill (l, r, 64);
            fm.run (l, r, s, 64);
        }
    };
    run_blocks (300);
    ASSERT_TRUE (fm.m->reported);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE (fm.m->slot_active[k]) << k;
        EXPECT_EQ (fm.m->handover_count[k], 1) << k;
    }
    // Full freeze: the output is the texture alone, the input is gone.
    {
        float l[64], r[64];
        sig.fill (l, r, 64);
        const float inL0 = l[0];
        fm.run (l, r, s, 64);
        EXPECT_EQ (fm.m->dry_env.val[0], 0.0f);
        EXPECT_EQ (fm.m->dry_env.stride, 0);
        EXPECT_NE (l[0], inL0);
    }
    s.freeze = 0.0f;
    run_blocks (80); // 0.16 s: down in 0.1 s, then the constant-0 shortcut
    EXPECT_FALSE (fm.m->reported);
    EXPECT_EQ (fm.m->fade_in, 0.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE (fm.m->slot_active[k]) << k;
    {
        float l[64], r[64], inL[64];
        sig.fill (l, r, 64);
        std::copy (l, l + 64, inL);
        fm.run (l, r, s, 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (l[i], inL[i]);
    }
    s.freeze = 1.0f;
    run_blocks (300);
    EXPECT_TRUE (fm.m->reported);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (fm.m->handover_count[k], 2) << k;
}

TEST (FreezeMachine, ScanWindowsFollowTheirLaw)
{
    struct Case { float q; float scan; float target[4]; };
    // Width 1: only the slot at the scan position (a quarter turn gives 0; at 0.125 2d = a).
    // Width 0.25: w = 1 - 3d, a quarter turn away 0.25 (target 0.5), opposite 0.
    // Width 0.5: a triangle reaching 0 a quarter turn away.
    const Case cases[] = {
        { 1.0f, 0.0f, { 1.0f, 0.0f, 0.0f, 0.0f } },
        { 1.0f, 0.125f, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { 0.25f, 0.0f, { 1.0f, 0.5f, 0.0f, 0.5f } },
        { 0.5f, 0.125f, { std::sqrt (0.5f), std::sqrt (0.5f), 0.0f, 0.0f } },
        { 0.5f, 0.75f, { 0.0f, 0.0f, 0.0f, 1.0f } },
    };
    const double fs = 32000.0;
    Machine fm (fs);
    Signal sig (fs);
    Settings s;
    s.freeze = 1.0f;
    for (int b = 0; b < 300; ++b)
    {
        float l[64], r[64];
        sig.fill (l, r, 64);
        fm.run (l, r, s, 64);
    }
    ASSERT_TRUE (fm.m->slot_active[3]);
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.q << " " << c.scan);
        s.scanQ = c.q;
        s.scan = c.scan;
        // 2 ms slew per full range: 3 blocks of 64 reach any target at 32 kHz.
        for (int b = 0; b < 3; ++b)
        {
            float l[64], r[64];
            sig.fill (l, r, 64);
            fm.run (l, r, s, 64);
        }
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (fm.m->scan_weight[k], c.target[k], 1e-5f) << k;
            EXPECT_NEAR (fm.m->slot_gain[k].at (63), c.target[k], 1e-5f) << k;
        }
    }
    // The weight moves at most 500 / fs per sample.
    s.scanQ = 1.0f;
    s.scan = 0.0f;
    float l[64], r[64];
    sig.fill (l, r, 64);
    fm.run (l, r, s, 64);
    EXPECT_NEAR (fm.m->scan_weight[0], 64.0f * 500.0f / 32000.0f, 1e-4f);
    EXPECT_NEAR (fm.m->slot_gain[0].val[0], 500.0f / 32000.0f, 1e-5f);
}

TEST (FreezeMachine, TheShellGatesMixesDryWetAndFadesOnOff)
{
    Machine fm (48000.0);
    Signal sig (48000.0);
    float l[64], r[64], inL[64], inR[64];
    // Off from level 0: unchanged, nothing runs.
    Settings s;
    s.on = false;
    s.freeze = 1.0f;
    sig.fill (inL, inR, 64);
    std::copy (inL, inL + 64, l);
    std::copy (inR, inR + 64, r);
    fm.run (l, r, s, 64);
    EXPECT_EQ (fm.m->on_off_level, 0.0f);
    EXPECT_EQ (fm.m->freeze_position, 0.0f);
    // Dry/wet constant 0: unchanged, the position does not move.
    s.on = true;
    s.dryWet = 0.0f;
    fm.run (l, r, s, 64);
    EXPECT_EQ (fm.m->freeze_position, 0.0f);
    EXPECT_EQ (fm.m->on_off_level, 0.005f);
    // Dry/wet 0.5 before the report: dry plus the (still live) wet doubles the input, faded on.
    s.dryWet = 0.5f;
    s.freeze = 0.0f;
    for (int b = 0; b < 5; ++b)
    {
        sig.fill (inL, inR, 64);
        std::copy (inL, inL + 64, l);
        std::copy (inR, inR + 64, r);
        fm.run (l, r, s, 64);
    }
    EXPECT_EQ (fm.m->on_off_level, 1.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (l[i], 2.0f * inL[i]);
}

TEST (FreezeMachine, RateChangesKeepTheMachineStateAndRecapture)
{
    Machine fm (44100.0);
    Signal sig (44100.0);
    Settings s;
    s.freeze = 1.0f;
    for (int b = 0; b < 320; ++b)
    {
        float l[64], r[64];
        sig.fill (l, r, 64);
        fm.run (l, r, s, 64);
    }
    ASSERT_TRUE (fm.m->reported);
    fm.m->set_Samplerate (96000.0);
    EXPECT_EQ (fm.m->freeze_position, 4.0f);
    EXPECT_TRUE (fm.m->reported);
    EXPECT_EQ (fm.m->slot_switch[2], 1.0f);
    EXPECT_EQ (fm.m->master->get_sample_freq(), 96000.0f);
    EXPECT_FLOAT_EQ (fm.m->release_step, 40.0f / 96000.0f);
    // The units lost their captures: the master captures anew and hands each slot over again.
    Signal sig2 (96000.0);
    for (int b = 0; b < 500; ++b)
    {
        float l[64], r[64];
        sig2.fill (l, r, 64);
        fm.run (l, r, s, 64);
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE (std::isfinite (l[i]) && std::fabs (l[i]) < 10.0f);
    }
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE (fm.m->slot_active[k]);
        EXPECT_EQ (fm.m->handover_count[k], 2) << k;
    }
}

TEST (FreezeMachine, ExtremeInputAndValuesStayFiniteAndBounded)
{
    struct Case { double rate; float amp; float q; };
    const Case cases[] = { { 2000.0, 1.0e5f, 0.3f }, { 192000.0, 1.0e5f, 1.0f }, { 44100.0, 1.0f, 0.7f } };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.rate);
        Machine fm (c.rate);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        std::uniform_int_distribution<int> len (1, 64);
        float fz[64];
        for (int i = 0; i < 64; ++i)
            fz[i] = i % 7 == 0 ? nan : (i % 5 == 0 ? 3.0f : -0.5f + 2.0f * (float) (i % 3));
        long done = 0;
        int block = 0;
        while (done < (long) (c.rate * 0.4))
        {
            const int n = len (rng);
            float l[64], r[64];
            for (int i = 0; i < n; ++i)
            {
                l[i] = c.amp * u (rng);
                r[i] = c.amp * u (rng);
            }
            Settings s;
            s.freeze = (block / 50) % 2 == 0 ? 1.0f : nan;
            s.freezeValues = (block % 13 == 12) ? fz : nullptr;
            s.level = block % 9 == 0 ? nan : 1.5f;
            s.scanQ = c.q;
            s.scan = block % 11 == 0 ? nan : u (rng) * 3.0f;
            s.timeGap = block % 17 == 0 ? nan : 0.1f;
            s.cry = block % 2 == 0 ? 1.0f : nan;
            fm.run (l, r, s, n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << block;
                ASSERT_LT (std::fabs (l[i]), 100.0f * c.amp);
            }
            done += n;
            ++block;
        }
    }
}

namespace freeze_machine_test
{
// Power of x at frequency f (Goertzel over the whole vector, Hann-windowed).
double tone_power (const std::vector<float>& x, double f, double fs)
{
    const double w = 2.0 * 3.14159265358979 * f / fs;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i)
    {
        const double win = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979 * (double) i / (double) n);
        const double s0 = win * x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}
} // namespace freeze_machine_test

TEST (FreezeMachine, TheFullFreezeHoldsTheCapturedSpectrumAfterTheInputStops)
{
    const double fs = 44100.0;
    Machine fm (fs);
    Signal sig (fs);
    Settings s;
    s.freeze = 1.0f;
    std::vector<float> left, right;
    for (int b = 0; b < 480; ++b)
    {
        float l[64], r[64];
        if (b < 200)
            sig.fill (l, r, 64);
        else
            std::fill (l, l + 64, 0.0f), std::fill (r, r + 64, 0.0f); // the input stops
        fm.run (l, r, s, 64);
        if (b >= 480 - 128)
        {
            left.insert (left.end(), l, l + 64);
            right.insert (right.end(), r, r + 64);
        }
    }
    ASSERT_TRUE (fm.m->reported);
    EXPECT_EQ (fm.m->dry_env.val[0], 0.0f);
    // 8192 samples of texture alone, from 0.22 s after the input stopped: the captured sines, far above
    // the frequencies between them.
    struct Probe { const std::vector<float>* x; double tone, between; };
    const Probe probes[] = { { &left, 440.0, 800.0 }, { &left, 1250.0, 3000.0 }, { &right, 660.0, 1100.0 },
                             { &right, 1900.0, 5000.0 } };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE (p.tone);
        const double on = tone_power (*p.x, p.tone, fs);
        const double off = tone_power (*p.x, p.between, fs);
        EXPECT_GT (on, 1000.0 * off); // 30 dB
        EXPECT_GT (on, 0.0);
    }
}

TEST (FreezeMachine, AfterABurstAndAReleaseTenSecondsOfSilenceStaySilent)
{
    const double fs = 16000.0;
    Machine fm (fs);
    Settings s;
    s.freeze = 1.0f;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    long subnormals = 0;
    long nonZero = 0;
    const int burstBlocks = 250;                      // 1 s of loud noise, frozen and playing
    const int releaseBlocks = 50;                     // 0.2 s: released within 0.1 s
    const int silentBlocks = (int) (10.0 * fs) / 64;  // 10 s
    for (int b = 0; b < burstBlocks + releaseBlocks + silentBlocks; ++b)
    {
        float l[64], r[64];
        for (int i = 0; i < 64; ++i)
        {
            l[i] = b < burstBlocks ? u (rng) : 0.0f;
            r[i] = b < burstBlocks ? u (rng) : 0.0f;
        }
        if (b == burstBlocks)
            s.freeze = 0.0f;
        fm.run (l, r, s, 64);
        if (b == burstBlocks - 1)
            ASSERT_TRUE (fm.m->reported && fm.m->fade_in == 1.0f);
        if (b < burstBlocks + releaseBlocks)
            continue;
        for (int i = 0; i < 64; ++i)
            for (float x : { l[i], r[i] })
            {
                subnormals += std::fpclassify (x) == FP_SUBNORMAL ? 1 : 0;
                nonZero += x != 0.0f ? 1 : 0;
            }
    }
    EXPECT_EQ (subnormals, 0);
    EXPECT_EQ (nonZero, 0); // released and at rest: the output is the (silent) input
    EXPECT_FALSE (fm.m->reported);
}
