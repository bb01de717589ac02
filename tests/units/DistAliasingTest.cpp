// Aliasing of the third and the double distortion driven into saturation: a sine on an exact
// bin of the analysis length, so that every harmonic and every folded image of one lands on a
// bin of its own. The energy outside the harmonic bins of the settled output is what folded back;
// it is compared with the same static curve applied at the base rate without oversampling.

#include "dist_common/DistTestRunner.h"

#include "dsp/piapi/PluginPoolHost.h"
#include "units/cdsp/DistTypeProc.h"
#include "units/dist2/Disto2x.h"
#include "units/dist3/Dist3.h"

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
// Enough for the input high-pass (set to 100 Hz), the ramps and the samplers to settle.
constexpr size_t alias_settle = 4096;
constexpr double alias_amp = 0.5;

/// In-place radix-2 complex FFT (double).
void alias_fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> wl = std::polar(1.0, -2 * dist_test_runner::pi / double(len));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

/// Energy outside the harmonic bins (m bin, m >= 1, below Nyquist) over the energy in them, in dB,
/// of the last alias_fft_len samples of y (rectangular window: the sine sits on bin `bin`). DC is
/// left out of both.
double alias_non_harmonic_db(const std::vector<float>& y, size_t bin)
{
    const size_t n = alias_fft_len;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
        a[i] = double(y[y.size() - n + i]);
    alias_fft(a);
    double harm = 0, other = 0;
    for (size_t k = 1; k <= n / 2; ++k)
        (k % bin == 0 ? harm : other) += std::norm(a[k]);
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
        s.l[i] = s.r[i] = float(alias_amp * std::sin(2 * dist_test_runner::pi * double((bin * i) % alias_fft_len)
                                                     / double(alias_fft_len)));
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
struct AliasDist3
{
    vad::PluginPoolHostMini host;
    std::unique_ptr<vad::pi::dist3::Dist3> unit = std::make_unique<vad::pi::dist3::Dist3>(host);
    int latency = -1;
    AliasDist3() { unit->reset(alias_fs, 64, latency); }
    std::vector<float> run(int type, double gain, size_t bin)
    {
        using D = vad::pi::dist3::Dist3Desc;
        const auto& d = unit->use_desc();
        return dist_test_runner::run(*unit, alias_sine(bin), 64,
                                     { dist_test_runner::param_nat(d, D::Param_DIST_TYPE, type),
                                       dist_test_runner::param_nat(d, D::Param_GAIN, gain),
                                       dist_test_runner::param_nat(d, D::Param_HPF_FREQ, 100) })
            .l;
    }
};

TEST(DistAliasing, ThirdDistortionFoldsBackFarLessThanItsCurveAtTheBaseRate)
{
    const AliasCase cases[] = {
        { 0, "Arcsinh", 8, 20 },
        { 25, "Tanh", 8, 20 },
        { 6, "Hardclip", 8, 9 },
    };
    for (size_t bin : alias_bins)
    {
        SCOPED_TRACE(bin);
        // The curve's input: the copy path's response without the compensation and output filter.
        AliasDist3 lin;
        const std::vector<float> y_lin = lin.run(99, cases[0].gain, bin);
        const auto in = alias_sine(bin);
        const double hz = double(bin) * alias_fs / double(alias_fft_len);
        const double r = std::abs(dist_test_runner::response_at(in.l, y_lin, hz, alias_fs, alias_settle,
                                                                in.l.size()));
        const auto& proc = lin.unit->use_proc();
        const double h_out
            = std::abs(dist_test_runner::biquad_response(proc.use_channel(0).out_filter, 2 * dist_test_runner::pi * hz
                                                                                            / alias_fs));
        const double a_per_gain = r / (double(proc.get_comp_target()) * h_out) / cases[0].gain;
        for (const AliasCase& c : cases)
        {
            SCOPED_TRACE(c.label);
            AliasDist3 f;
            const double unit_db = alias_non_harmonic_db(f.run(c.type, c.gain, bin), bin);
            const double a = a_per_gain * c.gain;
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
        { 0, "Arcsinh", 2, 20 },
        { 26, "Tanh", 1, 20 },
        { 6, "Hardclip", 1, 9 },
    };
    for (size_t bin : alias_bins)
    {
        SCOPED_TRACE(bin);
        const auto in = alias_sine(bin);
        const double hz = double(bin) * alias_fs / double(alias_fft_len);
        for (const AliasCase& c : cases)
        {
            SCOPED_TRACE(c.label);
            // The curve's input: the copy path's response without the stage's output gain and low-pass.
            AliasDisto2x l;
            const std::vector<float> y_lin = l.run(99, c.gain, bin);
            const double r = std::abs(dist_test_runner::response_at(in.l, y_lin, hz, alias_fs, alias_settle,
                                                                    in.l.size()));
            const auto& st = l.unit->use_proc().stage_arr[0];
            const double h_lpf = std::abs(
                dist_test_runner::biquad_response(st.use_channel(0).lpf, 2 * dist_test_runner::pi * hz / alias_fs));
            const double a = r / (double(st.get_gain_post()) * h_lpf);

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
