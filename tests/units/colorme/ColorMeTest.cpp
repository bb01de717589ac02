// The vowel formant filter by behaviour: descriptor against its table, the measured response of
// the formant cascade against the analogue peaking prototype, morphing between vowels, the
// transposition, formant count, channel rule, clear request, clamped indices, the pipelined
// and short-block paths giving the same output, and loud input.

#include "../LibraryUnitRunner.h"

#include "dsp/piapi/PluginPoolHost.h"
#include "units/colorme/ColorMe.h"
#include "units/scheme/SchemeMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <random>

namespace colorme_test
{
using namespace unit_runner;
using vad::pi::colorme::ColorMe;
using vad::pi::colorme::ColorMeDesc;

// The unit tests build fresh Unit wrappers, send parameter changes as zero-sample blocks, then run
// audio and check either the output or the unit's getters. Expected values come from formulas
// worked out here, from the unit's own formant table, or from a second unit run another way.
// Filter memory and parameter ramps carry over from one run to the next, so tests that need
// settled values first run ten silent blocks: 640 samples is 14.5 ms at this rate, against a ramp
// of 10 ms.
constexpr double kRate = 44100.0;

// The host is declared before the unit so that it exists when the unit takes it and is destroyed
// after it. Keep this member order.
struct Unit
{
    vad::PluginPoolHostMini host;
    std::unique_ptr<ColorMe> unit;
    explicit Unit (double rate = kRate) : unit (new ColorMe (host))
    {
        // Starting from -1 makes the check for 0 prove that reset really wrote the latency.
        int latency = -1;
        unit->reset (rate, 64, latency);
        EXPECT_EQ (latency, 0);
    }
    /// Sets parameters by natural value (through the descriptor) with one 0-sample block.
    void set_nat (std::initializer_list<std::pair<int, double>> values)
    {
        // Events carry normalised values, so each natural value goes through the parameter's own
        // mapping first. Resonance 10, for example, lies in the middle of the logarithmic 1..100
        // range and is sent as 0.5.
        std::vector<vad::piapi::EventTs> ev;
        for (const auto& [i, v] : values)
            ev.push_back (param (i, (float) unit->use_desc().get_param_info (vad::piapi::ParamCateg_GLOBAL, i).conv_nat_to_nrm (v)));
        // Null channel pointers are acceptable here because a block of 0 samples has nothing to
        // read or write.
        float* none[2] = { nullptr, nullptr };
        run_block (*unit, nullptr, none, 2, 2, 0, ev);
    }
};

/// Analogue peaking stage mapped by the bilinear transform: 1 + (R - 1) k BP, BP = u / (u^2 + k u + 1)
/// with u = j tan(pi f / fs) / tan(pi f0 / fs).
std::complex<double> peaking (double f, double f0, double r, double q, double fs)
{
    // At f = f0 the two tangents cancel and u = j, so u^2 + 1 vanishes, the band-pass term becomes
    // 1 / k and the stage gives exactly r. At f = 0 the term is zero and the gain is 1. Both f and
    // f0 must stay below fs / 2, where the tangent has its pole.
    const std::complex<double> u (0.0, std::tan (kPi * f / fs) / std::tan (kPi * f0 / fs));
    const double k = 1.0 / q;
    return 1.0 + (r - 1.0) * k * u / (u * u + k * u + 1.0);
}

TEST (ColorMeDescriptor, MatchesTheParameterTable)
{
    ColorMeDesc d;
    const auto info = d.get_info();
    EXPECT_EQ (info.unique_id, "colorme");
    EXPECT_EQ (info.name, "Color Me\nColorMe\nColMe");
    EXPECT_EQ (info.tag_list, (std::vector<std::string> { "eq:filter", "vocal" }));
    EXPECT_EQ (info.chn_mode, 0);
    int ni = 0, no = 0, ns = -1;
    // ns starts at -1 because the expected answer is 0: a count left unwritten would otherwise
    // pass.
    d.get_nbr_io (ni, no, ns);
    EXPECT_EQ (ni, 1);
    EXPECT_EQ (no, 1);
    EXPECT_EQ (ns, 0);
    ASSERT_EQ (d.get_nbr_param (vad::piapi::ParamCateg_GLOBAL), 14);
    EXPECT_EQ (d.get_nbr_param (vad::piapi::ParamCateg_NOTE), 0);

    struct Row
    {
        int index;
        const char* names; // the stored variants, longest first
        const char* shortest;
        const char* unit;
        double lo, hi;
        int flags;
    };
    // Vowel parameters come in type and set pairs from index 6, so vowel v counted from 0 sits at
    // 6 + 2v and 7 + 2v. The rows cover the first and last pair; the two middle pairs follow the
    // same pattern.
    const Row rows[] = {
        { 0, "Vowel morphing\nMorphing\nMorph\nMor", "Mor", "%", 0, 1, 1 },
        { 1, "Formant resonance\nFormant reso\nReso\nRes", "Res", "dB", 1, 100, 0 },
        { 2, "Formant selectivity\nFormant Q\nQ", "Q", "", 1, 100, 0 },
        { 3, "Formant transpose\nFormant transp\nTranspose\nTransp\nTrn", "Trn", "semitones", -12, 12, 0 },
        { 4, "Number of formants\nN formants\nFormants\nFrm", "Frm", "", 2, 3, 0 },
        { 5, "Number of vowels\nN vowels\nVowels\nVow", "Vow", "", 2, 4, 0 },
        { 6, "Vowel 1 type\nV 1 type\nV1T", "V1T", "", 0, 9, 0 },
        { 7, "Vowel 1 set\nV 1 set\nV1S", "V1S", "", 0, 2, 0 },
        { 12, "Vowel 4 type\nV 4 type\nV4T", "V4T", "", 0, 9, 0 },
        { 13, "Vowel 4 set\nV 4 set\nV4S", "V4S", "", 0, 2, 0 },
    };
    for (const Row& r : rows)
    {
        const auto& p = d.get_param_info (vad::piapi::ParamCateg_GLOBAL, r.index);
        EXPECT_EQ (p.get_name (0), r.names) << r.index;
        // Asking with 0 gives the whole newline-separated list, while 3 must select the last
        // variant, which has at most three characters in each row.
        EXPECT_EQ (p.get_name (3), r.shortest) << r.index;
        EXPECT_EQ (p.get_unit (0), r.unit) << r.index;
        EXPECT_DOUBLE_EQ (p.get_nat_min(), r.lo) << r.index;
        EXPECT_DOUBLE_EQ (p.get_nat_max(), r.hi) << r.index;
        EXPECT_EQ (p.get_flags(), r.flags) << r.index;
        EXPECT_EQ (p.get_categ(), 0) << r.index;
    }
    const auto& type = d.get_param_info (vad::piapi::ParamCateg_GLOBAL, 6);
    // The order of these labels is the vowel type index used by the formant table and by the tests
    // below, so type 3 is "a" and type 7 is "ou". Byte escapes keep the comparison independent of
    // the source file's encoding.
    const char* labels[] = { "i", "\xC3\xA9", "\xC3\xA8", "a", "u", "eu", "\xC5\x93", "ou", "au", "o" };
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (type.conv_nat_to_str (k, 0), labels[k]) << k;
    const auto& set = d.get_param_info (vad::piapi::ParamCateg_GLOBAL, 9);
    EXPECT_EQ (set.conv_nat_to_str (2, 0), "G&A");
    // Resonance in decibels of the peak gain: 10 shows as +20.0.
    EXPECT_NE (d.get_param_info (vad::piapi::ParamCateg_GLOBAL, 1).conv_nat_to_str (10, 0).find ("+20.0"),
               std::string::npos);
}

TEST (ColorMeUnit, DefaultsAndRampsFollowTheTable)
{
    Unit u;
    // Natural values in index order. The last eight are the type and set pairs: vowels 1 to 4
    // default to types 0, 1, 2 and 3, all from set 0.
    const double defaults[] = { 0, 10, 10, 0, 3, 2, 0, 0, 1, 0, 2, 0, 3, 0 };
    for (int i = 0; i < 14; ++i)
    {
        const auto& d = u.unit->use_desc().get_param_info (vad::piapi::ParamCateg_GLOBAL, i);
        EXPECT_NEAR (d.conv_nrm_to_nat (u.unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, i, -1)), defaults[i], 1e-9)
            << i;
        // The four continuous parameters glide over 10 ms. The counts, types and sets are whole
        // numbers and change without a ramp.
        EXPECT_EQ (u.unit->use_state_set().use_state (i).ramp_time, i <= 3 ? 0.01 : 0.0) << i;
    }
    // No audio has run yet, so construction and reset alone must have brought the working values
    // in line with the defaults.
    EXPECT_EQ (u.unit->get_nbr_vow(), 2);
    EXPECT_EQ (u.unit->get_nbr_formants(), 3);
    EXPECT_FLOAT_EQ (u.unit->get_formant_freq (0), 306.0f); // vowel 1 = "i" of "Call"
}

TEST (ColorMeUnit, MeasuredResponseMatchesThePeakingCascade)
{
    struct Case
    {
        double reso, q;
        int type, set;
    };
    for (const Case c : { Case { 2, 2, 3, 0 }, Case { 10, 10, 0, 1 }, Case { 40, 5, 7, 2 }, Case { 100, 30, 9, 0 } })
    {
        // This unit settles on silence and serves only to read back the parameters and the output
        // gain. The tones go through separate units below.
        Unit u;
        u.set_nat ({ { 1, c.reso }, { 2, c.q }, { 6, c.type }, { 7, c.set } });
        for (int b = 0; b < 10; ++b) // past the 10 ms ramps
            run (*u.unit, Stereo (64));
        const double r = u.unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, 1, -1);
        const double reso = std::exp (std::log (100.0) * r); // MapLog over 1..100
        const double q = std::exp (std::log (100.0) * u.unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, 2, -1));
        // The table is indexed by set first, then type, then formant, the reverse of the order in
        // which the parameters come.
        const float* f = ColorMe::_voice_tone_arr[c.set][c.type];
        // The first case, reso 2 and q 2, gives 2 * 3 / (8 * 2 * 1 + 1) = 6 / 17, about 0.353.
        // With reso 1 the expression is 1 for any q.
        const double gain = reso * (q * (reso - 1) + 1) / ((3 * reso + 2) * reso * (reso - 1) + 1);
        EXPECT_NEAR (u.unit->get_gain(), gain, 1e-4 * gain);
        // The three formant centres test the peak heights, the midpoint tests the slopes between
        // two peaks, and 5000 and 100 Hz test the response away from them.
        for (double hz : { (double) f[0], (double) f[1], (double) f[2], 0.5 * (f[0] + f[1]), 5000.0, 100.0 })
        {
            // A new unit for each tone keeps the ringing of the previous one out of the
            // measurement.
            Unit m;
            m.set_nat ({ { 1, c.reso }, { 2, c.q }, { 6, c.type }, { 7, c.set } });
            const Stereo in = sine (44100, hz, kRate, 1e-3);
            const Stereo out = run (*m.unit, in);
            // Measurement starts at sample 22050, half a second in, so the parameter ramps and the
            // filter's onset have died away.
            const std::complex<double> h = response (in.l, out.l, hz, kRate, 22050, 44100);
            // The stages are in series, so their complex gains multiply. Three are enough because
            // the default count is three formants.
            std::complex<double> expect = gain;
            for (int i = 0; i < 3; ++i)
                expect *= peaking (hz, f[i], reso, q, kRate);
            EXPECT_NEAR (20 * std::log10 (std::abs (h)), 20 * std::log10 (std::abs (expect)), 0.05)
                << "R " << c.reso << " Q " << c.q << " at " << hz;
            EXPECT_EQ (out.r, out.l);
        }
    }
}

TEST (ColorMeUnit, ResonanceOneLeavesTheSignalUnchanged)
{
    // With R = 1 the factor (R - 1) k of each stage is zero whatever the selectivity, and the
    // output gain is 1. That is why the comparison below can ask for exact equality. The silent
    // blocks are needed because resonance starts at 10 and would still colour the signal while it
    // ramps down.
    Unit u;
    u.set_nat ({ { 1, 1.0 }, { 2, 37.0 } });
    for (int b = 0; b < 10; ++b) // past the 10 ms ramps
        run (*u.unit, Stereo (64));
    EXPECT_EQ (u.unit->get_gain(), 1.0f);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> d (-1, 1);
    Stereo in (1000);
    for (size_t i = 0; i < in.l.size(); ++i)
        in.l[i] = d (rng), in.r[i] = d (rng);
    const Stereo out = run (*u.unit, in);
    EXPECT_EQ (out.l, in.l);
    EXPECT_EQ (out.r, in.r);
}

TEST (ColorMeUnit, MorphVisitsTheVowelsInOrder)
{
    struct Case
    {
        int nbr_vow;
        double morph;
        int vowel_a, vowel_b; // 0-based vowels whose hertz midpoint (or one of them) is expected
        double frac;
    };
    // Morphing covers nbr_vow - 1 equal segments, so the position is morph * (nbr_vow - 1). Three
    // vowels at 0.25 give 0.5, halfway from vowel 0 to vowel 1; four at 0.5 give 1.5, halfway from
    // 1 to 2. A morph of 1 must land on the last vowel without reading past it.
    const Case cases[] = {
        { 4, 1.0, 3, 3, 0.0 }, { 2, 1.0, 1, 1, 0.0 }, { 3, 0.5, 1, 1, 0.0 }, { 3, 0.25, 0, 1, 0.5 },
        { 4, 0.5, 1, 2, 0.5 }, { 2, 0.0, 0, 0, 0.0 },
    };
    for (const Case& c : cases)
    {
        Unit u;
        // Vowels: "a" Call, "ou" GD, "i" G&A, "eu" Call.
        u.set_nat ({ { 5, c.nbr_vow }, { 0, c.morph }, { 6, 3 }, { 7, 0 }, { 8, 7 }, { 9, 1 }, { 10, 0 }, { 11, 2 },
                     { 12, 5 }, { 13, 0 } });
        // These arrays repeat the pairs sent at indices 6 to 13 above, and the two must be changed
        // together.
        const int type[4] = { 3, 7, 0, 5 }, set[4] = { 0, 1, 2, 0 };
        // The morph ramps over 10 ms: run past it.
        for (int b = 0; b < 10; ++b)
            run (*u.unit, Stereo (64));
        for (int i = 0; i < 3; ++i)
        {
            const double fa = ColorMe::_voice_tone_arr[set[c.vowel_a]][type[c.vowel_a]][i];
            const double fb = ColorMe::_voice_tone_arr[set[c.vowel_b]][type[c.vowel_b]][i];
            // Interpolation is linear in hertz, not in pitch: halfway between 400 and 600 Hz is
            // 500 Hz, not the geometric 490 Hz.
            EXPECT_NEAR (u.unit->get_formant_freq (i), fa + (fb - fa) * c.frac, 1e-3)
                << c.nbr_vow << " vowels, morph " << c.morph << ", formant " << i;
        }
    }
}

TEST (ColorMeUnit, TransposeTwelveSemitonesIsAnOctave)
{
    // Whole octaves are compared exactly, because the exponent semi / 12 is then 1, -1 or 0 and
    // the approximation must have no error there.
    for (const auto& [semi, ratio] : { std::pair { 12.0, 2.0f }, std::pair { -12.0, 0.5f }, std::pair { 0.0, 1.0f } })
    {
        Unit u;
        u.set_nat ({ { 3, semi } });
        for (int b = 0; b < 10; ++b)
            run (*u.unit, Stereo (64));
        EXPECT_EQ (u.unit->get_transp_ratio(), ratio) << semi;
    }
    // Between the octaves the quick power of two stays within 0.35 %.
    for (double semi = -12; semi <= 12; semi += 0.37)
    {
        // The helper is called directly, without a unit, to check its relative error across the
        // whole transposition range.
        const float r = vad::pi::scheme::pow2_quick ((float) semi / 12.0f);
        EXPECT_NEAR (r / std::exp2 (semi / 12.0), 1.0, 0.0035) << semi;
    }
}

TEST (ColorMeUnit, TwoFormantsTurnTheThirdStageNeutralAndBack)
{
    Unit u;
    // The formant count has no ramp, so one block is enough to see its effect.
    u.set_nat ({ { 4, 2 } });
    run (*u.unit, Stereo (64));
    EXPECT_EQ (u.unit->use_channel (0).m1[2], 0.0f);
    EXPECT_EQ (u.unit->use_channel (1).m1[2], 0.0f);
    EXPECT_NE (u.unit->use_channel (0).m1[1], 0.0f);
    // Returning to three on the same unit checks that the third stage recovers its values after
    // having been neutral.
    u.set_nat ({ { 4, 3 } });
    run (*u.unit, Stereo (64));
    EXPECT_EQ (u.unit->use_channel (0).m1[2], u.unit->use_channel (0).m1[0]);
    EXPECT_NE (u.unit->use_channel (0).g0[2], 0.0f);
    EXPECT_EQ (u.unit->use_channel (0).m1[3], 0.0f); // the fourth stage never leaves neutral
}

TEST (ColorMeUnit, ShortBlocksAndThePipelineGiveTheSameOutput)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> d (-1, 1);
    // The length is 1280 samples, which 3, 17 and 63 do not divide, so those sizes also leave a
    // short remainder at the end.
    Stereo in (64 * 20);
    for (size_t i = 0; i < in.l.size(); ++i)
        in.l[i] = d (rng), in.r[i] = d (rng);
    // Parameters stay at their defaults in all the units, so no ramp is running and block
    // boundaries are the only difference between the runs.
    Unit ref;
    const Stereo whole = run (*ref.unit, in, 64);
    for (int block : { 1, 2, 3, 4, 5, 17, 63 })
    {
        Unit u;
        const Stereo parts = run (*u.unit, in, block);
        for (size_t i = 0; i < in.l.size(); ++i)
        {
            // The tolerance leaves room for rounding differences between the two processing paths.
            ASSERT_NEAR (parts.l[i], whole.l[i], 1e-6f) << "block " << block << " at " << i;
            ASSERT_NEAR (parts.r[i], whole.r[i], 1e-6f) << "block " << block << " at " << i;
        }
    }
}

TEST (ColorMeUnit, ChannelRuleAndInPlaceProcessing)
{
    Unit mono, stereo;
    // The reference comes from an ordinary stereo run of the same signal, on its own unit so that
    // no filter memory is shared.
    const Stereo in = sine (256, 700.0, kRate, 0.3);
    const Stereo ref = run (*stereo.unit, in);
    // One input, two outputs: output 1 is a copy of output 0.
    Stereo out (256);
    for (size_t s = 0; s < 256; s += 64)
    {
        const float* ins[1] = { in.l.data() + s };
        float* outs[2] = { out.l.data() + s, out.r.data() + s };
        run_block (*mono.unit, ins, outs, 1, 2, 64);
    }
    EXPECT_EQ (out.l, ref.l);
    EXPECT_EQ (out.r, ref.l);
    // In place: outputs the same memory as the inputs.
    Unit inplace;
    // In-place processing overwrites its input, so it works on a copy.
    Stereo buf = in;
    for (size_t s = 0; s < 256; s += 64)
    {
        const float* ins[2] = { buf.l.data() + s, buf.r.data() + s };
        float* outs[2] = { buf.l.data() + s, buf.r.data() + s };
        run_block (*inplace.unit, ins, outs, 2, 2, 64);
    }
    EXPECT_EQ (buf.l, ref.l);
}

TEST (ColorMeUnit, ClearRequestSilencesTheMemoryAndKeepsTheCoefficients)
{
    Unit u;
    // A loud tone close to the default first formant of 306 Hz leaves plenty of energy in the
    // filter.
    run (*u.unit, sine (512, 300.0, kRate, 0.8));
    const float g0 = u.unit->use_channel (0).g0[0];
    // If the memory were already zero, silent output would prove nothing, so the test stops here.
    ASSERT_NE (u.unit->use_channel (0).ic1eq[0], 0.0f);
    Stereo silence (64);
    const float* ins[2] = { silence.l.data(), silence.r.data() };
    Stereo out (64);
    float* outs[2] = { out.l.data(), out.r.data() };
    // The request must take effect before the first sample of this block, since the whole output
    // is expected to be zero.
    run_block (*u.unit, ins, outs, 2, 2, 64, { vad::piapi::EventTs::make_reset (0, false, true) });
    EXPECT_EQ (out.l, silence.l); // no ringing from the loud block before
    EXPECT_EQ (u.unit->use_channel (0).g0[0], g0);
}

TEST (ColorMeUnit, IndicesOutsideTheirRangesAreClampedAndBadEventsSkipped)
{
    Unit u;
    // Normalised values far outside 0..1 reach the unit unchanged from a wrapper.
    run_block (*u.unit, nullptr, nullptr, 0, 0, 0,
               { param (6, 7.0f), param (7, -3.0f), param (5, 10.0f), param (4, 10.0f), param (8, -1.0f),
                 param (9, 50.0f), param (99, 0.5f), param (-1, 0.5f),
                 param (1, std::numeric_limits<float>::quiet_NaN()),
                 param (2, std::numeric_limits<float>::infinity()) });
    // The types, sets and counts are read back only after this block, which gives the unit a
    // chance to apply the pending events.
    const Stereo out = run (*u.unit, sine (256, 500.0, kRate, 0.5));
    EXPECT_EQ (u.unit->use_vowel (0).type, 9);
    EXPECT_EQ (u.unit->use_vowel (0).set, 0);
    EXPECT_EQ (u.unit->use_vowel (1).type, 0);
    EXPECT_EQ (u.unit->use_vowel (1).set, 2);
    EXPECT_EQ (u.unit->get_nbr_vow(), 4);
    EXPECT_EQ (u.unit->get_nbr_formants(), 3);
    // The NaN and infinite values were skipped: resonance and selectivity keep their defaults.
    EXPECT_NEAR (u.unit->get_gain(), 10.0 * 91.0 / (32.0 * 90.0 + 1.0), 1e-4);
    for (float v : out.l)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (ColorMeUnit, ZeroSampleBlockTakesEventsOnly)
{
    Unit u;
    // The nonzero fill would reveal any write to the buffers, even one that only cleared them.
    Stereo buf (8, 0.25f);
    float* outs[2] = { buf.l.data(), buf.r.data() };
    const float* ins[2] = { buf.l.data(), buf.r.data() };
    run_block (*u.unit, ins, outs, 2, 2, 0, { param (6, 1.0f) });
    EXPECT_EQ (buf.l, std::vector<float> (8, 0.25f));
    // The stored parameter is current straight after the event, while the vowel type is checked
    // after a block with samples. Normalised 1 is the top of 0..9, hence type 9.
    EXPECT_EQ (u.unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, 6, -1), 1.0);
    run (*u.unit, Stereo (64));
    EXPECT_EQ (u.unit->use_vowel (0).type, 9);
}

TEST (ColorMeUnit, LoudInputStaysFiniteAndBounded)
{
    Unit u;
    // Both parameters are at their maximum, which gives the tallest and narrowest peaks the unit
    // allows.
    u.set_nat ({ { 1, 100.0 }, { 2, 100.0 } });
    Stereo in (4096);
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> d (-1e5f, 1e5f);
    // Each 1000 samples hold 500 of noise, which excites the resonances, then 500 alternating
    // between the two extremes, the fastest full-scale swing possible.
    for (size_t i = 0; i < in.l.size(); ++i)
        in.l[i] = (i % 1000 < 500) ? d (rng) : (i % 2 ? 1e5f : -1e5f), in.r[i] = 0.0f;
    const Stereo out = run (*u.unit, in);
    double peak = 0;
    for (float v : out.l)
    {
        ASSERT_TRUE (std::isfinite (v));
        peak = std::max (peak, (double) std::fabs (v));
    }
    // Output gain times the cascade's peak (R per stage at most, three stages): far below this.
    EXPECT_LT (peak, 1e5 * 100.0);
}
} // namespace colorme_test
