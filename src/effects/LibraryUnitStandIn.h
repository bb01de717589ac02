#pragma once

// Stand-in for a library unit behind a wrapper, until the units of the distortion, filter and
// modulation families land. It has the library unit interface, passes its input through and
// records the calls the slot and the wrappers make, so tests can see them.

#include "dsp/piapi/HostInterface.h"
#include "dsp/piapi/PluginInterface.h"

#include <cstdint>

class LibraryUnitStandIn : public vad::piapi::PluginInterface
{
public:
    /// A unit with the given id string and parameter count, keeping a reference to its host.
    LibraryUnitStandIn (vad::piapi::HostInterface& host, const char* id, int paramCount);

    /// The tank and buffer clear of a reverb unit; here it only counts the call.
    void clear_buffers() { ++clear_count; }

    const char* unit_id;          ///< the unit's id string ("colorme", "rorevizov", ...)
    int param_count;              ///< the unit's parameter count
    vad::piapi::HostInterface& host_ref; ///< the host object, which must outlive the unit
    int reset_count = 0;          ///< number of resets so far
    double reset_rate = 0.0;      ///< sample rate of the last reset
    int reset_block = 0;          ///< largest block of the last reset
    int clear_count = 0;          ///< number of buffer clears so far
    int process_count = 0;        ///< number of processed blocks

protected:
    int do_get_state() const override { return reset_count > 0 ? State_ACTIVE : State_CREATED; }
    double do_get_param_val (vad::piapi::ParamCateg, int, int) const override { return 0.0; }
    int do_reset (double sampleRate, int maxBlock, int& latency) override;
    void do_process_block (vad::piapi::ProcInfo& proc) override;
};
