// Pulse-width distortion 2: descriptor, every waveform against its formula, resting values,
// the Standard, Double and Sub dividers following the input's pitch (also across the crossing
// count's wrap-around), level ramps of 4410 samples at every rate, the level stage and gate,
// the F4 clamps, 0-sample blocks, "Peak" stored only, and bad input.

#include "units/distpwm2/DistoPwm2.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

namespace distpwm2_test
{

using namespace vad::pi::distpwm2;
using unit_rig::Rig;
using unit_rig::Signal;

// Half the swing of the oscillator waveforms. The formulas, the resting values and the output
// bounds below all scale with it, so it has to match the level that the oscillator renders.
constexpr float a = 0.125f;

TEST(DistoPwm2Desc, MatchesTheParameterTable)
{
    unit_rig::check_identity<DistoPwm2Desc>(
        "distpwm2", "Pulse Width Modulation distortion 2\nPWM distortion 2\nPWM disto 2\nPWM dis2",
        { "distortion", "synth", "subharmonic" });
    std::vector<unit_rig::ParamRow> rows = {
        { 0, "Pre-filter\nFilter\nFlt", "", 0, 2, 0, 0, 1, 1.0, "Mild" },
        { 1, "Detection method\nDetection\nDetect\nDet", "", 0, 1, 0, 0, 0, 1.0, "Peak" },
        { 2, "Detection threshold\nThreshold\nThresh\nThr", "dB", 1e-6, 1e-4, 0, 0, 1e-4, 1e-5, "-100" },
        { 3, "Density\nDens", "%", 0, 1, 0, 0, 1, 0.5, "50.0" },
        { 4, "Sustain level\nSustain lvl\nSustain\nSust\nSus", "dB", 0, 1, 0, 0, 0, 0.5, "-6.0" },
        { 5, "Gate level\nGate lvl\nGate\nGat", "dB", 1e-4, 0.1, 0, 0, 1e-4, 0.01, "-40.0" },
    };
    // Rows follow the oscillator order Standard, Double, Sub 1, Sub 2, and columns the order type,
    // level, frequency. The loop below relies on both when it computes the parameter indices.
    const char* names[4][3] = {
        { "Standard pulse type\nStd pulse T\nStd pulse\nStPT", "Standard level\nStd level\nStd lvl\nStL",
          "Standard pulse frequency\nStd pulse freq\nStd P freq\nStd PF\nStPF" },
        { "Double pulse type\nDbl pulse T\nDbl pulse\nDbPT", "Double level\nDbl level\nDbl lvl\nDbL",
          "Double pulse frequency\nDbl pulse freq\nDbl P freq\nDbl PF\nDbPF" },
        { "Sub 1 pulse type\nSub1 pulse T\nSub1 pulse\nS1PT", "Sub 1 level\nSub1 level\nSub1 lvl\nS1L",
          "Sub 1 pulse frequency\nSub1 pulse freq\nSub1 P freq\nSub1 PF\nS1PF" },
        { "Sub 2 pulse type\nSub2 pulse T\nSub2 pulse\nS2PT", "Sub 2 level\nSub2 level\nSub2 lvl\nS2L",
          "Sub 2 pulse frequency\nSub2 pulse freq\nSub2 P freq\nSub2 PF\nS2PF" },
    };
    for (int k = 0; k < 4; ++k)
    {
        // Each oscillator owns three consecutive indices after the six shared parameters: k = 2
        // gives 12, 13 and 14, and the last index is 17.
        rows.push_back({ 6 + 3 * k, names[k][0], "", 0, 4, 0, 0, 0, 3.0, "Sine" });
        rows.push_back({ 7 + 3 * k, names[k][1], "dB", 0, 1, 0, 0, k == 0 ? 1.0 : 0.0, 0.5, "-6.0" });
        rows.push_back({ 8 + 3 * k, names[k][2], "Hz", 20, 20480, 0, 0, 2000, 2000.0, "2000.0" });
    }
    unit_rig::check_param_table<DistoPwm2>(rows);
    // Maps: the sustain's first segment is linear to 1/64 at 1/7; the level is the square.
    Rig<DistoPwm2> rig;
    // The two sustain points fit 2^(i - 7) at i sevenths: 2^-6 = 1/64 for i = 1 and 2^-1 = 0.5 for
    // i = 6.
    EXPECT_NEAR(rig.desc(Param_SUSTAIN).conv_nrm_to_nat(1.0 / 7), 1.0 / 64, 1e-12);
    EXPECT_NEAR(rig.desc(Param_SUSTAIN).conv_nrm_to_nat(6.0 / 7), 0.5, 1e-12);
    EXPECT_NEAR(rig.desc(osc_param(0, OscParam_LEVEL)).conv_nrm_to_nat(0.5), 0.25, 1e-12);
    // The range 20 to 20480 Hz is ten octaves, so each tenth of the control doubles the frequency:
    // 20 * 2^3 = 160 at 0.3.
    EXPECT_NEAR(rig.desc(osc_param(0, OscParam_FREQ)).conv_nrm_to_nat(0.3), 160.0, 1e-9);
    // The middle of the control is the geometric mean of the ends, sqrt(1e-6 * 1e-4) = 1e-5, which
    // a linear map would miss.
    EXPECT_NEAR(rig.desc(Param_THRESHOLD).conv_nrm_to_nat(0.5), 1e-5, 1e-15);
}

// ---------------------------------------------------------------- waveforms
double smooth(double t) { return 6 * std::pow(t, 5) - 15 * std::pow(t, 4) + 10 * std::pow(t, 3); }

// The waveform table, in double, for a position p since the restart (no end-of-pulse reset).
double waveform(int type, double p, double h)
{
    // Position counted in half periods, so q = 2 is the end of one full cycle whatever the width.
    const double q = p / h;
    switch (type)
    {
    case 0:
        // Both edges are straight ramps one sample long, which keeps the fractional restart time
        // in the output. With h = 11.025, p = 0.3 gives -0.4 a, and p = 11.3 is 0.275 past the
        // fall and gives 0.45 a.
        if (p < 1)
            return a * (2 * p - 1);
        if (p < h)
            return a;
        if (p - h <= 1)
            return a * (1 - 2 * (p - h));
        return -a;
    case 1:
        // One ramp from -a to just below +a over the full cycle 2h, then a drop to the resting
        // level.
        return p < 2 * h ? a * (p / h - 1) : -a;
    case 2:
        if (p >= 2 * h)
            return 0;
        // The three pieces meet without a step: a at q = 0.5, -a at q = 1.5 and 0 at q = 2, where
        // the resting value takes over.
        if (q < 0.5)
            return a * smooth(2 * q);
        if (q < 1.5)
            return a * (2 * smooth(1.5 - q) - 1);
        return a * (smooth(2 * q - 3) - 1);
    case 3:
    {
        double v;
        if (q < 0.5)
            v = smooth(2 * q);
        else
        {
            // After the first rise the wave swings between +1 and -1 with a period of 2 in q.
            // Taking 0.5 off puts x = 0 on the positive peak, where the rise ended.
            const double x = std::fmod(q - 0.5, 2.0);
            v = x < 1 ? 2 * smooth(1 - x) - 1 : 2 * smooth(x - 1) - 1;
        }
        // The linear decay reaches zero at q = 50, that is 25 cycles. The clamp keeps the wave
        // from growing again with inverted sign after that.
        return v * std::max(0.0, 1 - 0.02 * q) * a;
    }
    default:
    {
        const double phi = p / (2 * h);
        // Here phi counts full cycles, so 0.04 per cycle also ends the wave after 25 cycles, at p
        // = 50 h.
        return (2 * (phi - std::floor(phi)) - 1) * std::max(0.0, 1 - 0.04 * phi) * a;
    }
    }
}

TEST(DistoPwm2Osc, EveryWaveformFollowsItsFormula)
{
    for (int type = 0; type < nbr_waveforms; ++type)
        for (float h : { 3.7f, 11.025f, 50.0f })
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " H " << h);
            DistoPwm2Osc osc;
            osc.type = type;
            osc.half_per = h;
            osc.inv_half_per = 1.0f / h;
            const float frac = 0.3f;
            // The position is the time since the restart in samples and need not be whole. Sample
            // i is expected at frac + i, so rendering has to output the current position before
            // advancing it by one.
            osc.pos = frac;
            // Sixty half periods outlast the 50 of the decaying waveforms, so their silent tail is
            // compared too.
            const int n = int(60 * h);
            std::vector<float> out(static_cast<size_t>(n));
            // In pieces, as between crossings.
            osc.render(out.data(), n / 3);
            osc.render(out.data() + n / 3, n - n / 3);
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(out[size_t(i)], waveform(type, frac + i, h), 2e-5) << i;
        }
}

TEST(DistoPwm2, AfterResetOscillatorsRestAtTheirIdleValues)
{
    // Same order as the waveform types. These are the values the formulas give once a pulse has
    // run out.
    const float rest[nbr_waveforms] = { -a, -a, 0.0f, 0.0f, 0.0f };
    for (int type = 0; type < nbr_waveforms; ++type)
    {
        Rig<DistoPwm2> rig;
        rig.set_nat(osc_param(0, OscParam_TYPE), type);
        // An input too small to cross the threshold: no restart (the gate closes the output).
        rig.run_mono(Signal(640, 1e-7f));
        // A copy, so rendering from it leaves the unit's own oscillator where it was. A position
        // of at least 1e6 samples lies far past the end of a waveform, which is how an idle
        // oscillator is represented.
        DistoPwm2Osc osc = rig.unit->use_osc(0, 0);
        EXPECT_GE(osc.pos, 1e6f) << type;
        float v[4];
        osc.render(v, 4);
        for (float x : v)
            EXPECT_EQ(x, rest[type]) << type;
    }
}

// ---------------------------------------------------------------- dividers
// Rising edges of a Rect output (one per pulse).
int count_pulses(const Signal& y, size_t from)
{
    int n = 0;
    // The strict and non-strict comparisons make a sample of exactly zero part of the low side, so
    // an edge passing through zero counts once. The start index must be at least 1, because the
    // previous sample is read.
    for (size_t i = from; i < y.size(); ++i)
        n += (y[i] > 0.0f && y[i - 1] <= 0.0f) ? 1 : 0;
    return n;
}

Signal run_divider(int k, double f_in, double seconds, uint32_t start_count = 0)
{
    Rig<DistoPwm2> rig;
    // The other oscillators are muted, the Standard one included, so that the edges counted later
    // come from oscillator k alone.
    for (int j = 0; j < nbr_osc; ++j)
        rig.set_nat(osc_param(j, OscParam_LEVEL), j == k ? 1.0 : 0.0);
    rig.request(true, true); // the clear also ends the level ramps
    rig.run_mono(Signal(64, 0.0f));
    // The count is set once the silent block has consumed the clear request, so the clear cannot
    // overwrite the chosen start.
    rig.unit->set_zc_count(0, start_count);
    rig.unit->set_zc_count(1, start_count);
    return rig.run_mono(unit_rig::sine(f_in, 44100.0, size_t(44100 * seconds), 0.3));
}

TEST(DistoPwm2, DividersGiveOneTwoHalfAndQuarterPulsesPerInputPeriod)
{
    struct Case
    {
        int osc;
        double per_period;
    };
    for (double f : { 100.0, 230.0 })
        for (const Case c : { Case { 0, 1.0 }, Case { 1, 2.0 }, Case { 2, 0.5 }, Case { 3, 0.25 } })
        {
            const Signal y = run_divider(c.osc, f, 1.0);
            // At 100 Hz the Standard oscillator should give 100 * 43659 / 44100 = 99 pulses, and
            // Sub 2 about 24.75. The margin of 1.5 covers pulses cut off at either end of the
            // counted range.
            EXPECT_NEAR(count_pulses(y, 441), c.per_period * f * (44100 - 441) / 44100.0, 1.5)
                << "osc " << c.osc << " at " << f << " Hz";
        }
}

TEST(DistoPwm2, DividersKeepTheirPhaseAcrossTheCrossingCountsWrapAround)
{
    // 16 crossings before the unsigned count wraps: Sub 2 counts on as before.
    const Signal y_wrap = run_divider(3, 100.0, 1.0, 0xFFFFFFF0u);
    // 0xFFFFFFF0 is a multiple of 4, like 0, so both runs start at the same divider phase and must
    // agree sample for sample. A start value with another remainder would shift the pulses and
    // break the comparison.
    const Signal y_zero = run_divider(3, 100.0, 1.0, 0u);
    EXPECT_EQ(count_pulses(y_wrap, 441), count_pulses(y_zero, 441));
    for (size_t i = 0; i < y_wrap.size(); ++i)
        ASSERT_EQ(y_wrap[i], y_zero[i]) << i;
}

TEST(DistoPwm2, LevelRampsSpan4410SamplesAtEveryRate)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        Rig<DistoPwm2> rig(fs);
        rig.run_mono(Signal(64, 0.0f));
        rig.set_nat(osc_param(1, OscParam_LEVEL), 1.0);
        // The ramp length is a number of samples, not a time, so the same figures hold at 96000
        // Hz. After 68 blocks it stands at 4352 / 4410, about 0.987, and the next block passes
        // 4410 and must land exactly on 1.
        rig.run_mono(Signal(64 * 68, 0.0f)); // 4352 samples
        const double part = rig.unit->use_level_ramp(1).cur;
        EXPECT_NEAR(part, 4352.0 / 4410.0, 1e-9) << fs;
        rig.run_mono(Signal(64, 0.0f));
        EXPECT_EQ(rig.unit->use_level_ramp(1).cur, 1.0) << fs;
    }
}

// ---------------------------------------------------------------- level stage
double rms(const Signal& y, size_t from)
{
    double s = 0;
    for (size_t i = from; i < y.size(); ++i)
        s += double(y[i]) * y[i];
    // The start index must be below the signal's size, or this divides by zero. Callers pass half
    // of a one-second signal, which leaves the level follower time to settle.
    return std::sqrt(s / double(y.size() - from));
}

TEST(DistoPwm2, DensityZeroPullsTheOutputToTheInputLevelAndTheGateClosesBelowItsLevel)
{
    // A square input has a constant level, which the attack/release follower reads exactly.
    Signal x(44100);
    // The sign flips every 147 samples, giving a 150 Hz square whose RMS equals its amplitude of
    // 0.05.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = ((i / 147) % 2 == 0) ? 0.05f : -0.05f;
    Rig<DistoPwm2> plain;
    const double plain_rms = rms(plain.run_mono(x), 22050);
    {
        Rig<DistoPwm2> rig;
        rig.set_nat(Param_DENSITY, 0.0);
        EXPECT_NEAR(rms(rig.run_mono(x), 22050), 0.05, 0.1 * 0.05);
    }
    {
        // A sustain floor above the output level leaves the output as it is.
        Rig<DistoPwm2> rig;
        rig.set_nat(Param_DENSITY, 0.0);
        rig.set_nat(Param_SUSTAIN, 1.0);
        EXPECT_NEAR(rms(rig.run_mono(x), 22050), plain_rms, 0.02 * plain_rms);
    }
    {
        // Gate 0.1 against an input level of 0.05: gain (0.05 / 0.1)^8.
        Rig<DistoPwm2> rig;
        rig.set_nat(Param_GATE, 0.1);
        // Dividing by the plain run removes the level of the waveform itself and leaves the gate
        // gain, 0.5^8 or about 0.0039. The margin is a tenth of that, since an absolute one could
        // hide a fully closed gate.
        EXPECT_NEAR(rms(rig.run_mono(x), 22050) / plain_rms, std::pow(0.5, 8), 0.1 * std::pow(0.5, 8));
    }
}

TEST(DistoPwm2, PrefilterAndWaveformOutsideTheirLabelsAreClamped)
{
    struct Case
    {
        float nrm;
        int prefilter;
        int waveform;
    };
    // The middle case checks ordinary scaling: 0.5 of the range 0 to 2 is 1, and of 0 to 4 is 2.
    // The outer cases would give -2 and -4, or 10 and 20, without the clamp.
    for (const Case c : { Case { -1.0f, 0, 0 }, Case { 0.5f, 1, 2 }, Case { 5.0f, 2, 4 } })
    {
        Rig<DistoPwm2> rig;
        rig.set_nrm(Param_PREFILTER, c.nrm);
        rig.set_nrm(osc_param(2, OscParam_TYPE), c.nrm);
        rig.run_mono(Signal(64, 0.0f));
        EXPECT_EQ(rig.unit->get_prefilter_type(), c.prefilter) << c.nrm;
        EXPECT_EQ(rig.unit->use_osc(0, 2).type, c.waveform) << c.nrm;
        // The second channel has its own oscillators, so the type must reach both.
        EXPECT_EQ(rig.unit->use_osc(1, 2).type, c.waveform) << c.nrm;
    }
}

TEST(DistoPwm2, ZeroSampleBlocksApplyEventsOnly)
{
    Rig<DistoPwm2> rig;
    rig.run_mono(unit_rig::sine(150.0, 44100.0, 640, 0.3));
    const float g = rig.unit->get_gain();
    rig.set_nat(Param_DENSITY, 0.0);
    // Null buffers are acceptable here because no sample is read or written. The new density must
    // be stored while the level stage's gain stays put.
    rig.block(nullptr, nullptr, 0);
    EXPECT_EQ(rig.unit->get_gain(), g);
    EXPECT_EQ(rig.unit->get_param_val(vad::piapi::ParamCateg_GLOBAL, Param_DENSITY, 0), 0.0);
    // Many empty blocks between ordinary ones keep the output finite.
    const Signal y = rig.run_mono(unit_rig::sine(150.0, 44100.0, 4410, 0.3), 0);
    EXPECT_TRUE(std::isfinite(unit_rig::peak(y)));
}

TEST(DistoPwm2, PeakDetectionIsStoredAndDetectsCrossingsAsZeroCrossing)
{
    const Signal x = unit_rig::sine(150.0, 44100.0, 8820, 0.3);
    Rig<DistoPwm2> zx;
    Rig<DistoPwm2> pk;
    pk.set_nat(Param_DETECT, 1.0);
    const Signal y0 = zx.run_mono(x);
    const Signal y1 = pk.run_mono(x);
    // Checking the flags first shows that the setting reached one unit and not the other;
    // otherwise equal outputs would prove nothing.
    EXPECT_TRUE(pk.unit->get_peak_flag());
    EXPECT_FALSE(zx.unit->get_peak_flag());
    EXPECT_EQ(y0, y1);
}

TEST(DistoPwm2, LoweredThresholdWithThePreviousSamplePastItKeepsTheFractionInRange)
{
    Rig<DistoPwm2> rig;
    Signal dc(640, 5e-5f);
    rig.set_nat(Param_PREFILTER, 0.0); // flat, so the filtered DC sits at 5e-5
    rig.run_mono(dc);
    // Now the previous and the current sample both lie above the threshold and are practically
    // equal. Plain interpolation of the crossing time would divide by a difference near zero,
    // giving a huge or non-finite fraction.
    rig.set_nat(Param_THRESHOLD, 1e-6);
    const Signal y = rig.run_mono(dc);
    EXPECT_TRUE(std::isfinite(unit_rig::peak(y)));
    EXPECT_LE(unit_rig::peak(y), 2 * a);
}

TEST(DistoPwm2, BadInputGivesFiniteBoundedOutput)
{
    // The first, empty setting runs the defaults; the loop adds one setting per waveform.
    std::vector<unit_rig::Setting> settings = { {} };
    for (int w = 0; w < nbr_waveforms; ++w)
    {
        unit_rig::Setting s;
        for (int k = 0; k < nbr_osc; ++k)
        {
            // Dividing by 4 spreads the five types evenly over the normalized range, 0 to 1 in
            // steps of 0.25.
            s.push_back({ osc_param(k, OscParam_TYPE), w / 4.0f });
            s.push_back({ osc_param(k, OscParam_LEVEL), 1.0f });
            s.push_back({ osc_param(k, OscParam_FREQ), (w & 1) ? 1.0f : 0.0f });
        }
        s.push_back({ Param_PREFILTER, (w % 3) / 2.0f });
        s.push_back({ Param_DENSITY, (w & 1) ? 0.0f : 1.0f });
        s.push_back({ Param_SUSTAIN, 1.0f });
        // Bit 0 of w drives frequency and density, bit 1 the gate, so the first four settings
        // cover all four pairings of their extremes.
        s.push_back({ Param_GATE, (w & 2) ? 1.0f : 0.0f });
        s.push_back({ Param_THRESHOLD, 0.0f });
        settings.push_back(s);
    }
    // Four oscillators of +-0.125 each, and the level stage's gain is at most 1.
    unit_rig::check_bad_input<DistoPwm2>(settings, 4 * a * 1.001f);
}

} // namespace distpwm2_test
