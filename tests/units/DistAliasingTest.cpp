// Aliasing of the third and the double distortion driven into saturation: a sine on an exact
// bin of the analysis length, so that every harmonic and every folded image of one lands on a
// bin of its own. The energy outside the harmonic bins of the settled output is what folded back;
// it is compared with the same static curve applied at the base rate without oversampling.

#include "dist_common/DistTestRunner.h"

#include "dsp/piapi/PluginPoolHost.h"
#include "units/cdsp/DistTypeProc.h"
#include "units/dist2/Disto2x.h"
#include "units/dist3/Dist3.h"
#include "units/rfft/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

namespace dist_aliasing_test
{

constexpr double alias_fs = 44100;
constexpr size_t alias_fft_len = 8192;
// The sine fades in over alias_fade samples (raised cosine), so that the 5 Hz DC blockers are
// hardly set ringing; after alias_settle samples the ramps, high-passes and samplers have settled.
constexpr size_t alias_fade = 2048;
constexpr size_t alias_settle = 8192;
constexpr double alias_amp = 0.5;
constexpr size_t alias_low_bin = 20;

/// Energy outside the harmonic bins (m bin, m >= 1, below Nyquist) over the energy in them, in dB,
/// of the last alias_fft_len samples of y (rectangular window: the sine sits on bin `bin`). DC is
/// left out of both, and the bins below alias_low_bin (108 Hz) of the non-harmonic sum: they hold
/// what is left of the start of the 5 and 10 Hz high-passes (about -65 dB on a linear path).
double alias_non_harmonic_db(const std::vector<float>& y, size_t bin)
{
    const size_t n = alias_fft_len;
    static const RealFft fft(static_cast<long>(alias_fft_len));
    std::vector<float> f(n);
    fft.do_fft(f.data(), y.data() + (y.size() - n));
    double harm = 0, other = 0;
    for (size_t k = 1; k <= n / 2; ++k)
    {
        const double im = k < n / 2 ? double(f[n / 2 + k]) : 0;
        const double e = double(f[k]) * double(f[k]) + im * im;
        if (k % bin == 0)
            harm += e;
        else if (k >= alias_low_bin)
            other += e;
    }
    return 10 * std::log10(std::max(other, 1e-300) / std::max(harm, 1e-300));
}

/// The same figure for the curve of `kind` applied sample by sample at the base rate to a sine
/// of amplitude a on bin `bin`.
double alias_naive_db(vad::pi::cdsp::DistKind kind, double a, size_t bin)
{
    vad::pi::cdsp::DistTypeProc shaper;
    shaper.set_sample_freq(float(alias_fs));
    std::vector<float> y(alias_fft_len);
    for (size_t i = 0; i < y.size(); ++i)
    {
        const float in = float(a * std::sin(2 * dist_test_runner::pi * double(bin * i) / double(alias_fft_len)));
        shaper.process_block(kind, &y[i], &in, 1);
    }
    return alias_non_harmonic_db(y, bin);
}

dist_test_runner::Stereo alias_sine(size_t bin)
{
    const size_t n = alias_settle + alias_fft_len;
    dist_test_runner::Stereo s(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double env = i < alias_fade ? 0.5 - 0.5 * std::cos(dist_test_runner::pi * double(i) / alias_fade) : 1;
        s.l[i] = s.r[i] = float(env * alias_amp
                                * std::sin(2 * dist_test_runner::pi * double((bin * i) % alias_fft_len)
                                           / double(alias_fft_len)));
    }
    return s;
}

struct AliasCase
{
    int type;
    const char* label;
    double gain;   // the unit's gain parameter (natural value)
    double min_db; // least advantage over the naive curve
};

// 1, 3 and 7 kHz rounded to bins of 8192 at 44.1 kHz (5.38 Hz each). None divides 8192, so the
// images of the harmonics fold onto bins between the harmonic ones.
constexpr size_t alias_bins[] = { 186, 557, 1300 };

void alias_report(const char* unit, const AliasCase& c, size_t bin, double a, double unit_db, double naive_db)
{
    std::printf("%s %-8s %7.1f Hz, shaper peak %5.2f: non-harmonic %7.1f dB, naive %7.1f dB, advantage %5.1f dB\n",
                unit, c.label, double(bin) * alias_fs / double(alias_fft_len), a, unit_db, naive_db,
                naive_db - unit_db);
}

// ---------------------------------------------------------------- third distortion
// Its processor as the unit sets it by default, with the input high-pass at 100 Hz and both slope
// limiters opened: at their largest settings (64000 and 16000 per second) they reshape a saturated
// output of about 1 above a few hundred hertz, and are a nonlinearity of their own.
std::vector<float> alias_run_dist3(int type, double gain, size_t bin, double* comp = nullptr, double* h_out = nullptr)
{
    vad::pi::dist3::Dist3Proc p;
    p.set_sample_freq(float(alias_fs), 64);
    p.clear_buffers();
    p.set_hpf_freq(100);
    p.set_slew_in(1e9f);
    p.set_lpf_freq(20480);
    p.set_slew_out(1e9f);
    p.set_bias_lpf_freq(512);
    p.set_gain(float(gain));
    p.set_dist_type(type);
    p.clear_buffers();
    const std::vector<float> x = alias_sine(bin).l;
    std::vector<float> y(x.size());
    for (size_t s = 0; s < x.size(); s += 64)
    {
        const float* src[1] = { x.data() + s };
        float* dst[1] = { y.data() + s };
        p.process_sub_block(dst, src, int(std::min<size_t>(64, x.size() - s)), 1);
    }
    if (comp != nullptr)
        *comp = double(p.get_comp_target());
    if (h_out != nullptr)
        *h_out = std::abs(dist_test_runner::biquad_response(
            p.use_channel(0).out_filter, 2 * dist_test_runner::pi * double(bin) / double(alias_fft_len)));
    return y;
}

TEST(DistAliasing, ThirdDistortionFoldsBackFarLessThanItsCurveAtTheBaseRate)
{
    const AliasCase cases[] = {
        // At 1 kHz the naive curve folds back least (about -45 dB for "Tanh"), so whatever else
        // reaches the shaper shows there: with float histories the 4x high-pass's rounding wanders
        // at low frequency some 80 dB down, and the shaper turns that into sidebands of the even
        // harmonics (-63 dB); the linear path's floor below keeps it visible.
        { 0, "Arcsinh", 2, 20 },
        { 25, "Tanh", 2, 20 },
        { 6, "Hardclip", 2, 9 },
    };
    for (size_t bin : alias_bins)
    {
        SCOPED_TRACE(bin);
        const auto in = alias_sine(bin);
        const double hz = double(bin) * alias_fs / double(alias_fft_len);
        for (const AliasCase& c : cases)
        {
            SCOPED_TRACE(c.label);
            // The curve's input: the copy path's response without the compensation and output filter.
            double comp = 1, h_out = 1;
            const std::vector<float> y_lin = alias_run_dist3(99, c.gain, bin, &comp, &h_out);
            const double r = std::abs(
                dist_test_runner::response_at(in.l, y_lin, hz, alias_fs, alias_settle, in.l.size()));
            const double a = alias_amp * r / (comp * h_out);
            // The copy path: filters and samplers alone, well below what the curves may leave.
            EXPECT_LE(alias_non_harmonic_db(y_lin, bin), -88.0); // about -100, -99, -91 dB

            const double unit_db = alias_non_harmonic_db(alias_run_dist3(c.type, c.gain, bin), bin);
            const double naive_db = alias_naive_db(vad::pi::dist3::Shaper::kind_of(c.type), a, bin);
            alias_report("dist3", c, bin, a, unit_db, naive_db);
            EXPECT_GT(a, 2.0); // driven well into the curve's bend
            EXPECT_LE(unit_db, naive_db - c.min_db);
        }
    }
}

// ---------------------------------------------------------------- double distortion
// Stage 1 only (stage mix 0), the whole band through it (low band mix 0, the defaults), no
// transient shaping or density compensation (the defaults).
struct AliasDisto2x
{
    vad::PluginPoolHostMini host;
    std::unique_ptr<vad::pi::dist2::Disto2x> unit = std::make_unique<vad::pi::dist2::Disto2x>(host);
    int latency = -1;
    AliasDisto2x() { unit->reset(alias_fs, 64, latency); }
    std::vector<float> run(int type, double gain, size_t bin)
    {
        using D = vad::pi::dist2::Disto2xDesc;
        const auto& d = unit->use_desc();
        return dist_test_runner::run(*unit, alias_sine(bin), 64,
                                     { dist_test_runner::param_nat(d, D::Param_S1_DIST_TYPE, type),
                                       dist_test_runner::param_nat(d, D::Param_S1_GAIN, gain),
                                       dist_test_runner::param_nat(d, D::Param_S1_HPF_FREQ, 100),
                                       dist_test_runner::param_nat(d, D::Param_STAGE_MIX, 0),
                                       dist_test_runner::param_nat(d, D::Param_LOW_MIX, 0),
                                       dist_test_runner::param_nat(d, D::Param_DENSITY, 1) })
            .l;
    }
};

TEST(DistAliasing, DoubleDistortionFoldsBackFarLessThanItsCurveAtTheBaseRate)
{
    const AliasCase cases[] = {
        { 0, "Arcsinh", 8, 20 },
        { 26, "Tanh", 2, 20 },
        { 6, "Hardclip", 2, 9 },
    };
    for (size_t bin : alias_bins)
    {
        SCOPED_TRACE(bin);
        const auto in = alias_sine(bin);
        const double hz = double(bin) * alias_fs / double(alias_fft_len);
        for (const AliasCase& c : cases)
        {
            SCOPED_TRACE(c.label);
            // The curve's input, 8 g x through the band split, input low-pass and high-pass: their
            // gain read from a small sine through "Hardclip" (linear below 1) at gain 0.1, without the
            // stage's output gain and low-pass. A type beyond the list cannot be set on the unit.
            AliasDisto2x l;
            const std::vector<float> y_lin = l.run(6, 0.1, bin);
            const double r = std::abs(dist_test_runner::response_at(in.l, y_lin, hz, alias_fs, alias_settle,
                                                                    in.l.size()));
            const auto& st = l.unit->use_proc().stage_arr[0];
            const double h_lpf = std::abs(
                dist_test_runner::biquad_response(st.use_channel(0).lpf, 2 * dist_test_runner::pi * hz / alias_fs));
            const double front = r / (8 * 0.1 * double(st.get_gain_post()) * h_lpf);
            EXPECT_NEAR(front, 1.0, 0.05);
            const double a = 8 * c.gain * alias_amp * front;

            AliasDisto2x f;
            const double unit_db = alias_non_harmonic_db(f.run(c.type, c.gain, bin), bin);
            const double naive_db = alias_naive_db(vad::pi::dist2::DistoStage::kind_of(c.type), a, bin);
            alias_report("disto2x", c, bin, a, unit_db, naive_db);
            EXPECT_GT(a, 2.0);
            EXPECT_LE(unit_db, naive_db - c.min_db);
        }
    }
}

} // namespace dist_aliasing_test
