// The speaker emulator: descriptor table, each type's magnitude response against its analogue
// sections through the bilinear design in double, the comb delay per rate, the channel
// selection, mid and treble inert outside type "0", shared states across type changes.

#include "../support/UnitRig.h"

#include "units/spkem/SpeakerEmu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

namespace speaker_emu_test
{

using vad::pi::spkem::SpeakerEmu;
using D = vad::pi::spkem::SpeakerEmuDesc;
using SeRig = unit_rig::Rig<SpeakerEmu>;
using unit_rig::Signal;

TEST (SpeakerEmuDesc, MatchesTheParameterTable)
{
    struct Row
    {
        const char* names;
        const char* unit;
        double lo, hi, dflt;
        int categ;
    };
    const Row rows[D::Param_NBR_ELT] = {
        { "Type", "", 0, 2, 0, 0 },
        { "Mid level\nMid lvl\nM Lvl", "dB", 1, 4, 2.23872113, 0 },
        { "Mid frequency\nMid freq\nM freq", "Hz", 1500, 3000, 1700, 3 },
        { "Treble level\nTreble lvl\nT Lvl", "dB", 0.001, 0.1, 0.0223872121, 0 },
        { "Treble frequency\nTreble freq\nT freq", "Hz", 4000, 8000, 6500, 3 },
        { "Comb level\nComb lvl\nC Lvl", "%", 0, 0.5, 0.31, 0 },
        { "Channels\nChn", "", 0, 2, 0, 0 },
    };
    SeRig rig;
    const auto info = rig.unit->use_desc().get_info();
    EXPECT_EQ (info.unique_id, "spkemu1");
    EXPECT_EQ (info.name, "Speaker emulator\nSpeaker emu\nSpk emu");
    EXPECT_EQ (info.tag_list, (std::vector<std::string> { "amp-simulator", "guitar" }));
    EXPECT_EQ (rig.latency, 0);
    for (int i = 0; i < D::Param_NBR_ELT; ++i)
    {
        SCOPED_TRACE (i);
        const auto& p = rig.desc (i);
        EXPECT_EQ (p.get_name (0), rows[i].names);
        EXPECT_EQ (p.get_unit (0), rows[i].unit);
        EXPECT_NEAR (p.get_nat_min(), rows[i].lo, 1e-12);
        EXPECT_NEAR (p.get_nat_max(), rows[i].hi, 1e-9);
        EXPECT_NEAR (p.conv_nrm_to_nat (rig.unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, i, 0)), rows[i].dflt,
                     1e-6 * rows[i].hi);
        EXPECT_EQ (p.get_categ(), rows[i].categ);
        EXPECT_EQ (p.get_flags(), 0);
    }
    EXPECT_EQ (rig.desc (0).conv_nat_to_str (1, 0), "1A");
    EXPECT_EQ (rig.desc (6).conv_nat_to_str (1, 0), "Left");
    EXPECT_EQ (rig.desc (6).conv_nat_to_str (2, 0), "Right");
    EXPECT_NE (rig.desc (1).conv_nat_to_str (2.23872113, 0).find ("+7.0"), std::string::npos);
    EXPECT_NE (rig.desc (5).conv_nat_to_str (0.31, 0).find ("31.0"), std::string::npos);
}

// |H| at f of the type's sections through the bilinear design with the same prewarp polynomial, in double.
double design_magnitude (const SpeakerEmu::Section* sec, int nbr, double fs, double f)
{
    std::complex<double> h = 1;
    const std::complex<double> z1 = std::polar (1.0, -2 * unit_rig::pi * f / fs);
    for (int s = 0; s < nbr; ++s)
    {
        const double x = std::min (double (sec[s].f) / fs, 0.49);
        const double k = (0.31830987 + x * x * (-1.0471976 + x * x * -0.86128545)) / x;
        const double k2 = k * k;
        const double b0 = sec[s].b0 + sec[s].b1 * k + sec[s].b2 * k2;
        const double b1 = 2 * (sec[s].b0 - sec[s].b2 * k2);
        const double b2 = sec[s].b0 - sec[s].b1 * k + sec[s].b2 * k2;
        const double a0 = sec[s].a0 + sec[s].a1 * k + sec[s].a2 * k2;
        const double a1 = 2 * (sec[s].a0 - sec[s].a2 * k2);
        const double a2 = sec[s].a0 - sec[s].a1 * k + sec[s].a2 * k2;
        h *= (b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1);
    }
    return std::abs (h);
}

// Magnitude of the unit at f from an impulse response (comb off).
std::vector<float> impulse_response (double fs, int type, size_t len)
{
    SeRig rig (fs);
    rig.set_nat (D::Param_TYPE, type);
    rig.set_nat (D::Param_COMB_LVL, 0);
    Signal x (len, 0.0f);
    x[0] = 1;
    return rig.run_mono (x);
}

double unit_magnitude (const std::vector<float>& ir, double fs, double f)
{
    std::complex<double> acc = 0;
    for (size_t i = 0; i < ir.size(); ++i)
        acc += double (ir[i]) * std::polar (1.0, -2 * unit_rig::pi * f * double (i) / fs);
    return std::abs (acc);
}

TEST (SpeakerEmu, EachTypeMatchesItsSectionsThroughTheBilinearDesign)
{
    vad::PluginPoolHostMini host;
    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (int type = 0; type < 3; ++type)
        {
            SCOPED_TRACE (fs);
            SCOPED_TRACE (type);
            SeRig ref (fs);
            // Long enough for the 73 Hz sections to ring out.
            const auto ir = impulse_response (fs, type, size_t (fs / 2));
            // From 50 Hz: below, the float coefficients of the 73 Hz sections at 96 kHz depart
            // from the double design by a little more than 0.1 dB.
            for (double f = 50; f <= 10000; f *= 1.15)
            {
                const double want = design_magnitude (ref.unit->use_sections (type), SpeakerEmu::get_nbr_sections (type), fs, f);
                const double got = unit_magnitude (ir, fs, f);
                EXPECT_NEAR (20 * std::log10 (got), 20 * std::log10 (want), 0.1) << f;
            }
        }
}

TEST (SpeakerEmu, TypeZeroDefaultsShapeTheShelves)
{
    // The mid shelf reaches +7 dB and the three treble shelves -33 dB, far from their corners.
    SeRig rig;
    const auto* s = rig.unit->use_sections (0);
    auto at = [&] (int idx, double w) { // analogue magnitude of one section at w = f / f0
        const std::complex<double> jw (0, w);
        const auto& q = s[idx];
        return std::abs ((double (q.b0) + double (q.b1) * jw + double (q.b2) * jw * jw)
                         / (double (q.a0) + double (q.a1) * jw + double (q.a2) * jw * jw));
    };
    EXPECT_NEAR (20 * std::log10 (at (3, 1000)), 7.0, 0.01);
    EXPECT_NEAR (20 * std::log10 (at (3, 0.001)), 0.0, 0.01);
    EXPECT_NEAR (60 * std::log10 (at (5, 1000)), -33.0, 0.01);
    EXPECT_EQ (s[5].b1, s[7].b1);
}

TEST (SpeakerEmu, CombAddsTheDelayedFilterOutput)
{
    struct Case
    {
        double fs;
        int delay;
    };
    for (const Case c : { Case { 44100, 24 }, Case { 48000, 26 }, Case { 96000, 52 } })
    {
        SeRig on (c.fs), off (c.fs);
        off.set_nat (D::Param_COMB_LVL, 0);
        EXPECT_EQ (on.unit->get_comb_delay(), c.delay);
        const Signal x = unit_rig::noise (4096, 0.5);
        const Signal y_on = on.run_mono (x, 37);
        const Signal y_off = off.run_mono (x, 37);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float delayed = (i >= size_t (c.delay)) ? y_off[i - size_t (c.delay)] : 0.0f;
            ASSERT_NEAR (y_on[i], y_off[i] + 0.31f * delayed, 1e-5f) << i;
        }
    }
}

TEST (SpeakerEmu, ChannelSelectionGivesTheOtherChannelItsDryInput)
{
    const Signal l = unit_rig::noise (1024, 0.5, 1), r = unit_rig::noise (1024, 0.5, 2);
    SeRig all;
    const auto y_all = all.run (l, r);
    for (int sel : { 1, 2 })
    {
        SeRig rig;
        rig.set_nat (D::Param_CHANNELS, sel);
        const auto y = rig.run (l, r);
        EXPECT_EQ (y[0], sel == 1 ? y_all[0] : l);
        EXPECT_EQ (y[1], sel == 2 ? y_all[1] : r);
    }
}

TEST (SpeakerEmu, MidAndTrebleAreInertOutsideTypeZeroAndTypeChangesKeepSharedStates)
{
    const Signal x = unit_rig::noise (2048, 0.5);
    for (int type : { 1, 2 })
    {
        SeRig a, b;
        a.set_nat (D::Param_TYPE, type);
        b.set_nat (D::Param_TYPE, type);
        b.set_nat (D::Param_MID_LVL, 4);
        b.set_nat (D::Param_TREBLE_LVL, 0.001);
        EXPECT_EQ (a.run_mono (x), b.run_mono (x));
        // Back to "0": the latest mid value is used.
        b.set_nat (D::Param_TYPE, 0);
        b.run_mono (Signal (64, 0.0f));
        EXPECT_NEAR (b.unit->use_sections (0)[3].b2, 2.0f, 1e-5f); // sqrt (4)
    }
    // "1A" and "1B" share sections 0 and 1: switching keeps their histories, so the switched unit
    // continues like a fresh "1B" fed the same history only on those sections; at least the
    // output stays continuous (no restart from zero state).
    SeRig sw;
    sw.set_nat (D::Param_TYPE, 1);
    sw.run_mono (x);
    const auto& pack = sw.unit->use_pack();
    const auto before = pack.get_biquad (0, 0);
    sw.set_nat (D::Param_TYPE, 2);
    const Signal y = sw.run_mono (Signal (64, 0.0f));
    EXPECT_EQ (pack.get_biquad (0, 0).b[0], before.b[0]);
    double tail = 0;
    for (float v : y)
        tail += std::fabs (v);
    EXPECT_GT (tail, 0.0); // the kept histories ring on into silence
}

TEST (SpeakerEmu, ExtremeInputAndSettingsStayFinite)
{
    // Every parameter at once at 0, 1, out of range and NaN; both channels. The sections' gains
    // are bounded, so the output stays within ten times the largest input.
    unit_rig::check_bad_input<SpeakerEmu> (unit_rig::extreme_settings (D::Param_NBR_ELT), 1e6f,
                                           unit_rig::step_and_high_sine_signals (4096));
}

} // namespace speaker_emu_test
