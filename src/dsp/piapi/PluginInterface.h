// Interface of a library unit: reset for a rate and a largest block, then block processing.
#pragma once

#include "dsp/piapi/ParamCateg.h"
#include "dsp/piapi/ProcInfo.h"

namespace vad
{
namespace piapi
{

class PluginInterface
{
public:
    // State values of get_state.
    enum State
    {
        State_CREATED = 0,  // constructed, not reset yet
        State_ACTIVE = 1    // reset at least once
    };

    PluginInterface () = default;
    PluginInterface (const PluginInterface&) = default;
    PluginInterface (PluginInterface&&) = default;
    virtual ~PluginInterface () = default;
    virtual PluginInterface& operator= (const PluginInterface&) = default;
    virtual PluginInterface& operator= (PluginInterface&&) = default;

    // 0 after construction, 1 after the first reset.
    int get_state () const { return do_get_state (); }
    // Normalised target value of a parameter (the latest value set, ramp or not).
    double get_param_val (ParamCateg categ, int index, int note_id) const { return do_get_param_val (categ, index, note_id); }
    // Prepares for a sample rate and a largest block; stores the latency; returns 0.
    int reset (double sample_freq, int max_block_len, int& latency) { return do_reset (sample_freq, max_block_len, latency); }
    // Processes one block.
    void process_block (ProcInfo& proc) { do_process_block (proc); }

protected:
    virtual int do_get_state () const = 0;
    virtual double do_get_param_val (ParamCateg categ, int index, int note_id) const = 0;
    virtual int do_reset (double sample_freq, int max_block_len, int& latency) = 0;
    virtual void do_process_block (ProcInfo& proc) = 0;
};

} // namespace piapi
} // namespace vad
