// Tuned comb resonator: descriptor, tuning and its limits, resonances at the note's harmonics
// (odd ones for negative polarity), decay to 2^-10 after duration x multiplier, the 64-sample
// gain ramp, silence with no voice, the bounded longest decay and bad input.

#include "units/hcomb/HyperComb.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hcomb_test
{

using namespace vad::pi::hcomb;
using unit_rig::Rig;
using unit_rig::Signal;
using D = HyperCombDesc;

TEST(HyperCombDesc, MatchesTheParameterTable)
{
    HyperCombDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "hypercomb");
    EXPECT_EQ(info.name, "Hypercomb\nHComb");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "eq:filter" }));
    EXPECT_EQ(info.chn_mode, 0);
    std::vector<unit_rig::ParamRow> rows = {
        { 0, "Tune", "semitones", -12, 12, 0, 0, 0, 3.5, "+3.50" },
        { 1, "Duration\nDur", "s", 0.01, 100, 1, 0, 1, 2.5, "2.50" },
        { 2, "Volume\nVol", "dB", 0.01, 1, 0, 0, 1, 0.5, "-6.0" },
        { 3, "Filter frequency\nFilter freq\nFlt freq\nFFreq\nFreq\nFF", "Hz", 20, 20480, 3, 0, 4000, 1000, "1000" },
        { 4, "Filter resonance\nFilter reso\nflt reso\nFReso\nReso\nFR", "%", 0, 1, 0, 0, 0, 0.25, "25.0" },
        { 5, "Filter damping\nDamping\nFDamp\nDamp\nFD", "%", 0, 1, 0, 0, 0.5, 0.75, "75.0" },
    };
    const double notes[8] = { 48, 52, 55, 59, 60, 62, 67, 72 };
    const std::string k_names[8] = { "0", "1", "2", "3", "4", "5", "6", "7" };
    static std::vector<std::string> keep; // the rows point into these texts
    keep.clear();
    // Five names for each of eight voices make 40. The reserved room keeps push_back() from
    // reallocating, which would move the strings and could leave the c_str() pointers already
    // stored in the rows dangling.
    keep.reserve(40);
    for (int k = 0; k < 8; ++k)
    {
        const std::string n = k_names[k];
        keep.push_back("Voice " + n + " polarity\nV" + n + " polarity\nV" + n + " pol\nV" + n + "P");
        // Only voice 0 has a polarity of 1 by default, so a fresh unit sounds with that voice
        // alone.
        rows.push_back({ D::voice_param(k, 0), keep.back().c_str(), "", 0, 2, 0, 0, k == 0 ? 1.0 : 0.0, 2, "Neg" });
        keep.push_back("Voice " + n + " note\nV" + n + " note\nV" + n + "N");
        rows.push_back({ D::voice_param(k, 1), keep.back().c_str(), "", 12, 92, 0, 0, notes[k], 69, "A5" });
        keep.push_back("Voice " + n + " finetune\nV" + n + " finetune\nV" + n + " ftune\nV" + n + "FT");
        rows.push_back({ D::voice_param(k, 2), keep.back().c_str(), "cents", -1, 1, 0, 0, 0, -0.25, "-25" });
        keep.push_back("Voice " + n + " duration multiplier\nVoice " + n + " dur mult\nVoice " + n + " dur\nV" + n
                       + " dur\nV" + n + "D");
        rows.push_back({ D::voice_param(k, 3), keep.back().c_str(), "", 0.1, 10, 0, 0, 1, 2, "2.000" });
        keep.push_back("Voice " + n + " gain\nV" + n + " gain\nV" + n + "G");
        rows.push_back({ D::voice_param(k, 4), keep.back().c_str(), "dB", 0.1, 10, 0, 0, 1, 2, "+6.0" });
    }
    unit_rig::check_param_table<HyperComb>(rows);
    // Piecewise logarithmic maps: an octave of duration per eighth of the range around 1 s.
    const auto& dur = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, D::Param_DURATION);
    EXPECT_NEAR(dur.conv_nrm_to_nat(0.0), 0.01, 1e-9);
    EXPECT_NEAR(dur.conv_nrm_to_nat(1.0), 100.0, 1e-6);
    // The range spans ten octaves, 20 * 2^10 = 20480, so each tenth of the travel doubles the
    // frequency and 0.5 gives 640 Hz.
    const auto& ff = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, D::Param_FLT_FREQ);
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(ff.conv_nrm_to_nat(i / 10.0), 20.0 * std::pow(2.0, i), 1e-6 * 20 * std::pow(2.0, i));
}

/// A comb with a flat loop filter (no resonance, no damping) and voice 0 set as given.
struct FlatComb
{
    Rig<HyperComb> rig;
    explicit FlatComb(double fs = 44100.0) : rig(fs)
    {
        rig.set_nat(D::Param_FLT_DAMP, 0.0);
        rig.set_nat(D::Param_FLT_RESO, 0.0);
    }
    // n must be at least 1. A comb gives a true impulse response only the first time, since its
    // delay line may still ring afterwards.
    Signal impulse_response(size_t n)
    {
        Signal x(n, 0.0f);
        x[0] = 1.0f;
        return rig.run_mono(x);
    }
};

TEST(HyperComb, TuningAndItsLimits)
{
    struct Case
    {
        double note, finetune, tune;
        int pol;
        double fs;
        double freq; // of the comb delay
    };
    // Note, finetune and tune add up in semitones: 57 + 1 + 11 = 69 gives 440 Hz. The limits come
    // last, after the doubling: note 90 is 1480 Hz, becomes 2960 for negative polarity and is held
    // at 2000. At a rate of 2000 Hz, note 92 at 1661 Hz is held at 0.49 * 2000 = 980.
    const Case cases[] = {
        { 69, 0, 0, 1, 44100, 440 },       { 69, 0, 0, 2, 44100, 880 },  // negative: twice for the delay
        { 57, 1, 11, 1, 44100, 440 },      { 48, -0.5, 0.5, 1, 44100, 130.8128 },
        { 12, 0, -12, 1, 44100, 20 },      { 92, 1, 12, 1, 44100, 2000 }, // held at the limits
        { 90, 0, 0, 2, 44100, 2000 },      { 92, 0, 0, 1, 2000, 980 },    // 0.49 x rate
        { 12, 0, 0, 2, 44100, 32.70320 },
    };
    for (const Case& c : cases)
    {
        Rig<HyperComb> rig(c.fs);
        rig.set_nat(D::voice_param(0, D::Voice_NOTE), c.note);
        rig.set_nat(D::voice_param(0, D::Voice_FINETUNE), c.finetune);
        rig.set_nat(D::voice_param(0, D::Voice_POL), c.pol);
        rig.set_nat(D::Param_TUNE, c.tune);
        rig.run_mono(Signal(64, 0.0f));
        // The quick power of two is exact at whole octaves, within 0.2 % between them.
        const double tol = (std::fmod(c.note + c.finetune + c.tune - 69.0, 12.0) == 0.0) ? 1e-4 : 2e-3;
        EXPECT_NEAR(rig.unit->use_voice(0).get_freq(), c.freq, c.freq * tol) << c.note << " " << c.pol << " " << c.fs;
    }
}

// Magnitude of the impulse response at f over the whole signal.
double comb_mag(const Signal& y, double f, double fs)
{
    return std::abs(unit_rig::tone(y, f, fs, 0, y.size()));
}

TEST(HyperComb, ResonatesAtTheNotesHarmonicsAndOddOnesWhenNegative)
{
    const double fs = 44100.0;
    const double f0 = 440.0 * std::pow(2.0, (57 - 69) / 12.0); // 220 Hz
    // A negative loop flips the sign on each pass, so two passes make one full period. With the
    // delay set to half the note's period the output repeats at the note's pitch, with the odd
    // harmonics alone.
    for (int pol : { 1, 2 })
    {
        FlatComb c;
        c.rig.set_nat(D::voice_param(0, D::Voice_NOTE), 57);
        c.rig.set_nat(D::voice_param(0, D::Voice_POL), pol);
        // About 0.74 s of response resolves roughly 1.3 Hz, far finer than the 110 Hz between a
        // harmonic and the midpoint next to it.
        const Signal y = c.impulse_response(32768);
        for (int h = 1; h <= 6; ++h)
        {
            const double peak = comb_mag(y, f0 * h, fs);
            const double between = comb_mag(y, f0 * (h - 0.5), fs);
            // An even harmonic is compared with the odd one just below it, which exists because
            // the smallest even h is 2.
            const bool resonant = (pol == 1) || (h % 2 == 1);
            SCOPED_TRACE(pol * 100 + h);
            if (resonant)
                EXPECT_GT(peak, 10.0 * between);
            else
                EXPECT_LT(peak, 0.1 * comb_mag(y, f0 * (h - 1), fs)); // even harmonics cancelled
        }
    }
}

// RMS of y over one period around t seconds.
double comb_period_rms(const Signal& y, double t, double period, double fs)
{
    // The window starts at t and spans four rounded-up periods: at 440 Hz and 44.1 kHz, 4 * 101 =
    // 404 samples. The signal has to reach that far.
    const size_t a = size_t(t * fs);
    const size_t b = a + size_t(std::ceil(period * fs)) * 4;
    double acc = 0.0;
    for (size_t i = a; i < b; ++i)
        acc += double(y[i]) * y[i];
    return std::sqrt(acc / double(b - a));
}

TEST(HyperComb, DecaysBy2PowMinus10AfterDurationTimesMultiplier)
{
    const double fs = 44100.0;
    struct Case
    {
        double dur, mult;
    };
    for (const Case& k : { Case { 0.5, 2.0 }, Case { 0.25, 1.0 }, Case { 1.0, 0.5 } })
    {
        FlatComb c;
        c.rig.set_nat(D::voice_param(0, D::Voice_NOTE), 69);
        c.rig.set_nat(D::Param_DURATION, k.dur);
        c.rig.set_nat(D::voice_param(0, D::Voice_DUR_MULT), k.mult);
        // Duration and multiplier matter only as a product: 0.5 * 2.0 = 1 s. At 440 Hz the loop
        // then makes 440 passes, so each multiplies by about 2^(-10 / 440) = 0.984.
        const double total = k.dur * k.mult;
        // The extra 0.2 s make room for the second window, which starts 0.05 s after the decay
        // time and lasts about 9 ms.
        const Signal y = c.impulse_response(size_t((total + 0.2) * fs));
        const double period = 1.0 / 440.0;
        const double r0 = comb_period_rms(y, 0.05, period, fs);
        const double r1 = comb_period_rms(y, 0.05 + total, period, fs);
        const double loss_db = 20.0 * std::log10(r1 / r0);
        // 2^-10 is -60.2 dB; the quick power of two and the interpolator's loss add a little.
        EXPECT_NEAR(loss_db, -60.2, 1.5) << k.dur << " x " << k.mult;
    }
}

TEST(HyperComb, VoiceGainReachesItsTargetAfterExactly64Samples)
{
    Rig<HyperComb> rig;
    const Signal x(16, 0.1f);
    // The gain must already be 1 after this first short block: a new unit starts on its targets
    // instead of ramping up from zero.
    rig.run_mono(x, 16);
    rig.set_nat(D::voice_param(0, D::Voice_GAIN), 0.5);
    float prev = rig.unit->get_voice_gain(0);
    EXPECT_FLOAT_EQ(prev, 1.0f);
    // Four blocks of 16 samples make up the ramp: 0.875, 0.75, 0.625 and then exactly 0.5. The
    // last value is compared without tolerance, so rounding in the increments must not remain in
    // the gain.
    for (int b = 1; b <= 4; ++b)
    {
        rig.run_mono(x, 16);
        const float g = rig.unit->get_voice_gain(0);
        if (b < 4)
        {
            EXPECT_NEAR(g, 1.0f - 0.5f * float(b) / 4.0f, 1e-6f) << b;
            EXPECT_LT(g, prev);
        }
        else
            EXPECT_EQ(g, 0.5f);
        prev = g;
    }
    // The volume scales the same target.
    rig.set_nat(D::Param_VOLUME, 0.5);
    rig.run_mono(Signal(64, 0.0f));
    EXPECT_FLOAT_EQ(rig.unit->get_voice_gain(0), 0.25f);
}

TEST(HyperComb, NoActiveVoiceWritesSilenceAndExtraOutputsCopyTheFirst)
{
    Rig<HyperComb> rig;
    // Noise fills the delay line first, so the silence checked below can't come from an empty
    // loop.
    rig.run_mono(unit_rig::noise(256, 0.5));
    rig.set_nat(D::voice_param(0, D::Voice_POL), 0);
    const Signal x = unit_rig::noise(64, 0.5, 2);
    for (int b = 0; b < 3; ++b)
    {
        // The buffers start at 7, so an output that isn't written shows up as a failure.
        Signal o0(64, 7.0f), o1(64, 7.0f), o2(64, 7.0f);
        const float* in[2] = { x.data(), x.data() };
        float* out[3] = { o0.data(), o1.data(), o2.data() };
        rig.block(in, out, 64, 2, 3);
        // Even the first block after the voice is switched off has to be zero, so there is no
        // fade-out.
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_EQ(o0[size_t(i)], 0.0f);
            ASSERT_EQ(o1[size_t(i)], 0.0f);
            ASSERT_EQ(o2[size_t(i)], 0.0f);
        }
    }
    EXPECT_FALSE(rig.unit->is_voice_active(0));
}

TEST(HyperComb, ResetAndClearEventsAreIgnored)
{
    Rig<HyperComb> a, b;
    const Signal x = unit_rig::noise(1024, 0.3);
    const Signal ya = a.run_mono(x);
    b.run_mono(Signal(x.begin(), x.begin() + 512));
    // The unbroken run of a is the reference. Any delay or filter state lost at this request would
    // change the second half, which is compared exactly.
    b.request(true, true);
    const Signal yb = b.run_mono(Signal(x.begin() + 512, x.end()));
    for (size_t i = 0; i < yb.size(); ++i)
        ASSERT_EQ(yb[i], ya[512 + i]) << i;
}

TEST(HyperComb, LongestDecayStaysBoundedByTheLimiter)
{
    Rig<HyperComb> rig;
    rig.set_nat(D::Param_DURATION, 100.0);
    // 100 s times 10 is a decay of 1000 s. For the default note 48, near 131 Hz, that means a loop
    // gain of about 0.99995, so the loop hardly loses anything by itself and the limiter has to
    // hold the level.
    rig.set_nat(D::voice_param(0, D::Voice_DUR_MULT), 10.0);
    rig.set_nat(D::Param_FLT_RESO, 1.0);
    EXPECT_GT(std::fabs(rig.unit->use_voice(0).get_fdbk()), 0.0f);
    const Signal y = rig.run_mono(unit_rig::noise(44100, 1.0));
    EXPECT_GT(std::fabs(rig.unit->use_voice(0).get_fdbk()), 0.999f);
    float peak = 0.0f;
    for (float v : y)
    {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    // Input times its gain plus a loop held near an RMS of 0.125.
    EXPECT_LT(peak, 2.0f);
}

TEST(HyperComb, CombWithUnchangedPeriodReadsOnePeriodBackWithTheLagrangeWeights)
{
    // The comb loop against the four-point read written out, with pass-through loop filters.
    const float fs = 44100.0f, freq = 333.3f, g = 0.9f;
    vad::dsp::iir::FilterCombStd comb;
    comb.set_sample_freq(fs);
    comb.set_min_freq(20);
    // The level is far above anything this loop reaches, roughly 0.5 / (1 - 0.9) = 5 with noise of
    // 0.5, so this stage acts as a pass-through.
    comb.use_loop_filter().get<2>().set_level(1e6f);
    comb.set_freq(freq);
    comb.set_feedback(g);
    // Without the snap the frequency and feedback could still be moving during the first samples,
    // while the reference uses constant ones.
    comb.snap_to_target();
    // One period is 44100 / 333.3 = 132.31 samples, so dl = 133.31, i_del = 134 and t = 0.687. The
    // four points read lie 134 to 131 samples back, with weights of about -0.047, 0.347, 0.761 and
    // -0.060, which add up to 1 before rounding.
    const double dl = double(fs / freq) + 1.0;
    const int i_del = int(std::ceil(dl));
    const double t = double(i_del) - dl;
    const double k = (t - 1) * t / 6, l = (t - 2) * (t + 1) / 2;
    const double c[4] = { -k * (t - 2), (t - 1) * l, -l * t, (t + 1) * k };
    const Signal x = unit_rig::noise(1280, 0.5);
    Signal y(x.size());
    for (int blk = 0; blk < 20; ++blk)
        comb.process_block(y.data() + 64 * blk, x.data() + 64 * blk, 64);
    std::vector<double> buf(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
    {
        double r = 0.0;
        for (int j = 0; j < 4; ++j)
        {
            // Positions before the start read as silence. The latest read is i_del - 3 samples
            // back, so the recursion uses finished values only.
            const long idx = long(n) - i_del + j;
            r += c[j] * (idx >= 0 ? buf[size_t(idx)] : 0.0);
        }
        buf[n] = g * r + x[n];
        ASSERT_NEAR(y[n], buf[n], 1e-4) << n;
    }
}

TEST(HyperComb, ExtremeInputAndParametersGiveFiniteBoundedOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // -1 and 2 lie outside the normalized range, and NaN compares false with everything, so a
    // clamp made of plain comparisons could let it through. Each value is given to all parameters
    // at once.
    const float values[] = { 0.0f, 1.0f, -1.0f, 2.0f, nan };
    struct Input
    {
        const char* name;
        Signal x;
    };
    const size_t n = 2048;
    Signal step(n);
    for (size_t i = 0; i < n; ++i)
        step[i] = (i / 256 % 2) ? -1e5f : 1e5f;
    const Input inputs[] = { { "silence", Signal(n, 0.0f) },     { "noise", unit_rig::noise(n, 1.0) },
                             { "dc+1", Signal(n, 1.0f) },        { "dc-1", Signal(n, -1.0f) },
                             { "steps", step },                  { "20k", unit_rig::sine(20000, 44100, n) } };
    for (double fs : { 2000.0, 8000.0, 44100.0, 192000.0 })
        for (float v : values)
            for (const Input& in : inputs)
            {
                // A new unit for each combination keeps a poisoned state from one run out of the
                // next. The 2048 samples don't divide by 61, so the blocks end with a shorter one
                // of 35.
                Rig<HyperComb> rig(fs);
                for (int i = 0; i < D::_nbr_param; ++i)
                    rig.set_nrm(i, v);
                // Every voice on for the in-range values.
                const std::vector<Signal> y = rig.run(in.x, in.x, 61);
                float in_peak = 0.0f;
                for (float s : in.x)
                    in_peak = std::max(in_peak, std::fabs(s));
                for (const Signal& c : y)
                    for (float s : c)
                    {
                        // The bound below grows with the input: 80 for silence, about 160 for a
                        // peak of 1 and about 8 million for the steps.
                        ASSERT_TRUE(std::isfinite(s)) << in.name << " " << v << " " << fs;
                        // Eight voices of gain up to 10, each its input plus a limited loop.
                        ASSERT_LE(std::fabs(s), 80.0f * (in_peak + 1.0f)) << in.name << " " << v << " " << fs;
                    }
            }
}

} // namespace hcomb_test
