#pragma once

// A spy in a library unit's place: a unit of the library unit scheme with the type's id and
// parameter count, N plain 0..1 parameters without ramps, events through the scheme's
// ParamProcSimple, the scheme's channel rule (min(inputs, outputs) channels passed through, output
// 0 copied to further outputs), counters of its resets, clears and blocks, and a copy of the last
// block's events. A wrapper built with it (MR_*With<LibraryUnitSpy>) gets the type's id and
// parameter count; every change of level then comes from the wrapper.

#include "dsp/pi/param/TplLin.h"
#include "units/scheme/UnitScheme.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

/// Descriptor of a spy: id, and N parameters "Parameter k" over 0..1.
class LibraryUnitSpyDesc : public vad::pi::UnitDescScheme
{
public:
    /// `id` is the unit's id string; `paramCount` its parameter count (at least 0).
    LibraryUnitSpyDesc (const char* id, int paramCount)
        : UnitDescScheme (std::max (0, paramCount), id, id, { "spy" }, 0, 1, 1)
    {
        for (int k = 0; k < std::max (0, paramCount); ++k)
            add<vad::pi::param::TplLin> (k, 0.0, 1.0, "Parameter %d\nParam %d\nP%d", "", k, "%.3f");
    }
};

class LibraryUnitSpy : public vad::pi::UnitScheme<LibraryUnitSpy, LibraryUnitSpyDesc>
{
public:
    /// Most events a block can carry that the spy keeps a copy of.
    static constexpr int kMaxKeptEvents = 64;

    /// A unit with the given id string and parameter count, keeping a reference to its host.
    LibraryUnitSpy (vad::piapi::HostInterface& host, const char* id, int paramCount)
        : UnitScheme (host, id, paramCount), unit_id (id), param_count (std::max (0, paramCount)), host_ref (host)
    {
        observe_all();
        for (int k = 0; k < param_count; ++k)
            set_default_nrm (k, 0.0);
    }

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
    void reset_unit (int, int& latency) { latency = 0; }
    void update_param (bool force) { take_master_flag (force); }
    /// The audio-state clear (a clear request, or the slot's clear of a reverb); only counted.
    void clear_buffers() { ++clear_count; }
    int process_piece (const vad::piapi::ProcInfo& piece)
    {
        const int channels = nbr_chn_common (piece);
        for (int c = 0; c < channels; ++c)
            if (piece.out_buf_arr[c] != piece.in_buf_arr[c])
                std::memmove (piece.out_buf_arr[c], piece.in_buf_arr[c], sizeof (float) * (size_t) piece.nbr_spl);
        return channels;
    }

protected:
    int do_reset (double sampleRate, int maxBlock, int& latency) override
    {
        ++reset_count;
        reset_rate = sampleRate;
        reset_block = maxBlock;
        return UnitScheme::do_reset (sampleRate, maxBlock, latency);
    }
    void do_process_block (vad::piapi::ProcInfo& proc) override
    {
        last_block_samples = proc.nbr_spl;
        last_event_count = std::max (0, (int) proc.nbr_evt);
        const int kept = std::min (last_event_count, kMaxKeptEvents);
        for (int k = 0; k < kept; ++k)
            last_events[k] = *proc.evt_arr[k];
        if (proc.nbr_spl > 0)
            ++process_count;
        UnitScheme::do_process_block (proc);
    }
};
