#include "effects/LibraryUnitStandIn.h"

#include <cstring>

LibraryUnitStandIn::LibraryUnitStandIn (vad::piapi::HostInterface& host, const char* id, int paramCount)
    : unit_id (id), param_count (paramCount), host_ref (host)
{
}

int LibraryUnitStandIn::do_reset (double sampleRate, int maxBlock, int& latency)
{
    ++reset_count;
    reset_rate = sampleRate;
    reset_block = maxBlock;
    latency = 0;
    return 0;
}

void LibraryUnitStandIn::do_process_block (vad::piapi::ProcInfo& proc)
{
    ++process_count;
    const int channels = proc.nbr_out_chn < proc.nbr_in_chn ? proc.nbr_out_chn : proc.nbr_in_chn;
    for (int c = 0; c < channels; ++c)
        if (proc.out_buf_arr[c] != proc.in_buf_arr[c])
            std::memmove (proc.out_buf_arr[c], proc.in_buf_arr[c], sizeof (float) * (size_t) proc.nbr_spl);
}
