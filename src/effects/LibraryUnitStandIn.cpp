/*
 * Passes audio through a library unit with plain parameters while recording what its host asked of
 * it. Resets and blocks are noted first and then handed to the scheme, whose hooks here report no
 * latency and copy input to output.
 */
#include "effects/LibraryUnitStandIn.h"

#include "dsp/pi/param/TplLin.h"

#include <algorithm>
#include <cstring>
#include <string>

LibraryUnitStandInDesc::LibraryUnitStandInDesc (const char* id, int paramCount)
    : UnitDescScheme (std::max (0, paramCount), id, id, { "stand-in" }, 0, 1, 1)
{
    for (int k = 0; k < std::max (0, paramCount); ++k)
        add<vad::pi::param::TplLin> (k, 0.0, 1.0, "Parameter %d\nParam %d\nP%d", "", k, "%.3f");
}

// Keeps the id pointer, not a copy, so the string must outlive the unit.
LibraryUnitStandIn::LibraryUnitStandIn (vad::piapi::HostInterface& host, const char* id, int paramCount)
    : UnitScheme (host, id, paramCount), unit_id (id), param_count (std::max (0, paramCount)), host_ref (host)
{
    observe_all();
    for (int k = 0; k < param_count; ++k)
        set_default_nrm (k, 0.0);
}

int LibraryUnitStandIn::do_reset (double sampleRate, int maxBlock, int& latency)
{
    // Counted before the scheme runs, so a reset that fails is included.
    ++reset_count;
    reset_rate = sampleRate;
    reset_block = maxBlock;
    return UnitScheme::do_reset (sampleRate, maxBlock, latency);
}

void LibraryUnitStandIn::reset_unit (int, int& latency)
{
    latency = 0;
}

void LibraryUnitStandIn::update_param (bool force)
{
    take_master_flag (force);
}

int LibraryUnitStandIn::process_piece (const vad::piapi::ProcInfo& piece)
{
    const int channels = nbr_chn_common (piece);
    // Channels processed in place are skipped; memmove also copes with buffers that partly
    // overlap.
    for (int c = 0; c < channels; ++c)
        if (piece.out_buf_arr[c] != piece.in_buf_arr[c])
            std::memmove (piece.out_buf_arr[c], piece.in_buf_arr[c], sizeof (float) * (size_t) piece.nbr_spl);
    return channels;
}

void LibraryUnitStandIn::do_process_block (vad::piapi::ProcInfo& proc)
{
    last_block_samples = proc.nbr_spl;
    last_event_count = std::max (0, (int) proc.nbr_evt);
    // With 70 events the count reads 70 but 64 are copied; entries past the kept ones still hold
    // older blocks' events.
    const int kept = std::min (last_event_count, kMaxKeptEvents);
    for (int k = 0; k < kept; ++k)
        last_events[k] = *proc.evt_arr[k];
    // An empty block updates the sample and event records above but not this count.
    if (proc.nbr_spl > 0)
        ++process_count;
    UnitScheme::do_process_block (proc);
}
