// The notch noise reducer: descriptor table, transparency at the defaults, the gain law and the
// envelope times measured with sines at a notch frequency, the global level alone, notches in
// series and bad input.

#include "../support/UnitRig.h"

#include "units/nzcl/NoiseChlorine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace noise_chlorine_test
{

using vad::pi::nzcl::NoiseChlorine;
using D = vad::pi::nzcl::NoiseChlorineDesc;
using NcRig = unit_rig::Rig<NoiseChlorine>;
using unit_rig::Signal;

std::string with_nbr (const char* names, int nbr)
{
    std::string s (names);
    for (size_t p = s.find ("%d"); p != std::string::npos; p = s.find ("%d"))
        s.replace (p, 2, std::to_string (nbr));
    return s;
}

TEST (NoiseChlorineDesc, MatchesTheParameterTable)
{
    NcRig rig;
    const D& d = rig.unit->use_desc();
    const auto info = d.get_info();
    EXPECT_EQ (info.unique_id, "noisechlorine");
    EXPECT_EQ (info.name, "Noise chlorine\nNoise cl\nNoisCl");
    EXPECT_EQ (info.tag_list, (std::vector<std::string> { "noise-reduction", "dyn:gate/expander", "multiband" }));
    ASSERT_EQ (d.get_nbr_param (vad::piapi::ParamCateg_GLOBAL), 25);
    struct Row
    {
        std::string names;
        const char* unit;
        double lo, hi, dflt;
        int categ;
    };
    std::vector<Row> rows = { { "Global level\nGlob level\nGlob lvl\nGLvl", "dB", 1e-7, 1, 1e-5, 0 } };
    for (int i = 0; i < 8; ++i)
    {
        rows.push_back ({ with_nbr ("Notch %d frequency\nNotch %d freq\nN %d freq\nN%dF", i + 1), "Hz", 20, 20480,
                          80.0 * (1 << i), 3 });
        rows.push_back ({ with_nbr ("Notch %d selectivity\nNotch %d Q\nN %d Q\nN%dQ", i + 1), "", 0.125, 64, 1, 0 });
        rows.push_back ({ with_nbr ("Notch %d level\nNotch %d lvl\nN %d lvl\nN%dL", i + 1), "dB", 0, 16, 0, 0 });
    }
    for (int i = 0; i < 25; ++i)
    {
        SCOPED_TRACE (i);
        const auto& p = rig.desc (i);
        EXPECT_EQ (p.get_name (0), rows[size_t (i)].names);
        EXPECT_EQ (p.get_unit (0), rows[size_t (i)].unit);
        EXPECT_NEAR (p.get_nat_min(), rows[size_t (i)].lo, 1e-12);
        EXPECT_NEAR (p.get_nat_max(), rows[size_t (i)].hi, 1e-9);
        EXPECT_NEAR (p.conv_nrm_to_nat (rig.unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, i, 0)),
                     rows[size_t (i)].dflt, 1e-6 * rows[size_t (i)].dflt);
        EXPECT_EQ (p.get_categ(), rows[size_t (i)].categ);
        EXPECT_EQ (p.get_flags(), 0);
        EXPECT_EQ (rig.unit->use_state_set().use_state (i).ramp_time, 0.0);
    }
    // The piecewise maps' joints: 1e-4 at 0.75 for the global level, 2^-8 at 0.25 for a notch level.
    EXPECT_NEAR (rig.desc (0).conv_nrm_to_nat (0.75), 1e-4, 1e-10);
    EXPECT_NEAR (rig.desc (3).conv_nrm_to_nat (0.25), 0.00390625, 1e-9);
    EXPECT_NEAR (rig.desc (3).conv_nrm_to_nat (0.125), 0.00390625 / 2, 1e-9);
    EXPECT_NE (rig.desc (0).conv_nat_to_str (1e-5, 0).find ("-100.0"), std::string::npos);
}

TEST (NoiseChlorine, DefaultsPassTheInputExactly)
{
    NcRig rig;
    const Signal x = unit_rig::noise (4096, 0.7);
    const auto y = rig.run (x, x);
    EXPECT_EQ (y[0], x);
    EXPECT_EQ (y[1], x);
    EXPECT_EQ (rig.latency, 0);
}

// Sets notch 0 to f, selectivity 1, level so that its threshold is `thr` (global 1e-5 default).
void set_notch0 (NcRig& rig, double f, double thr)
{
    rig.set_nat (D::notch_param (0, D::Notch_FREQ), f);
    rig.set_nat (D::notch_param (0, D::Notch_Q), 1);
    rig.set_nat (D::Param_GLOBAL_LEVEL, 1e-4);
    rig.set_nat (D::notch_param (0, D::Notch_LEVEL), thr / 1e-4);
}

TEST (NoiseChlorine, GainLawWithSinesAtTheNotchFrequency)
{
    const double fs = 44100, f = 1000;
    struct Case
    {
        double rms_over_thr; // the band's RMS level against the threshold
    };
    for (const Case c : { Case { 0.5 }, Case { 1 }, Case { 2 }, Case { 5 }, Case { 10 }, Case { 20 }, Case { 40 } })
    {
        SCOPED_TRACE (c.rms_over_thr);
        NcRig rig (fs);
        const double thr = 1e-3;
        set_notch0 (rig, f, thr);
        const double amp = c.rms_over_thr * thr * std::sqrt (2.0);
        // The band-pass peaks at 0 dB at its centre: the band's RMS is the sine's. The design
        // frequency is a little off the centre through the prewarp polynomial.
        const Signal x = unit_rig::sine (f, fs, 44100, amp);
        const Signal y = rig.run_mono (x);
        const auto ry = unit_rig::tone (y, f, fs, 22050, 44100);
        const double out = std::abs (ry) / amp;
        // Expected: 1 - g, with g from the envelope at the band's mean power.
        const double g = std::max (0.0, (20.0 / std::max (c.rms_over_thr, 1.0) - 1) / 19);
        EXPECT_NEAR (out, 1 - g, 0.02);
    }
}

TEST (NoiseChlorine, EnvelopeTimesFollowTheBandEdge)
{
    NcRig rig;
    set_notch0 (rig, 1000, 1e-3);
    rig.set_nat (D::notch_param (1, D::Notch_FREQ), 80);
    rig.set_nat (D::notch_param (1, D::Notch_Q), 1);
    rig.set_nat (D::notch_param (1, D::Notch_LEVEL), 1);
    rig.run_mono (Signal (64, 0.0f));
    const auto& n0 = rig.unit->use_notch (0, 0);
    EXPECT_NEAR (n0.get_t_att(), 0.005, 1e-6);
    EXPECT_NEAR (n0.get_t_rel(), 0.05, 1e-6);
    // 80 Hz: f_lo 49.44 Hz, t = 2.54647899 / f_lo = 51.5 ms for both.
    const auto& n1 = rig.unit->use_notch (0, 1);
    EXPECT_NEAR (n1.get_t_att(), 0.0515, 1e-4);
    EXPECT_NEAR (n1.get_t_rel(), 0.0515, 1e-4);

    // Measured: a loud sine's envelope rises as 1 - (1 - c)^n, c = 1 / (t_att fs + 0.501).
    NcRig r2;
    set_notch0 (r2, 1000, 1e-3);
    const double fs = 44100;
    const Signal x = unit_rig::sine (1000, fs, 4410, 0.5);
    Signal y (64);
    r2.run_mono (Signal (64, 0.0f));
    const int seg_at_tatt = 7;
    for (int s = 0; s < seg_at_tatt; ++s)
    {
        Signal part (x.begin() + s * 64, x.begin() + s * 64 + 64);
        r2.run_mono (part);
    }
    const double p = 0.125; // mean power of a 0.5 sine
    const double c = 1 / (0.005 * fs + 0.501);
    EXPECT_NEAR (r2.unit->use_notch (0, 0).get_env() / p, 1 - std::pow (1 - c, 64.0 * seg_at_tatt), 0.03);
}

TEST (NoiseChlorine, GlobalLevelAloneMovesTheThresholdsNotTheFilters)
{
    NcRig rig;
    set_notch0 (rig, 1000, 1e-3);
    rig.run_mono (Signal (64, 0.0f));
    const auto& n = rig.unit->use_notch (1, 0);
    const float b0 = n.use_bpf().b0;
    EXPECT_NEAR (n.get_thresh(), 1e-3, 1e-7);
    rig.set_nat (D::Param_GLOBAL_LEVEL, 1e-5);
    rig.run_mono (Signal (64, 0.0f));
    EXPECT_NEAR (n.get_thresh(), 1e-4, 1e-8);
    EXPECT_FALSE (n.is_dirty());
    EXPECT_EQ (n.use_bpf().b0, b0);
    // Global 1e-5 and notch level 1: 1e-5 (-100 dB).
    rig.set_nat (D::notch_param (0, D::Notch_LEVEL), 1);
    rig.run_mono (Signal (64, 0.0f));
    EXPECT_NEAR (n.get_thresh(), 1e-5, 1e-10);
}

TEST (NoiseChlorine, TwoNotchesAtOneFrequencyRemoveTheBandTwice)
{
    const double fs = 44100;
    // One notch, below threshold: the centre tone is gone; off-centre it is reduced once per notch.
    auto level_at = [&] (int nbr_notches, double f) {
        NcRig rig (fs);
        for (int i = 0; i < nbr_notches; ++i)
        {
            rig.set_nat (D::notch_param (i, D::Notch_FREQ), 1000);
            rig.set_nat (D::notch_param (i, D::Notch_Q), 1);
            rig.set_nat (D::notch_param (i, D::Notch_LEVEL), 16);
        }
        rig.set_nat (D::Param_GLOBAL_LEVEL, 1);
        const Signal x = unit_rig::sine (f, fs, 22050, 0.1);
        const Signal y = rig.run_mono (x);
        return std::abs (unit_rig::tone (y, f, fs, 11025, 22050)) / 0.1;
    };
    EXPECT_LT (level_at (1, 1000), 0.01);
    const double one = level_at (1, 2000);
    const double two = level_at (2, 2000);
    EXPECT_GT (one, 0.3);
    EXPECT_NEAR (two, one * one, 0.03);
}

TEST (NoiseChlorine, ExtremeInputAndSettingsStayFinite)
{
    // Every parameter at once at 0, 1, out of range and NaN; both channels. Each notch subtracts
    // at most its band-pass (peak gain 1): at most 2^8 times the input.
    unit_rig::check_bad_input<NoiseChlorine> (unit_rig::extreme_settings (D::Param_NBR_ELT), 256 * 1e5f,
                                              unit_rig::step_and_high_sine_signals (4096));
}

} // namespace noise_chlorine_test
