/*
 * Checks the ladder filter of the moog1 unit by measurement: impulse responses are compared with
 * the complex response of a linear reference model, while level, limit and state rules are read
 * from the outputs and from the filter's data. A helper builds filters at 176400 Hz behind the
 * common interface, calling init before set_param; the stage coefficients then stay pending until
 * the next processing call. Comparisons with the linear model use tiny signals, because the
 * shapers bend larger ones. The shaper curves and the overdriven ladder have tests of their own.
 */
#include "LadderMeasure.h"

#include "units/moog1/FltWrap.h"
#include "units/moog1/MoogLpfTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ladder_core_test
{

using vad::pi::moog1::FltFlip;
using vad::pi::moog1::FltInterface;
using vad::pi::moog1::FltQuant;
using vad::pi::moog1::FltStd;
using vad::pi::moog1::MoogLpfTables;
using ladder_measure::Cplx;
using ladder_measure::db;
using ladder_measure::LadderModel;
using ladder_measure::PI;
using ladder_measure::spectrum_at;

// The unit's configuration: filter at 4x, modulation bound at 0.6 x host rate, scale 1/8.
constexpr float HOST_RATE = 44100;
constexpr float FILTER_RATE = 4 * HOST_RATE;

// Gives the rate, the modulation bound and the scale before the parameters, and hands over
// ownership behind the interface, so that one test body can run different variants. The bound is
// 0.6 * 44100 = 26460 Hz, which is 0.15 of the filter rate.
template <typename F>
std::unique_ptr<FltInterface> make_filter(float fc, float reso, float gcomp)
{
    auto f = std::make_unique<F>();
    f->init(FILTER_RATE, 0.6f * HOST_RATE, 0.125f);
    f->set_param(fc, reso, gcomp);
    return f;
}

// Starts from the filter's present state, so f has to be freshly initialised for the result to be
// an impulse response. Dividing by amp refers the result to a unit impulse, as the model expects.
// len must be at least 1, because x[0] is written unconditionally, and amp must not be 0.
std::vector<float> impulse_response_block(FltInterface &f, float amp, int len)
{
    std::vector<float> x(size_t(len), 0.0f);
    x[0] = amp;
    std::vector<float> y(static_cast<size_t>(len));
    f.process_block(y.data(), x.data(), len);
    for (float &v : y)
    {
        v /= amp;
    }
    return y;
}

// FltQuant has no entry: its low-level feedback rounds to 0, so it does not follow the resonant
// linear model.
enum class Variant
{
    STD,
    FLIP
};

struct LinearCase
{
    Variant variant;
    float fc;
    float reso;
    float gcomp;
    // Impulse height before normalisation. High resonance needs a lower one, and Flip a lower one
    // still, because its feedback shaper negates magnitudes from 0.25 up to 0.5 and the response
    // would stop being linear.
    float amp;
};

TEST(LadderCore, SmallSignalMatchesLinearResponse)
{
    const LinearCase cases[] = {
        {Variant::STD, 20480, 0.0f, 0.5f, 0.01f},   {Variant::STD, 1000, 0.0f, 0.0f, 0.01f},
        {Variant::STD, 5000, 0.25f, 1.0f, 0.01f},   {Variant::STD, 2000, 0.5f, 0.5f, 0.005f},
        {Variant::STD, 12000, 0.9f, 0.3f, 0.002f},  {Variant::STD, 20480, 0.7f, 1.0f, 0.002f},
        {Variant::FLIP, 3000, 0.5f, 0.5f, 0.001f},  {Variant::FLIP, 15000, 0.8f, 0.0f, 0.0005f},
    };
    // Fractions of the filter rate: 0.0005 is 88.2 Hz and 0.4 is 70560 Hz.
    const double freqs[] = {0.0005, 0.002, 0.01, 0.03, 0.06, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4};
    const int len = 1 << 16;
    int nbr_checked = 0;
    for (const LinearCase &c : cases)
    {
        std::unique_ptr<FltInterface> f = (c.variant == Variant::STD) ? make_filter<FltStd>(c.fc, c.reso, c.gcomp)
                                                                      : make_filter<FltFlip>(c.fc, c.reso, c.gcomp);
        const std::vector<float> h = impulse_response_block(*f, c.amp, len);
        // The response has died out well within the analysed length.
        double tail = 0;
        for (int n = len - 1024; n < len; ++n)
        {
            tail = std::max(tail, std::fabs(double(h[size_t(n)])));
        }
        // A response still ringing at the end would be cut short and falsify the spectrum points
        // taken from it, so the test stops here instead of reporting each of them.
        ASSERT_LT(tail, 1e-7) << "fc=" << c.fc << " reso=" << c.reso;
        const LadderModel model(FILTER_RATE, c.fc, c.reso, c.gcomp);
        for (double fn : freqs)
        {
            const Cplx meas = spectrum_at(h, fn);
            const Cplx ref = model.lp4(fn);
            // Single precision leaves a noise floor near -140 dB: deeper stop-band points of
            // the low cutoffs are not measurable (the high cutoffs cover the band to 0.4).
            if (db(std::abs(ref)) < -110)
            {
                continue;
            }
            ++nbr_checked;
            const std::string where = "variant=" + std::to_string(int(c.variant)) + " fc=" + std::to_string(c.fc) +
                                      " reso=" + std::to_string(c.reso) + " f/fs=" + std::to_string(fn);
            EXPECT_NEAR(db(std::abs(meas)), db(std::abs(ref)), 0.1) << where;
            // Dividing before taking the angle avoids the wrap at pi: phases of 3.14 and -3.14
            // give about 0.003, not 6.28. An inverted output would show here as an error near pi,
            // which the level check cannot see.
            EXPECT_NEAR(std::abs(std::arg(meas / ref)), 0.0, 0.01) << where;
        }
    }
    // The 8 cases and 12 frequencies make 96 points. This keeps the stop-band skip from quietly
    // emptying the test.
    EXPECT_GT(nbr_checked, 70);
}

// The mix is linear in the taps, so the impulse response of a mode can be built sample by sample
// from the tap outputs and then compared with the model's mix for the same weights.
TEST(LadderCore, TenModeMixesMatchTapFormula)
{
    const float fcs[] = {500, 4000, 15000};
    const float resos[] = {0.0f, 0.5f, 0.9f};
    const double freqs[] = {0.001, 0.005, 0.02, 0.05, 0.1, 0.2, 0.3, 0.4};
    const int len = 1 << 15;
    const float amp = 0.002f;
    for (float fc : fcs)
    {
        for (float reso : resos)
        {
            const LadderModel model(FILTER_RATE, fc, reso, 0.5f);
            for (int mode = 0; mode < MoogLpfTables::_nbr_modes; ++mode)
            {
                const float *w = MoogLpfTables::_weight_table[mode];
                // Each mode needs a new filter, since the previous run leaves its state behind.
                auto f = make_filter<FltStd>(fc, reso, 0.5f);
                std::vector<float> h(static_cast<size_t>(len));
                for (int n = 0; n < len; ++n)
                {
                    float taps[4];
                    const float tap4 = f->process_sample_pitch_mod(n == 0 ? amp : 0.0f, 0.0f, taps);
                    h[size_t(n)] = MoogLpfTables::mix_taps(w, taps, tap4) / amp;
                }
                for (double fn : freqs)
                {
                    const Cplx meas = spectrum_at(h, fn);
                    const Cplx ref = model.mix(w, fn);
                    const std::string where = "mode=" + std::to_string(mode) + " fc=" + std::to_string(fc) +
                                              " reso=" + std::to_string(reso) + " f/fs=" + std::to_string(fn);
                    // Relative complex error, with a floor for the modes' zeros.
                    EXPECT_LT(std::abs(meas - ref), 2e-3 * std::abs(ref) + 2e-5) << where;
                }
            }
        }
    }
}

// At DC a low-pass stage has x = 1, so a row's polynomial reduces to the plain sum of its weights,
// and a factor (1 - x) makes it 0. Rows 2 to 5 have to cancel in this way.
TEST(LadderCore, WeightTableRowsAreTheTapPolynomials)
{
    // Each row sums to the DC gain of its response: low-passes pass DC, high-passes,
    // band-passes and the peak mode's complement reject it (1 - x)^n forms.
    const float dc_gain[MoogLpfTables::_nbr_modes] = {1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int mode = 0; mode < MoogLpfTables::_nbr_modes; ++mode)
    {
        float s = 0;
        for (int i = 0; i < MoogLpfTables::_nbr_taps; ++i)
        {
            s += MoogLpfTables::_weight_table[mode][i];
        }
        EXPECT_FLOAT_EQ(s, dc_gain[mode]) << "mode " << mode;
    }
}

// Returns the last output for a constant input. len has to outlast the transient, which takes
// longer with resonance, and must not be 0.
float settle_dc(FltInterface &f, float x, int len)
{
    std::vector<float> in(static_cast<size_t>(len), x), out(static_cast<size_t>(len));
    f.process_block(out.data(), in.data(), len);
    return out.back();
}

// The compensation multiplier is 1 + feedback * gcomp, so without feedback it stays 1 for each
// gcomp. What remains is the ladder's own inversion: 0.01 in gives -0.01 out.
TEST(LadderCore, DcGainWithoutResonanceIsMinusOneWhateverTheCompensation)
{
    for (float gcomp : {0.0f, 0.5f, 1.0f})
    {
        auto f = make_filter<FltStd>(1000, 0.0f, gcomp);
        EXPECT_FLOAT_EQ(f->use_data()->freq_corr, 1.0f);
        EXPECT_NEAR(settle_dc(*f, 0.01f, 20000), -0.01f, 1e-6f) << "gcomp " << gcomp;
    }
}

// Resonance 0.25 means a feedback gain of about 1, which halves the DC level: 1 / (1 + 1). The
// multiplier 1 + 1 * 1 = 2 undoes exactly that. It is read before any processing, so set_param
// itself has to bring it up to date.
TEST(LadderCore, FullCompensationAtQuarterResonanceRestoresDcLevel)
{
    auto f = make_filter<FltStd>(1000, 0.25f, 1.0f);
    EXPECT_NEAR(f->use_data()->gain_comp_mult, 2.0f, 1e-6f);
    EXPECT_NEAR(settle_dc(*f, 0.01f, 40000), -0.01f, 1e-6f);
}

// Four one-pole stages at 45 degrees each pass 1/4 in total, so a loop gain of 4 is where
// oscillation begins. The limit sits one float step past it, which is the 4.0000005f used in the
// other tests.
TEST(LadderCore, FeedbackLimitIsTheFloatAboveFour)
{
    vad::dsp::va::MoogLadderDAngeloData d;
    EXPECT_EQ(d.fdbk_max, std::nextafter(4.0f, 5.0f));
}

TEST(LadderCore, ResonanceAboveStabilityLimitStaysBoundedByShapers)
{
    for (float gcomp : {0.0f, 1.0f})
    {
        FltStd f;
        f.init(FILTER_RATE, 0.6f * HOST_RATE, 0.125f);
        f.set_param(2000, 1.5f, gcomp);
        const auto *d = f.get_filter().use_data();
        // Resonance 1.5 would ask for a feedback of 6, but the compensation works with the limited
        // value, so gcomp 1 gives about 5 and not 7.
        EXPECT_FLOAT_EQ(d->gain_comp_mult, 1.0f + 4.0000005f * gcomp);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> ud(-1, 1);
        float peak_taps = 0, peak4 = 0;
        for (int n = 0; n < 200000; ++n)
        {
            // Loud noise, then silence that leaves the self-oscillation running.
            const float x = (n < 50000) ? ud(rng) : 0.0f;
            float taps[4];
            const float tap4 = f.process_sample_pitch_mod(x, 0.0f, taps);
            ASSERT_TRUE(std::isfinite(tap4));
            for (float t : taps)
            {
                peak_taps = std::max(peak_taps, std::fabs(t));
            }
            peak4 = std::max(peak4, std::fabs(tap4));
        }
        // The stage shapers saturate at 1, so a tap cannot exceed the output gain: 0.125 for gcomp
        // 0 and about 0.625 for gcomp 1. The fourth tap gets a bound four times as wide.
        EXPECT_LE(peak_taps, d->out_gain);
        EXPECT_GT(peak4, 0.01f);  // it oscillates
        EXPECT_LE(peak4, 4.0f * d->out_gain);
    }
}

TEST(LadderCore, QuantizeAndFlipShapeTheFeedbackTerm)
{
    using Quant = vad::dsp::shape::WsBitcrush<std::ratio<2, 1>, false>;
    using Flip = vad::dsp::shape::WsNegCond<std::ratio<1, 4>, std::ratio<1, 2>>;
    struct Case
    {
        float f, quant, flip;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},     {0.1f, 0.0f, 0.1f},     {0.2f, 0.0f, 0.2f},   {-0.24f, -0.0f, -0.24f},
        {0.25f, 0.0f, -0.25f},  {-0.3f, -0.5f, 0.3f},   {0.49f, 0.5f, -0.49f}, {0.5f, 0.5f, 0.5f},
        {0.75f, 1.0f, 0.75f},   {1.25f, 1.0f, 1.25f},   {-0.75f, -1.0f, -0.75f},
    };
    for (const Case &c : cases)
    {
        // EXPECT_EQ holds -0.0 equal to 0.0, so the sign of a zero result is not checked.
        EXPECT_EQ(Quant::process_sample(c.f), c.quant) << c.f;
        EXPECT_EQ(Flip::process_sample(c.f), c.flip) << c.f;
    }
    // Non-finite values give finite or NaN results, never undefined behaviour.
    EXPECT_TRUE(std::isfinite(Quant::process_sample(std::numeric_limits<float>::infinity())));
}

// The knee fits 1 - (1.5 - u)^2 / 2 between 0.5 and 1.5: at 1.0 this gives 1 - 0.125 = 0.875. It
// meets the straight part at 0.5 with slope 1 and the flat part at 1.5 with slope 0.
TEST(LadderCore, StageShaperIsLinearThenKneeThenFlat)
{
    using vad::dsp::shape::WsSqLin;
    struct Case
    {
        float u, expected;
    };
    const Case cases[] = {{0.0f, 0.0f},   {0.3f, 0.3f},  {0.5f, 0.5f},  {-0.5f, -0.5f}, {1.0f, 0.875f},
                          {1.5f, 1.0f},   {-1.5f, -1.0f}, {3.0f, 1.0f}, {-1e5f, -1.0f}};
    for (const Case &c : cases)
    {
        EXPECT_FLOAT_EQ(WsSqLin::process_sample(c.u), c.expected) << c.u;
    }
}

TEST(LadderCore, QuantizeRemovesSmallFeedback)
{
    // At low level every predicted feedback term rounds to 0: the loop is open, as with no
    // resonance and the same cutoff correction.
    auto q = make_filter<FltQuant>(3000, 0.5f, 0.0f);
    const std::vector<float> h = impulse_response_block(*q, 0.001f, 1 << 14);
    // The cutoff correction still follows the set resonance although the loop is open. Here r =
    // 2^0.25 = 1.189 and corr = 0.856, so g is raised by about 17 percent.
    const double r = std::pow(0.5 * 4.0000005f, 0.25);
    const double corr = std::sqrt((r - std::sqrt(2.0)) * r + 1);
    // Model: the open loop with the corrected g, input scaled by S = 1 / (1 + k G^4).
    LadderModel open(FILTER_RATE, 3000, 0.0, 0.0);
    // A model built with resonance 0 carries no correction, so its g is replaced by hand.
    open.g = std::tan(PI * 3000 / FILTER_RATE) / corr;
    const double gg = open.g / (1 + open.g);
    const double s = 1 / (1 + 0.5 * 4.0000005f * std::pow(gg, 4));
    for (double fn : {0.001, 0.01, 0.05})
    {
        EXPECT_NEAR(std::abs(spectrum_at(h, fn)), s * std::abs(open.lp4(fn)), 1e-3) << fn;
    }
}

TEST(LadderCore, ModulationHoldsStageGainsAtTheirLimits)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> ud(-0.05f, 0.05f);
    // Far below: both gains held at 0, so a cleared ladder outputs nothing.
    {
        auto f = make_filter<FltStd>(1000, 0.3f, 0.5f);
        float taps[4];
        for (int n = 0; n < 1000; ++n)
        {
            EXPECT_EQ(f->process_sample_pitch_mod(ud(rng), -60.0f, taps), 0.0f);
        }
    }
    // Far above: the gains are held at the bound given to init; a ladder whose cutoff is that
    // bound runs the same.
    {
        const float bound = 0.6f * HOST_RATE;
        // Resonance 0 keeps the cutoff correction at 1. Otherwise the reference's coefficient
        // would be divided by it, while the held one stays at the plain bound.
        auto hi = make_filter<FltStd>(1000, 0.0f, 0.5f);
        auto ref = make_filter<FltStd>(bound, 0.0f, 0.5f);
        auto hi2 = make_filter<FltStd>(1000, 0.0f, 0.5f);
        for (int n = 0; n < 2000; ++n)
        {
            const float x = ud(rng);
            float t0[4], t1[4], t2[4];
            const float a = hi->process_sample_pitch_mod(x, 50.0f, t0);
            const float b = ref->process_sample_pitch_mod(x, 0.0f, t1);
            const float c = hi2->process_sample_pitch_mod(x, 500.0f, t2);
            EXPECT_NEAR(a, b, 1e-5f);
            // Both modulations end on the same limit, so the results are identical. The reference
            // reaches its gain by another computation and is only close.
            EXPECT_EQ(a, c);
        }
    }
}

// set_param only marks the stage coefficient as stale; a processing call computes it, even for
// length 0. Both block functions must do so, hence the second change of cutoff: the coefficient
// goes from about 0.0178 to 0.0714.
TEST(LadderCore, EmptyBlockPerformsPendingCoefficientUpdate)
{
    FltStd f;
    f.init(FILTER_RATE, 0.6f * HOST_RATE, 0.125f);
    f.set_param(1000, 0.0f, 0.0f);
    const float dummy = 0;
    float out = 0;
    f.process_block(&out, &dummy, 0);
    const auto *d = f.get_filter().use_data();
    EXPECT_FALSE(d->dirty);
    const float g1000 = d->stage_coef;
    EXPECT_NEAR(g1000, std::tan(PI * 1000 / FILTER_RATE), 1e-6);
    f.set_param(4000, 0.0f, 0.0f);
    EXPECT_TRUE(d->dirty);
    f.process_block_pitch_mod(&out, &dummy, &dummy, 0);
    EXPECT_FALSE(d->dirty);
    EXPECT_NEAR(d->stage_coef, std::tan(PI * 4000 / FILTER_RATE), 1e-6);
}

TEST(LadderCore, CopyBetweenVariantsContinuesTheSignal)
{
    // Standard and Flip agree at low level, so a copy in mid-signal continues exactly where a
    // filter that never switched goes.
    FltStd a, keep;
    FltFlip b;
    for (FltInterface *f : {static_cast<FltInterface *>(&a), static_cast<FltInterface *>(&keep),
                            static_cast<FltInterface *>(&b)})
    {
        f->init(FILTER_RATE, 0.6f * HOST_RATE, 0.125f);
        f->set_param(3000, 0.6f, 0.5f);
    }
    const int len = 4000;
    float prev = 0;
    float max_step = 0;
    for (int n = 0; n < len; ++n)
    {
        const float x = 0.001f * float(std::sin(2 * PI * 440 * n / FILTER_RATE));
        // The copy comes before sample 2000 is processed, so b takes over the state a had after
        // sample 1999. Until then b has processed nothing and holds only its own cleared state.
        if (n == len / 2)
        {
            *b.use_data() = *a.use_data();
        }
        FltInterface &cur = (n < len / 2) ? static_cast<FltInterface &>(a) : static_cast<FltInterface &>(b);
        float taps[4];
        const float y = cur.process_sample_pitch_mod(x, 0.0f, taps);
        const float y_ref = keep.process_sample_pitch_mod(x, 0.0f, taps);
        EXPECT_EQ(y, y_ref) << n;
        if (n > 0)
        {
            max_step = std::max(max_step, std::fabs(y - prev));
        }
        prev = y;
    }
    // A sine of amplitude 0.001 moves by at most about 1.57e-5 per sample; four times that leaves
    // room for the filter's gain and start-up.
    EXPECT_LT(max_step, 0.001f * 2 * float(PI) * 440 / FILTER_RATE * 4);
}

TEST(LadderCore, InitZeroesStateAndBoundsTheModulatedCoefficient)
{
    FltStd f;
    auto *d = f.use_data();
    EXPECT_FLOAT_EQ(d->stage_coef_max, 31.820547f);
    f.init(FILTER_RATE, 0.6f * HOST_RATE, 0.125f);
    f.set_param(1000, 0.5f, 0.5f);
    std::vector<float> x(100, 0.3f), y(100);
    f.process_block(y.data(), x.data(), 100);
    // The second init follows a loud block, so the zeros below show that it clears a used state
    // and not just a new one.
    f.init(FILTER_RATE, 0.6f * HOST_RATE, 0.125f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(d->integ[i], 0.0f);
        EXPECT_EQ(d->stage_mem[i], 0.0f);
        EXPECT_EQ(d->pred_state[i], 0.0f);
    }
    // The bound is tan(pi * 26460 / 176400) = 0.5095. The gain limit is the scale times g / (1 +
    // g), that is 0.125 * 0.3375 = 0.0422.
    EXPECT_NEAR(d->stage_coef_max, std::tan(PI * 0.15), 1e-6);
    EXPECT_NEAR(d->stage_gain_max, 0.125 * (1 - 1 / (std::tan(PI * 0.15) + 1)), 1e-7);
    // No set_param follows the second init, so resonance and compensation have to survive it:
    // 0.125 * (1 + 2 * 0.5) = 0.25.
    EXPECT_FLOAT_EQ(d->out_gain, 0.125f * (1 + 2.0000002f * 0.5f));
}

} // namespace ladder_core_test
