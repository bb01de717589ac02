#pragma once

// Runs a library unit the way the wrappers do: 2 inputs, 2 distinct outputs, blocks of up to 64
// samples, parameter events at timestamp 0 in the first block; and a sine gain/phase meter.

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginInterface.h"
#include "dsp/piapi/ProcInfo.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace unit_runner
{
constexpr double kPi = 3.14159265358979323846;

/// Stereo signal.
struct Stereo
{
    std::vector<float> l, r;
    explicit Stereo (size_t n = 0, float v = 0.0f) : l (n, v), r (n, v) {}
};

/// One block of `n` samples from in to out (channel counts as given), with the events.
inline void run_block (vad::piapi::PluginInterface& unit, const float* const* in, float* const* out, int nbr_in,
                       int nbr_out, int n, const std::vector<vad::piapi::EventTs>& events = {})
{
    std::vector<const vad::piapi::EventTs*> ptrs;
    for (const auto& e : events)
        ptrs.push_back (&e);
    vad::piapi::ProcInfo p;
    p.in_buf_arr = in;
    p.out_buf_arr = out;
    p.nbr_in_chn = nbr_in;
    p.nbr_out_chn = nbr_out;
    p.nbr_spl = n;
    p.evt_arr = ptrs.empty() ? nullptr : ptrs.data();
    p.nbr_evt = (int) ptrs.size();
    unit.process_block (p);
}

/// Processes a whole stereo signal in blocks of `block`; the events go with the first block.
inline Stereo run (vad::piapi::PluginInterface& unit, const Stereo& in, int block = 64,
                   const std::vector<vad::piapi::EventTs>& events = {})
{
    Stereo out (in.l.size());
    for (size_t s = 0; s < in.l.size(); s += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, in.l.size() - s);
        const float* ins[2] = { in.l.data() + s, in.r.data() + s };
        float* outs[2] = { out.l.data() + s, out.r.data() + s };
        run_block (unit, ins, outs, 2, 2, n, s == 0 ? events : std::vector<vad::piapi::EventTs> {});
    }
    return out;
}

/// A parameter event at timestamp 0.
inline vad::piapi::EventTs param (int index, float nrm)
{
    return vad::piapi::EventTs::make_param (0, index, nrm);
}

/// A sine of `hz` at `rate`, both channels.
inline Stereo sine (size_t n, double hz, double rate, double amp = 1.0)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.l[i] = s.r[i] = (float) (amp * std::sin (2.0 * kPi * hz * (double) i / rate));
    return s;
}

/// Complex response at `hz` of out against in over [from, to): ratio of the single-bin DFTs.
inline std::complex<double> response (const std::vector<float>& in, const std::vector<float>& out, double hz,
                                      double rate, size_t from, size_t to)
{
    std::complex<double> a, b;
    for (size_t i = from; i < to; ++i)
    {
        const std::complex<double> e = std::polar (1.0, -2.0 * kPi * hz * (double) i / rate);
        a += (double) in[i] * e;
        b += (double) out[i] * e;
    }
    return b / a;
}
} // namespace unit_runner
