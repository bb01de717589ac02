// The record of one processing block: buffers, sample count and the block's events.
#pragma once

#include "dsp/piapi/EventTs.h"

#include <cstdint>

namespace vad
{
namespace piapi
{

class ProcInfo
{
public:
    float* const* out_buf_arr = nullptr;      // one buffer per output channel, written by the unit
    float* const* out_aux_arr = nullptr;      // always null; read by no unit
    const float* const* in_buf_arr = nullptr; // main input channels, then side-chain channels
    float* const* in_aux_arr = nullptr;       // null, or the freeze machine's one-entry array; read by no unit
    int32_t nbr_in_chn = 0;                   // number of main input channels
    int32_t in_aux_nbr = -1;                  // always -1
    int32_t nbr_out_chn = 0;                  // number of output channels
    int32_t out_aux_nbr = -1;                 // always -1
    int32_t reserved = 0;                     // always 0
    int32_t nbr_spl = 0;                      // samples in the block, 1 to the reset's max_block_len
    const EventTs* const* evt_arr = nullptr;  // the events, sorted by ascending timestamp
    int32_t nbr_evt = 0;                      // number of events
};

} // namespace piapi
} // namespace vad
