#include "LadderMeasure.h"
#include "LadderUnitRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace ladder_unit_test
{

using ladder_measure::Cplx;
using ladder_measure::db;
using ladder_measure::group_delay_at;
using ladder_measure::PI;
using ladder_measure::spectrum_at;
using ladder_unit_runner::LadderRunner;
using ladder_unit_runner::noise;
using ladder_unit_runner::Signal;
using P = vad::pi::moog1::MoogLpfDesc;

Signal constant(size_t n, float v) { return Signal(n, v); }

Signal sine(size_t n, double freq, double rate, float amp)
{
    Signal s(n);
    for (size_t i = 0; i < n; ++i)
    {
        s[i] = amp * float(std::sin(2 * PI * freq * double(i) / rate));
    }
    return s;
}

// Impulse response of the left channel from sample `start` on, the impulse at `start`.
Signal impulse_response(LadderRunner &r, float amp, size_t len, size_t start = 0, const Signal *sc = nullptr)
{
    Signal x(start + len, 0.0f);
    x[start] = amp;
    const auto out = r.run(x, x, sc, sc);
    Signal h(out[0].begin() + long(start), out[0].end());
    for (float &v : h)
    {
        v /= amp;
    }
    return h;
}

TEST(LadderUnit, LatencyIsFourAtUsualRates)
{
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        LadderRunner r(rate);
        EXPECT_EQ(r.latency, 4) << rate;
    }
}

TEST(LadderUnit, PeakWithoutResonanceIsAnInvertedPassDelayedByTheLatency)
{
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        LadderRunner r(rate);
        r.set(P::Param_MODE, 9);
        r.set(P::Param_RESO, 0);
        // Long enough for the 5 Hz DC blocker's tail, which would bias the weighted sum.
        const Signal h = impulse_response(r, 0.01f, 1 << 18);
        const double fn = 1000 / rate;
        const double gd = group_delay_at(h, fn);
        EXPECT_NEAR(gd, double(r.latency), 0.5) << rate;
        // Removing the latency leaves -1 at 1 kHz: unity gain, inverted.
        const Cplx aligned = spectrum_at(h, fn) * std::polar(1.0, 2 * PI * fn * r.latency);
        EXPECT_NEAR(std::abs(aligned), 1.0, 0.01) << rate;
        EXPECT_LT(aligned.real(), -0.95) << rate;
    }
}

TEST(LadderUnit, DefaultsGiveInvertedLowPassWithoutDc)
{
    const double rate = 44100;
    LadderRunner r(rate);
    const size_t n = 1 << 17;
    Signal x = sine(n, 1000, rate, 0.01f);
    for (float &v : x)
    {
        v += 0.02f;
    }
    const auto out = r.run(x, x);
    // Last second: 1 kHz passes inverted and delayed by the latency, the DC is gone.
    const size_t beg = n - 44100;
    double corr = 0, energy = 0, mean = 0;
    for (size_t i = beg; i < n; ++i)
    {
        const double ref = 0.01 * std::sin(2 * PI * 1000 * double(i - size_t(r.latency)) / rate);
        corr += out[0][i] * ref;
        energy += ref * ref;
        mean += out[0][i];
    }
    mean /= double(n - beg);
    EXPECT_LT(corr / energy, -0.97);
    EXPECT_NEAR(mean, 0.0, 1e-5);
    // Far above the pass band the low-pass attenuates.
    LadderRunner r2(rate);
    r2.set(P::Param_FREQ, 1000);
    const Signal h = impulse_response(r2, 0.01f, 8192);
    EXPECT_LT(db(std::abs(spectrum_at(h, 8000 / rate))), -40);
}

TEST(LadderUnit, HighPassOfDcIsZero)
{
    LadderRunner r(44100);
    r.set(P::Param_MODE, 4);
    r.set(P::Param_FREQ, 500);
    r.set(P::Param_RESO, 0.5);
    const Signal x = constant(44100, 0.01f);
    const auto out = r.run(x, x);
    EXPECT_NEAR(out[0].back(), 0.0f, 1e-6f);
}

// Frequency (Hz) at which a non-resonant LP4 response crosses -12.04 dB (each of its four
// bilinear stages is -3.01 dB at its cutoff), by bisection on a log scale.
double find_cutoff(const Signal &h, double rate, double lo, double hi)
{
    const double target = db(std::pow(std::sqrt(0.5), 4));
    for (int it = 0; it < 40; ++it)
    {
        const double mid = std::sqrt(lo * hi);
        if (db(std::abs(spectrum_at(h, mid / rate))) > target)
        {
            lo = mid;
        }
        else
        {
            hi = mid;
        }
    }
    return std::sqrt(lo * hi);
}

TEST(LadderUnit, SideChainFmShiftsCutoffByEightTimesAmountOctaves)
{
    const double rate = 44100;
    const double fc = 1000;
    struct Case
    {
        double amp;  // natural value of "Side chain FM amplitude"
        float s;     // side-chain value
    };
    const Case cases[] = {{0.5, 0.025f}, {0.5, -0.05f}, {2.0, 0.02f}, {1.0, -0.0125f}, {4.0, 0.005f}};
    {
        LadderRunner r(rate);
        r.set(P::Param_FREQ, fc);
        const Signal h = impulse_response(r, 0.01f, 8192);
        EXPECT_NEAR(std::log2(find_cutoff(h, rate, fc / 4, fc * 4) / fc), 0.0, 0.002);
    }
    for (const Case &c : cases)
    {
        LadderRunner r(rate);
        r.set(P::Param_FREQ, fc);
        r.set(P::Param_SC_FM, 1);
        r.set(P::Param_SC_FM_AMP, c.amp);
        const size_t start = 1024;  // the side-chain sampler and the amplitude ramp settle first
        const Signal sc = constant(start + 8192, c.s);
        const Signal h = impulse_response(r, 0.01f, 8192, start, &sc);
        const double shift = std::log2(find_cutoff(h, rate, fc / 4, fc * 4) / fc);
        const double expected = 8 * c.amp * double(c.s);
        // The ladder moves its coefficients along their slopes per octave (a linearisation),
        // exact for small shifts.
        EXPECT_NEAR(shift, expected, 0.005 + 0.1 * std::fabs(expected)) << "A=" << c.amp << " s=" << c.s;
    }
}

TEST(LadderUnit, SideChainIsNotReadWhileFmIsOff)
{
    const size_t n = 4096;
    const Signal x = noise(n, 0.1f, 1);
    const Signal bad = constant(n, std::numeric_limits<float>::quiet_NaN());
    LadderRunner a(44100), b(44100);
    a.set(P::Param_FREQ, 2000);
    b.set(P::Param_FREQ, 2000);
    const auto ya = a.run(x, x, &bad, &bad);
    const auto yb = b.run(x, x);
    EXPECT_EQ(ya[0], yb[0]);
    EXPECT_EQ(ya[1], yb[1]);
}

TEST(LadderUnit, VariantChangeContinuesTheSignal)
{
    const double rate = 44100;
    const size_t n = 8192;
    const Signal x = sine(n, 300, rate, 0.001f);
    LadderRunner sw(rate), keep(rate);
    for (LadderRunner *r : {&sw, &keep})
    {
        r->set(P::Param_FREQ, 2000);
        r->set(P::Param_RESO, 0.6);
    }
    const Signal *in[2] = {&x, &x};
    std::vector<Signal> out_sw(2, Signal(n)), out_keep(2, Signal(n));
    Signal *o_sw[2] = {&out_sw[0], &out_sw[1]};
    Signal *o_keep[2] = {&out_keep[0], &out_keep[1]};
    for (int pos = 0; pos < int(n); pos += 64)
    {
        if (pos == 4096)
        {
            sw.set(P::Param_VARIANT, 2);  // "Flip": the same filter at low level
        }
        sw.run_block(in, nullptr, o_sw, pos, 64);
        keep.run_block(in, nullptr, o_keep, pos, 64);
    }
    EXPECT_EQ(sw.unit->get_variant_index(), 2);
    EXPECT_EQ(out_sw[0], out_keep[0]);

    // "Quantize" opens the loop at low level: the level changes, without a step.
    LadderRunner q(rate);
    q.set(P::Param_FREQ, 2000);
    q.set(P::Param_RESO, 0.6);
    Signal *o_q[2] = {&out_keep[0], &out_keep[1]};
    float max_step_before = 0, max_step_around = 0, max_step_after = 0;
    for (int pos = 0; pos < int(n); pos += 64)
    {
        if (pos == 4096)
        {
            q.set(P::Param_VARIANT, 1);
        }
        q.run_block(in, nullptr, o_q, pos, 64);
    }
    for (size_t i = 2048; i < n; ++i)
    {
        const float d = std::fabs(out_keep[0][i] - out_keep[0][i - 1]);
        float &m = (i < 4096) ? max_step_before : (i < 4096 + 512) ? max_step_around : max_step_after;
        m = std::max(m, d);
    }
    EXPECT_GT(max_step_after, 1.5f * max_step_before);  // the level did change
    EXPECT_LT(max_step_around, 1.1f * std::max(max_step_before, max_step_after));
}

TEST(LadderUnit, SelfFmOffSilencesItsSourceAndOnStartsFromSilence)
{
    LadderRunner r(44100);
    r.set(P::Param_FREQ, 3000);
    r.set(P::Param_SELF_FM, 1);
    r.set(P::Param_SELF_FM_AMP, 10);
    const Signal x = noise(2048, 0.3f, 5);
    r.run(x, x);
    EXPECT_NE(r.unit->get_self_fm_spl(0), 0.0f);
    r.set(P::Param_SELF_FM, 0);
    r.run(Signal(64, 0.1f), Signal(64, 0.1f));
    EXPECT_EQ(r.unit->get_self_fm_spl(0), 0.0f);
    EXPECT_EQ(r.unit->get_self_fm_spl(1), 0.0f);
    // Back on after a clear: the first block equals that of a fresh unit with self-FM on.
    r.set(P::Param_SELF_FM, 1);
    r.request_clear();
    LadderRunner fresh(44100);
    fresh.set(P::Param_FREQ, 3000);
    fresh.set(P::Param_SELF_FM, 1);
    fresh.set(P::Param_SELF_FM_AMP, 10);
    fresh.run(Signal(64, 0.0f), Signal(64, 0.0f));  // the amplitude ramps in over this block
    fresh.request_clear();
    const Signal y = noise(64, 0.3f, 6);
    EXPECT_EQ(r.run(y, y)[0], fresh.run(y, y)[0]);
}

TEST(LadderUnit, ExtraOutputsCopyOutputZero)
{
    LadderRunner r(44100);
    r.set(P::Param_FREQ, 1500);
    const Signal x = noise(256, 0.2f, 2);
    const Signal other = noise(256, 0.2f, 3);
    std::vector<Signal> out(2, Signal(256, 7.0f));
    const Signal *in[2] = {&x, &other};
    Signal *o[2] = {&out[0], &out[1]};
    for (int pos = 0; pos < 256; pos += 64)
    {
        r.run_block(in, nullptr, o, pos, 64, 1, 2);
    }
    EXPECT_EQ(out[0], out[1]);
    EXPECT_NE(out[0], x);
    // Two inputs and one output: one channel is processed, the other output is untouched.
    std::vector<Signal> out2(2, Signal(256, 7.0f));
    Signal *o2[2] = {&out2[0], &out2[1]};
    LadderRunner r2(44100);
    r2.set(P::Param_FREQ, 1500);
    for (int pos = 0; pos < 256; pos += 64)
    {
        r2.run_block(in, nullptr, o2, pos, 64, 2, 1);
    }
    EXPECT_EQ(out2[0], out[0]);
    EXPECT_EQ(out2[1], Signal(256, 7.0f));
}

TEST(LadderUnit, ModeAndVariantOutsideTheirRangesAreClamped)
{
    struct Case
    {
        float nrm;
        int mode, variant;
    };
    const Case cases[] = {{5.0f, 9, 2},  {-3.0f, 0, 0}, {1.0f, 9, 2}, {0.0f, 0, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    for (const Case &c : cases)
    {
        LadderRunner r(44100);
        r.set_nrm(P::Param_MODE, c.nrm);
        r.set_nrm(P::Param_VARIANT, c.nrm);
        const Signal x = noise(256, 0.5f, 4);
        const auto y = r.run(x, x);
        EXPECT_EQ(r.unit->get_mode_index(), c.mode) << c.nrm;
        EXPECT_EQ(r.unit->get_variant_index(), c.variant) << c.nrm;
        for (float v : y[0])
        {
            ASSERT_TRUE(std::isfinite(v));
        }
    }
}

TEST(LadderUnit, ClearRequestRestoresTheResetState)
{
    LadderRunner used(48000), fresh(48000);
    for (LadderRunner *r : {&used, &fresh})
    {
        r->set(P::Param_FREQ, 800);
        r->set(P::Param_RESO, 1.2);
        r->set(P::Param_MODE, 3);
        r->set(P::Param_SELF_FM, 1);
        r->set(P::Param_SELF_FM_AMP, 3);
    }
    const Signal loud = noise(4096, 1.0f, 8);
    used.run(loud, loud);
    fresh.run(Signal(64, 0.0f), Signal(64, 0.0f));
    used.request_clear();
    const Signal x = noise(1024, 0.2f, 9);
    EXPECT_EQ(used.run(x, x)[0], fresh.run(x, x)[0]);
}

TEST(LadderUnit, BlockSizesGiveTheSameSignal)
{
    const Signal x = noise(4000, 0.3f, 10);
    const Signal sc = noise(4000, 0.05f, 11);
    auto configure = [](LadderRunner &r) {
        r.set(P::Param_FREQ, 2500);
        r.set(P::Param_RESO, 0.8);
        r.set(P::Param_SC_FM, 1);
        r.set(P::Param_SC_FM_AMP, 1);
    };
    for (int mode : {0, 6})
    {
        LadderRunner ref(44100);
        configure(ref);
        ref.set(P::Param_MODE, mode);
        const auto y_ref = ref.run(x, x, &sc, &sc, 64);
        for (int block : {1, 63, 64, 65, 200})
        {
            LadderRunner r(44100);
            configure(r);
            r.set(P::Param_MODE, mode);
            // Blocks longer than the reset's largest run in pieces; blocks of 0 samples in
            // between apply events only.
            std::vector<Signal> out(2, Signal(x.size()));
            const Signal *in[2] = {&x, &x};
            const Signal *scp[2] = {&sc, &sc};
            Signal *o[2] = {&out[0], &out[1]};
            // The first block sets the FM amplitude, whose ramp spans that block: it is the
            // same 64 samples in every run.
            r.run_block(in, scp, o, 0, 64);
            for (int pos = 64; pos < int(x.size()); pos += block)
            {
                r.run_block(in, scp, o, pos, std::min(block, int(x.size()) - pos));
                r.run_block(in, scp, o, pos, 0);
            }
            EXPECT_EQ(y_ref[0], out[0]) << "mode " << mode << " block " << block;
            EXPECT_EQ(y_ref[1], out[1]) << "mode " << mode << " block " << block;
        }
    }
}

// Quiet stretches, where every stage input stays within the stage shaper's identity range, and
// loud bursts that drive the shapers, changing mid-block: the unit gives what it gives with every
// sub-block shaped, bit for bit, in each variant, with and without side-chain FM, in several
// block sizes.
TEST(LadderUnit, QuietAndLoudStretchesGiveWhatTheShapedLadderGives)
{
    const size_t n = 6000;
    Signal x = noise(n, 0.05f, 12);
    const Signal y = noise(n, 0.05f, 13);
    const Signal sc = noise(n, 0.2f, 14);
    for (size_t i = 0; i < n; ++i)
    {
        // A burst of 90 samples every 700, its start moving against the 64-sample sub-blocks.
        if (i % 700 >= 300 && i % 700 < 390)
        {
            x[i] *= 160.0f;
        }
    }
    struct Case
    {
        int variant;
        bool sc;
        int block;
    };
    for (const Case c : {Case{0, false, 64}, Case{0, false, 100}, Case{1, false, 64}, Case{2, false, 37},
                         Case{0, true, 64}, Case{2, true, 256}})
    {
        auto configure = [&c](LadderRunner &r) {
            r.set(P::Param_VARIANT, c.variant);
            r.set(P::Param_FREQ, 3000);
            r.set(P::Param_RESO, 0.9);
            if (c.sc)
            {
                r.set(P::Param_SC_FM, 1);
                r.set(P::Param_SC_FM_AMP, 0.3);
            }
        };
        LadderRunner shaped(48000, 256);
        shaped.unit->set_unshaped_runs(false);
        configure(shaped);
        LadderRunner r(48000, 256);
        configure(r);
        const auto want = shaped.run(x, y, &sc, &sc, c.block);
        const auto got = r.run(x, y, &sc, &sc, c.block);
        EXPECT_EQ(want[0], got[0]) << "variant " << c.variant << " sc " << c.sc << " block " << c.block;
        EXPECT_EQ(want[1], got[1]) << "variant " << c.variant << " sc " << c.sc << " block " << c.block;
    }
    // The bursts do reach the shapers: scaled down 100 times they give a different shape.
    LadderRunner full(48000, 256);
    LadderRunner small(48000, 256);
    for (LadderRunner *r : {&full, &small})
    {
        r->set(P::Param_FREQ, 3000);
        r->set(P::Param_RESO, 0.9);
    }
    Signal x_small = x;
    for (float &v : x_small)
    {
        v *= 0.01f;
    }
    const Signal out_full = full.run(x, x)[0];
    const Signal out_small = small.run(x_small, x_small)[0];
    double worst = 0;
    for (size_t i = 0; i < n; ++i)
    {
        worst = std::max(worst, double(std::fabs(out_full[i] * 0.01f - out_small[i])));
    }
    EXPECT_GT(worst, 0.01);
}

TEST(LadderUnit, DesignedFrequenciesStayBelowTheirFilterRates)
{
    for (double rate : {2000.0, 8000.0, 11025.0, 44100.0, 192000.0})
    {
        LadderRunner r(rate);
        r.set(P::Param_FREQ, 20480);
        r.set(P::Param_SELF_FM_LPF_FREQ, 20480);
        r.run(Signal(64, 0.0f), Signal(64, 0.0f));
        const float fc = r.unit->use_filter(0).use_data()->cutoff_freq;
        EXPECT_LE(fc, 0.49 * 4 * rate + 1e-3) << rate;
        if (rate >= 44100)
        {
            EXPECT_EQ(fc, 20480.0f) << rate;
        }
    }
}

struct BadInputCase
{
    const char *name;
    Signal main;
    Signal sc;
};

std::vector<BadInputCase> bad_inputs(size_t n)
{
    std::vector<BadInputCase> v;
    v.push_back({"zero", constant(n, 0), constant(n, 0)});
    v.push_back({"+1e5", constant(n, 1e5f), constant(n, 1e5f)});
    v.push_back({"-1e5", constant(n, -1e5f), constant(n, -1e5f)});
    v.push_back({"noise", noise(n, 1.0f, 12), noise(n, 1.0f, 13)});
    v.push_back({"dc", constant(n, 1.0f), constant(n, -1.0f)});
    Signal burst = noise(n, 1e5f, 14);
    std::fill(burst.begin() + long(n / 4), burst.end(), 0.0f);
    v.push_back({"burst then silence", burst, burst});
    return v;
}

TEST(LadderUnit, BadInputGivesFiniteBoundedOutput)
{
    const size_t n = 8192;
    const auto inputs = bad_inputs(n);
    struct Setting
    {
        int mode, variant;
        double reso;
        bool fm;
    };
    const Setting settings[] = {{0, 0, 0.0, false}, {0, 1, 1.5, false}, {8, 2, 1.5, true},
                                {9, 0, 1.0, true},  {4, 1, 1.5, true},  {0, 0, 1.5, true}};
    for (double rate : {2000.0, 8000.0, 44100.0, 192000.0})
    {
        for (const Setting &s : settings)
        {
            for (const BadInputCase &c : inputs)
            {
                LadderRunner r(rate);
                r.set(P::Param_MODE, s.mode);
                r.set(P::Param_VARIANT, s.variant);
                r.set(P::Param_RESO, s.reso);
                r.set(P::Param_FREQ, 5000);
                if (s.fm)
                {
                    r.set(P::Param_SC_FM, 1);
                    r.set(P::Param_SC_FM_AMP, 10);
                    r.set(P::Param_SELF_FM, 1);
                    r.set(P::Param_SELF_FM_AMP, 100);
                }
                const auto y = r.run(c.main, c.main, &c.sc, &c.sc);
                // Taps are bounded by the shapers (4 x out_gain at most for tap4, out_gain for
                // the others), times the mode's weights, the DC blocker and the down-sampler.
                const float *w = vad::pi::moog1::MoogLpf::_weight_table[s.mode];
                float wsum = 0;
                for (int i = 0; i < 5; ++i)
                {
                    wsum += std::fabs(w[i]) * (i == 4 ? 4.0f : 1.0f);
                }
                const float bound = 0.125f * 5.0f * wsum * 2.0f * 1.2f;
                float peak = 0;
                for (int ch = 0; ch < 2; ++ch)
                {
                    for (float v : y[size_t(ch)])
                    {
                        ASSERT_TRUE(std::isfinite(v)) << c.name << " rate " << rate << " mode " << s.mode;
                        peak = std::max(peak, std::fabs(v));
                    }
                }
                EXPECT_LE(peak, bound) << c.name << " rate " << rate << " mode " << s.mode;
                // After the burst the output decays (or keeps self-oscillating, bounded).
            }
        }
    }
}

} // namespace ladder_unit_test
