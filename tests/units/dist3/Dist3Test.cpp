// The third distortion: descriptor against its parameter table, every static type's transfer
// on a slow sine in class A and B against its curve, latency measured at five rates, the
// supply sag, bad input at every type and class, odd rates and block lengths.

#include "../dist_common/DistTestRunner.h"

#include "dsp/piapi/PluginPoolHost.h"
#include "units/cdsp/DistTypeProc.h"
#include "units/dist3/Dist3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace dist3_test
{

using namespace dist_test_runner;
using vad::pi::dist3::Dist3;
using vad::pi::dist3::Dist3Desc;
using vad::pi::dist3::Dist3Proc;
using D = Dist3Desc;

struct UnitFixture
{
    vad::PluginPoolHostMini host;
    std::unique_ptr<Dist3> unit = std::make_unique<Dist3>(host);
    int latency = -1;

    explicit UnitFixture(double fs = 44100, int max_block = 64) { unit->reset(fs, max_block, latency); }
    vad::piapi::EventTs nat(int index, double v) const { return param_nat(unit->use_desc(), index, v); }
};

// ---------------------------------------------------------------- descriptor
TEST(Dist3, DescriptorMatchesItsParameterTable)
{
    const ParamRow rows[] = {
        { D::Param_HPF_FREQ,
          "Input high-pass filter cutoff frequency\nInput HPF frequency\nHPF cutoff frequency\nHPF frequency\nHPF freq\nHPF",
          "Hz", 3, 3000, 3, 30, 0.01 },
        { D::Param_GAIN, "Distortion gain\nDist gain\nGain", "dB", 0.015625, 1024, 0, 1, 0.01 },
        { D::Param_SLEW_IN, "Slew rate limiting, input\nSlew rate limit in\nSlew rate lim in\nSlew rate in\nSRLI", "Hz",
          250, 64000, 0, 64000, 0.01 },
        { D::Param_CLASS_AB, "Class\nCla", "", 0, 1, 0, 0, 0 },
        { D::Param_BIAS_STATIC, "Bias, static\nBias stat\nBSta", "%", 0, 1, 0, 0, 0.01 },
        { D::Param_BIAS_DYN, "Bias, dynamic\nBias dyn\nBDyn", "%", 0, 1, 0, 0, 0.01 },
        { D::Param_BIAS_LPF_FREQ,
          "Bias low-pass filter cutoff frequency\nBias LPF cutoff frequency\nBias LPF frequency\nBias LPF freq\nBias LPF\nBLpf",
          "Hz", 1, 1024, 3, 512, 0.01 },
        { D::Param_BIAS_SRC, "Bias source\nBias src\nBSrc", "", 0, 1, 0, 0, 0 },
        { D::Param_DIST_TYPE, "Distortion type\nDist type\nType", "", 0, 28, 0, 0, 0 },
        { D::Param_SLEW_OUT,
          "Slew rate limiting, output\nSlew rate limit, out\nSlew rate lim, out\nSlew rate out\nSRLO", "Hz", 250, 16000,
          0, 16000, 0.01 },
        { D::Param_PSU_OVRL, "PSU overload\nPSU ovrld\nPSU ovr\nPsuO", "", 0, 1, 0, 0, 0 },
        { D::Param_PSU_LOAD, "PSU load amount\nPSU load\nPsuL", "%", 0.1, 10, 0, 1, 0.01 },
        { D::Param_PSU_FREQ, "PSU frequency\nPSU freq\nPsuF", "Hz", 27.5, 110, 3, 55, 0.01 },
        { D::Param_LPF_FREQ, "Low-pass filter cutoff frequency\nLPF cutoff frequency\nLPF frequency\nLPF freq\nLPF", "Hz",
          20, 20480, 3, 20480, 0.01 },
    };
    UnitFixture f;
    const Dist3Desc& d = f.unit->use_desc();
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "dist3");
    EXPECT_EQ(info.name, "Distortion 3\nDistort 3\nDisto 3\nDist 3\nD3");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "distortion", "amp-simulator" }));
    EXPECT_EQ(info.chn_mode, 0);
    ASSERT_EQ(d.get_nbr_param(vad::piapi::ParamCateg_GLOBAL), 14);
    EXPECT_EQ(d.get_nbr_param(vad::piapi::ParamCateg_NOTE), 0);
    for (const ParamRow& r : rows)
    {
        SCOPED_TRACE(r.index);
        const auto& p = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, r.index);
        EXPECT_EQ(p.get_name(0), r.names);
        EXPECT_EQ(p.get_unit(0), r.unit);
        EXPECT_NEAR(p.get_nat_min(), r.nat_min, 1e-9);
        EXPECT_NEAR(p.get_nat_max(), r.nat_max, 1e-9);
        EXPECT_EQ(p.get_categ(), r.categ);
        EXPECT_EQ(p.get_flags(), 0);
        const double dflt = p.conv_nrm_to_nat(f.unit->get_param_val(vad::piapi::ParamCateg_GLOBAL, r.index, 0));
        EXPECT_NEAR(dflt, r.dflt, 1e-6 * std::max(1.0, r.dflt));
        EXPECT_DOUBLE_EQ(f.unit->use_state_set().use_state(r.index).ramp_time, r.ramp);
    }
    auto text = [&d](int index, double nat) {
        return d.get_param_info(vad::piapi::ParamCateg_GLOBAL, index).conv_nat_to_str(nat, 0);
    };
    EXPECT_EQ(text(D::Param_CLASS_AB, 1), "B");
    EXPECT_EQ(text(D::Param_BIAS_SRC, 1), "Feedback");
    EXPECT_EQ(text(D::Param_PSU_OVRL, 0), "Off");
    EXPECT_EQ(text(D::Param_DIST_TYPE, 0), "Arcsinh");
    EXPECT_EQ(text(D::Param_DIST_TYPE, 12), "Lopsided");
    EXPECT_EQ(text(D::Param_DIST_TYPE, 28), "Asym 2");
    EXPECT_EQ(text(D::Param_GAIN, 1), " +0.0");
    EXPECT_EQ(text(D::Param_BIAS_STATIC, 0.5), " 50.0");
    EXPECT_EQ(text(D::Param_PSU_LOAD, 10), "1000");
    // Gain: normalised 0.2 is unity, 0 is -36.1 dB, 1 is +60.2 dB.
    const auto& g = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, D::Param_GAIN);
    EXPECT_NEAR(g.conv_nrm_to_nat(0.2), 1.0, 1e-9);
    EXPECT_NEAR(g.conv_nrm_to_nat(0.0), 1.0 / 64, 1e-9);
    EXPECT_NEAR(g.conv_nrm_to_nat(1.0), 1024, 1e-6);
}

// ---------------------------------------------------------------- transfer curves
// A processor set like the unit's defaults with gain g and class, type `type` (99 copies);
// `slew` is the slope limit of both limiters (units per second).
std::unique_ptr<Dist3Proc> make_proc(double fs, float g, bool class_b, int type, float slew = 1e9f)
{
    auto p = std::make_unique<Dist3Proc>();
    p->set_sample_freq(float(fs), 64);
    p->clear_buffers();
    p->set_hpf_freq(30);
    p->set_slew_in(slew);
    p->set_lpf_freq(20480);
    p->set_slew_out(slew);
    p->set_bias_lpf_freq(512);
    p->set_gain(g);
    p->set_class_b(class_b);
    p->set_dist_type(type);
    p->clear_buffers();
    return p;
}

std::vector<float> run_proc(Dist3Proc& p, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    for (size_t s = 0; s < x.size(); s += 64)
    {
        const int n = int(std::min<size_t>(64, x.size() - s));
        const float* src[1] = { x.data() + s };
        float* dst[1] = { y.data() + s };
        p.process_sub_block(dst, src, n, 1);
    }
    return y;
}

double rectify_knee_ref(double v)
{
    if (v >= 1.0 / 16)
        return v;
    if (v >= -1.0 / 16)
        return 4 * (v + 1.0 / 16) * (v + 1.0 / 16);
    return 0;
}

// Transfer of one type on a slow (100 Hz) sine: the output against the curve applied to the
// shaper's input. The input is read from the same path with the curve replaced by a copy: its
// output is run back through the inverse of the output filter (the designed coefficients), which
// gives the down-sampled shaper input comp x u; the reference is then the output filter applied
// to comp x S(u). The slope limits are opened so that the copy path stays linear. What remains is
// the down-sampler's band limit on the curve's harmonics. Returns the error at the 98th
// percentile of the settled half, relative to the output's span.
double transfer_error(int type, float g, bool class_b, double amp)
{
    const double fs = 44100;
    const size_t n = 8820;
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(amp * std::sin(2 * pi * 100 * double(i) / fs));
    auto p_copy = make_proc(fs, g, class_b, 99);
    auto p_type = make_proc(fs, g, class_b, type);
    const std::vector<float> y_lin = run_proc(*p_copy, x);
    const std::vector<float> y = run_proc(*p_type, x);

    const vad::dsp::iir::Biquad& of = p_type->use_channel(0).out_filter;
    const double b0 = of.b0, b1 = of.b1, b2 = of.b2, a1 = of.a1, a2 = of.a2;
    std::vector<double> pre(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double y1 = i >= 1 ? y_lin[i - 1] : 0, y2 = i >= 2 ? y_lin[i - 2] : 0;
        const double x1 = i >= 1 ? pre[i - 1] : 0, x2 = i >= 2 ? pre[i - 2] : 0;
        pre[i] = (double(y_lin[i]) + a1 * y1 + a2 * y2 - b1 * x1 - b2 * x2) / b0;
    }

    const double comp = p_type->get_comp_target();
    const auto kind = vad::pi::dist3::Shaper::kind_of(type);
    vad::pi::cdsp::DistTypeProc shaper;
    shaper.set_sample_freq(4 * float(fs));
    auto curve = [&](double u) {
        float in = float(u);
        float out = 0;
        shaper.process_block(kind, &out, &in, 1);
        return double(out);
    };
    std::vector<double> shaped(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double u = pre[i] / comp;
        shaped[i] = comp * (class_b ? curve(rectify_knee_ref(u)) + curve(-rectify_knee_ref(-u)) : curve(u));
    }
    std::vector<double> ref(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double s1 = i >= 1 ? shaped[i - 1] : 0, s2 = i >= 2 ? shaped[i - 2] : 0;
        const double r1 = i >= 1 ? ref[i - 1] : 0, r2 = i >= 2 ? ref[i - 2] : 0;
        ref[i] = b0 * shaped[i] + b1 * s1 + b2 * s2 - a1 * r1 - a2 * r2;
    }
    const size_t from = n / 2;
    double lo = 1e30, hi = -1e30;
    std::vector<double> err;
    for (size_t i = from; i < n; ++i)
    {
        lo = std::min(lo, ref[i]);
        hi = std::max(hi, ref[i]);
        err.push_back(std::fabs(double(y[i]) - ref[i]));
    }
    std::sort(err.begin(), err.end());
    return err[err.size() * 98 / 100] / std::max(hi - lo, 1e-9);
}

struct TransferCase
{
    int type;
    const char* label;
    float gain;
    double amp;
    double tol; // relative to the output span
};

// The static types (Porridge, Attract, RandWalk and Bounce have memory and are tested by their
// laws). Curves with jumps (Bitcrush, the bit-pattern types; Bad mood flips its sign at every
// octave) are band-limited by the down-sampler and get a wider bound.
const TransferCase transfer_cases[] = {
    { 0, "Arcsinh", 1, 0.5, 0.002 },   { 1, "Asym 1", 0.25, 0.5, 0.002 }, { 2, "Prog 1", 1, 0.5, 0.002 },
    { 3, "Prog 2", 1, 0.5, 0.002 },    { 4, "Prog 3", 1, 0.5, 0.002 },    { 5, "Sudden", 1, 0.5, 0.002 },
    { 6, "Hardclip", 1, 0.5, 0.005 },  { 7, "Puncher 1", 4, 0.5, 0.002 }, { 8, "Puncher 2", 4, 0.5, 0.002 },
    { 9, "Puncher 3", 1, 0.5, 0.002 }, { 10, "Overshoot", 1, 0.5, 0.002 }, { 11, "Bitcrush", 0.25, 0.5, 0.06 },
    { 12, "Lopsided", 1, 0.5, 0.002 }, { 14, "SmartE 1", 1, 0.5, 0.005 }, { 15, "SmartE 2", 1, 0.5, 0.005 },
    { 18, "Sq Root", 1, 0.5, 0.02 },   { 19, "Belt", 1, 0.5, 0.06 },      { 20, "Bad mood", 1, 0.5, 0.15 },
    { 22, "Light 1", 1, 0.5, 0.01 },   { 23, "Light 2", 1, 0.5, 0.01 },   { 24, "Light 3", 1, 0.5, 0.06 },
    { 25, "Tanh", 1, 0.5, 0.002 },     { 26, "Tanh+lin", 1, 0.5, 0.002 }, { 27, "Break", 1, 0.5, 0.002 },
    { 28, "Asym 2", 2, 0.5, 0.002 },
};

TEST(Dist3, ClassATransferOfEveryStaticTypeFollowsItsCurve)
{
    for (const TransferCase& tc : transfer_cases)
    {
        SCOPED_TRACE(tc.label);
        const double e = transfer_error(tc.type, tc.gain, false, tc.amp);
        std::printf("dist3 class A %-10s relative error %.4f\n", tc.label, e);
        EXPECT_LE(e, tc.tol);
    }
}

TEST(Dist3, ClassBTransferIsBothRectifiedHalvesThroughTheirCurves)
{
    for (const TransferCase& tc : transfer_cases)
    {
        SCOPED_TRACE(tc.label);
        const double e = transfer_error(tc.type, tc.gain, true, tc.amp);
        std::printf("dist3 class B %-10s relative error %.4f\n", tc.label, e);
        EXPECT_LE(e, tc.tol);
    }
}

TEST(Dist3, ClassBCopyReconstructsTheSignalThroughTheKnee)
{
    // With a copy curve both classes are the same linear path: the rectified halves sum back to
    // the input everywhere, the knee included (4 (v + 1/16)^2 - 4 (1/16 - v)^2 = v).
    std::vector<float> x(4410);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = float(0.004 * std::sin(2 * pi * 200 * double(i) / 44100));
    auto pa = make_proc(44100, 1, false, 99);
    auto pb = make_proc(44100, 1, true, 99);
    const auto ya = run_proc(*pa, x);
    const auto yb = run_proc(*pb, x);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(yb[i], ya[i], 1e-7);
}

// ---------------------------------------------------------------- latency
TEST(Dist3, LatencyReportedEqualsTheMeasuredGroupDelayAtOneKilohertz)
{
    for (double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE(fs);
        UnitFixture f(fs);
        EXPECT_EQ(f.latency, 4);
        EXPECT_EQ(f.latency, Dist3::compute_latency(fs));
        // "Hardclip" is exactly linear below 1: a small sine pair stays well inside it.
        const double measured = measure_group_delay(
            [&](const Stereo& in) {
                UnitFixture g(fs);
                return run(*g.unit, in, 64, { g.nat(D::Param_DIST_TYPE, 6) }).l;
            },
            1000, fs, 0.01);
        const double w = 2 * pi * 1000 / fs;
        // The unit's own filters, from their designed coefficients: input shelf x DC blocker,
        // the high-pass at 4x (a quarter of its delay at w / 4) and the output low-pass.
        run(*f.unit, Stereo(64)); // the input shelf is designed in the first block
        const Dist3Proc& p = f.unit->use_proc();
        const auto& chn = p.use_channel(0);
        const double filters = group_delay_of([&](double v) { return biquad_response(chn.in_filter, v); }, w)
                               + 0.25 * group_delay_of([&](double v) { return biquad_response(chn.hpf4, v); }, w / 4)
                               + group_delay_of([&](double v) { return biquad_response(chn.out_filter, v); }, w);
        std::printf("dist3 at %6.0f Hz: measured %.4f, filters %.4f, samplers %.4f, reported %d\n", fs, measured,
                    filters, measured - filters, f.latency);
        EXPECT_NEAR(measured - filters, double(f.latency), 0.5);
    }
}

// ---------------------------------------------------------------- supply
TEST(Dist3, SupplyStaysSilentWithoutInputAndSagsUnderLoad)
{
    const double fs = 44100;
    const Stereo silence(8820);
    {
        UnitFixture f(fs);
        const Stereo out = run(*f.unit, silence, 64, { f.nat(D::Param_PSU_OVRL, 1) });
        EXPECT_EQ(peak_or_inf(out.l), 0.0);
    }
    const Stereo loud = sine(22050, 200, fs, 1.0);
    auto peak_late = [&](bool psu, double load) {
        UnitFixture f(fs);
        const Stereo out = run(*f.unit, loud, 64,
                               { f.nat(D::Param_GAIN, 4), f.nat(D::Param_PSU_OVRL, psu ? 1 : 0),
                                 f.nat(D::Param_PSU_LOAD, load) });
        return peak_or_inf(std::vector<float>(out.l.begin() + 11025, out.l.end()));
    };
    const double off = peak_or_inf(run(*UnitFixture(fs).unit, loud).l);
    const double on_light = peak_late(true, 0.1);
    const double on_heavy = peak_late(true, 10);
    const double without = peak_late(false, 1);
    EXPECT_GT(off, 0.0);
    // At 10 % load the rails stand at ten times the ripple and clip nothing; at 1000 % they
    // hold a tenth of it and the loud signal sags them further.
    EXPECT_NEAR(on_light, without, 0.05 * without);
    EXPECT_LT(on_heavy, 0.2 * without);
    EXPECT_GT(on_heavy, 0.0);
}

TEST(Dist3, ZeroBiasClassAAddsNothingAndStaticBiasMakesTheCurveAsymmetric)
{
    const Stereo in = sine(8820, 100, 44100, 0.5);
    UnitFixture a;
    const Stereo ya = run(*a.unit, in, 64, { a.nat(D::Param_DIST_TYPE, 25) });
    UnitFixture b;
    const Stereo yb = run(*b.unit, in, 64, { b.nat(D::Param_DIST_TYPE, 25), b.nat(D::Param_BIAS_STATIC, 0.0) });
    EXPECT_EQ(ya.l, yb.l);
    UnitFixture c;
    const Stereo yc = run(*c.unit, in, 64, { c.nat(D::Param_DIST_TYPE, 25), c.nat(D::Param_BIAS_STATIC, 0.5) });
    double pos = 0, neg = 0;
    for (size_t i = 4410; i < yc.l.size(); ++i)
    {
        pos = std::max(pos, double(yc.l[i]));
        neg = std::min(neg, double(yc.l[i]));
    }
    EXPECT_GT(std::fabs(pos + neg), 0.02);
}

// ---------------------------------------------------------------- bad input, rates, blocks
std::vector<std::pair<const char*, Stereo>> bad_signals(size_t n)
{
    std::vector<std::pair<const char*, Stereo>> v;
    v.emplace_back("zero", Stereo(n));
    v.emplace_back("+1e5", Stereo(n, 1e5f));
    v.emplace_back("-1e5", Stereo(n, -1e5f));
    v.emplace_back("noise", noise(n, 1.0));
    v.emplace_back("dc", Stereo(n, 1.0f));
    Stereo burst = noise(n, 1.0, 9);
    for (size_t i = n / 4; i < n; ++i)
        burst.l[i] = burst.r[i] = 0;
    v.emplace_back("burst", burst);
    return v;
}

TEST(Dist3, BadInputAtEveryTypeAndClassStaysFiniteAndBounded)
{
    const auto sigs = bad_signals(2048);
    for (int cls = 0; cls < 2; ++cls)
        for (int type = 0; type < 29; ++type)
            for (double gain : { 1.0, 1024.0 })
            {
                const auto kind = vad::pi::dist3::Shaper::kind_of(type);
                using K = vad::pi::cdsp::DistKind;
                // Curves of bounded range (tables, clips, tanh after the ball, the walk after the
                // arctangent) give at most their range (2.6, twice in class B) times 0.125 plus
                // the samplers' and filters' overshoot; the others scale with the input.
                const bool bounded = !(kind == K::PORRIDGE || kind == K::ATTRACT || kind == K::SQ_ROOT
                                       || kind == K::BELT || kind == K::BAD_MOOD || kind == K::LIGHT_1
                                       || kind == K::LIGHT_2 || kind == K::LIGHT_3 || kind == K::PROG_3
                                       || kind == K::SUDDEN);
                for (const auto& [name, sig] : sigs)
                {
                    SCOPED_TRACE(testing::Message() << "class " << cls << " type " << type << " gain " << gain << " "
                                                    << name);
                    UnitFixture f;
                    const Stereo out = run(*f.unit, sig, 64,
                                           { f.nat(D::Param_CLASS_AB, cls), f.nat(D::Param_DIST_TYPE, type),
                                             f.nat(D::Param_GAIN, gain), f.nat(D::Param_PSU_OVRL, 1),
                                             f.nat(D::Param_PSU_LOAD, 0.1), f.nat(D::Param_BIAS_DYN, 1),
                                             f.nat(D::Param_BIAS_SRC, 1) });
                    const double in_peak = peak_or_inf(sig.l);
                    const double bound = bounded ? 3.0 : 3.0 + 2.0 * gain * in_peak;
                    EXPECT_LE(peak_or_inf(out.l), bound);
                    EXPECT_LE(peak_or_inf(out.r), bound);
                }
            }
}

TEST(Dist3, LowRatesGiveFiniteOutput)
{
    for (double fs : { 2000.0, 8000.0 })
    {
        UnitFixture f(fs);
        const Stereo out = run(*f.unit, noise(4000, 1.0), 64,
                               { f.nat(D::Param_HPF_FREQ, 3000), f.nat(D::Param_LPF_FREQ, 20480),
                                 f.nat(D::Param_BIAS_LPF_FREQ, 1024), f.nat(D::Param_BIAS_DYN, 0.5),
                                 f.nat(D::Param_PSU_OVRL, 1), f.nat(D::Param_PSU_FREQ, 110),
                                 f.nat(D::Param_CLASS_AB, 1) });
        EXPECT_LT(peak_or_inf(out.l), 3.0);
    }
}

TEST(Dist3, BlockLengthsGiveTheSameOutputAndEmptyBlocksApplyEventsOnly)
{
    const Stereo in = noise(2000, 0.7, 4);
    UnitFixture ref_f;
    const Stereo ref = run(*ref_f.unit, in, 64, { ref_f.nat(D::Param_DIST_TYPE, 6) });
    for (int block : { 1, 63, 64, 65 })
    {
        SCOPED_TRACE(block);
        // 65 is beyond the reset's largest block: the frame runs it in pieces of 64.
        UnitFixture f;
        const Stereo out = run(*f.unit, in, block, { f.nat(D::Param_DIST_TYPE, 6) });
        for (size_t i = 0; i < in.l.size(); ++i)
            ASSERT_NEAR(out.l[i], ref.l[i], 1e-6) << i;
    }
    // The type arrives in an empty block: the next block uses it.
    UnitFixture f;
    const float* ins[2] = { in.l.data(), in.r.data() };
    Stereo out(in.l.size());
    float* outs[2] = { out.l.data(), out.r.data() };
    run_block(*f.unit, ins, outs, 2, 2, 0, { f.nat(D::Param_DIST_TYPE, 6) });
    const Stereo rest = run(*f.unit, in, 64);
    for (size_t i = 0; i < in.l.size(); ++i)
        ASSERT_NEAR(rest.l[i], ref.l[i], 1e-6) << i;
}

TEST(Dist3, FeedbackBiasRunsInSixteenSamplePiecesAndChangesTheSound)
{
    const Stereo in = sine(4410, 220, 44100, 0.5);
    UnitFixture a;
    const Stereo direct = run(*a.unit, in, 64, { a.nat(D::Param_BIAS_DYN, 0.5) });
    UnitFixture b;
    const Stereo fdbk = run(*b.unit, in, 64, { b.nat(D::Param_BIAS_DYN, 0.5), b.nat(D::Param_BIAS_SRC, 1) });
    EXPECT_TRUE(b.unit->use_proc().is_bias_feedback());
    double diff = 0;
    for (size_t i = 0; i < in.l.size(); ++i)
        diff = std::max(diff, double(std::fabs(direct.l[i] - fdbk.l[i])));
    EXPECT_GT(diff, 1e-3);
    // Blocks of 16 and of 64 give the same output: a 64-sample block runs as four pieces.
    UnitFixture c;
    const Stereo fdbk16 = run(*c.unit, in, 16, { c.nat(D::Param_BIAS_DYN, 0.5), c.nat(D::Param_BIAS_SRC, 1) });
    for (size_t i = 0; i < in.l.size(); ++i)
        ASSERT_NEAR(fdbk16.l[i], fdbk.l[i], 1e-6) << i;
}

} // namespace dist3_test
