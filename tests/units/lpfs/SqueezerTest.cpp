// The driven low-pass: descriptor table, latency against the samplers' measured group delay,
// pass band and roll-off at resonance 0, the output gain limits, the fold variants and their
// own states, the start of the drive and output-gain ramps, the channel rule and extreme input.

#include "../support/UnitRig.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/halfband/Oversampler4x.h"
#include "units/lpfs/Squeezer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

namespace squeezer_test
{

using vad::pi::lpfs::Squeezer;
using D = vad::pi::lpfs::SqueezerDesc;
using SqRig = unit_rig::Rig<Squeezer>;
using unit_rig::Signal;

double db (double x) { return 20 * std::log10 (x); }

TEST (SqueezerDesc, MatchesTheParameterTable)
{
    struct Row
    {
        const char* names;
        const char* unit;
        double lo, hi, dflt;
        int categ, flags;
        double ramp;
    };
    const Row rows[D::Param_NBR_ELT] = {
        { "F\nFreq\nFrequency\nCutoff Frequency", "Hz", 20, 20480, 5120, 3, 1, 0.01 },
        { "R\nReso\nResonance", "%", 0, 1, 0.25, 0, 0, 0 },
        { "C\nColor", "%", 0, 1, 0.75, 0, 0, 0 },
        { "D\nDrive", "dB", 0.125, 32, 4, 0, 0, 0.01 },
        { "F\nFold\nFoldback", "", 0, 2, 0, 0, 0, 0 },
    };
    SqRig rig;
    const D& d = rig.unit->use_desc();
    const auto info = d.get_info();
    EXPECT_EQ (info.unique_id, "lpfs");
    EXPECT_EQ (info.name, "Filter Squeezer\nSqueezer");
    EXPECT_EQ (info.tag_list, (std::vector<std::string> { "eq:filter" }));
    EXPECT_EQ (info.chn_mode, 0);
    int ni = 0, no = 0, ns = 1;
    d.get_nbr_io (ni, no, ns);
    EXPECT_EQ (ni, 1);
    EXPECT_EQ (no, 1);
    EXPECT_EQ (ns, 0);
    ASSERT_EQ (d.get_nbr_param (vad::piapi::ParamCateg_GLOBAL), D::Param_NBR_ELT);
    for (int i = 0; i < D::Param_NBR_ELT; ++i)
    {
        SCOPED_TRACE (i);
        const auto& p = rig.desc (i);
        EXPECT_EQ (p.get_name (0), rows[i].names);
        EXPECT_EQ (p.get_unit (0), rows[i].unit);
        EXPECT_NEAR (p.get_nat_min(), rows[i].lo, 1e-9);
        EXPECT_NEAR (p.get_nat_max(), rows[i].hi, 1e-9);
        EXPECT_NEAR (p.conv_nrm_to_nat (rig.unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, i, 0)), rows[i].dflt,
                     1e-6 * rows[i].hi);
        EXPECT_EQ (p.get_categ(), rows[i].categ);
        EXPECT_EQ (p.get_flags(), rows[i].flags);
        EXPECT_DOUBLE_EQ (rig.unit->use_state_set().use_state (i).ramp_time, rows[i].ramp);
    }
    // Value texts: percent, decibels of the drive, the fold labels.
    EXPECT_NE (rig.desc (1).conv_nat_to_str (0.25, 0).find ("25.0"), std::string::npos);
    EXPECT_NE (rig.desc (3).conv_nat_to_str (4, 0).find ("+12.0"), std::string::npos);
    EXPECT_EQ (rig.desc (4).conv_nat_to_str (1, 0), "Soft");
    EXPECT_EQ (rig.desc (4).conv_nat_to_str (2, 0), "None");
}

// Phase of the four one-poles at f (double), for subtracting their delay from a measurement.
double one_poles_phase (double cutoff, double fs4, double f)
{
    const double v = std::tan (unit_rig::pi * cutoff / fs4);
    const double w = 1 / (1 / v + 1);
    const double m = w * (1 - 1 / v);
    const std::complex<double> z1 = std::polar (1.0, -2 * unit_rig::pi * f / fs4);
    const std::complex<double> h = w * (1.0 + z1) / (1.0 + m * z1);
    return 4 * std::arg (h);
}

TEST (Squeezer, LatencyIsTheRoundedRoundTripGroupDelayOfTheSamplers)
{
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (fs);
        SqRig rig (fs);
        // Drive 1 and resonance 0: a plain driven low-pass at its highest cutoff.
        rig.set_nat (D::Param_DRIVE, 1);
        rig.set_nat (D::Param_RESO, 0);
        rig.set_nat (D::Param_CUTOFF, 20480);
        const double df = 20;
        auto proc = [&] (const Signal& x) {
            SqRig r (fs);
            r.set_nat (D::Param_DRIVE, 1);
            r.set_nat (D::Param_RESO, 0);
            r.set_nat (D::Param_CUTOFF, 20480);
            return r.run_mono (x);
        };
        const auto lo = unit_rig::measure_response (proc, 1000 - df, fs);
        const auto hi = unit_rig::measure_response (proc, 1000 + df, fs);
        double dphi = std::arg (hi / lo);
        // The filters' own share of the phase slope.
        dphi -= one_poles_phase (20480, 4 * fs, 1000 + df) - one_poles_phase (20480, 4 * fs, 1000 - df);
        const double gd = -dphi / (2 * unit_rig::pi * 2 * df) * fs;
        EXPECT_EQ (rig.latency, int (std::lrint (gd))) << gd;
        EXPECT_EQ (rig.latency, Squeezer::compute_latency (fs));
        if (fs < 50000)
        {
            EXPECT_EQ (rig.latency, 4);
        }
    }
}

TEST (Squeezer, ResonanceZeroAndDriveOneIsAUnityFourPoleLowPass)
{
    const double fs = 44100;
    auto gain_at = [&] (double cutoff, double f) {
        auto proc = [&] (const Signal& x) {
            SqRig r (fs);
            r.set_nat (D::Param_DRIVE, 1);
            r.set_nat (D::Param_RESO, 0);
            r.set_nat (D::Param_CUTOFF, cutoff);
            return r.run_mono (x);
        };
        return std::abs (unit_rig::measure_response (proc, f, fs, 0.25, 4096));
    };
    EXPECT_NEAR (db (gain_at (5120, 100)), 0.0, 0.05);
    // At 1 kHz the four stages' own response, in double.
    const auto stages = [] (double cutoff, double f) {
        const double fs4 = 4 * 44100.0;
        const double v = std::tan (unit_rig::pi * cutoff / fs4);
        const double w = 1 / (1 / v + 1);
        const double m = w * (1 - 1 / v);
        const std::complex<double> z1 = std::polar (1.0, -2 * unit_rig::pi * f / fs4);
        return std::pow (std::abs (w * (1.0 + z1) / (1.0 + m * z1)), 4.0);
    };
    EXPECT_NEAR (db (gain_at (5120, 1000)), db (stages (5120, 1000)), 0.05);
    // Fourth order: 24 dB per octave well above the cutoff (the bilinear stages at four times
    // the rate bend little below 10 kHz).
    const double slope = db (gain_at (500, 8000)) - db (gain_at (500, 4000));
    EXPECT_NEAR (slope, -24.0, 1.5);
    // -12 dB at the cutoff (each stage -3 dB).
    EXPECT_NEAR (db (gain_at (1000, 1000)), -12.04, 0.3);
}

TEST (Squeezer, OutputGainIsTheInverseDriveWithinItsLimits)
{
    struct Case
    {
        double drive, gain_out;
    };
    for (const Case c : { Case { 4, 0.25 }, Case { 0.125, 1 }, Case { 32, 0.25 }, Case { 2, 0.5 }, Case { 1, 1 } })
    {
        SqRig rig;
        rig.set_nat (D::Param_DRIVE, c.drive);
        rig.run_mono (Signal (64, 0.0f));
        EXPECT_NEAR (rig.unit->get_drive(), c.drive, 1e-4 * c.drive);
        EXPECT_NEAR (rig.unit->get_gain_out(), c.gain_out, 1e-6);
    }
}

// The drive and output-gain ramps of a sub-block start at the previous values (sample i has
// old + i x step): on a settled DC the first sample after a drive change still has the old level,
// the second has moved by the ramp's first step.
TEST (Squeezer, DriveAndOutputGainRampsStartAtTheOldValues)
{
    SqRig rig;
    rig.set_nat (D::Param_RESO, 0.0);
    rig.set_nat (D::Param_DRIVE, 1.0);
    const Signal dc (44100, 0.01f);
    const Signal settled = rig.run_mono (dc);
    rig.set_nat (D::Param_DRIVE, 2.0);
    const Signal y = rig.run_mono (Signal (64, 0.01f));
    const double before = settled.back();
    ASSERT_NEAR (before, 0.01, 1e-4);
    EXPECT_NEAR (y[0], before, 1e-5 * before);
    // From 1 towards 2 (gain out 1 towards 0.5): the level falls from the second sample on.
    EXPECT_LT (y[1], before * (1 - 1e-4));
    EXPECT_LT (y[63], y[1]);
}

TEST (Squeezer, EachFoldVariantResumesItsOwnState)
{
    SqRig rig;
    rig.set_nat (D::Param_RESO, 1);
    rig.set_nat (D::Param_DRIVE, 16);
    const Signal x = unit_rig::sine (220, 44100, 4096, 0.8);
    rig.run_mono (x);
    const Squeezer::Variant hard = rig.unit->use_channel (0).var[D::Fold_HARD];
    ASSERT_NE (hard.y4, 0.0f);
    rig.set_nat (D::Param_FOLDBACK, D::Fold_SOFT);
    rig.run_mono (x);
    EXPECT_EQ (rig.unit->get_fold_type(), D::Fold_SOFT);
    // The Hard variant sat still; the Soft one ran.
    const Squeezer::Variant& h2 = rig.unit->use_channel (0).var[D::Fold_HARD];
    EXPECT_EQ (h2.y1, hard.y1);
    EXPECT_EQ (h2.y4, hard.y4);
    EXPECT_EQ (h2.x_prev, hard.x_prev);
    EXPECT_NE (rig.unit->use_channel (0).var[D::Fold_SOFT].y4, 0.0f);
    const float soft_y4 = rig.unit->use_channel (0).var[D::Fold_SOFT].y4;
    rig.set_nat (D::Param_FOLDBACK, D::Fold_NONE);
    rig.run_mono (x);
    EXPECT_EQ (rig.unit->use_channel (0).var[D::Fold_SOFT].y4, soft_y4);
    EXPECT_EQ (rig.unit->use_channel (0).var[D::Fold_HARD].y4, hard.y4);
    // The newly selected variant took the current settings.
    EXPECT_FLOAT_EQ (rig.unit->use_channel (0).var[D::Fold_NONE].reso, 1.0f);
}

TEST (Squeezer, FoldCurvesAtTheThreshold)
{
    // Soft is continuous at the threshold (both sides give -y3), Hard jumps there, None is the identity.
    for (float thr : { 0.125f, 0.5f, 1.25f })
    {
        const float below = thr * (1 - 1e-6f);
        const float above = thr * (1 + 1e-6f);
        // Slope about 16 thr per unit of f at the threshold: within 5e-5 thr for a 1e-6 step.
        EXPECT_NEAR (Squeezer::fold_soft (below, thr), -below, 5e-5f * thr);
        EXPECT_NEAR (Squeezer::fold_soft (above, thr), -above, 5e-5f * thr);
        EXPECT_NEAR (Squeezer::fold_soft (-below, thr), below, 5e-5f * thr);
        EXPECT_EQ (Squeezer::fold_hard (below, thr), below);
        EXPECT_EQ (Squeezer::fold_hard (above, thr), -above);
        // Small values pass: (1 - f^8) 2 thr f - y = y.
        EXPECT_NEAR (Squeezer::fold_soft (0.01f * thr, thr), 0.01f * thr, 1e-6f);
    }
}

TEST (Squeezer, ColourQuantisesTheFeedback)
{
    // With colour 0 the quantiser is out (q_mix 0); colour 1 mixes 1.5 of it.
    SqRig rig;
    rig.set_nat (D::Param_COLOUR, 0);
    rig.run_mono (Signal (64, 0.0f));
    const auto& v0 = rig.unit->use_channel (0).var[D::Fold_HARD];
    EXPECT_EQ (v0.q_mix, 0.0f);
    EXPECT_FLOAT_EQ (v0.q_step, 1.0f / 1024);
    rig.set_nat (D::Param_COLOUR, 1);
    rig.run_mono (Signal (64, 0.0f));
    EXPECT_FLOAT_EQ (rig.unit->use_channel (0).var[D::Fold_HARD].q_mix, 1.5f);
    // Resonance 0 gives no feedback and a unity output gain target.
    rig.set_nat (D::Param_RESO, 0);
    rig.run_mono (Signal (64, 0.0f));
    EXPECT_EQ (rig.unit->use_channel (0).var[D::Fold_HARD].k, 0.0f);
    EXPECT_EQ (rig.unit->use_channel (0).var[D::Fold_HARD].gain_tgt, 1.0f);
}

TEST (Squeezer, OneInputFeedsBothOutputs)
{
    SqRig rig;
    const Signal x = unit_rig::noise (256, 0.5);
    Signal o0 (256), o1 (256, 7.0f);
    const float* in[1] = { x.data() };
    for (int pos = 0; pos < 256; pos += 64)
    {
        const float* i1[1] = { x.data() + pos };
        float* o[2] = { o0.data() + pos, o1.data() + pos };
        rig.block (i1, o, 64, 1, 2);
    }
    (void) in;
    EXPECT_EQ (o0, o1);
}

TEST (Squeezer, ExtremeInputStaysFiniteAndBounded)
{
    const size_t n = 8192;
    std::vector<Signal> inputs;
    inputs.push_back (Signal (n, 0.0f));
    inputs.push_back (unit_rig::noise (n, 1.0, 3));
    inputs.push_back (Signal (n, 1.0f));
    inputs.push_back (Signal (n, -1.0f));
    Signal steps (n);
    for (size_t i = 0; i < n; ++i)
        steps[i] = ((i / 97) & 1) ? 1e5f : -1e5f;
    inputs.push_back (steps);
    inputs.push_back (unit_rig::sine (20000, 44100, n, 1.0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> settings = { 0.0f, 1.0f, -3.0f, 5.0f, nan };
    for (double fs : { 2000.0, 8000.0, 44100.0 })
        for (float s : settings)
            for (size_t k = 0; k < inputs.size(); ++k)
            {
                SqRig rig (fs);
                for (int p = 0; p < D::Param_NBR_ELT; ++p)
                    rig.set_nrm (p, s);
                const auto out = rig.run (inputs[k], inputs[k]);
                float peak = 0;
                for (float v : out[0])
                {
                    ASSERT_TRUE (std::isfinite (v)) << fs << " " << s << " " << k;
                    peak = std::max (peak, std::fabs (v));
                }
                // Input limited to +-2 after the drive, the states saturate near +-1, the output
                // gain at most 1 (and the smoothed resonance gain at most 7): the bound is loose.
                EXPECT_LT (peak, 16.0f) << fs << " " << s << " " << k;
            }
}

TEST (Squeezer, ClearRequestRestartsFromSilence)
{
    SqRig rig;
    const Signal x = unit_rig::noise (1024, 0.5);
    rig.run_mono (x);
    rig.request (false, true);
    const Signal y = rig.run_mono (Signal (256, 0.0f));
    for (float v : y)
        EXPECT_EQ (v, 0.0f);
}

} // namespace squeezer_test
