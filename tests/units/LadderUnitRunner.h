// Drives the ladder unit as its wrapper does: reset, parameter events at block start, blocks
// with 2 main inputs, 2 side-chain inputs and 2 distinct outputs.
#pragma once

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/moog1/MoogLpf.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace ladder_unit_runner
{

using Signal = std::vector<float>;

// n samples of white noise, uniform in [-amp, amp], the same for the same seed.
inline Signal noise(size_t n, float amp, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ud(-amp, amp);
    Signal s(n);
    for (float &x : s)
    {
        x = ud(rng);
    }
    return s;
}

class LadderRunner
{
public:
    explicit LadderRunner(double rate = 44100, int max_block = 64)
    {
        unit = std::make_unique<vad::pi::moog1::MoogLpf>(host);
        reset(rate, max_block);
    }

    void reset(double rate, int max_block = 64)
    {
        unit->reset(rate, max_block, latency);
        sample_freq = rate;
    }

    // Queues a parameter change for the next block, as a natural value.
    void set(int index, double nat)
    {
        const auto &d = unit->use_desc().get_param_info(vad::piapi::ParamCateg_GLOBAL, index);
        set_nrm(index, d.conv_nat_to_nrm(nat));
    }
    void set_nrm(int index, double nrm)
    {
        events.push_back(vad::piapi::EventTs::make_param(0, index, float(nrm)));
    }
    void request_clear() { events.push_back(vad::piapi::EventTs::make_reset(0, false, true)); }

    // Runs one block of n samples from position pos of the signals (sc may be empty).
    void run_block(const Signal *in[2], const Signal *sc[2], Signal *out[2], int pos, int n, int nbr_in = 2,
                   int nbr_out = 2)
    {
        const float *in_ptr[4] = {};
        float *out_ptr[2] = {};
        for (int c = 0; c < nbr_in; ++c)
        {
            in_ptr[c] = in[c]->data() + pos;
            in_ptr[nbr_in + c] = (sc != nullptr && sc[c] != nullptr) ? sc[c]->data() + pos : nullptr;
        }
        for (int c = 0; c < 2; ++c)
        {
            out_ptr[c] = out[c]->data() + pos;
        }
        std::vector<const vad::piapi::EventTs *> evt_ptr;
        for (const auto &e : events)
        {
            evt_ptr.push_back(&e);
        }
        vad::piapi::ProcInfo p;
        p.in_buf_arr = in_ptr;
        p.out_buf_arr = out_ptr;
        p.nbr_in_chn = nbr_in;
        p.nbr_out_chn = nbr_out;
        p.nbr_spl = n;
        p.evt_arr = evt_ptr.data();
        p.nbr_evt = int(evt_ptr.size());
        unit->process_block(p);
        events.clear();
    }

    // Runs stereo signals (sc may be null) in blocks of block_len; returns both outputs.
    std::vector<Signal> run(const Signal &l, const Signal &r, const Signal *sc_l = nullptr,
                            const Signal *sc_r = nullptr, int block_len = 64)
    {
        std::vector<Signal> out(2, Signal(l.size(), 0.0f));
        const Signal *in[2] = {&l, &r};
        const Signal *sc[2] = {sc_l, sc_r};
        Signal *o[2] = {&out[0], &out[1]};
        const int len = int(l.size());
        for (int pos = 0; pos < len; pos += block_len)
        {
            run_block(in, sc, o, pos, std::min(block_len, len - pos));
        }
        return out;
    }

    vad::PluginPoolHostMini host;
    std::unique_ptr<vad::pi::moog1::MoogLpf> unit;
    std::vector<vad::piapi::EventTs> events;
    int latency = -1;
    double sample_freq = 44100;
};

} // namespace ladder_unit_runner
