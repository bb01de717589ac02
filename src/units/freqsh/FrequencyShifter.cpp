/*
 * Connects the shift parameter and the audio buffers to the engine, which does the signal work.
 */
#include "units/freqsh/FrequencyShifter.h"

#include <algorithm>

namespace vad::pi::freqsh
{

FrequencyShifter::FrequencyShifter(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_all();
    set_default_nrm(Param_FREQ, 0.5);
    set_ramp(Param_FREQ, 0.01);
}

void FrequencyShifter::reset_unit(int max_len, int& latency)
{
    engine.reset(sample_freq, max_len);
    // Asked after the reset, which gives the engine its rate and block length.
    latency = engine.compute_latency();
    engine.clear_buffers();
}

void FrequencyShifter::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    const double f = param_nat_end(Param_FREQ);
    // f == f fails only for NaN, which then becomes a shift of 0 Hz.
    engine.set_freq(f == f ? float(f) : 0.0f);
}

void FrequencyShifter::clear_buffers()
{
    engine.clear_buffers();
}

int FrequencyShifter::process_piece(const piapi::ProcInfo& p)
{
    const int nc = std::min(nbr_chn_common(p), cdsp::FreqShift::nbr_chn_max);
    if (nc <= 0)
        return 0;
    engine.process_block(p.out_buf_arr, p.in_buf_arr, nc, p.nbr_spl);
    return nc;
}

} // namespace vad::pi::freqsh
