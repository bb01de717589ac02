// Test rig of the library units: builds a unit, resets it, runs stereo signals through it in
// blocks with parameter events, and measures tone responses and group delays by correlation.
#pragma once

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/ParamDescInterface.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace unit_rig
{

using Signal = std::vector<float>;

/// A unit of class U at a rate, with the events queued for its next block.
template <class U>
class Rig
{
public:
    explicit Rig(double fs = 44100.0, int max_blk = 64)
        : unit(std::make_unique<U>(host)), rate(fs), max_len(max_blk)
    {
        unit->reset(fs, max_blk, latency);
    }

    /// Queues a normalised value for the next block.
    void set_nrm(int index, float nrm) { evts.push_back(vad::piapi::EventTs::make_param(0, index, nrm)); }
    /// Queues a natural value (converted by the unit's own descriptor).
    void set_nat(int index, double nat)
    {
        set_nrm(index, float(desc(index).conv_nat_to_nrm(nat)));
    }
    /// Queues a reset event.
    void request(bool jump, bool clear) { evts.push_back(vad::piapi::EventTs::make_reset(0, jump, clear)); }

    const vad::piapi::ParamDescInterface& desc(int index) const
    {
        return unit->use_desc().get_param_info(vad::piapi::ParamCateg_GLOBAL, index);
    }

    /// One block of n samples, in place or not, with the queued events.
    void block(const float* const* in, float* const* out, int n, int nbr_in = 2, int nbr_out = 2)
    {
        std::vector<const vad::piapi::EventTs*> ptrs;
        for (const auto& e : evts)
            ptrs.push_back(&e);
        vad::piapi::ProcInfo p;
        p.in_buf_arr = in;
        p.out_buf_arr = out;
        p.nbr_in_chn = nbr_in;
        p.nbr_out_chn = nbr_out;
        p.nbr_spl = n;
        p.evt_arr = ptrs.data();
        p.nbr_evt = int(ptrs.size());
        unit->process_block(p);
        evts.clear();
    }

    /// Runs left and right through the unit in blocks of `blk` (0 gives an empty block before
    /// each block of 64); returns the two outputs.
    std::vector<Signal> run(const Signal& left, const Signal& right, int blk = 64)
    {
        std::vector<Signal> out(2, Signal(left.size(), 0.0f));
        size_t pos = 0;
        while (pos < left.size())
        {
            if (blk == 0)
            {
                const float* in0[2] = { left.data(), right.data() };
                float* out0[2] = { out[0].data(), out[1].data() };
                block(in0, out0, 0);
            }
            const int len = int(std::min<size_t>(size_t(blk > 0 ? blk : 64), left.size() - pos));
            const float* in[2] = { left.data() + pos, right.data() + pos };
            float* o[2] = { out[0].data() + pos, out[1].data() + pos };
            block(in, o, len);
            pos += size_t(len);
        }
        return out;
    }

    /// The left output for the same signal on both inputs.
    Signal run_mono(const Signal& x, int blk = 64) { return run(x, x, blk)[0]; }

    vad::PluginPoolHostMini host;
    std::unique_ptr<U> unit;
    double rate;
    int max_len;
    int latency = -1;
    std::vector<vad::piapi::EventTs> evts;
};

inline constexpr double pi = 3.14159265358979323846;

inline Signal sine(double f, double fs, size_t n, double amp = 1.0, double phase = 0.0)
{
    Signal s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = float(amp * std::sin(2.0 * pi * f * double(i) / fs + phase));
    return s;
}

inline Signal noise(size_t n, double amp = 1.0, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ud(-amp, amp);
    Signal s(n);
    for (float& v : s)
        v = float(ud(rng));
    return s;
}

/// Complex amplitude of frequency f in x[from..to) (a single-bin DFT).
inline std::complex<double> tone(const Signal& x, double f, double fs, size_t from, size_t to)
{
    std::complex<double> acc = 0.0;
    for (size_t i = from; i < to; ++i)
        acc += double(x[i]) * std::exp(std::complex<double>(0.0, -2.0 * pi * f * double(i) / fs));
    return acc * (2.0 / double(to - from));
}

/// Response out / in at f, measured on a steady sine after `settle` samples (an integer number
/// of periods is taken for the measurement).
template <class Proc>
std::complex<double> measure_response(Proc&& proc, double f, double fs, double amp = 0.01, size_t settle = 8192)
{
    const size_t periods = size_t(std::ceil(double(16384) * f / fs));
    const size_t len = size_t(std::lround(double(periods) * fs / f));
    const Signal x = sine(f, fs, settle + len, amp);
    const Signal y = proc(x);
    return tone(y, f, fs, settle, settle + len) / tone(x, f, fs, settle, settle + len);
}

/// Group delay in samples of a measured response, by the phase slope around f.
template <class Proc>
double measure_group_delay(Proc&& proc, double f, double fs, double df = 20.0, double amp = 0.01)
{
    const std::complex<double> lo = measure_response(proc, f - df, fs, amp);
    const std::complex<double> hi = measure_response(proc, f + df, fs, amp);
    const double dphi = std::arg(hi / lo);
    return -dphi / (2.0 * pi * 2.0 * df / fs);
}

/// Group delay in samples of a digital biquad (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
inline double biquad_group_delay(double b0, double b1, double b2, double a1, double a2, double w)
{
    auto gd = [w](double c0, double c1, double c2) {
        // Group delay of c0 + c1 z^-1 + c2 z^-2: Re( sum k c_k e^{-jkw} / sum c_k e^{-jkw} ).
        const std::complex<double> z1 = std::exp(std::complex<double>(0.0, -w));
        const std::complex<double> z2 = z1 * z1;
        const std::complex<double> num = c1 * z1 + 2.0 * c2 * z2;
        const std::complex<double> den = c0 + c1 * z1 + c2 * z2;
        return std::real(num / den);
    };
    return gd(b0, b1, b2) - gd(1.0, a1, a2);
}

/// Response of a digital biquad at angle w.
inline std::complex<double> biquad_response(double b0, double b1, double b2, double a1, double a2, double w)
{
    const std::complex<double> z1 = std::exp(std::complex<double>(0.0, -w));
    const std::complex<double> z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

/// One row of a descriptor table transcribed from a unit's parameter table.
struct ParamRow
{
    int index;
    const char* names; ///< variants joined by newlines, in stored order
    const char* unit;
    double nat_min;
    double nat_max;
    int categ;
    int flags;
    double dflt; ///< natural default
    double txt_nat; ///< a natural value to show
    const char* txt; ///< its expected text (spaces ignored)
};

inline std::string strip_spaces(const std::string& s)
{
    std::string r;
    for (char c : s)
        if (c != ' ')
            r += c;
    return r;
}

/// Checks each row against the descriptor and the unit's default.
template <class U>
void check_param_table(const std::vector<ParamRow>& rows)
{
    Rig<U> rig;
    const auto& d = rig.unit->use_desc();
    ASSERT_EQ(d.get_nbr_param(vad::piapi::ParamCateg_GLOBAL), int(rows.size()));
    EXPECT_EQ(d.get_nbr_param(vad::piapi::ParamCateg_NOTE), 0);
    for (const ParamRow& r : rows)
    {
        SCOPED_TRACE(r.names);
        const auto& p = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, r.index);
        EXPECT_EQ(p.get_name(0), r.names);
        EXPECT_EQ(p.get_unit(0), r.unit);
        EXPECT_NEAR(p.get_nat_min(), r.nat_min, std::fabs(r.nat_min) * 1e-9);
        EXPECT_NEAR(p.get_nat_max(), r.nat_max, std::fabs(r.nat_max) * 1e-9);
        EXPECT_EQ(p.get_categ(), r.categ);
        EXPECT_EQ(p.get_flags(), r.flags);
        const double nrm = rig.unit->get_param_val(vad::piapi::ParamCateg_GLOBAL, r.index, 0);
        EXPECT_NEAR(p.conv_nrm_to_nat(nrm), r.dflt, std::fabs(r.dflt) * 1e-6 + 1e-9);
        if (r.txt != nullptr)
        {
            EXPECT_EQ(strip_spaces(p.conv_nat_to_str(r.txt_nat, 0)), strip_spaces(r.txt));
        }
    }
}

/// Identity of a descriptor.
template <class D>
void check_identity(const char* id, const char* name, std::vector<std::string> tags)
{
    D d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, id);
    EXPECT_EQ(info.name, name);
    EXPECT_EQ(info.tag_list, tags);
    EXPECT_EQ(info.chn_mode, 0);
    int ni = -1, no = -1, ns = -1;
    d.get_nbr_io(ni, no, ns);
    EXPECT_EQ(ni, 1);
    EXPECT_EQ(no, 1);
    EXPECT_EQ(ns, 0);
}

/// Largest absolute value, and whether every sample is finite.
inline float peak(const Signal& x, size_t from = 0)
{
    float m = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        m = std::isfinite(x[i]) ? std::max(m, std::fabs(x[i])) : INFINITY;
    return m;
}

/// The bad-input signals: 0, +-1e5, full-scale noise, DC, a burst then silence.
inline std::vector<std::pair<const char*, Signal>> bad_signals(size_t n)
{
    std::vector<std::pair<const char*, Signal>> v;
    v.push_back({ "zero", Signal(n, 0.0f) });
    v.push_back({ "+1e5", Signal(n, 1e5f) });
    v.push_back({ "-1e5", Signal(n, -1e5f) });
    v.push_back({ "noise", noise(n, 1.0) });
    v.push_back({ "dc", Signal(n, 0.5f) });
    Signal burst = noise(n, 1.0, 7);
    for (size_t i = n / 8; i < n; ++i)
        burst[i] = 0.0f;
    v.push_back({ "burst", burst });
    Signal big_sine = sine(440.0, 44100.0, n, 1e5);
    v.push_back({ "sine 1e5", big_sine });
    return v;
}

/// Settings (index, normalised value) applied before a bad-input run.
using Setting = std::vector<std::pair<int, float>>;

/// The same value for every parameter of a unit with `nbr_param` parameters.
inline Setting all_params_at(int nbr_param, float nrm)
{
    Setting s;
    for (int p = 0; p < nbr_param; ++p)
        s.push_back({ p, nrm });
    return s;
}

/// Every bad signal (and each of `extra`) at every setting, rate and block length, on both
/// channels: finite output whose peak stays within `bound` + `per_input_peak` times the input's.
template <class U>
void check_bad_input(const std::vector<Setting>& settings, float bound,
                     const std::vector<std::pair<const char*, Signal>>& extra = {}, float per_input_peak = 0.0f)
{
    const double rates[] = { 44100.0, 2000.0, 8000.0, 192000.0 };
    const int blocks[] = { 0, 1, 63, 64, 65 };
    auto signals = bad_signals(4096);
    signals.insert(signals.end(), extra.begin(), extra.end());
    for (double fs : rates)
        for (const Setting& s : settings)
            for (const auto& sig : signals)
                for (int blk : blocks)
                {
                    Rig<U> rig(fs, 64);
                    for (const auto& kv : s)
                        rig.set_nrm(kv.first, kv.second);
                    const auto out = rig.run(sig.second, sig.second, blk);
                    const float pk = std::max(peak(out[0]), peak(out[1]));
                    if (!(pk <= bound + per_input_peak * peak(sig.second)))
                    {
                        ADD_FAILURE() << "signal " << sig.first << " rate " << fs << " block " << blk
                                      << " setting #" << (&s - settings.data()) << " peak " << pk;
                        return;
                    }
                }
}

/// Extra bad signals: steps between +1e5 and -1e5 every 61 samples, and a full-scale 20 kHz sine.
inline std::vector<std::pair<const char*, Signal>> step_and_high_sine_signals(size_t n)
{
    Signal steps(n);
    for (size_t i = 0; i < n; ++i)
        steps[i] = ((i / 61) & 1) ? 1e5f : -1e5f;
    return { { "steps 1e5", steps }, { "sine 20 kHz", sine(20000.0, 44100.0, n, 1.0) } };
}

/// Settings of every parameter at once: 0, 1, out of range both ways, and NaN.
inline std::vector<Setting> extreme_settings(int nbr_param)
{
    std::vector<Setting> v;
    for (float s : { 0.0f, 1.0f, -2.0f, 3.0f, std::numeric_limits<float>::quiet_NaN() })
        v.push_back(all_params_at(nbr_param, s));
    return v;
}

} // namespace unit_rig
