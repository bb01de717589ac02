// Harmonic tremolo: descriptor, the crossover's response, the band-gain law against measured band
// levels, stereo, tone, routing, the phase set and bad input.

#include "units/tremh/HarmTrem.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace tremh_test
{

using namespace vad::pi::tremh;
using unit_rig::Rig;
using unit_rig::Signal;

// Each row ends with a natural value and the text it must show, as with Bass 0.5 and "+50.0", or
// Phase set 0.25 and "90". Rows with nullptr give no text.
TEST(HarmTremDesc, MatchesTheParameterTable)
{
    HarmTremDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "harmotremo");
    EXPECT_EQ(info.name, "Harmonic Tremolo\nHarmo Tremolo\nHarm Trem\nHTrem");
    EXPECT_EQ(info.tag_list, std::vector<std::string> { "modulation" });
    EXPECT_EQ(info.chn_mode, 2);
    unit_rig::check_param_table<HarmTrem>({
        { 0, "Speed\nSpd", "Hz", 0.5, 50, 2, 0, 5, 5, "5.000" },
        { 1, "Amount\nAmt", "%", 0, 10, 0, 0, 1, 1, "100.0" },
        { 2, "Bass", "%", -1, 1, 0, 0, 1, 0.5, "+50.0" },
        { 3, "Treb\nTreble", "%", -1, 1, 0, 0, -1, -1, "-100.0" },
        { 4, "Cut\nCutoff\nCutoff freq\nCutoff frequency", "Hz", 750, 3000, 0, 0, 1500, 1500, "1500" },
        { 5, "Gain Staturation\nGain Sat\nGSat", "%", 0, 1, 0, 0, 0.75, 0.75, "75.0" },
        { 6, "Bias", "%", -1, 1, 0, 0, 0, 0.25, "+25.0" },
        { 7, "To\nTone", "%", -1, 1, 0, 0, 0, 0, nullptr },
        { 8, "St\nStereo", "%", 0, 1, 0, 0, 0, 0.5, "50.0" },
        { 9, "W\nWavef\nWaveform", "", 0, 8, 0, 0, 0, 6, "N-Phase" },
        { 10, "SnH\nSplHold\nSample & Hold\nSample And Hold", "%", 0, 1, 0, 0, 0, 0.1, "10.0" },
        { 11, "Sm\nSmooth\nSmoothing", "%", 0, 1, 0, 0, 0, 0, nullptr },
        { 12, "C\nChaos\nChaos amt\nChaos amount", "%", 0, 1, 0, 0, 0, 0, nullptr },
        { 13, "PDA\nPhDistA\nPhDistAmt\nPhase dist amt\nPhase dist amount\nPhase distortion amount", "%", 0, 1, 0,
          0, 0.5, 0.5, "50.0" },
        { 14, "PDO\nPhDistO\nPhDistOfs\nPhase dist ofs\nPhase dist offset\nPhase distortion offset", "%", 0, 1, 0,
          0, 0, 0, nullptr },
        { 15, "Si\nSign", "", 0, 1, 0, 0, 0, 1, "Invert" },
        { 16, "Po\nPolar\nPolarity", "", 0, 1, 0, 0, 0, 1, "Unipolar" },
        { 17, "V1\nVar 1\nVariation 1", "%", 0, 1, 0, 0, 0, 0, nullptr },
        { 18, "V2\nVar 2\nVariation 2", "%", 0, 1, 0, 0, 0, 0, nullptr },
        { 19, "PS\nPh set\nPhase set", "\xc2\xb0", 0, 1, 0, 0, 0, 0.25, "90" },
    });
}

TEST(HarmTrem, CrossoverIsTheBilinearFirstOrderLowPass)
{
    // The bottom, default and top of the cutoff's range in the table, so the law is checked over
    // the whole span of the parameter.
    for (double fc : { 750.0, 1500.0, 3000.0 })
    {
        Rig<HarmTrem> rig;
        rig.set_nat(Param_CUT, fc);
        rig.set_nat(Param_AMOUNT, 0.0);
        rig.set_nat(Param_GAIN_SAT, 0.0);
        rig.request(true, false);
        // The silent run comes before the coefficients are read, so they are those the unit holds
        // after working with the new cutoff.
        rig.run_mono(Signal(64, 0.0f));
        const HarmTremCrossover& x = rig.unit->use_crossover(0);
        // Two octaves below the cutoff, at it, and two octaves above. At the cutoff t is 1, so the
        // expected magnitude is 0.7071.
        for (double f : { 0.25 * fc, fc, 4.0 * fc })
        {
            const double w = 2 * unit_rig::pi * f / 44100.0;
            const std::complex<double> z1 = std::exp(std::complex<double>(0.0, -w));
            // H(z) on the unit circle at angle w. Here a1 carries the denominator's sign, so a
            // recursion using it must subtract a1 times the last output. Flipping that convention
            // in the unit breaks this formula.
            const double got = std::abs((double(x.b0) + double(x.b1) * z1) / (1.0 + double(x.a1) * z1));
            // Bilinear low-pass with k = cot(pi fc / fs): |H| = 1 / sqrt(1 + (tan(w/2) k)^2).
            const double t = std::tan(w / 2) / std::tan(unit_rig::pi * fc / 44100.0);
            // The tangents matter near the top: for a cutoff of 3000 Hz at 12000 Hz, t is about
            // 5.3 and the magnitude 0.186, where an unwarped filter would give 0.243. The
            // tolerance is far too tight to confuse the two.
            EXPECT_NEAR(got, 1.0 / std::sqrt(1.0 + t * t), 2e-3) << fc << " at " << f;
        }
    }
}

// Calls the static gain law directly, with no rig, so neither the oscillator nor the filters
// affect the numbers. Zero saturation and bias keep the law linear. The shape is changed step by
// step, so each case inherits what the earlier ones left.
TEST(HarmTrem, BandGainLawAtItsCorners)
{
    HarmTremShape s;
    s.amount = 1.0f;
    s.sat = 0.0f;
    s.bias = 0.0f;
    s.bass = 1.0f;
    s.treble = -1.0f;
    s.tone = 0.0f;
    s.stereo = 0.0f;
    // Defaults: low follows 1 + L, high 1 - L.
    HarmTremGains g = HarmTrem::band_gains(0.5f, s);
    EXPECT_NEAR(g.lo[0], 1.5f, 1e-3f);
    EXPECT_NEAR(g.hi[0], 0.5f, 1e-3f);
    // Stereo 1: the second channel swaps.
    s.stereo = 1.0f;
    g = HarmTrem::band_gains(0.5f, s);
    EXPECT_NEAR(g.lo[1], 0.5f, 1e-3f);
    EXPECT_NEAR(g.hi[1], 1.5f, 1e-3f);
    // Half bass blends with the unmodulated level.
    s.stereo = 0.0f;
    s.bass = 0.5f;
    g = HarmTrem::band_gains(0.5f, s);
    // Bass 0.5 takes half of the constant level 1 and half of the modulated 1.5, which makes 1.25.
    EXPECT_NEAR(g.lo[0], 0.5f + 0.5f * 1.5f, 1e-3f);
    // Tone +1 silences the lows, -1 the highs; 0.5 halves.
    s.tone = 1.0f;
    // Exact equality is meant: the tone must cancel the band completely, whatever the modulation
    // does, not just make it very quiet.
    EXPECT_EQ(HarmTrem::band_gains(0.5f, s).lo[0], 0.0f);
    s.tone = -1.0f;
    EXPECT_EQ(HarmTrem::band_gains(0.5f, s).hi[0], 0.0f);
    s.tone = -0.5f;
    // Treble is still -1, so the high gain starts at 0.5, and half the tone's travel halves it to
    // 0.25.
    EXPECT_NEAR(HarmTrem::band_gains(0.5f, s).hi[0], 0.25f, 1e-3f);
}

// Short-term level of a sine through the unit, in windows of one block.
std::vector<double> tremh_levels(const Signal& y, size_t win)
{
    std::vector<double> v;
    // Only whole windows count; a shorter remainder is dropped, and a signal shorter than one
    // window gives an empty result. The window must not be zero, or the loop would never advance.
    for (size_t b = 0; b + win <= y.size(); b += win)
    {
        double s = 0;
        for (size_t i = b; i < b + win; ++i)
            s += double(y[i]) * y[i];
        // Twice the mean square, under the root, is a sine's peak amplitude: 0.5 has a mean square
        // of 0.125 and comes back as 0.5. This needs whole cycles per window. With 441 samples at
        // 44100 Hz, 100 Hz fits once and 12000 Hz fits 120 times, so the levels show no ripple
        // from the tone itself.
        v.push_back(std::sqrt(2 * s / double(win)));
    }
    return v;
}

TEST(HarmTrem, BandsMoveInOppositeDirectionsAtTheDefaults)
{
    // A low tone and a high tone each measured alone: their envelopes are in anti-phase.
    Rig<HarmTrem> lo_rig, hi_rig;
    const size_t n = 44100;
    const auto lo = tremh_levels(lo_rig.run_mono(unit_rig::sine(100.0, 44100.0, n, 0.5)), 441);
    const auto hi = tremh_levels(hi_rig.run_mono(unit_rig::sine(12000.0, 44100.0, n, 0.5)), 441);
    double corr = 0, ml = 0, mh = 0;
    for (size_t i = 0; i < lo.size(); ++i)
        ml += lo[i], mh += hi[i];
    ml /= double(lo.size());
    mh /= double(hi.size());
    double vl = 0, vh = 0;
    for (size_t i = 0; i < lo.size(); ++i)
    {
        corr += (lo[i] - ml) * (hi[i] - mh);
        vl += (lo[i] - ml) * (lo[i] - ml);
        vh += (hi[i] - mh) * (hi[i] - mh);
    }
    // The normalised correlation ignores each envelope's mean and depth, so only the direction of
    // movement counts. Perfect opposition gives -1; the margin allows for the gentle first-order
    // split, which lets some of each tone into the other band.
    EXPECT_LT(corr / std::sqrt(vl * vh), -0.9);
    // The low band's gain spans gain(0) .. gain(2) of the saturation 0.75 curve (the 100 Hz tone
    // passes the 1500 Hz low-pass at 0.998).
    const double gmax = *std::max_element(lo.begin(), lo.end()) / 0.5;
    EXPECT_NEAR(gmax, HarmTrem::gain_of(1.0f, 1.0f, 0.0f, 0.75f), 0.03);
}

// At zero bass and treble both bands keep the constant gain 1, so this also proves that the two
// halves of the crossover add up to the input.
TEST(HarmTrem, BassAndTrebleZeroGiveTheInputBack)
{
    Rig<HarmTrem> rig;
    rig.set_nat(Param_BASS, 0.0);
    rig.set_nat(Param_TREBLE, 0.0);
    rig.request(true, false);
    const Signal x = unit_rig::noise(4096, 0.5);
    const Signal y = rig.run_mono(x);
    // The first 700 samples, about 16 ms, are not compared, so the test makes no claim about the
    // unit's start.
    for (size_t i = 700; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-5f) << i;
}

TEST(HarmTrem, ToneOneSilencesTheLowBand)
{
    Rig<HarmTrem> rig;
    rig.set_nat(Param_TONE, 1.0);
    rig.request(true, false);
    // With the low band gone only the high-pass remains: a 50 Hz tone falls by ~30 dB.
    const Signal y = rig.run_mono(unit_rig::sine(50.0, 44100.0, 8820, 1.0));
    // The first-order high-pass at 1500 Hz leaves about 50/1500, or 0.033, of the tone. The limit
    // of 0.05 leaves room for a high-band gain of up to 1.5.
    EXPECT_LT(unit_rig::peak(y, 4410), 0.05f);
}

TEST(HarmTrem, StereoOneAlternatesTheChannels)
{
    Rig<HarmTrem> rig;
    rig.set_nat(Param_STEREO, 1.0);
    rig.request(true, false);
    const Signal x = unit_rig::sine(100.0, 44100.0, 44100, 0.5);
    const auto y = rig.run(x, x);
    const auto l = tremh_levels(y[0], 441), r = tremh_levels(y[1], 441);
    // At stereo 1 the second channel's low gain is N where the first has P.
    double dmax = 0;
    // The largest gap is used because the two channels' levels cross during each cycle and are
    // equal there. With an input of 0.5, a gap of 0.3 means gains 0.6 apart.
    for (size_t i = 0; i < l.size(); ++i)
        dmax = std::max(dmax, std::fabs(l[i] - r[i]));
    EXPECT_GT(dmax, 0.3);
    // A mono input with two outputs: both from one split of input 0, the second with the stereo gains.
    Rig<HarmTrem> mono;
    mono.set_nat(Param_STEREO, 1.0);
    mono.request(true, false);
    std::vector<Signal> out(2, Signal(x.size()));
    for (size_t pos = 0; pos < x.size(); pos += 64)
    {
        // 44100 is not a multiple of 64, so the last block holds only 4 samples.
        const int len = int(std::min<size_t>(64, x.size() - pos));
        const float* ip[1] = { x.data() + pos };
        float* op[2] = { out[0].data() + pos, out[1].data() + pos };
        mono.block(ip, op, len, 1, 2);
    }
    // Both rigs share settings and start fresh, so their modulation runs in step and the samples
    // can be compared one by one.
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_NEAR(out[0][i], y[0][i], 1e-6f);
        ASSERT_NEAR(out[1][i], y[1][i], 1e-6f);
    }
}

TEST(HarmTrem, PhaseSetOneActsAsZero)
{
    Rig<HarmTrem> a, b;
    a.set_nat(Param_PHASE_SET, 1.0);
    a.request(true, false);
    b.set_nat(Param_PHASE_SET, 0.0);
    b.request(true, false);
    const Signal x = unit_rig::noise(2048, 0.5);
    const Signal ya = a.run_mono(x), yb = b.run_mono(x);
    // The phase set is a fraction of a turn, so 1 is 360 degrees and must wrap to 0. Exact
    // equality rules out even a rounding difference between the two.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(ya[i], yb[i]);
}

TEST(HarmTrem, RateFollowsSpeed)
{
    for (double hz : { 2.0, 8.0 })
    {
        Rig<HarmTrem> rig;
        rig.set_nat(Param_SPEED, hz);
        rig.request(true, false);
        const auto lv = tremh_levels(rig.run_mono(unit_rig::sine(100.0, 44100.0, 88200, 0.5)), 441);
        const double mean = std::accumulate(lv.begin(), lv.end(), 0.0) / double(lv.size());
        int cross = 0;
        // Counts only upward crossings of the mean, one per modulation cycle.
        for (size_t i = 1; i < lv.size(); ++i)
            cross += lv[i - 1] < mean && lv[i] >= mean;
        // The signal lasts two seconds, so 2 Hz should give 4 crossings and 8 Hz should give 16.
        // One more or less is allowed for a cycle cut off at either end.
        EXPECT_NEAR(cross, 2.0 * hz, 1.0) << hz;
    }
}

TEST(HarmTrem, BadInputGivesFiniteBoundedOutput)
{
    // Largest gain: amount 10, bias 1, saturation 0 gives 21 per band; two bands.
    unit_rig::check_bad_input<HarmTrem>({ {},
                                          { { Param_AMOUNT, 1.0f }, { Param_BIAS, 1.0f }, { Param_GAIN_SAT, 0.0f },
                                            { Param_SPEED, 1.0f }, { Param_WAVEFORM, 1.0f }, { Param_SMOOTH, 1.0f } },
                                          { { Param_AMOUNT, NAN }, { Param_CUT, 2.0f }, { Param_SNH, 1.0f },
                                            { Param_CHAOS, 1.0f } } },
                                        1e5f * 21.0f * 4.0f);
}

} // namespace tremh_test
