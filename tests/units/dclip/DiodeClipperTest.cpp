// Diode clipper: descriptor, the circuit's static curve and per-sample solve against a solve in
// double, the small-signal RC low-pass, the preclipper's corner residual, latency, gain ramp,
// shape clamp, DC and channel rules.

#include "units/dclip/DiodeClipper.h"

#include "../support/UnitRig.h"
#include "units/rfft/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace dclip_test
{

using namespace vad::pi::dclip;
using unit_rig::Rig;
using unit_rig::Signal;

TEST(DiodeClipperDesc, MatchesTheParameterTable)
{
    unit_rig::check_identity<DiodeClipperDesc>("dclip", "Diode clipper\nDiode clip\nD. clip\nDClip",
                                               { "distortion", "amp-simulator" });
    unit_rig::check_param_table<DiodeClipper>({
        { 0, "Distortion gain\nDist gain\nGain\nG", "dB", 0.1, 1000, 0, 0, 1, 10.0, "+20.0" },
        { 1, "Low-pass filter cutoff frequency\nLPF cutoff frequency\nLPF frequency\nLPF freq\nLPF", "Hz", 20,
          20480, 3, 0, 20480, 1000.0, "1000" },
        { 2, "Shape\nShp", "", 0, 3, 0, 0, 0, 1.0, "Asym-H" },
        { 3, "Preclip level\nPreclip lvl\nPreclip\nPCl", "dB", 1, 100, 0, 0, 100, 1.0, "+0.0" },
    });
    // The preclip map: 8 log segments, normalised 0.5 at the geometric middle (10, +20 dB).
    Rig<DiodeClipper> rig;
    EXPECT_NEAR(rig.desc(3).conv_nrm_to_nat(0.5), 10.0, 1e-9);
    EXPECT_NEAR(rig.desc(0).conv_nrm_to_nat(0.5), 10.0, 1e-9);
}

// ---------------------------------------------------------------- the circuit
// Reference: the branch equation the model discretises, y = u - a exp(y / d), solved by Newton
// iterations in double until they stop moving.
double solve_branch_double(double u, double a, double d)
{
    // y - u + a exp(y / d) = 0 is monotonic in y; start from the side where exp cannot overflow.
    double y = std::min(u, d * std::log(std::max(std::fabs(u), 1e-300) / std::fabs(a) + 1.0)) ;
    if (a < 0)
        y = std::max(u, -std::fabs(d) * std::log(std::max(std::fabs(u), 1e-300) / std::fabs(a) + 1.0));
    for (int it = 0; it < 200; ++it)
    {
        const double ex = a * std::exp(y / d);
        const double f = y - u + ex;
        const double df = 1.0 + ex / d;
        const double step = f / df;
        y -= step;
        if (std::fabs(step) < 1e-15 * (1.0 + std::fabs(y)))
            break;
    }
    return y;
}

DiodeCircuit make_circuit(int shape, float cutoff, float fs)
{
    DiodeCircuit c;
    c.set_rate(4.0f * fs);
    c.set_cutoff(cutoff);
    c.set_diodes(DiodeClipper::_diode_param_arr[shape]);
    c.update_coefs();
    return c;
}

TEST(DiodeCircuit, PerSampleSolveMatchesNewtonInDouble)
{
    // Each state and input of a driven run is solved again in double; the closed-form guess with
    // one refinement (and the quick exponential) stays within a small fraction of the diode's
    // n Vt.
    for (int shape = 0; shape < nbr_shapes; ++shape)
    {
        SCOPED_TRACE(shape);
        DiodeCircuit c = make_circuit(shape, 5000.0f, 44100.0f);
        const Signal x = unit_rig::sine(700.0, 4 * 44100.0, 4000, 20.0);
        double worst = 0.0;
        for (float xi : x)
        {
            const double v = double(c.g_in) * xi - c.st;
            const bool neg = v < 0.0;
            const double u = double(c.g_v) * v + (neg ? c.a_n : c.a_p);
            const double d = neg ? c.d_n : c.d_p;
            const double a = neg ? c.a_n : c.a_p;
            // The model's branch: y = u - d w with w e^w = (a / d) e^(u / d), i.e. y = u - a e^(y/d).
            const double y_ref = solve_branch_double(u, a, d);
            const float y = c.process_sample(xi);
            worst = std::max(worst, std::fabs(double(y) - y_ref) / std::fabs(d));
        }
        std::printf("shape %d: largest solve error %.3g n Vt\n", shape, worst);
        // One Newton step from the cubic guess leaves about 0.43 x (guess error)^2, 0.03 near E = 8.
        EXPECT_LT(worst, 0.06);
    }
}

// The static curve of the resistor and diode pair: (x - y) / R = Is (exp(y / (n Vt)) - 1) for
// the conducting diode.
double static_curve(double x, const DiodeRow& row)
{
    const double vt = 0.026, r = 2200.0;
    const bool neg = x < 0;
    const double is = neg ? row.is_n : row.is_p;
    const double nvt = (neg ? row.n_n : row.n_p) * vt;
    const double s = neg ? -1.0 : 1.0;
    // y = s z, z >= 0 solves |x| - z = R Is (exp(z / nvt) - 1).
    double lo = 0.0, hi = std::fabs(x);
    for (int it = 0; it < 200; ++it)
    {
        const double z = 0.5 * (lo + hi);
        const double f = std::fabs(x) - z - r * is * (std::exp(z / nvt) - 1.0);
        (f > 0 ? lo : hi) = z;
    }
    return s * 0.5 * (lo + hi);
}

TEST(DiodeCircuit, HeldInputSettlesOnTheStaticCurveOfEachShape)
{
    const double inputs[] = { -20, -3, -1, -0.5, -0.1, 0.1, 0.5, 1, 3, 20 };
    for (int shape = 0; shape < nbr_shapes; ++shape)
        for (double x : inputs)
        {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " x " << x);
            DiodeCircuit c = make_circuit(shape, 2000.0f, 44100.0f);
            float y = 0.0f;
            for (int i = 0; i < 4000; ++i)
                y = c.process_sample(float(x));
            const double ref = static_curve(x, DiodeClipper::_diode_param_arr[shape]);
            const DiodeRow& row = DiodeClipper::_diode_param_arr[shape];
            const double nvt = (x < 0 ? row.n_n : row.n_p) * 0.026;
            EXPECT_NEAR(y, ref, 0.06 * nvt + 1e-4);
        }
}

float settle(DiodeCircuit& c, float x)
{
    float y = 0;
    for (int i = 0; i < 8000; ++i)
        y = c.process_sample(x);
    return y;
}

TEST(DiodeCircuit, AsymHardConductsEarlierForNegativeVoltagesAndSymmetricShapesClipAlike)
{
    {
        const DiodeRow& row = DiodeClipper::_diode_param_arr[1];
        EXPECT_LT(std::fabs(static_curve(-0.5, row)), std::fabs(static_curve(0.5, row)) - 0.005);
        DiodeCircuit c = make_circuit(1, 2000.0f, 44100.0f);
        const float yp = settle(c, 0.5f);
        const float yn = settle(c, -0.5f);
        EXPECT_LT(std::fabs(yn), std::fabs(yp) - 0.005f);
    }
    {
        // Asym-S: the negative diode bends more gradually and reaches further.
        DiodeCircuit c = make_circuit(3, 2000.0f, 44100.0f);
        const float yp = settle(c, 3.0f);
        const float yn = settle(c, -3.0f);
        EXPECT_GT(std::fabs(yn), std::fabs(yp) + 0.1f);
    }
    for (int shape : { 0, 2 })
    {
        DiodeCircuit c = make_circuit(shape, 2000.0f, 44100.0f);
        const float yp = settle(c, 2.0f);
        const float yn = settle(c, -2.0f);
        EXPECT_NEAR(yp, -yn, 1e-4f);
    }
    // The soft shapes bend the curve much more gradually: less compression at 3 V.
    EXPECT_GT(std::fabs(static_curve(3.0, DiodeClipper::_diode_param_arr[2])),
              std::fabs(static_curve(3.0, DiodeClipper::_diode_param_arr[0])) + 0.5);
}

TEST(DiodeCircuit, WrightOmegaRefinementStaysCloseToTheExactFunction)
{
    // Exact omega(E) in double: w + ln w = E.
    auto omega = [](double e) {
        double w = (e > 1) ? e - std::log(e) : std::exp(e);
        for (int it = 0; it < 100; ++it)
            w -= (w + std::log(w) - e) / (1 + 1 / w);
        return w;
    };
    double worst = 0;
    for (double e = -10; e < 200; e += 0.01)
    {
        const double got = DiodeCircuit::wright_omega(float(e));
        worst = std::max(worst, std::fabs(got - omega(e)));
    }
    std::printf("Wright omega: largest error %.4f\n", worst);
    EXPECT_LT(worst, 0.06);
}

TEST(DiodeClipper, SmallSignalsPassTheRcLowPassAtTheCutoff)
{
    for (double cutoff : { 1000.0, 4000.0 })
    {
        SCOPED_TRACE(cutoff);
        Rig<DiodeClipper> rig;
        rig.set_nat(Param_LPF, cutoff);
        auto proc = [&](const Signal& x) { return rig.run_mono(x); };
        const double fs = 44100.0, fs4 = 4 * fs;
        for (double f : { cutoff * 0.25, cutoff, cutoff * 2.0 })
        {
            // Bilinear RC low-pass at 4x: H = 1 / (1 + s RC), s = 2 fs4 (1 - z^-1) / (1 + z^-1).
            const double rc = 1.0 / (2 * unit_rig::pi * cutoff);
            const double w = 2 * unit_rig::pi * f / fs4;
            const std::complex<double> z1 = std::exp(std::complex<double>(0, -w));
            const std::complex<double> s = 2.0 * fs4 * (1.0 - z1) / (1.0 + z1);
            const std::complex<double> h_rc = 1.0 / (1.0 + s * rc);
            const auto& dc = rig.unit->use_channel(0).dc;
            const std::complex<double> h_dc = unit_rig::biquad_response(dc.b0, dc.b1, 0, dc.a1, 0, 2 * unit_rig::pi * f / fs);
            const double expected_db = 20 * std::log10(std::abs(h_rc * h_dc));
            const double got_db = 20 * std::log10(std::abs(unit_rig::measure_response(proc, f, fs, 1e-4)));
            EXPECT_NEAR(got_db, expected_db, 0.1) << "at " << f << " Hz";
            if (f == cutoff)
            {
                EXPECT_NEAR(got_db, -3.01, 0.15);
            }
        }
    }
}

TEST(DiodeClipper, SamplerPairDelayIsThePathDelayLessTheOddPhaseOutput)
{
    for (double fs : { 44100.0, 192000.0 })
    {
        const DiodeClipperTables& t = DiodeClipper::use_tables();
        vad::dsp::iir::Upsampler4xSimd<3, 8> us;
        vad::dsp::iir::Downsampler4xSimd<3, 8> ds;
        us.set_coefs(t.coef_42, t.coef_21);
        ds.set_coefs(t.coef_42, t.coef_21);
        auto proc = [&](const Signal& x) {
            Signal y(x.size());
            std::vector<float> o(4 * x.size());
            us.process_block(o.data(), x.data(), int(x.size()));
            ds.process_block(y.data(), o.data(), int(x.size()));
            return y;
        };
        const double gd = unit_rig::measure_group_delay(proc, 1000.0, fs, 20.0, 0.1);
        EXPECT_NEAR(gd, DiodeClipper::compute_sampler_delay(fs), 0.01) << fs;
    }
}

TEST(DiodeClipper, ReportedLatencyEqualsMeasuredAtTheUsualRates)
{
    for (double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE(fs);
        Rig<DiodeClipper> rig(fs);
        // 4, not 5: see SamplerPairDelayIsThePathDelayLessTheOddPhaseOutput.
        EXPECT_EQ(rig.latency, 4);
        auto proc = [&](const Signal& x) { return rig.run_mono(x); };
        const double gd = unit_rig::measure_group_delay(proc, 1000.0, fs, 20.0, 1e-4);
        // Less the unit's own filters: the RC low-pass at 4x and the DC blocker.
        const auto& ch = rig.unit->use_channel(0);
        const double rc = 2200.0 * double(ch.circuit.cap);
        const double k4 = 2.0 * 4 * fs * rc;
        const double w4 = 2 * unit_rig::pi * 1000.0 / (4 * fs);
        const double gd_rc = unit_rig::biquad_group_delay(1, 1, 0, (1 - k4) / (1 + k4), 0, w4) / 4.0;
        const double gd_dc = unit_rig::biquad_group_delay(ch.dc.b0, ch.dc.b1, 0, ch.dc.a1, 0, 2 * unit_rig::pi * 1000.0 / fs);
        const double measured = gd - gd_rc - gd_dc;
        std::printf("dclip %.0f Hz: latency measured %.4f, exact %.4f, reported %d\n", fs, measured,
                    DiodeClipper::compute_latency_exact(fs), rig.latency);
        EXPECT_NEAR(measured, rig.latency, 0.5);
        EXPECT_NEAR(measured, DiodeClipper::compute_latency_exact(fs), 0.02);
    }
}

// ---------------------------------------------------------------- preclipper
TEST(Preclipper, BlampResidualPiecesJoinWithValueSlopeAndCurvature)
{
    // The residual as a function of the time after the crossing is one smooth even curve cut
    // into four pieces; moving the crossing by a whole sample hands each piece to its neighbour.
    auto r = [](float d, int j) {
        float v[4];
        Preclipper::blamp_residual(d, v);
        return double(v[j]);
    };
    const double h = 0.02;
    for (int j = 0; j < 3; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_NEAR(r(1.0f, j), r(0.0f, j + 1), 1e-6);
        // Neither joins with the d^3 / 3 that the residual's third piece would need to be wrong by.
        const double s_end = (r(1.0f, j) - r(float(1 - h), j)) / h;
        const double s_beg = (r(float(h), j + 1) - r(0.0f, j + 1)) / h;
        // The middle join (at the kink of the clipped ramp) changes slope by exactly 1.
        const double jump = (j == 1) ? -1.0 : 0.0;
        EXPECT_NEAR(s_beg - s_end, jump, 0.03);
    }
    // Curvature joins (the cubic B-spline's second antiderivative): 2/3 on both sides of the kink.
    const double c_left = (r(1.0f, 1) - 2 * r(float(1 - h), 1) + r(float(1 - 2 * h), 1)) / (h * h);
    const double c_right = (r(float(2 * h), 2) - 2 * r(float(h), 2) + r(0.0f, 2)) / (h * h);
    EXPECT_NEAR(c_left, 2.0 / 3.0, 0.05);
    EXPECT_NEAR(c_right, 2.0 / 3.0, 0.05);
}

TEST(Preclipper, ClipsAtTheLevelThreeSamplesLateAndLeavesQuietSignalsAlone)
{
    Preclipper p;
    p.level = 1.0f;
    const Signal x = unit_rig::sine(1000.0, 176400.0, 2000, 0.9);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float y = p.process_sample(x[i]);
        EXPECT_EQ(y, i >= 3 ? x[i - 3] : 0.0f);
    }
    Preclipper q;
    q.level = 1.0f;
    const Signal loud = unit_rig::sine(1000.0, 176400.0, 2000, 3.0);
    float pk = 0;
    for (float v : loud)
        pk = std::max(pk, std::fabs(q.process_sample(v)));
    EXPECT_LT(pk, 1.01f);
    EXPECT_GT(pk, 0.95f);
}

TEST(Preclipper, CornerCorrectionLowersAliasingOfAHardClip)
{
    // A 4x-rate sine of exactly K periods in N samples, clipped hard: every component stays on a
    // bin, the harmonics below Nyquist on multiples of K and the folded ones elsewhere.
    const long n = 65536;
    for (long kk : { 1903L, 4511L })
    {
        const Signal x = unit_rig::sine(double(kk), double(n), size_t(2 * n), 4.0);
        Preclipper p;
        p.level = 1.0f;
        Signal y(size_t(2 * n)), naive(size_t(2 * n));
        for (size_t i = 0; i < y.size(); ++i)
        {
            y[i] = p.process_sample(x[i]);
            naive[i] = std::min(std::max(x[i], -1.0f), 1.0f);
        }
        RealFft fft(n);
        auto folded_energy = [&](const Signal& s) {
            std::vector<float> f(static_cast<size_t>(n));
            fft.do_fft(f.data(), s.data() + n);
            double e = 0;
            for (long b = 1; b < n / 2; ++b)
                if (b % kk != 0)
                    e += double(f[size_t(b)]) * f[size_t(b)] + double(f[size_t(n / 2 + b)]) * f[size_t(n / 2 + b)];
            return e;
        };
        const double gain_db = 10 * std::log10(folded_energy(naive) / folded_energy(y));
        std::printf("preclipper: folded energy %.1f dB below the plain clip at %ld periods\n", gain_db, kk);
        EXPECT_GT(gain_db, 6.0);
    }
}

// ---------------------------------------------------------------- unit behaviour
TEST(DiodeClipper, GainChangeRampsOverOneBlockAndResetSetsItAtOnce)
{
    Rig<DiodeClipper> rig;
    const Signal x(64, 0.0f);
    rig.run_mono(x);
    // Jump the parameter ramp so only the unit's own block ramp is left.
    rig.set_nat(Param_GAIN, 10.0);
    rig.request(true, false);
    float in[64] = {}, out0[64], out1[64];
    const float* ip[2] = { in, in };
    float* op[2] = { out0, out1 };
    rig.block(ip, op, 32);
    EXPECT_NEAR(rig.unit->get_gain_cur(), 10.0f, 1e-4f);
    rig.set_nat(Param_GAIN, 100.0);
    rig.request(true, false);
    rig.block(ip, op, 64);
    EXPECT_NEAR(rig.unit->get_gain_cur(), 100.0f, 1e-3f);
    rig.set_nat(Param_GAIN, 1.0);
    rig.request(true, true);
    rig.block(ip, op, 1);
    EXPECT_NEAR(rig.unit->get_gain_cur(), 1.0f, 1e-6f);
}

TEST(DiodeClipper, ShapeOutsideItsLabelsIsClampedToARow)
{
    struct Case
    {
        float nrm;
        int row;
    };
    for (const Case c : { Case { -3.0f, 0 }, Case { 0.34f, 1 }, Case { 0.99f, 3 }, Case { 7.0f, 3 } })
    {
        Rig<DiodeClipper> rig;
        rig.set_nrm(Param_SHAPE, c.nrm);
        rig.run_mono(Signal(64, 0.1f));
        EXPECT_EQ(rig.unit->use_channel(1).circuit.n_n, DiodeClipper::_diode_param_arr[c.row].n_n) << c.nrm;
    }
}

TEST(DiodeClipper, InputOffsetDecaysThroughTheFiveHertzHighPass)
{
    for (int shape = 0; shape < nbr_shapes; ++shape)
    {
        Rig<DiodeClipper> rig;
        rig.set_nrm(Param_SHAPE, shape / 3.0f);
        rig.set_nat(Param_GAIN, 10.0);
        Signal x = unit_rig::sine(200.0, 44100.0, 44100 * 2, 0.3);
        for (float& v : x)
            v += 0.2f;
        const Signal y = rig.run_mono(x);
        double mean = 0;
        for (size_t i = y.size() - 4410; i < y.size(); ++i)
            mean += y[i];
        mean /= 4410;
        // 1.9 s after the start the 5 Hz high-pass has let e^-60 of the step through.
        EXPECT_LT(std::fabs(mean), 1e-3) << shape;
    }
}

TEST(DiodeClipper, PreclipperHistoryRunsOnAcrossResets)
{
    Rig<DiodeClipper> rig;
    rig.set_nat(Param_GAIN, 50.0);
    rig.run_mono(unit_rig::sine(300.0, 44100.0, 640, 0.5));
    const Preclipper before = rig.unit->use_channel(0).pcl;
    int lat = 0;
    rig.unit->reset(44100.0, 64, lat);
    const Preclipper& after = rig.unit->use_channel(0).pcl;
    EXPECT_NE(before.x1, 0.0f);
    EXPECT_EQ(after.x1, before.x1);
    EXPECT_EQ(after.dly[3], before.dly[3]);
    EXPECT_EQ(rig.unit->use_channel(0).circuit.st, 0.0f);
}

TEST(DiodeClipper, OneInputTwoOutputsCopiesOutputZero)
{
    Rig<DiodeClipper> rig;
    const Signal x = unit_rig::sine(300.0, 44100.0, 64, 0.5);
    float o0[64], o1[64];
    std::fill(o1, o1 + 64, 99.0f);
    const float* ip[1] = { x.data() };
    float* op[2] = { o0, o1 };
    rig.block(ip, op, 64, 1, 2);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(o1[i], o0[i]);
}

TEST(DiodeClipper, BadInputGivesFiniteBoundedOutput)
{
    // Gain at its top, every shape, preclip at both ends, the cutoff at both ends.
    unit_rig::check_bad_input<DiodeClipper>(
        {
            {},
            { { Param_GAIN, 1.0f }, { Param_SHAPE, 0.0f } },
            { { Param_GAIN, 1.0f }, { Param_SHAPE, 1.0f / 3 }, { Param_PRECLIP, 0.0f } },
            { { Param_GAIN, 1.0f }, { Param_SHAPE, 2.0f / 3 }, { Param_LPF, 0.0f } },
            { { Param_GAIN, 1.0f }, { Param_SHAPE, 1.0f }, { Param_LPF, 1.0f } },
            { { Param_GAIN, 0.0f }, { Param_SHAPE, 1.0f } },
        },
        // The circuit's output stays within a few diode drops of the preclip level, times 1/8,
        // plus the samplers' overshoot.
        20.0f);
}

} // namespace dclip_test

namespace dclip_test
{

// Energy of the bins that are not harmonics of a K-period test tone (folded components land
// there), from the last n samples.
double folded_energy(const Signal& s, long n, long kk)
{
    RealFft fft(n);
    std::vector<float> f(static_cast<size_t>(n));
    fft.do_fft(f.data(), s.data() + (long(s.size()) - n));
    double e = 0;
    for (long b = 1; b < n / 2; ++b)
        if (b % kk != 0)
            e += double(f[size_t(b)]) * f[size_t(b)] + double(f[size_t(n / 2 + b)]) * f[size_t(n / 2 + b)];
    return e;
}

TEST(DiodeClipper, OversamplingKeepsFoldedEnergyFarBelowTheCircuitAtTheBaseRate)
{
    // Sines near 1, 3 and 7 kHz at 44.1 kHz, each exactly K periods in N samples, driven into
    // saturation (gain 10, inside the default preclip level).
    const long n = 16384;
    const double fs = 44100.0;
    // At the default gain (7 V peaks, ten times the hard diodes' knee) every shape keeps 20 dB;
    // at gain 10 the hard shapes are near jumps, for which 4x oversampling gains about 12 dB.
    struct Case
    {
        double drive;
        int shape;
        double min_db;
    };
    const Case cases[] = { { 1, 0, 20 }, { 1, 1, 20 }, { 1, 2, 20 }, { 1, 3, 20 },
                           { 10, 0, 9 }, { 10, 1, 9 }, { 10, 2, 20 }, { 10, 3, 20 } };
    for (const Case& c : cases)
        for (long kk : { 371L, 1115L, 2601L })
        {
            const int shape = c.shape;
            const double drive = c.drive;
            const double f = fs * double(kk) / double(n);
            const Signal x = unit_rig::sine(f, fs, size_t(3 * n), 0.9);
            Rig<DiodeClipper> rig(fs);
            rig.set_nrm(Param_SHAPE, shape / 3.0f);
            rig.set_nat(Param_GAIN, drive);
            rig.request(true, false);
            const Signal y = rig.run_mono(x);
            // The same circuit solved at the base rate, same input gain and compensation.
            DiodeCircuit base;
            base.set_rate(float(fs));
            base.set_cutoff(20480.0f);
            base.set_diodes(DiodeClipper::_diode_param_arr[shape]);
            base.update_coefs();
            Signal yb(x.size());
            for (size_t i = 0; i < x.size(); ++i)
                yb[i] = 0.125f * base.process_sample(8.0f * float(drive) * x[i]);
            const double gain_db = 10 * std::log10(folded_energy(yb, n, kk) / folded_energy(y, n, kk));
            std::printf("dclip gain %.0f shape %d at %.0f Hz: folded energy %.1f dB below the base-rate circuit\n",
                        drive, shape, f, gain_db);
            EXPECT_GT(gain_db, c.min_db) << "gain " << drive << " shape " << shape << " at " << f << " Hz";
        }
}

} // namespace dclip_test

namespace dclip_test
{

TEST(DiodeClipper, HalfbandTablesAreBuiltOnceForEveryThread)
{
    const DiodeClipperTables* seen[2] = {};
    std::thread a([&] { DiodeClipper::prepare_tables(); seen[0] = &DiodeClipper::use_tables(); });
    std::thread b([&] { seen[1] = &DiodeClipper::use_tables(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    // The coefficients are the designer's for 3 @ 0.255 and 8 @ 0.01: ascending, inside 0..1.
    for (int i = 1; i < 8; ++i)
        EXPECT_GT(seen[0]->coef_21[i], seen[0]->coef_21[i - 1]);
    EXPECT_GT(seen[0]->coef_42[0], 0.0);
    EXPECT_LT(seen[0]->coef_21[7], 1.0);
}

} // namespace dclip_test
