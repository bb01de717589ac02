// The double distortion: descriptor against its parameter table, every static stage type's
// transfer on a slow sine against its curve, the bands summing to an all-pass, latency measured
// at five rates, density compensation, bad input at every type, odd rates and block lengths.

#include "../dist_common/DistTestRunner.h"

#include "dsp/piapi/PluginPoolHost.h"
#include "units/cdsp/DistTypeProc.h"
#include "units/dist2/Disto2x.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace disto2x_test
{

using namespace dist_test_runner;
using vad::pi::dist2::Crossover;
using vad::pi::dist2::Disto2x;
using vad::pi::dist2::Disto2xDesc;
using vad::pi::dist2::DistoStage;
using D = Disto2xDesc;

// A host and one freshly reset unit for a test. The unit is constructed from the host, so the host
// has to stay declared first: members are built in declaration order and destroyed in reverse,
// which lets the host outlive the unit.
struct UnitFixture
{
    vad::PluginPoolHostMini host;
    std::unique_ptr<Disto2x> unit = std::make_unique<Disto2x>(host);
    // The unit's reset() writes its reported delay in here; -1 can't pass for the 8 that the
    // latency test expects.
    int latency = -1;

    explicit UnitFixture(double fs = 44100, int max_block = 64) { unit->reset(fs, max_block, latency); }
    // Builds a parameter event from a value in natural units, converted through this unit's own
    // descriptor. Gains are linear here: nat(7, 1000) asks for +60 dB in stage 1.
    vad::piapi::EventTs nat(int index, double v) const { return param_nat(unit->use_desc(), index, v); }
};

TEST(Disto2x, DescriptorMatchesItsParameterTable)
{
    const char* hpf = "Stage %d input high-pass filter cutoff frequency\nStage %d input HPF frequency\n"
                      "Stage %d HPF cutoff frequency\nStage %d HPF frequency\nStage %d HPF freq\nStage %d HPF\nS%d HPF";
    const char* lpf = "Stage %d output low-pass filter cutoff frequency\nStage %d output LPF frequency\n"
                      "Stage %d LPF cutoff frequency\nStage %d LPF frequency\nStage %d LPF freq\nStage %d LPF\nS%d LPF";
    auto with = [](const char* names, int stage) {
        std::string s(names);
        // The search restarts at the beginning after a replacement and still ends, because the
        // inserted digit can't form another "%d". With stage 1, "Stage %d bias\nS%d bias" becomes
        // "Stage 1 bias\nS1 bias".
        for (size_t p = s.find("%d"); p != std::string::npos; p = s.find("%d"))
            s.replace(p, 2, std::to_string(stage));
        return s;
    };
    // One expected parameter. The limits and the default are natural values, so dB rows hold
    // linear gains: 0.0625 to 16 is about -24 to +24 dB.
    struct Row
    {
        int index;
        std::string names;
        const char* unit;
        double nat_min, nat_max;
        int categ;
        double dflt, ramp;
    };
    std::vector<Row> rows = {
        { 0, "Crossover frequency\nCrossover freq\nCrossover\nXover", "Hz", 5, 20480, 3, 30, 0 },
        { 1, "Input low-pass filter cutoff frequency\nInput LPF frequency\nLPF freq\nLPF", "Hz", 20, 20480, 3, 20480, 0 },
        { 2, "Attack gain modifier\nAttack gain mod\nAttack gain\nAtk gain\nAtk G", "dB", 0.0625, 16, 0, 1, 0.01 },
        { 3, "Sustain gain modifier\nSustain gain mod\nSustain gain\nSus gain\nSus G", "dB", 0.0625, 16, 0, 1, 0.01 },
        { 14, "Stage 1-2 mix\nS12 mix", "%", 0, 1, 0, 1, 0.01 },
        { 15, "Low band mix\nLow mix\nL mix", "%", 0, 1, 0, 0, 0.01 },
        { 16, "Density\nDens", "%", 0, 1, 0, 1, 0.01 },
        { 17, "Threshold\nThresh\nThr", "dB", 0, 1, 0, 0, 0.01 },
    };
    for (int stage = 1; stage <= 2; ++stage)
    {
        // Stage 1 takes indices 4 to 8 and stage 2 takes 9 to 13. With the eight shared rows at 0
        // to 3 and 14 to 17 this covers the 18 parameters, each index once.
        const int b = (stage == 1) ? 4 : 9;
        rows.push_back({ b, with(hpf, stage), "Hz", 3, 3000, 3, 30, 0 });
        rows.push_back({ b + 1, with("Stage %d bias\nS%d bias", stage), "%", -1, 1, 0, 0, 0.01 });
        rows.push_back({ b + 2,
                         with("Stage %d distortion type\nStage %d disto type\nStage %d type\nS%d type", stage), "", 0,
                         29, 0, 0, 0 });
        rows.push_back({ b + 3, with("Stage %d distortion gain\nStage %d gain\nS%d gain", stage), "dB", 0.1, 1000, 0, 1,
                         0.01 });
        rows.push_back({ b + 4, with(lpf, stage), "Hz", 20, 20480, 3, 20480, 0 });
    }
    UnitFixture f;
    const Disto2xDesc& d = f.unit->use_desc();
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "dist2");
    EXPECT_EQ(info.name, "Double distortion\nDouble dist\nDist2x");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "distortion" }));
    // An ASSERT, so that a wrong count ends the test before the loop below asks the descriptor for
    // an index it may not have.
    ASSERT_EQ(d.get_nbr_param(vad::piapi::ParamCateg_GLOBAL), 18);
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.index);
        const auto& p = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, r.index);
        EXPECT_EQ(p.get_name(0), r.names);
        EXPECT_EQ(p.get_unit(0), r.unit);
        EXPECT_NEAR(p.get_nat_min(), r.nat_min, 1e-9);
        EXPECT_NEAR(p.get_nat_max(), r.nat_max, 1e-9);
        EXPECT_EQ(p.get_categ(), r.categ);
        // The state holds the default normalised, so it has been through the mapping in both
        // directions. The tolerance therefore grows with the value: about 0.02 Hz at 20480 Hz, and
        // 1e-6 for defaults up to 1.
        const double dflt = p.conv_nrm_to_nat(f.unit->get_param_val(vad::piapi::ParamCateg_GLOBAL, r.index, 0));
        EXPECT_NEAR(dflt, r.dflt, 1e-6 * std::max(1.0, r.dflt));
        EXPECT_DOUBLE_EQ(f.unit->use_state_set().use_state(r.index).ramp_time, r.ramp);
    }
    auto text = [&d](int index, double nat) {
        return d.get_param_info(vad::piapi::ParamCateg_GLOBAL, index).conv_nat_to_str(nat, 0);
    };
    EXPECT_EQ(text(6, 12), "Slew rate");
    EXPECT_EQ(text(11, 29), "Asym 2");
    EXPECT_EQ(text(5, -0.5), " -50.0");
    EXPECT_EQ(text(7, 10), "+20.0");
    EXPECT_EQ(text(14, 0.5), " 50.0");
}

// ---------------------------------------------------------------- stage transfer
std::vector<float> run_stage(DistoStage& st, const std::vector<float>& x)
{
    std::vector<float> y(x.size() + 4);
    // Scratch output for one block. Its 64 samples match the block limit that make_stage passes to
    // reset(), so the two numbers have to change together.
    std::vector<float> buf(64);
    for (size_t s = 0; s < x.size(); s += 64)
    {
        // The last block may be short: 8820 samples give 137 full blocks and one of 52. The stage
        // keeps its state from one block to the next, so the pieces join into one continuous run.
        const int n = int(std::min<size_t>(64, x.size() - s));
        const float* src[1] = { x.data() + s };
        float* dst[1] = { buf.data() };
        st.process_block(dst, src, n, 1);
        std::copy(buf.begin(), buf.begin() + n, y.begin() + std::ptrdiff_t(s));
    }
    y.resize(x.size());
    return y;
}

// Returns a stage whose surroundings do as little as the parameter ranges allow: high-pass at its
// lowest 3 Hz, low-pass at its highest 20480 Hz, no bias. What remains is mainly the gain and the
// curve of the chosen type. The latency from reset() is dropped, as the callers compare two stages
// that share it.
std::unique_ptr<DistoStage> make_stage(double fs, float g, int type)
{
    auto st = std::make_unique<DistoStage>();
    double lat = 0;
    st->reset(fs, 64, lat);
    st->set_env_lpf_freq(500);
    st->set_hpf_freq(3);
    st->set_lpf_freq(20480);
    st->set_bias(0);
    st->set_gain(g);
    st->set_dist_type(type);
    return st;
}

// As the third distortion's transfer test: the copy path (type 99) run back through the
// inverse of the stage's output low-pass gives gain_post x u at the down-sampler's output; the
// reference is the low-pass applied to gain_post x S(u). The low-pass has a double zero at
// Nyquist, so its inverse has a double pole there that would integrate the float rounding of
// the output: the inverse's poles are pulled in to 0.995, which only changes what lies near
// Nyquist, where the slow sine has nothing.
double stage_transfer_error(int type, float g, double amp)
{
    const double fs = 44100;
    // 0.2 s, or 20 periods of the 100 Hz sine. The second half, which is measured, holds 10 whole
    // periods and so sweeps the curve evenly in both directions.
    const size_t n = 8820;
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(amp * std::sin(2 * pi * 100 * double(i) / fs));
    // The two stages differ in type alone, so their resampling delay, filters and gains agree.
    // That is what lets the reference derived from one be compared with the other sample by
    // sample, without any alignment.
    auto s_copy = make_stage(fs, g, 99);
    auto s_type = make_stage(fs, g, type);
    const std::vector<float> y_lin = run_stage(*s_copy, x);
    const std::vector<float> y = run_stage(*s_type, x);
    const vad::dsp::iir::Biquad& of = s_type->use_channel(0).lpf;
    const double b0 = of.b0, b1 = of.b1, b2 = of.b2, a1 = of.a1, a2 = of.a2;
    const double rho = 0.995;
    std::vector<double> pre(n), shaped(n), ref(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double y1 = i >= 1 ? y_lin[i - 1] : 0, y2 = i >= 2 ? y_lin[i - 2] : 0;
        const double x1 = i >= 1 ? pre[i - 1] : 0, x2 = i >= 2 ? pre[i - 2] : 0;
        // The inverse filter swaps the roles of the coefficients: a1 and a2 act on the input and
        // b1 and b2 on the fed-back output, with the division by b0 last. Scaling b1 by rho and b2
        // by rho squared moves both poles to rho times their radius. History before the first
        // sample counts as zero.
        pre[i] = (double(y_lin[i]) + a1 * y1 + a2 * y2 - b1 * rho * x1 - b2 * rho * rho * x2) / b0;
    }
    const double post = s_type->get_gain_post();
    vad::pi::cdsp::DistTypeProc shaper;
    // The shaper is told the oversampled rate but gets one base-rate sample per call. This works
    // for curves that depend on the current input alone; a type with memory would see time run
    // four times too slowly, so such types can't be tested this way.
    shaper.set_sample_freq(4 * float(fs));
    const auto kind = DistoStage::kind_of(type);
    for (size_t i = 0; i < n; ++i)
    {
        // Dividing by the output gain leaves u, the level at the shaper's input. The same gain is
        // put back after shaping, because the stage applies it between the shaper and the
        // low-pass.
        float in = float(pre[i] / post);
        float out = 0;
        shaper.process_block(kind, &out, &in, 1);
        shaped[i] = post * out;
    }
    for (size_t i = 0; i < n; ++i)
    {
        const double s1 = i >= 1 ? shaped[i - 1] : 0, s2 = i >= 2 ? shaped[i - 2] : 0;
        const double r1 = i >= 1 ? ref[i - 1] : 0, r2 = i >= 2 ? ref[i - 2] : 0;
        // The ordinary forward low-pass with the unmodified coefficients. The factor rho belongs
        // to the inverse alone and must not appear here.
        ref[i] = b0 * shaped[i] + b1 * s1 + b2 * s2 - a1 * r1 - a2 * r2;
    }
    double lo = 1e30, hi = -1e30;
    std::vector<double> err;
    // Skipping the first half lets the filters settle. The slowest part added by the test, the
    // inverse's pole radius of 0.995, has shrunk to about 2.5e-10 after 4410 samples.
    for (size_t i = n / 2; i < n; ++i)
    {
        lo = std::min(lo, ref[i]);
        hi = std::max(hi, ref[i]);
        err.push_back(std::fabs(double(y[i]) - ref[i]));
    }
    std::sort(err.begin(), err.end());
    // With 4410 errors the index is 4321, so the 88 largest are ignored; these are mostly samples
    // beside a jump of the curve. The result is a fraction of the reference's peak-to-peak swing,
    // and the 1e-9 floor avoids a division by zero if a curve comes out flat.
    return err[err.size() * 98 / 100] / std::max(hi - lo, 1e-9);
}

TEST(Disto2x, EveryStaticStageTypeFollowsItsCurve)
{
    struct Case
    {
        int type;
        float gain;
        // Largest accepted error as a fraction of the reference's swing: 0.005 is half a percent,
        // while 0.6 for type 21 catches gross differences only.
        double tol;
    };
    // Static types only (12 Slew rate, 14 Porridge, 17 Attract, 18 RandWalk, 22 Bounce have
    // memory). The reference curve is not band-limited: the curves with jumps (Bitcrush, Belt,
    // Light 3 and Bad mood, which flips its sign at every octave) differ from the down-sampled
    // output at their edges, which the 98th percentile still sees.
    const Case cases[] = {
        { 0, 4, 0.005 },  { 1, 0.25, 0.005 }, { 2, 1, 0.005 },  { 3, 1, 0.005 },  { 4, 1, 0.005 },
        { 5, 1, 0.005 },  { 6, 1, 0.005 },    { 7, 4, 0.015 },  { 8, 4, 0.015 },  { 9, 1, 0.015 },
        { 10, 1, 0.005 }, { 11, 0.25, 0.06 }, { 13, 1, 0.005 }, { 15, 1, 0.015 }, { 16, 1, 0.015 },
        { 19, 1, 0.02 },  { 20, 1, 0.25 },    { 21, 1, 0.6 },   { 23, 1, 0.01 },  { 24, 1, 0.01 },
        { 25, 1, 0.25 },  { 26, 1, 0.005 },   { 27, 1, 0.005 }, { 28, 1, 0.005 }, { 29, 2, 0.005 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const double e = stage_transfer_error(c.type, c.gain, 0.5);
        std::printf("dist2 stage type %2d relative error %.4f\n", c.type, e);
        EXPECT_LE(e, c.tol);
    }
}

// ---------------------------------------------------------------- bands
std::complex<double> allpass2_response(const Crossover::AllPass2& a, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    // The numerator is the denominator with its coefficients reversed, so the magnitude is 1 at
    // any frequency and the section changes phase only.
    return (double(a.a2) + double(a.a1) * z1 + z2) / (1.0 + double(a.a1) * z1 + double(a.a2) * z2);
}

std::complex<double> high_band_response(const Crossover& x, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    const double j = x.get_coef_b1();
    const std::complex<double> b = (j + z1) / (1.0 + j * z1) * allpass2_response(x.use_branch_b2(), w);
    // The high band is half the difference of two all-pass branches. At DC both are 1 and cancel
    // to 0. At Nyquist the first-order section gives -1 and the second-order ones 1, so the result
    // is 0.5 * (1 + 1) = 1. Adding the matching half-sum would leave branch a alone, which is why
    // the bands can sum to an all-pass.
    return 0.5 * (allpass2_response(x.use_branch_a(), w) - b);
}

TEST(Disto2x, BandsSumToAnAllPassAndSplitAtTheCrossover)
{
    const double fs = 44100;
    for (double fc : { 30.0, 500.0, 5000.0 })
    {
        Crossover x;
        x.set_sample_freq(float(fs));
        x.set_freq(float(fc));
        const size_t n = 44100;
        // Whole periods in the half-second window: multiples of 2 Hz.
        auto even = [](double v) { return std::max(2.0, 2 * std::round(v / 2)); };
        // Three octaves below, at, and three octaves above the crossover. For 500 Hz this gives
        // 62, 500 and 4000 Hz; for 30 Hz the lowest is 4 Hz.
        for (double f : { even(fc / 8), even(fc), even(fc * 8) })
        {
            // Drops tones at or past the top of the band: 8 times 5000 Hz is 40000 Hz, above the
            // limit of 19845 Hz, and would alias.
            if (f > 0.45 * fs)
                continue;
            std::vector<float> in(n), lo(n), hi(n), sum(n);
            for (size_t i = 0; i < n; ++i)
                in[i] = float(std::sin(2 * pi * f * double(i) / fs));
            // The crossover object is shared by the three tones, so the previous tone's tail has
            // to go before the next starts.
            x.clear_buffers();
            x.process_block(lo.data(), hi.data(), in.data(), int(n));
            for (size_t i = 0; i < n; ++i)
                sum[i] = lo[i] + hi[i];
            const double g_sum = std::abs(response_at(in, sum, f, fs, n / 2, n));
            const double g_lo = std::abs(response_at(in, lo, f, fs, n / 2, n));
            const double g_hi = std::abs(response_at(in, hi, f, fs, n / 2, n));
            SCOPED_TRACE(testing::Message() << "fc " << fc << " f " << f);
            EXPECT_NEAR(g_sum, 1.0, 2e-3);
            // 0.05 is about -26 dB. At the crossover itself neither limit applies, and the
            // comparison with the computed response below does the checking.
            if (f < fc)
                EXPECT_LT(g_hi, 0.05);
            if (f > fc)
                EXPECT_LT(g_lo, 0.05);
            EXPECT_NEAR(g_hi, std::abs(high_band_response(x, 2 * pi * f / fs)), 2e-3);
        }
    }
}

// ---------------------------------------------------------------- latency
TEST(Disto2x, LatencyReportedEqualsTheMeasuredGroupDelayAtOneKilohertz)
{
    for (double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE(fs);
        UnitFixture f(fs);
        EXPECT_EQ(f.latency, 8);
        // "Hardclip" in both stages is linear for the small sines.
        const std::vector<vad::piapi::EventTs> evts = { f.nat(6, 6), f.nat(11, 6) };
        // The lambda builds a new unit for each signal it is given, so no filter state carries
        // over between measurements. The events come from f's descriptor but are meant for any
        // unit of this class.
        const double measured = measure_group_delay(
            [&](const Stereo& in) {
                UnitFixture g(fs);
                return run(*g.unit, in, 64, evts).l;
            },
            1000, fs, 0.01);
        run(*f.unit, Stereo(64), 64, evts); // the crossover is designed in the first block
        const auto& p = f.unit->use_proc();
        const double w = 2 * pi * 1000 / fs;
        const auto& c0 = p.chn_arr[0];
        auto dc = [&c0](double v) {
            const std::complex<double> z1 = std::polar(1.0, -v);
            return (double(c0.dc_b0) + double(c0.dc_b1) * z1) / (1.0 + double(c0.dc_a1) * z1);
        };
        // Group delays of filters in series add up, so subtracting them from the measured figure
        // leaves the samplers' share, which the reported latency stands for. The low band is left
        // out because its mix defaults to 0.
        double filters = group_delay_of([&](double v) { return high_band_response(p.xover_arr[0], v); }, w)
                         + group_delay_of([&](double v) { return biquad_response(c0.lpf_in, v); }, w)
                         + group_delay_of(dc, w);
        for (const DistoStage& st : p.stage_arr)
            filters += group_delay_of([&](double v) { return biquad_response(st.use_channel(0).hpf, v); }, w)
                       + group_delay_of([&](double v) { return biquad_response(st.use_channel(0).lpf, v); }, w);
        std::printf("dist2 at %6.0f Hz: measured %.4f, filters %.4f, samplers %.4f, reported %d\n", fs, measured,
                    filters, measured - filters, f.latency);
        // Half a sample is the most that rounding to a whole number of samples may cost.
        EXPECT_NEAR(measured - filters, double(f.latency), 0.5);
    }
}

// ---------------------------------------------------------------- mixes and density
TEST(Disto2x, LowBandMixOneGivesTheCleanLowBandAndDensityFollowsTheInputLevel)
{
    const double fs = 44100;
    const Stereo in = sine(22050, 100, fs, 0.5);
    {
        UnitFixture f;
        const Stereo out = run(*f.unit, in, 64, { f.nat(D::Param_XOVER_FREQ, 2000), f.nat(D::Param_LOW_MIX, 1) });
        // The low band of a 100 Hz sine below a 2 kHz crossover is the sine, phase-shifted.
        const double g = std::abs(response_at(in.l, out.l, 100, fs, 11025, 22050));
        // The window from 11025 to 22050 holds 25 whole periods of 100 Hz, so the measured gain
        // has no leakage from a cut period.
        EXPECT_NEAR(g, 1.0, 0.01);
    }
    auto rms_late = [](const std::vector<float>& v) {
        double s = 0;
        for (size_t i = v.size() / 2; i < v.size(); ++i)
            s += double(v[i]) * v[i];
        return std::sqrt(s / double(v.size() / 2));
    };
    // 1 kHz lies far above the default 30 Hz crossover, so nearly the whole tone is in the high
    // band. Its RMS is about 0.035, and the 0.08 asked of the loud run is more than twice that.
    const Stereo hi = sine(22050, 1000, fs, 0.05);
    UnitFixture a;
    const Stereo loud = run(*a.unit, hi, 64, { a.nat(7, 1000), a.nat(12, 1000) });
    UnitFixture b;
    const Stereo dens = run(*b.unit, hi, 64, { b.nat(7, 1000), b.nat(12, 1000), b.nat(D::Param_DENSITY, 0) });
    // Density 0 brings the processed level back to the high band's input level (never above).
    EXPECT_GT(rms_late(loud.l), 0.08);
    EXPECT_NEAR(rms_late(dens.l), rms_late(hi.l), 0.25 * rms_late(hi.l));
    EXPECT_LE(b.unit->get_comp_gain(), 1.0f);
}

// ---------------------------------------------------------------- bad input, rates, blocks
TEST(Disto2x, BadInputAtEveryTypeStaysFiniteAndBounded)
{
    std::vector<std::pair<const char*, Stereo>> sigs;
    const size_t n = 2048;
    sigs.emplace_back("zero", Stereo(n));
    sigs.emplace_back("+1e5", Stereo(n, 1e5f));
    sigs.emplace_back("-1e5", Stereo(n, -1e5f));
    sigs.emplace_back("noise", noise(n, 1.0));
    Stereo burst = noise(n, 1.0, 9);
    // Noise for 512 samples, then 1536 of exact silence, which makes the level-dependent gains
    // work on a vanishing input.
    for (size_t i = n / 4; i < n; ++i)
        burst.l[i] = burst.r[i] = 0;
    sigs.emplace_back("burst", burst);
    for (int type = 0; type < 30; ++type)
        for (double gain : { 1.0, 1000.0 })
            for (const auto& [name, sig] : sigs)
            {
                SCOPED_TRACE(testing::Message() << "type " << type << " gain " << gain << " " << name);
                // A new unit for each combination keeps a state spoilt by one signal from hiding
                // or causing a failure in the next.
                UnitFixture f;
                const Stereo out = run(*f.unit, sig, 64,
                                       { f.nat(6, type), f.nat(11, type), f.nat(7, gain), f.nat(12, gain),
                                         f.nat(5, 1), f.nat(10, -1), f.nat(D::Param_DENSITY, 0.3),
                                         f.nat(D::Param_ATK_GAIN, 16), f.nat(D::Param_SUS_GAIN, 16),
                                         f.nat(D::Param_LOW_MIX, 0.5) });
                // Scaled by at most the gain and both stages' compensation, plus the low band.
                const double bound = 4.0 + 4.0 * peak_or_inf(sig.l) * 16 * 16;
                EXPECT_LE(peak_or_inf(out.l), bound);
                EXPECT_LE(peak_or_inf(out.r), bound);
            }
}

TEST(Disto2x, LowRatesGiveFiniteOutput)
{
    // At 2 kHz the Nyquist limit is 1 kHz, so each cutoff set below lies above it. At 8 kHz the
    // 3000 Hz high-passes fit and the 20480 Hz settings still don't.
    for (double fs : { 2000.0, 8000.0 })
    {
        UnitFixture f(fs);
        const Stereo out = run(*f.unit, noise(4000, 1.0), 64,
                               { f.nat(D::Param_XOVER_FREQ, 20480), f.nat(D::Param_LPF_IN_FREQ, 20480), f.nat(4, 3000),
                                 f.nat(8, 20480), f.nat(9, 3000), f.nat(13, 20480), f.nat(D::Param_DENSITY, 0) });
        EXPECT_LT(peak_or_inf(out.l), 10.0);
        UnitFixture g(fs);
        const Stereo out2 = run(*g.unit, noise(4000, 1.0), 64, { g.nat(D::Param_XOVER_FREQ, 5) });
        EXPECT_LT(peak_or_inf(out2.l), 10.0);
    }
}

TEST(Disto2x, BlockLengthsGiveTheSameOutputAndEmptyBlocksApplyEventsOnly)
{
    const Stereo in = noise(2000, 0.7, 4);
    UnitFixture ref_f;
    const Stereo ref = run(*ref_f.unit, in, 64, { ref_f.nat(6, 6) });
    // 2000 samples leave a short last block for 63, 64 and 65 (47, 16 and 50 samples), so uneven
    // endings are covered as well.
    for (int block : { 1, 63, 64, 65 })
    {
        SCOPED_TRACE(block);
        UnitFixture f;
        const Stereo out = run(*f.unit, in, block, { f.nat(6, 6) });
        for (size_t i = 0; i < in.l.size(); ++i)
            ASSERT_NEAR(out.l[i], ref.l[i], 1e-5) << i;
    }
    // An empty block right after the reset with Density below 1: events only, no 0 x inf.
    UnitFixture f;
    const float* ins[2] = { in.l.data(), in.r.data() };
    Stereo out(in.l.size());
    float* outs[2] = { out.l.data(), out.r.data() };
    run_block(*f.unit, ins, outs, 2, 2, 0, { f.nat(6, 6), f.nat(D::Param_DENSITY, 0.5) });
    // No events are sent with the audio, so the settings in force are those the empty block
    // delivered.
    const Stereo rest = run(*f.unit, in, 64);
    EXPECT_LT(peak_or_inf(rest.l), 10.0);
    UnitFixture g;
    run_block(*g.unit, ins, outs, 2, 2, 0, { g.nat(6, 6) });
    const Stereo rest2 = run(*g.unit, in, 64);
    // The reference got the same event together with its first audio block. Equal output shows
    // that the empty block applied it and did not advance the signal state.
    for (size_t i = 0; i < in.l.size(); ++i)
        ASSERT_NEAR(rest2.l[i], ref.l[i], 1e-5) << i;
}

} // namespace disto2x_test
