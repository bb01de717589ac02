// Frequency shifter: descriptor, the shift of a sine in both directions, the image level against
// the pair's measured deviation from 90 degrees, the glide, the latency formula, the high-pass
// that follows a downward shift, the oscillator's amplitude over an hour and bad input.

#include "units/freqsh/FrequencyShifter.h"

#include "dsp/halfband/QuadraturePhaseSse.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

namespace freqsh_test
{

using namespace vad::pi::freqsh;
using unit_rig::Rig;
using unit_rig::Signal;

TEST(FreqShiftDesc, MatchesTheParameterTable)
{
    unit_rig::check_identity<FreqShiftDesc>("freqshift1", "Frequency Shifter\nFreq Shift\nFShift", { "pitch-shift" });
    // The row ends with a natural value and the text it must display, so 100 Hz has to come out as
    // "+100.0" with its sign.
    unit_rig::check_param_table<FrequencyShifter>({
        { 0, "Frequency\nFreq", "Hz", -2500, 2500, 3, 0, 0, 100, "+100.0" },
    });
    FreqShiftDesc d;
    const auto& p = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, 0);
    // A single linear segment.
    for (double x : { 0.0, 0.1, 0.5, 0.77, 1.0 })
        EXPECT_NEAR(p.conv_nrm_to_nat(x), -2500 + 5000 * x, 1e-9);
}

// Frequency of a tone near f_guess in y[from..): from the phase drift of the single-bin DFT
// between two windows of len samples, `gap` samples apart.
double freqsh_measure_freq(const Signal& y, double f_guess, double fs, size_t from, size_t len, size_t gap)
{
    // Both windows must measure phase from the same time origin. A tone exactly at f_guess then
    // gives equal phases, and a drift between them comes from the frequency error alone.
    const auto a = unit_rig::tone(y, f_guess, fs, from, from + len);
    const auto b = unit_rig::tone(y, f_guess, fs, from + gap, from + gap + len);
    // arg() wraps at half a turn, so the result is unambiguous only within fs / (2 * gap) of
    // f_guess. With a gap of 0.2 s that is 2.5 Hz to either side.
    return f_guess + std::arg(b / a) / (2 * unit_rig::pi * double(gap) / fs);
}

TEST(FrequencyShifter, SineMovesByTheSetFrequencyInBothDirections)
{
    struct Case
    {
        double f_in, shift, fs;
    };
    for (const Case c : { Case { 1000, 100, 44100 }, Case { 1000, -100, 44100 }, Case { 440, 1234.5, 48000 },
                          Case { 5000, -2500, 96000 }, Case { 3000, 2500, 44100 }, Case { 700, -333.3, 192000 } })
    {
        SCOPED_TRACE(testing::Message() << c.f_in << " Hz by " << c.shift << " @" << c.fs);
        Rig<FrequencyShifter> rig(c.fs);
        rig.set_nat(Param_FREQ, c.shift);
        const double want = c.f_in + c.shift;
        // The first 50 ms are left out of the measurement, so start-up transients don't count. At
        // 44.1 kHz that is 2205 samples.
        const size_t settle = size_t(c.fs * 0.05);
        // Whole periods of the shifted tone, so its mirror image leaks nothing into the bin.
        const size_t len = size_t(std::lround(std::ceil(4096 * want / c.fs) * c.fs / want));
        // Over this gap the 0.01 Hz tolerance below equals a phase drift of 2 * pi * 0.01 * 0.2 =
        // 0.0126 rad.
        const size_t gap = size_t(c.fs * 0.2);
        const Signal x = unit_rig::sine(c.f_in, c.fs, settle + gap + len, 0.5);
        const Signal y = rig.run_mono(x);
        const double got = freqsh_measure_freq(y, want, c.fs, settle, len, gap);
        EXPECT_NEAR(got, want, 0.01);
        // Level: the input's through the high-pass at max(20, -shift).
        const auto& h = rig.unit->use_engine().use_hpf(0);
        // The response is taken at the input frequency, not at the shifted one, because the
        // high-pass works before the shift. For 5000 Hz by -2500 the cutoff is 2500 Hz and the
        // tone meets it at 5000 Hz, one octave above.
        const double hp = std::abs(unit_rig::biquad_response(h.b0, h.b1, h.b2, h.a1, h.a2, 2 * unit_rig::pi * c.f_in / c.fs));
        EXPECT_NEAR(std::abs(unit_rig::tone(y, want, c.fs, settle, settle + len)), 0.5 * hp, 0.005);
    }
}

// The pair's deviation from quadrature at f, in radians, from its two outputs.
double freqsh_pair_deviation(const double* coefs, double f, double fs)
{
    halfband::QuadraturePhaseSse<8> pair;
    pair.set_coefs(coefs);
    const size_t n = size_t(fs);
    const Signal x = unit_rig::sine(f, fs, n);
    Signal o0(n), o1(n);
    pair.process_block(o0.data(), o1.data(), x.data(), long(n));
    // Only the second half of the second is analysed: the all-passes have settled by then, and an
    // even whole number of hertz fits in with whole periods, 50 of them at 100 Hz.
    const auto a0 = unit_rig::tone(o0, f, fs, n / 2, n);
    const auto a1 = unit_rig::tone(o1, f, fs, n / 2, n);
    // The absolute value makes the order of the outputs irrelevant: +89 and -89 degrees both give
    // -1 degree. The sign tells whether the angle falls short of 90 degrees or exceeds it.
    return std::fabs(std::remainder(std::arg(a0 / a1), 2 * unit_rig::pi)) - unit_rig::pi / 2;
}

TEST(FrequencyShifter, ImageLevelFollowsThePairsDeviationFromQuadrature)
{
    const double fs = 44100.0;
    const double shift = 20.0;
    for (double f : { 100.0, 1000.0, 10000.0 })
    {
        Rig<FrequencyShifter> rig(fs);
        rig.set_nat(Param_FREQ, shift);
        const double eps = freqsh_pair_deviation(rig.unit->use_engine().use_coefs(), f, fs);
        const size_t n = size_t(fs);
        const Signal x = unit_rig::sine(f, fs, n + n / 2, 0.5);
        const Signal y = rig.run_mono(x);
        const double wanted = std::abs(unit_rig::tone(y, f + shift, fs, n / 2, n / 2 + n));
        // With an angle error eps between the paths, the wanted sideband scales with cos(eps / 2)
        // and the image with sin(eps / 2), so their ratio is tan(eps / 2). An error of 0.1 degree
        // gives about -61 dB. The high-pass scales both sidebands alike and drops out of the
        // ratio, and the one-second window keeps the two tones, 40 Hz apart, from leaking into
        // each other.
        const double image = std::abs(unit_rig::tone(y, f - shift, fs, n / 2, n / 2 + n));
        const double got_db = 20 * std::log10(image / wanted);
        const double want_db = 20 * std::log10(std::tan(std::fabs(eps) / 2));
        std::printf("image at %6.0f Hz: deviation %.3g deg, image %.1f dB (tan(eps/2): %.1f dB)\n", f,
                    eps * 180 / unit_rig::pi, got_db, want_db);
        EXPECT_NEAR(got_db, want_db, 1.0) << f;
    }
}

TEST(FrequencyShifter, ChangeGlidesWithoutAStepAndKeepsThePhase)
{
    const double fs = 44100.0;
    Rig<FrequencyShifter> rig(fs);
    const Signal x = unit_rig::sine(1000.0, fs, 8192, 0.5);
    Signal pre(x.begin(), x.begin() + 2048);
    Signal y = rig.run_mono(pre);
    rig.set_nat(Param_FREQ, 1000.0);
    const Signal post(x.begin() + 2048, x.end());
    // The ramp lasts 10 ms: 441 samples, or 7 blocks of 64 when rounded up. The first 6 blocks
    // must therefore end below 999 Hz.
    const int blocks_for_ramp = int(std::ceil(0.01 * fs / 64.0));
    float last_freq = 0.0f;
    Signal y2;
    for (size_t pos = 0; pos < post.size(); pos += 64)
    {
        const Signal b(post.begin() + long(pos), post.begin() + long(pos + 64));
        const Signal yb = rig.run_mono(b);
        y2.insert(y2.end(), yb.begin(), yb.end());
        const float f = rig.unit->use_engine().get_freq();
        EXPECT_GE(f, last_freq - 1e-3f);
        if (int(pos / 64) < blocks_for_ramp - 1)
            EXPECT_LT(f, 1000.0f - 1.0f) << pos;
        last_freq = f;
    }
    EXPECT_NEAR(last_freq, 1000.0f, 1e-2f);
    // Joining the parts puts the sample pair at the parameter change under the slope check as
    // well. The limit comes to about 0.171 per sample.
    y.insert(y.end(), y2.begin(), y2.end());
    // The steepest slope of a 0.5 sine up to 2 kHz, with some room: a step would exceed it.
    const float max_step = float(2 * unit_rig::pi * 2000.0 / fs * 0.5 * 1.2);
    for (size_t i = 1024; i + 1 < y.size(); ++i)
        ASSERT_LT(std::fabs(y[i + 1] - y[i]), max_step) << i;
}

TEST(FrequencyShifter, LatencyIsThePairsOneKilohertzGroupDelayPlusTwo)
{
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Rig<FrequencyShifter> rig(fs);
        const double* a = rig.unit->use_engine().use_coefs();
        const double w = double(float(1.0 / fs) * 1000.0f) * 2 * unit_rig::pi;
        double sum = 2.0;
        // Only the even coefficients enter, those of one of the two paths. Each term is the group
        // delay of an all-pass section in z^-2: with a = 0.5 and w near 0 it is 2 * 0.75 / 0.25 =
        // 6 samples.
        for (int k = 0; k < 8; k += 2)
            sum += 2 * (1 - a[k] * a[k]) / (1 - 2 * a[k] * std::cos(2 * w) + a[k] * a[k]);
        EXPECT_EQ(rig.latency, int(std::lrint(sum))) << fs;
        // At 0 Hz the output is the pair's second path: its measured delay around 1 kHz.
        auto proc = [&](const Signal& x) {
            Rig<FrequencyShifter> r2(fs);
            return r2.run_mono(x);
        };
        const double gd = unit_rig::measure_group_delay(proc, 1000.0, fs, 20.0);
        EXPECT_NEAR(gd, sum, 1.5) << fs;
    }
}

TEST(FrequencyShifter, HighPassFollowsADownwardShift)
{
    for (double shift : { 100.0, -100.0, -1000.0, -2500.0 })
    {
        const double fs = 48000.0;
        Rig<FrequencyShifter> rig(fs);
        rig.set_nat(Param_FREQ, shift);
        rig.run_mono(Signal(64, 0.0f));
        const auto& h = rig.unit->use_engine().use_hpf(0);
        // A shift of -1000 Hz sends everything below 1000 Hz through zero and back up mirrored,
        // 700 Hz to 300 Hz, so the cutoff rises with the downward shift. Upward shifts keep the 20
        // Hz floor.
        const double fc = std::max(20.0, -shift);
        const double w = 2 * unit_rig::pi * fc / fs;
        const double got = 20 * std::log10(std::abs(unit_rig::biquad_response(h.b0, h.b1, h.b2, h.a1, h.a2, w)));
        EXPECT_NEAR(got, -3.01, 0.05) << shift;
        const double pass = std::abs(unit_rig::biquad_response(h.b0, h.b1, h.b2, h.a1, h.a2, 2 * unit_rig::pi * 0.25));
        EXPECT_NEAR(pass, 1.0, 1e-3);
    }
}

TEST(FrequencyShifter, OscillatorAmplitudeStaysOneOverAnHourOfRotations)
{
    vad::pi::cdsp::FreqShift eng;
    const double fs = 44100.0;
    const int blk = 4096;
    eng.reset(fs, blk);
    eng.set_freq(1234.5f);
    std::vector<float> c(blk), s(blk);
    const long n_blocks = long(3600.0 * fs / blk);
    double worst = 0.0;
    for (long b = 0; b < n_blocks; ++b)
    {
        // Every seventh block is three samples short, 4093, so the oscillator must also carry on
        // correctly from an odd count.
        eng.gen_osc(c.data(), s.data(), (b % 7 == 3) ? blk - 3 : blk);
        // Block 192 is the first short one among those checked, so the loop stops at blk - 3 and
        // never reads samples left over from an earlier call.
        if (b % 64 == 0)
            for (int i = 0; i < blk - 3; ++i)
                worst = std::max(worst, std::fabs(double(c[size_t(i)]) * c[size_t(i)] + double(s[size_t(i)]) * s[size_t(i)] - 1.0));
    }
    const double a = std::hypot(double(eng.get_osc_cos()), double(eng.get_osc_sin()));
    EXPECT_LT(std::fabs(a - 1.0), 1e-4);
    EXPECT_LT(worst, 1e-4);
}

TEST(FrequencyShifter, OneInputTwoOutputsCopiesOutputZero)
{
    Rig<FrequencyShifter> rig;
    rig.set_nat(Param_FREQ, 300.0);
    const Signal x = unit_rig::noise(1024, 0.5);
    Signal o0(x.size()), o1(x.size());
    for (size_t pos = 0; pos < x.size(); pos += 64)
    {
        const float* in[1] = { x.data() + pos };
        float* out[2] = { o0.data() + pos, o1.data() + pos };
        rig.block(in, out, 64, 1, 2);
    }
    EXPECT_EQ(o0, o1);
    // Without this check two silent outputs would pass as equal.
    EXPECT_GT(unit_rig::peak(o0), 0.1f);
}

TEST(FrequencyShifter, BadInputGivesFiniteBoundedOutput)
{
    unit_rig::check_bad_input<FrequencyShifter>(
        { {}, { { Param_FREQ, 0.0f } }, { { Param_FREQ, 1.0f } }, { { Param_FREQ, -3.0f } }, { { Param_FREQ, 9.0f } } },
        1e6f);
}

} // namespace freqsh_test
