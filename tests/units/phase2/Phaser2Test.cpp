// All-pass phaser: descriptor, notches where the chain's phase reaches odd multiples of 180
// degrees, the sweep between the limits once per period (reversed, unipolar), the silence bound,
// stage changes that keep the remaining memories without allocating, feedback source and bad input.

#include "units/phase2/Phaser2.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

namespace phase2_test
{

using namespace vad::pi::phase2;
using unit_rig::Rig;
using unit_rig::Signal;
using cplx = std::complex<double>;

TEST(Phaser2Desc, MatchesTheParameterTable)
{
    Phaser2Desc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "phaser2");
    EXPECT_EQ(info.name, "Phaser AP");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "modulation" }));
    EXPECT_EQ(info.chn_mode, 2);
    unit_rig::check_param_table<Phaser2>({
        { 0, "Sp\nSpd\nSpeed", "Hz", 0.01, 100, 3, 0, 1, 2.5, "2.500" },
        { 1, "Phase Mix\nPh Mix\nMix\nM", "%", 0, 1, 0, 0, 0.5, 0.25, "25.0" },
        { 2, "Feedback level\nFdbk level\nFeedback\nFdbk\nF", "%", -0.995, 0.995, 0, 0, 0, -0.5, "-50.0" },
        { 3, "Number of stages\nStages\nStg", "", 1, 20, 0, 0, 2, 7, "14" },
        { 4, "Minimum frequency\nMin freq\nMinF\nMF", "Hz", 20, 20480, 3, 0, 320, 1000, "1000" },
        { 5, "Maximum frequency\nMax freq\nMaxF\nMF", "Hz", 20, 20480, 3, 0, 2560, 500, " 500" },
        { 6, "Feedback source\nFdbk source\nFdbk src\nFSrc\nFS", "", 1, 40, 0, 0, 4, 12, "12" },
        { 7, "W\nWavef\nWaveform", "", 0, 8, 0, 0, 1, 6, "N-Phase" },
        { 8, "SnH\nSplHold\nSample & hold\nSample and hold", "%", 0, 1, 0, 0, 0, 0.5, "50.0" },
        { 9, "Sm\nSmooth\nSmoothing", "%", 0, 1, 0, 0, 0, 0.5, "50.0" },
        { 10, "C\nChaos\nChaos amt\nChaos amount", "%", 0, 1, 0, 0, 0, 0.5, "50.0" },
        { 11, "PDA\nPhDistA\nPhDistAmt\nPhase dist amt\nPhase dist amount\nPhase distortion amount", "%", 0, 1, 0, 0,
          0.5, 0.5, "50.0" },
        { 12, "PDO\nPhDistO\nPhDistOfs\nPhase dist ofs\nPhase dist offset\nPhase distortion offset", "%", 0, 1, 0, 0,
          0, 0.5, "50.0" },
        { 13, "Si\nSign", "", 0, 1, 0, 0, 0, 1, "Invert" },
        { 14, "Po\nPolar\nPolarity", "", 0, 1, 0, 0, 0, 1, "Unipolar" },
        { 15, "V1\nVar 1\nVariation 1", "%", 0, 1, 0, 0, 0, 0.5, "50.0" },
        { 16, "V2\nVar 2\nVariation 2", "%", 0, 1, 0, 0, 0, 0.5, "50.0" },
        { 17, "PS\nPh set\nPhase set", "\xC2\xB0", 0, 1, 0, 0, 0, 0.25, "90" },
    });
    // One octave per segment of the frequency maps.
    const auto& f = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, Param_FREQ_MIN);
    // Eleven points from normalised 0 to 1: 0.3 must give 20 x 2^3 = 160 Hz and 1 must give 20480
    // Hz, the upper limit in the table. The tolerance scales with the expected value, so low and
    // high frequencies are held to the same relative accuracy.
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(f.conv_nrm_to_nat(i / 10.0), 20.0 * std::pow(2.0, i), 1e-6 * 20 * std::pow(2.0, i));
}

TEST(Phaser2, WaveformMapAndCoefficient)
{
    using T = vad::dsp::ctrl::lfo::LfoModule;
    // The position in this list is the natural value of the waveform parameter, so the order
    // matters: entry 6 is N-Phase, as in the parameter table.
    const T::Type want[] = { T::Type_SINE, T::Type_TRI, T::Type_SQUARE, T::Type_SAW, T::Type_PARABOLA,
                             T::Type_BIPHASE, T::Type_N_PHASE, T::Type_VARISLOPE, T::Type_NOISE_FLT2 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Phaser2::waveform_to_type(i), want[i]);
    // Values just outside 0..8 fall back to the sine; they are not clamped to the nearest entry,
    // or 9 would give the filtered noise.
    EXPECT_EQ(Phaser2::waveform_to_type(-1), T::Type_SINE);
    EXPECT_EQ(Phaser2::waveform_to_type(9), T::Type_SINE);
    // A stage with the coefficient shifts by -90 degrees at f.
    for (double f : { 100.0, 1000.0, 10000.0 })
    {
        // The second argument is the sample period, not the rate.
        const double a = Phaser2::compute_coef(float(f), float(1.0 / 44100.0));
        const cplx z1 = std::polar(1.0, -2 * unit_rig::pi * f / 44100.0);
        // A stage has unit gain at all frequencies, so its phase alone shows whether the
        // coefficient is right.
        EXPECT_NEAR(std::arg((a + z1) / (1.0 + a * z1)), -unit_rig::pi / 2, 2e-3) << f;
    }
}

// Break frequency of a coefficient: where a stage's phase is -90 degrees.
double phase2_break_freq(double a, double fs)
{
    // On the unit circle a stage's phase is -2 atan(k tan(pi f / fs)), which is -90 degrees where
    // k tan(pi f / fs) = 1. For a = 0, k is 1 and the result is fs / 4, or 11025 Hz at 44.1 kHz.
    const double k = (1 - a) / (1 + a);
    return fs / unit_rig::pi * std::atan(1 / k);
}

TEST(Phaser2, NotchesWhereTheChainsPhaseIsAnOddMultipleOf180Degrees)
{
    const double fs = 44100.0;
    for (int half : { 2, 4, 7 })
        for (double ph : { 0.0, 0.3 })
        {
            SCOPED_TRACE(testing::Message() << 2 * half << " stages, phase " << ph);
            Rig<Phaser2> rig(fs);
            // One period at 0.01 Hz lasts 100 s, while the run below takes about 0.19 s. The
            // coefficient barely moves in that time, so a single reading of it can stand for the
            // whole impulse response.
            rig.set_nat(Param_SPEED, 0.01);
            rig.set_nat(Param_NBR_STAGES_HALF, half);
            rig.set_nat(Param_PHASE_SET, ph);
            rig.set_nat(Param_FREQ_MIN, 200.0);
            rig.set_nat(Param_FREQ_MAX, 5000.0);
            // The settings reach the coefficient only once blocks have been processed, hence the
            // silence before it is read.
            rig.run_mono(Signal(128, 0.0f));
            const double a = rig.unit->get_coef();
            // Impulse response (a small impulse keeps the saturator linear), then its spectrum.
            const size_t n = 8192;
            Signal x(n, 0.0f);
            x[0] = 0.01f;
            const Signal y = rig.run_mono(x);
            const int nbr = 2 * half;
            // Evaluates the spectrum directly at one frequency. FFT bins would be 44100 / 8192 =
            // 5.4 Hz apart, too coarse for the fine grid used around the low notches.
            auto mag = [&](double f) {
                cplx acc;
                for (size_t i = 0; i < n; ++i)
                    acc += double(y[i]) * std::polar(1.0, -2 * unit_rig::pi * f * double(i) / fs);
                return std::abs(acc);
            };
            // Theory: the chain's phase nbr x arg((a + z^-1) / (1 + a z^-1)) = -(2m + 1) pi.
            for (int m = 0; 2 * m + 1 < nbr; ++m)
            {
                // With 4 stages the targets are -45 and -135 degrees per stage. A stage reaches
                // -180 degrees only at half the sample rate, so the loop ends at 2m + 1 < nbr and
                // gives half as many notches as stages.
                const double target = -(2 * m + 1) * unit_rig::pi / nbr; // per stage
                // The phase falls steadily from 0 towards -180 degrees, so it crosses the target
                // once and bisection finds the crossing. Sixty halvings use up the precision of a
                // double.
                double lo = 1.0, hi = fs * 0.499;
                for (int it = 0; it < 60; ++it)
                {
                    const double mid = 0.5 * (lo + hi);
                    const cplx z1 = std::polar(1.0, -2 * unit_rig::pi * mid / fs);
                    double phi = std::arg((a + z1) / (1.0 + a * z1));
                    // Near -180 degrees arg() can return a value close to +pi. Wrapping it down
                    // keeps the phase monotonic, which the bisection needs.
                    if (phi > 0)
                        phi -= 2 * unit_rig::pi;
                    (phi > target ? lo : hi) = mid;
                }
                const double f_notch = lo;
                if (f_notch > 18000 || f_notch < 30)
                    continue;
                // Minimum of the measured response on a fine logarithmic grid around it.
                double best_f = f_notch, best = 1e30;
                // About 100 points from -10 % to +10 %, each 0.2 % above the last; the 2 %
                // tolerance below is ten of these steps.
                for (double r = 0.9; r <= 1.1; r *= 1.002)
                {
                    const double v = mag(f_notch * r);
                    if (v < best)
                    {
                        best = v;
                        best_f = f_notch * r;
                    }
                }
                EXPECT_NEAR(best_f / f_notch, 1.0, 0.02) << "notch " << m << " at " << f_notch;
                // Any range has a lowest point, so the depth is tested too: the minimum must lie
                // about 14 dB below the response near half the notch frequency.
                EXPECT_LT(best, 0.2 * mag(f_notch * 0.5 + 5)) << "notch " << m;
            }
        }
}

// Break frequency after each block over `seconds`.
std::vector<double> phase2_sweep(Rig<Phaser2>& rig, double seconds)
{
    std::vector<double> f;
    const int blocks = int(seconds * rig.rate / 64);
    // Silence is enough as input, because the sweep is read from the coefficient and not from the
    // output.
    const Signal z(64, 0.0f);
    for (int b = 0; b < blocks; ++b)
    {
        rig.run_mono(z);
        f.push_back(phase2_break_freq(rig.unit->get_coef(), rig.rate));
    }
    return f;
}

TEST(Phaser2, SweepSpansTheLimitsOncePerPeriodReversedAndUnipolar)
{
    const double fs = 48000.0;
    struct Case
    {
        double fmin, fmax;
        bool unipolar;
        // Expected extremes of the sweep. Swapped limits keep the same extremes, while unipolar
        // covers only the upper half in octaves, from sqrt(320 x 2560) = 905 Hz to 2560 Hz.
        double lo, hi;
    };
    for (const Case c : { Case { 320, 2560, false, 320, 2560 }, Case { 2560, 320, false, 320, 2560 },
                          Case { 320, 2560, true, std::sqrt(320.0 * 2560.0), 2560 } })
    {
        SCOPED_TRACE(testing::Message() << c.fmin << ".." << c.fmax << (c.unipolar ? " unipolar" : ""));
        Rig<Phaser2> rig(fs);
        rig.set_nat(Param_FREQ_MIN, c.fmin);
        rig.set_nat(Param_FREQ_MAX, c.fmax);
        rig.set_nat(Param_POLARITY, c.unipolar ? 1.0 : 0.0);
        rig.set_nat(Param_SPEED, 2.0);
        // 1.3 s at 2 Hz is 2.6 periods, so at least two maxima fall inside whatever the starting
        // phase.
        const auto f = phase2_sweep(rig, 1.3);
        const auto mm = std::minmax_element(f.begin() + 4, f.end());
        // The fast log and power of two are within about 1 % of the exact ones.
        EXPECT_NEAR(*mm.first / c.lo, 1.0, 0.015);
        EXPECT_NEAR(*mm.second / c.hi, 1.0, 0.015);
        // Two periods in a second: the maxima (or minima, reversed) 0.5 s apart.
        std::vector<size_t> peaks;
        // The >= on the left and > on the right count a flat top once, at its last block. The 99 %
        // threshold leaves out local bumps lower in the sweep.
        for (size_t i = 1; i + 1 < f.size(); ++i)
            if (f[i] >= f[i - 1] && f[i] > f[i + 1] && f[i] > 0.99 * *mm.second)
                peaks.push_back(i);
        ASSERT_GE(peaks.size(), 2u);
        // Half a second is 375 blocks. Each peak is known only to the block, so the distance may
        // be off by one and a half blocks.
        EXPECT_NEAR(double(peaks[1] - peaks[0]) * 64 / fs, 0.5, 64 / fs * 1.5);
    }
    // Reversed: log f(t) of min > max mirrors the normal sweep.
    Rig<Phaser2> a(fs), b(fs);
    b.set_nat(Param_FREQ_MIN, 2560.0);
    b.set_nat(Param_FREQ_MAX, 320.0);
    const auto fa = phase2_sweep(a, 0.5), fb = phase2_sweep(b, 0.5);
    // When one sweep is at 640 Hz the other must be at 1280 Hz: the product stays 320 x 2560, so
    // the sum of the logarithms is constant.
    for (size_t i = 2; i < fa.size(); ++i)
        ASSERT_NEAR(std::log2(fa[i]) + std::log2(fb[i]), std::log2(320.0 * 2560.0), 0.03) << i;
}

TEST(Phaser2, SilenceGivesNearSilence)
{
    for (float fb : { 0.0f, 0.5f })
        for (int half : { 1, 2, 20 })
        {
            Rig<Phaser2> rig;
            // This value is normalised: 0 is the lower end of the range, a feedback of -0.995, not
            // feedback switched off.
            rig.set_nrm(Param_FDBK_LEVEL, fb);
            rig.set_nat(Param_NBR_STAGES_HALF, half);
            const Signal y = rig.run_mono(Signal(8192, 0.0f));
            EXPECT_LT(unit_rig::peak(y), 2e-8f) << half;
        }
}

TEST(Phaser2, StageChangesKeepTheRemainingMemoriesWithoutAllocating)
{
    Rig<Phaser2> rig;
    rig.set_nat(Param_NBR_STAGES_HALF, 4.0);
    // Noise leaves non-zero values in the stage memories, so a memory lost or cleared by a change
    // would show.
    rig.run_mono(unit_rig::noise(4096, 0.5));
    const auto& chain = rig.unit->use_chain(0);
    const auto* storage = &chain[0];
    // These are half counts. Starting from 8 stages, the chain goes to 4, 40, 6, 2 and 40, which
    // covers shrinking, growing and the jump from the shortest to the longest.
    for (int to : { 2, 20, 3, 1, 20 })
    {
        const int old_len = chain.get_length();
        // The states are copied because processing the next sample overwrites them in the chain.
        std::vector<vad::dsp::iir::AllPass1pChain::Stage> before;
        for (int i = 0; i < old_len; ++i)
            before.push_back(chain[i]);
        // Input memory, feedback state and coefficient are read before the block, since the sample
        // must be computed from what the unit held at that moment.
        const float x1 = rig.unit->get_chain_in_mem(0);
        const float fb_state = rig.unit->get_fdbk_state(0);
        const float a = rig.unit->get_coef();
        // One sample after the change, against a chain of the new length that starts from the
        // kept memories (new stages from 0).
        rig.set_nat(Param_NBR_STAGES_HALF, to);
        const float in = 0.25f;
        const float* ip[2] = { &in, &in };
        float o0 = 0, o1 = 0;
        float* op[2] = { &o0, &o1 };
        // A block of one sample updates each state exactly once, so the reference needs only one
        // step to match it.
        rig.block(ip, op, 1);
        ASSERT_EQ(chain.get_length(), 2 * to);
        vad::dsp::iir::AllPass1pChain ref;
        ref.set_length(2 * to);
        // Going from 4 to 40 stages keeps 4 memories and leaves 36 at zero; going from 8 to 4
        // keeps the first 4.
        for (int i = 0; i < std::min(old_len, 2 * to); ++i)
            ref[i].state = before[size_t(i)].state;
        float rx1 = x1;
        // Rebuilds the chain's input: feedback plus input plus an offset of 0.1, limited to
        // +-1.875 before the saturator. Without feedback this is 0.25 + 0.1 = 0.35.
        const float u = std::min(std::max(fb_state * rig.unit->get_fdbk_gain() + in + 0.1f, -1.875f), 1.875f);
        ref.process_sample(Phaser2::saturate(u), a, rx1);
        for (int i = 0; i < 2 * to; ++i)
            EXPECT_FLOAT_EQ(chain[i].state, ref[i].state) << "to " << to << " stage " << i;
        // An unchanged address of the first stage shows that the storage did not move, even when
        // growing to 40 stages.
        EXPECT_EQ(&chain[0], storage) << "reallocated at " << to;
        // Refills the memories, including those of stages just added at zero, so the next change
        // again starts from non-zero states.
        rig.run_mono(unit_rig::noise(256, 0.5));
    }
}

TEST(Phaser2, FeedbackSourceIsLimitedToTheStageCount)
{
    struct Case
    {
        int half;
        int src;
        // The request is capped at twice the half count: 2 pairs with source 40 give 4, while
        // source 5 of 6 stages passes unchanged.
        int want;
    };
    for (const Case c : { Case { 2, 1, 1 }, Case { 2, 40, 4 }, Case { 20, 40, 40 }, Case { 3, 5, 5 } })
    {
        Rig<Phaser2> rig;
        rig.set_nat(Param_NBR_STAGES_HALF, c.half);
        rig.set_nat(Param_FDBK_SOURCE, c.src);
        rig.run_mono(Signal(64, 0.0f));
        EXPECT_EQ(rig.unit->get_fdbk_src(), c.want);
    }
    // Out of range and not-a-number normalised values stay within the integer ranges.
    Rig<Phaser2> rig;
    // Far above 1, this must end at the maximum of 20 pairs, hence 40 stages; the -3 below must
    // end at the lowest source, 1.
    rig.set_nrm(Param_NBR_STAGES_HALF, 7.0f);
    rig.set_nrm(Param_FDBK_SOURCE, -3.0f);
    rig.run_mono(Signal(64, 0.0f));
    EXPECT_EQ(rig.unit->get_nbr_stages(), 40);
    EXPECT_EQ(rig.unit->get_fdbk_src(), 1);
}

TEST(Phaser2, OneInputTwoOutputsCopiesOutputZero)
{
    Rig<Phaser2> rig;
    const Signal x = unit_rig::noise(1024, 0.5);
    Signal o0(x.size()), o1(x.size());
    for (size_t pos = 0; pos < x.size(); pos += 64)
    {
        const float* in[1] = { x.data() + pos };
        float* out[2] = { o0.data() + pos, o1.data() + pos };
        rig.block(in, out, 64, 1, 2);
    }
    // Exact equality, with no tolerance: the second output has to be the same samples as the
    // first.
    EXPECT_EQ(o0, o1);
}

TEST(Phaser2, BadInputGivesFiniteBoundedOutput)
{
    // Three settings: the defaults, the upper ends with full positive feedback through 40 stages,
    // and full negative feedback with the modulation extras at maximum and a minimum frequency
    // below the normalised range.
    unit_rig::check_bad_input<Phaser2>(
        { {},
          { { Param_FDBK_LEVEL, 1.0f }, { Param_NBR_STAGES_HALF, 1.0f }, { Param_FDBK_SOURCE, 1.0f },
            { Param_SPEED, 1.0f }, { Param_WAVEFORM, 1.0f }, { Param_FREQ_MAX, 1.0f } },
          { { Param_FDBK_LEVEL, 0.0f }, { Param_WAVEFORM, 5.0f }, { Param_SNH, 1.0f }, { Param_SMOOTH, 1.0f },
            { Param_CHAOS, 1.0f }, { Param_PHASE_SET, 1.0f }, { Param_FREQ_MIN, -2.0f } } },
        1e6f);
}

} // namespace phase2_test
