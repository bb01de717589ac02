// Pedal-model wah: descriptor, the clipper's bounds and joins, the small-signal response of
// each model at positions 0, 0.5 and 1 against the component formulas, the input corners and
// resonances, type clamp, latency below the clipper and bad input.

#include "units/wah2/Wah2.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

namespace wah2_test
{

using namespace vad::pi::wah2;
using unit_rig::Rig;
using unit_rig::Signal;
using cplx = std::complex<double>;

TEST(Wah2Desc, MatchesTheParameterTable)
{
    unit_rig::check_identity<Wah2Desc>("wah2", "Wah-wah (CryBaby)", { "eq:filter" });
    // Type is an index shown as its label, so the natural value 4 must read Vocal; position 0.25
    // reads as 25.0 percent.
    unit_rig::check_param_table<Wah2>({
        { 0, "Position\nPos", "%", 0, 1, 0, 1, 0.5, 0.25, "25.0" },
        { 1, "Type", "", 0, 5, 0, 0, 0, 4.0, "Vocal" },
    });
}

TEST(Wah2, ClipperStaysWithinItsRangeAndJoinsSmoothly)
{
    // The start values lie outside the clipper's range, so the first sample replaces both.
    float lo = 10, hi = -10;
    for (float v = -5.0f; v <= 5.0f; v += 1e-4f)
    {
        const float m = wah2_clip(v);
        lo = std::min(lo, m);
        hi = std::max(hi, m);
        // Between the bends the clipper must return its input bit for bit, hence the exact
        // comparison. The small-signal tests below depend on this linear region.
        if (v > -0.72f && v < 0.8f)
        {
            ASSERT_EQ(m, v);
        }
    }
    // The limits are not symmetric. Each bend is 0.4 wide and adds 0.2 to the output: from 0.8 to
    // 1.2 it ends at 1.0, and from -0.72 to -1.12 it ends at -0.92.
    EXPECT_NEAR(lo, -0.92f, 1e-6f);
    EXPECT_NEAR(hi, 1.0f, 1e-6f);
    EXPECT_NEAR(wah2_clip(1.2f), 1.0f, 1e-6f);
    EXPECT_NEAR(wah2_clip(-1.12f), -0.92f, 1e-6f);
    // Zero slope at the clamp points, unit slope where the bends start.
    const float h = 1e-3f;
    EXPECT_NEAR((wah2_clip(1.2f) - wah2_clip(1.2f - h)) / h, 0.0f, 3e-3f);
    EXPECT_NEAR((wah2_clip(-1.12f + h) - wah2_clip(-1.12f)) / h, 0.0f, 3e-3f);
    EXPECT_NEAR((wah2_clip(0.8f + h) - wah2_clip(0.8f)) / h, 1.0f, 3e-3f);
}

TEST(Wah2, TaperEndsAreTheFormulas)
{
    EXPECT_EQ(wah2_taper(0.0f), 0.0f);
    // At 1 the cubic ((0.0342 p - 0.261) p + 1.15) p is just the sum of its coefficients, 0.9232.
    // model_response uses the same cubic.
    EXPECT_NEAR(wah2_taper(1.0f), 0.9232f, 1e-5f);
}

// The model's small-signal response from the component table, in double: input high-pass of
// gain g at 1 / (2 pi r7 c6), then the resonant stage with the position in its denominator.
cplx model_response(const Wah2Spec& r, double pos, double f, double fs)
{
    // Resistance of two resistors in parallel.
    auto par = [](double x, double y) { return x * y / (x + y); };
    const double l = 0.025 / (3.7 / r.r0) + r.r3;
    // The load is r8 alone unless mode9 puts r7 (1) or r4 x l (2) in parallel with it. It sets the
    // Q of the resonant stage below.
    double load = r.r8;
    if (r.mode9 == 1)
        load = par(load, r.r7);
    else if (r.mode9 == 2)
        load = par(load, r.r4 * l);
    // The gain is negative because the input stage inverts. This sign also decides how the
    // position term acts in a0 to a2.
    const double g = -par(par(r.r0, r.r1), r.r2) / l;
    const double w = 2 * unit_rig::pi * f / fs;
    const cplx z1 = std::exp(cplx(0, -w));
    // The tangent prewarps the corner, so the bilinear high-pass is 3 dB down exactly there. It
    // gives 0 at DC and the full gain g at half the sample rate.
    const double k = 1.0 / std::tan(unit_rig::pi * (1.0 / (2 * unit_rig::pi * r.r7 * r.c6)) / fs);
    const cplx h_in = g * k / (k + 1) * (1.0 - z1) / (1.0 + (1 - k) / (1 + k) * z1);
    // The cap keeps the resonance below half the sample rate, where sin and tan would otherwise
    // change sign. At 44.1 kHz the models' resonances near 2 kHz never reach it.
    const double f0 = std::min(1.0 / (2 * unit_rig::pi * std::sqrt(double(r.l10) * r.c5)), 0.49 * fs);
    const double s = std::sin(2 * unit_rig::pi * f0 / fs), c = std::cos(2 * unit_rig::pi * f0 / fs);
    const double q = std::sqrt(double(r.c5) / r.l10) * par(load, r.r7);
    const double alpha = s / (2 * q), t = r.r11 / (r.r7 + r.r11), gg = 1.0 / (2 * unit_rig::pi * f0 * r.r7 * r.c5);
    // The position is reversed: at 1, p and b are 0 and the feedback term vanishes, while at 0 the
    // taper reaches its full 0.9232.
    const double p = 1 - pos;
    const double b = ((0.0342 * p - 0.261) * p + 1.15) * p;
    // The position term is -g (1 + c) / 2 x b x (1 - z1)^2 added to the plain resonator
    // denominator. With b = 0 that leaves 1 + alpha, -2c and 1 - alpha.
    const double a0 = -g * (1 + c) / 2 * b + 1 + alpha, a1 = g * (1 + c) * b - 2 * c, a2 = -g * (1 + c) / 2 * b + 1 - alpha;
    // The numerator is t times that plain denominator plus a band-pass part, q alpha gg (1 -
    // z1^2). At position 1 the stage is therefore a direct path of gain t plus a band-pass with a
    // peak gain of q gg.
    const cplx num = (t * (1 + alpha) + q * alpha * gg) + (-2 * t * c) * z1 + (t * (1 - alpha) - q * alpha * gg) * z1 * z1;
    const cplx den = a0 + a1 * z1 + a2 * z1 * z1;
    return h_in * num / den;
}

TEST(Wah2, EachModelsSmallSignalResponseFollowsItsComponentsAtThreePositions)
{
    for (int type = 0; type < nbr_types; ++type)
        for (double pos : { 0.0, 0.5, 1.0 })
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " pos " << pos);
            Rig<Wah2> rig;
            rig.set_nat(Param_TYPE, type);
            rig.set_nat(Param_POSITION, pos);
            rig.request(true, false);
            auto proc = [&](const Signal& x) { return rig.run_mono(x); };
            for (double f : { 100.0, 400.0, 1000.0, 2000.0, 5000.0 })
            {
                const cplx want = model_response(Wah2::_spec_arr[type], pos, f, 44100.0);
                // Small enough that the clipper never bends (the resonance gain is at most ~100).
                const double amp = 1e-4;
                const double got_db = 20 * std::log10(std::abs(unit_rig::measure_response(proc, f, 44100.0, amp, 44100)));
                // Only magnitudes are compared, so the sign and phase of the model do not enter.
                // 0.1 dB is about 1.2 %.
                EXPECT_NEAR(got_db, 20 * std::log10(std::abs(want)), 0.1) << f << " Hz";
            }
        }
}

TEST(Wah2, InputCornersAndResonancesSitWhereTheComponentsPutThem)
{
    // Input corner 1 / (2 pi r7 c6) and the band-pass resonance 1 / (2 pi sqrt(l10 c5)).
    struct Case
    {
        int type;
        double corner, reso;
    };
    for (const Case c : { Case { 0, 234, 2250 }, Case { 2, 234, 1959 }, Case { 4, 293, 1838 }, Case { 5, 15.4, 2250 } })
    {
        const Wah2Spec& r = Wah2::_spec_arr[c.type];
        EXPECT_NEAR(1.0 / (2 * unit_rig::pi * r.r7 * r.c6), c.corner, 0.01 * c.corner) << c.type;
        EXPECT_NEAR(1.0 / (2 * unit_rig::pi * std::sqrt(double(r.l10) * r.c5)), c.reso, 0.01 * c.reso) << c.type;
        // Position 1 is the plain band-pass: the response peaks at the resonance.
        double best = 0, best_f = 0;
        // The peak is searched on the formula, which is cheap to evaluate in 5 Hz steps. The unit
        // is then measured at only two frequencies, the peak and an octave below it.
        for (double f = 500; f < 6000; f += 5)
        {
            const double m = std::abs(model_response(r, 1.0, f, 44100.0));
            if (m > best)
                best = m, best_f = f;
        }
        Rig<Wah2> rig;
        rig.set_nat(Param_TYPE, c.type);
        rig.set_nat(Param_POSITION, 1.0);
        rig.request(true, false);
        auto proc = [&](const Signal& x) { return rig.run_mono(x); };
        const double at_peak = std::abs(unit_rig::measure_response(proc, best_f, 44100.0, 1e-4, 44100));
        const double off_peak = std::abs(unit_rig::measure_response(proc, best_f * 0.5, 44100.0, 1e-4, 44100));
        // The input high-pass and the direct path can shift the peak away from the bare resonance,
        // so 15 % is allowed here against 1 % for the component formulas above.
        EXPECT_NEAR(best_f / c.reso, 1.0, 0.15) << c.type;
        EXPECT_GT(at_peak, 1.5 * off_peak) << c.type;
    }
}

TEST(Wah2, LoudInputStaysInTheClipperRange)
{
    for (int type = 0; type < nbr_types; ++type)
    {
        Rig<Wah2> rig;
        rig.set_nat(Param_TYPE, type);
        // Position 0 gives the feedback term its full weight, and the full-scale sine then drives
        // the clipper hard.
        rig.set_nat(Param_POSITION, 0.0);
        const Signal y = rig.run_mono(unit_rig::sine(500.0, 44100.0, 8192, 1.0));
        float lo = 0, hi = 0;
        for (float v : y)
            lo = std::min(lo, v), hi = std::max(hi, v);
        // The bounds carry no tolerance: the output must not pass the clamp values even by a
        // rounding error.
        EXPECT_GE(lo, -0.92f) << type;
        EXPECT_LE(hi, 1.0f) << type;
        if (type != 5) // "Extreme" passes only r11 / (r7 + r11) = 1/2200 of its band-pass part
        {
            // The clipper is linear only up to 0.8, so a peak above 0.9 proves that the bend was
            // reached.
            EXPECT_GT(hi, 0.9f) << type;
        }
    }
}

TEST(Wah2, TypeOutsideItsLabelsIsClamped)
{
    struct Case
    {
        float nrm;
        int type;
    };
    // The normalised value is scaled by 5 and rounded: 0.5 gives 2.5 and selects 3, while -2 and 9
    // land far outside and must stop at 0 and 5.
    for (const Case c : { Case { -2.0f, 0 }, Case { 0.5f, 3 }, Case { 9.0f, 5 } })
    {
        Rig<Wah2> rig;
        rig.set_nrm(Param_TYPE, c.nrm);
        rig.run_mono(Signal(64, 0.0f));
        EXPECT_EQ(rig.unit->get_type_idx(), c.type) << c.nrm;
    }
}

TEST(Wah2, MeasuredLatencyBelowTheClipperIsZero)
{
    Rig<Wah2> rig;
    EXPECT_EQ(rig.latency, 0);
    auto proc = [&](const Signal& x) { return rig.run_mono(x); };
    const double gd = unit_rig::measure_group_delay(proc, 1000.0, 44100.0, 5.0, 1e-4);
    // The stages are read after the measurement, so they hold the coefficients that were in use
    // during it.
    const auto in = rig.unit->get_input_stage();
    const auto rs = rig.unit->get_resonant_stage();
    const double w = 2 * unit_rig::pi * 1000.0 / 44100.0;
    // Group delays of cascaded filters add up. The input stage is first order, hence the zeros for
    // b2 and a2, and the resonant stage is scaled by inv_a0 because its coefficients are stored
    // unnormalised. What remains after subtracting is the unit's own latency.
    const double own = unit_rig::biquad_group_delay(in.b0, in.b1, 0, in.a1, 0, w)
                     + unit_rig::biquad_group_delay(rs.b0 * rs.inv_a0, rs.b1 * rs.inv_a0, rs.b2 * rs.inv_a0,
                                                    rs.a1 * rs.inv_a0, rs.a2 * rs.inv_a0, w);
    EXPECT_NEAR(gd - own, 0.0, 0.05);
}

TEST(Wah2, BadInputGivesFiniteBoundedOutput)
{
    std::vector<unit_rig::Setting> settings;
    // Dividing by 5 turns a type index into its normalised value. Each type is tried at both ends
    // of the pedal.
    for (int type = 0; type < nbr_types; ++type)
        for (float pos : { 0.0f, 1.0f })
            settings.push_back({ { Param_TYPE, type / 5.0f }, { Param_POSITION, pos } });
    // The limit of 1 is the larger magnitude of the clipper's two clamp values, whatever the input
    // level.
    unit_rig::check_bad_input<Wah2>(settings, 1.0f);
}

} // namespace wah2_test
