#pragma once

// Stand-in for a library unit that is not built yet: a unit of the library unit scheme with the
// type's id and parameter count, N plain 0..1 parameters without ramps, events through the
// scheme's ParamProcSimple, the scheme's channel rule (min(inputs, outputs) channels passed
// through, output 0 copied to further outputs), the counters the slot tests read and a copy of
// the last block's events. The registry (LibraryUnitRegistry.h) makes one for every row that has
// no real unit yet.

#include "units/scheme/UnitScheme.h"

#include <cstdint>

/// Descriptor of a stand-in: id, and N parameters "Parameter k" over 0..1.
class LibraryUnitStandInDesc : public vad::pi::UnitDescScheme
{
public:
    /// `id` is the unit's id string; `paramCount` its parameter count (at least 0).
    LibraryUnitStandInDesc (const char* id, int paramCount);
};

class LibraryUnitStandIn : public vad::pi::UnitScheme<LibraryUnitStandIn, LibraryUnitStandInDesc>
{
public:
    /// Most events a block can carry that the stand-in keeps a copy of.
    static constexpr int kMaxKeptEvents = 64;

    /// A unit with the given id string and parameter count, keeping a reference to its host.
    LibraryUnitStandIn (vad::piapi::HostInterface& host, const char* id, int paramCount);

    const char* unit_id;          ///< the unit's id string ("colorme", "rorevizov", ...)
    int param_count;              ///< the unit's parameter count
    vad::piapi::HostInterface& host_ref; ///< the host object, which must outlive the unit
    int reset_count = 0;          ///< number of resets so far
    double reset_rate = 0.0;      ///< sample rate of the last reset, as given
    int reset_block = 0;          ///< largest block of the last reset
    int clear_count = 0;          ///< number of clears so far (clear requests and direct calls)
    int process_count = 0;        ///< number of process calls with at least one sample
    int last_block_samples = 0;   ///< sample count of the last process call
    int last_event_count = 0;     ///< events of the last process call (all, also beyond the kept ones)
    vad::piapi::EventTs last_events[kMaxKeptEvents]; ///< copies of the last call's first events

    /// The normalised target of parameter `index` (0 outside the parameters).
    double param_target (int index) const { return get_param_val (vad::piapi::ParamCateg_GLOBAL, index, 0); }

    // Scheme hooks.
    void reset_unit (int maxBlock, int& latency);
    void update_param (bool force);
    /// The audio-state clear (a clear request, or the slot's clear of a reverb); only counted.
    void clear_buffers() { ++clear_count; }
    int process_piece (const vad::piapi::ProcInfo& piece);

protected:
    int do_reset (double sampleRate, int maxBlock, int& latency) override;
    void do_process_block (vad::piapi::ProcInfo& proc) override;
};
