// The all-pass filter distortion by behaviour: descriptor against its table, the coefficient
// polynomial against the tangent it stands for, a flat magnitude with the all-pass phase at the
// break frequency, the slew limit, the 441-sample gain ramp at every rate, oversampling, the
// channel rule, shared coefficients built once across threads, 0-sample blocks and loud input.

#include "../LibraryUnitRunner.h"

#include "dsp/piapi/PluginPoolHost.h"
#include "units/distapf/DistApf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>

namespace distapf_test
{
using namespace unit_runner;
using vad::pi::distapf::DistApf;
using vad::pi::distapf::DistApfDesc;

struct Unit
{
    vad::PluginPoolHostMini host;
    std::unique_ptr<DistApf> unit;
    explicit Unit (double rate = 44100.0, int max_block = 64) : unit (new DistApf (host))
    {
        int latency = -1;
        unit->reset (rate, max_block, latency);
        EXPECT_EQ (latency, 0);
    }
    double nrm (int index, double nat) const
    {
        return unit->use_desc().get_param_info (vad::piapi::ParamCateg_GLOBAL, index).conv_nat_to_nrm (nat);
    }
};

TEST (DistApfDescriptor, MatchesTheParameterTable)
{
    DistApfDesc d;
    const auto info = d.get_info();
    EXPECT_EQ (info.unique_id, "distapf");
    EXPECT_EQ (info.name, "All-pass filter distortion\nAll-pass distortion\nAll-pass dist\nAPF dist");
    EXPECT_EQ (info.tag_list, std::vector<std::string> { "distortion" });
    int ni = 0, no = 0, ns = -1;
    d.get_nbr_io (ni, no, ns);
    EXPECT_EQ (ni * 10 + no, 11);
    ASSERT_EQ (d.get_nbr_param (vad::piapi::ParamCateg_GLOBAL), 3);
    const auto& gain = d.get_param_info (vad::piapi::ParamCateg_GLOBAL, 0);
    const auto& slew = d.get_param_info (vad::piapi::ParamCateg_GLOBAL, 1);
    const auto& ovr = d.get_param_info (vad::piapi::ParamCateg_GLOBAL, 2);
    EXPECT_EQ (gain.get_name (0), "Gain\nG");
    EXPECT_EQ (gain.get_unit (0), "db");
    EXPECT_EQ (slew.get_name (0), "Slew rate limiting\nSlew rate limit\nSlew rate lim\nSlew rate\nSRL");
    EXPECT_EQ (slew.get_name (3), "SRL");
    EXPECT_EQ (slew.get_unit (0), "Hz");
    EXPECT_EQ (ovr.get_name (0), "Oversampling rate\nOversampling\nOversamp\nOvrspl\nOvrs\nOS");
    EXPECT_EQ (ovr.get_name (2), "OS");
    EXPECT_EQ (ovr.conv_nat_to_str (0, 0), "\xC3\x97" "1");
    EXPECT_EQ (ovr.conv_nat_to_str (1, 0), "\xC3\x97" "4");
    // Piecewise octaves: each tenth of Gain doubles it; the slew ends sit on sixths.
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR (gain.conv_nrm_to_nat (i / 10.0), std::exp2 (i), 1e-9 * std::exp2 (i)) << i;
    for (int i = 0; i <= 6; ++i)
        EXPECT_NEAR (slew.conv_nrm_to_nat (i / 6.0), 250.0 * std::exp2 (i), 1e-6) << i;
    EXPECT_NEAR (gain.conv_nrm_to_nat (0.05), 1.5, 1e-9); // straight lines between the ends
    EXPECT_NEAR (slew.conv_nat_to_nrm (2000), 0.5, 1e-12);
    // 1024 shows as 60.2 dB.
    EXPECT_NE (gain.conv_nat_to_str (1024, 0).find ("60.2"), std::string::npos);
}

TEST (DistApfUnit, DefaultsRampAndSlewFollowTheTable)
{
    Unit u;
    EXPECT_FLOAT_EQ (u.unit->get_gain(), 1.0f);
    EXPECT_FALSE (u.unit->is_oversampling());
    EXPECT_NEAR (u.unit->get_slew_step(), 2000.0 / 44100.0, 1e-7);
    EXPECT_EQ (u.unit->use_state_set().use_state (0).ramp_time, 0.01);
    EXPECT_EQ (u.unit->use_state_set().use_state (1).ramp_time, 0.0);
}

TEST (DistApfUnit, CoefficientPolynomialFollowsTheBreakFrequency)
{
    for (bool ovr : { false, true })
    {
        Unit u;
        if (ovr)
            run_block (*u.unit, nullptr, nullptr, 0, 0, 0, { param (2, 1.0f) }), run (*u.unit, Stereo (64));
        ASSERT_EQ (u.unit->is_oversampling(), ovr);
        const double fs = ovr ? 176400.0 : 44100.0;
        for (double drive = -0.5; drive <= 0.5; drive += 0.05)
        {
            const double f = 11025 + 21050 * drive;
            const double t = std::tan (kPi * f / fs);
            const double expect = std::min (0.999, std::max (-0.999, (t - 1) / (t + 1)));
            // The polynomial is tan(w) to within 1.5 % over |w| <= 0.75.
            EXPECT_NEAR (u.unit->compute_coef ((float) drive), expect, 0.015 * std::fabs (expect) + 1e-6)
                << "drive " << drive << (ovr ? " x4" : " x1");
        }
        if (! ovr)
            EXPECT_NEAR (u.unit->compute_coef (0.0f), 0.0f, 1e-7f); // silence: a one-sample delay
        else
            EXPECT_NEAR (u.unit->compute_coef (0.0f), std::tan (-3 * kPi / 16), 0.01);
    }
}

TEST (DistApfUnit, SmallSignalIsAFlatAllPassWithQuarterTurnAtTheBreak)
{
    // A tiny signal hardly drives the break frequency off 11025 Hz.
    for (double hz : { 11025.0, 3000.0, 17000.0 })
    {
        Unit u;
        const Stereo in = sine (8192, hz, 44100.0, 1e-5);
        const Stereo out = run (*u.unit, in);
        const std::complex<double> h = response (in.l, out.l, hz, 44100.0, 4096, 8192);
        EXPECT_NEAR (std::abs (h), 1.0, 1e-3) << hz;
        // First-order all-pass with a = tan(pi f0 / fs - pi / 4): phase -2 atan(...) ; -90 degrees at f0.
        const double t0 = std::tan (kPi * 11025.0 / 44100.0);
        const double a = (t0 - 1) / (t0 + 1);
        const std::complex<double> z = std::polar (1.0, -2 * kPi * hz / 44100.0);
        const std::complex<double> expect = (a + z) / (1.0 + a * z);
        EXPECT_NEAR (std::arg (h), std::arg (expect), 2e-3) << hz;
    }
}

TEST (DistApfUnit, SlewLimitBoundsTheDriveStep)
{
    struct Case
    {
        double hz;
        int samples_to_full; // from drive 0 to 0.5 (half the full swing)
    };
    for (const Case c : { Case { 16000.0, 2 }, Case { 250.0, 89 } })
    {
        Unit u;
        run_block (*u.unit, nullptr, nullptr, 0, 0, 0, { param (1, (float) u.nrm (1, c.hz)) });
        const float step = (float) (c.hz / 44100.0);
        Stereo in (128, 0.0f);
        for (size_t i = 0; i < in.l.size(); ++i)
            in.l[i] = in.r[i] = 1.0f; // drive clipped at +0.5
        // Watch the drive state sample by sample.
        std::vector<float> drive;
        for (size_t i = 0; i < in.l.size(); ++i)
        {
            const float* ins[2] = { in.l.data() + i, in.r.data() + i };
            float o[2];
            float* outs[2] = { &o[0], &o[1] };
            run_block (*u.unit, ins, outs, 2, 2, 1);
            drive.push_back (u.unit->use_channel (0).drive);
        }
        for (size_t i = 0; i < drive.size(); ++i)
            EXPECT_NEAR (drive[i], std::min (0.5f, step * (float) (i + 1)), 1e-5f) << c.hz << " at " << i;
        EXPECT_LT (drive[(size_t) c.samples_to_full - 2], 0.5f);
        EXPECT_FLOAT_EQ (drive[(size_t) c.samples_to_full - 1], 0.5f);
    }
    // 16000 Hz at 44100: at most about 0.3628 per sample; 250 Hz: 176.4 samples for the full swing.
    EXPECT_NEAR (16000.0 / 44100.0, 0.3628, 1e-4);
}

TEST (DistApfUnit, GainRampLasts441SamplesAtEveryRateAndIsLinearInTheBlock)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Unit u (rate);
        run (*u.unit, Stereo (64)); // takes the reset's jump request
        run_block (*u.unit, nullptr, nullptr, 0, 0, 0, { param (0, 1.0f) }); // gain 1024
        int blocks = 0;
        while (u.unit->get_gain() < 1024.0f && blocks < 100)
        {
            run (*u.unit, Stereo (64));
            ++blocks;
        }
        EXPECT_EQ (blocks, 7) << rate; // 441 samples: the seventh 64-sample block ends the ramp
    }
    // Within a block the gain of sample i is gain_old + (gain - gain_old) i / n: a DC input far
    // below the clip point shows it in the slew-free drive.
    Unit u;
    run_block (*u.unit, nullptr, nullptr, 0, 0, 0, { param (1, 1.0f) }); // fastest slew
    run (*u.unit, Stereo (64));
    run_block (*u.unit, nullptr, nullptr, 0, 0, 0, { param (0, 0.1f) }); // gain 2 over 441 samples
    const float g_old = u.unit->get_gain();
    std::vector<float> drives;
    const float x = 1e-4f;
    for (int i = 0; i < 1; ++i)
    {
        Stereo in (64, 0.0f);
        in.l.assign (64, x);
        in.r.assign (64, x);
        run (*u.unit, in);
    }
    const float g_new = u.unit->get_gain();
    EXPECT_NEAR (g_new, 1.0f + 64.0f / 441.0f, 1e-3f);
    EXPECT_NEAR (u.unit->use_channel (0).drive, x * (g_old + (g_new - g_old) * 63.0f / 64.0f), 1e-9f);
}

TEST (DistApfUnit, OversamplingSwitchesAtTheNextBlockWithoutClearing)
{
    Unit u;
    const Stereo in = sine (64 * 8, 1000.0, 44100.0, 0.3);
    run (*u.unit, in);
    const float y1 = u.unit->use_channel (0).apf_y1;
    ASSERT_NE (y1, 0.0f);
    run_block (*u.unit, nullptr, nullptr, 0, 0, 0, { param (2, 1.0f) });
    EXPECT_EQ (u.unit->use_channel (0).apf_y1, y1); // events alone move nothing
    const Stereo out = run (*u.unit, in);
    EXPECT_TRUE (u.unit->is_oversampling());
    for (float v : out.l)
        ASSERT_TRUE (std::isfinite (v));
    // With a unit-level sine the all-pass keeps the level close to the input's.
    double e_in = 0, e_out = 0;
    for (size_t i = 128; i < in.l.size(); ++i)
        e_in += in.l[i] * in.l[i], e_out += out.l[i] * out.l[i];
    EXPECT_NEAR (std::sqrt (e_out / e_in), 1.0, 0.1);
}

TEST (DistApfUnit, OneInputTwoOutputsCopiesChannelZero)
{
    Unit u;
    const Stereo in = sine (256, 440.0, 44100.0, 0.7);
    Stereo out (256);
    for (size_t s = 0; s < 256; s += 64)
    {
        const float* ins[1] = { in.l.data() + s };
        float* outs[2] = { out.l.data() + s, out.r.data() + s };
        run_block (*u.unit, ins, outs, 1, 2, 64);
    }
    EXPECT_EQ (out.r, out.l);
    EXPECT_NE (out.l, in.l);
}

TEST (DistApfUnit, SharedCoefficientsAreDesignedOnceWhenThreadsBuildUnits)
{
    std::vector<std::unique_ptr<Unit>> a, b;
    std::thread t1 ([&a] { for (int i = 0; i < 20; ++i) a.emplace_back (new Unit); });
    std::thread t2 ([&b] { for (int i = 0; i < 20; ++i) b.emplace_back (new Unit); });
    t1.join();
    t2.join();
    EXPECT_EQ (DistApf::get_coef_design_count(), 1);
    const auto& c = DistApf::use_coefs();
    for (double v : c._coef_42)
        EXPECT_TRUE (v > 0.0 && v < 1.0);
    for (double v : c._coef_21)
        EXPECT_TRUE (v > 0.0 && v < 1.0);
    // Units built on either thread sound the same.
    const Stereo in = sine (512, 2000.0, 44100.0, 0.5);
    run_block (*a[3]->unit, nullptr, nullptr, 0, 0, 0, { param (2, 1.0f) });
    run_block (*b[7]->unit, nullptr, nullptr, 0, 0, 0, { param (2, 1.0f) });
    EXPECT_EQ (run (*a[3]->unit, in).l, run (*b[7]->unit, in).l);
}

TEST (DistApfUnit, ZeroSampleBlocksAndLongBlocks)
{
    Unit u (44100.0, 64);
    float x = 0.5f;
    const float* ins[2] = { &x, &x };
    float* outs[2] = { &x, &x };
    run_block (*u.unit, ins, outs, 2, 2, 0, { param (1, 1.0f) });
    EXPECT_EQ (x, 0.5f);
    EXPECT_EQ (u.unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, 1, -1), 1.0);
    // A block longer than the reset's largest runs in pieces, as the same signal in short blocks.
    Unit a (44100.0, 64), b (44100.0, 64);
    const Stereo in = sine (200, 5000.0, 44100.0, 0.9);
    const Stereo la = run (*a.unit, in, 200);
    const Stereo lb = run (*b.unit, in, 64);
    EXPECT_EQ (la.l, lb.l);
}

TEST (DistApfUnit, LoudInputStaysFiniteAndBounded)
{
    for (bool ovr : { false, true })
    {
        Unit u;
        run_block (*u.unit, nullptr, nullptr, 0, 0, 0, { param (0, 1.0f), param (2, ovr ? 1.0f : 0.0f) });
        Stereo in (8192);
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> d (-1e5f, 1e5f);
        for (size_t i = 0; i < in.l.size(); ++i)
            in.l[i] = i < 4096 ? d (rng) : 0.0f, in.r[i] = (i & 64) ? 1e5f : -1e5f;
        const Stereo out = run (*u.unit, in);
        double peak = 0;
        for (size_t i = 0; i < out.l.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.l[i]) && std::isfinite (out.r[i]));
            peak = std::max ({ peak, (double) std::fabs (out.l[i]), (double) std::fabs (out.r[i]) });
        }
        EXPECT_LT (peak, 1e5 * 8.0) << (ovr ? "x4" : "x1");
        // Silence after loud input dies away.
        EXPECT_LT (std::fabs (out.l.back()), 1e-3f);
    }
}
} // namespace distapf_test
