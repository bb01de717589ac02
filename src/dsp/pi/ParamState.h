// The live state of one parameter: normalised block values and a linear ramp.
#pragma once

#include "dsp/piapi/ParamDescInterface.h"
#include "dsp/vbase/util/Notification.h"

#include <limits>

namespace vad
{
namespace pi
{

class ParamState
{
public:
    virtual ~ParamState () = default;

    double val_blk_beg = 0;    // normalised value at the start of the current block
    double val_blk_end = 0;    // normalised value at the end of the current block
    double ramp_time = 0;      // ramp duration in seconds whatever its distance; 0 = no ramp
    double sample_freq = 44100;// sample rate, Hz
    double ramp_rate = std::numeric_limits<double>::infinity (); // 1 / (ramp_time * sample_freq)
    double ramp_from = 0;      // value the running ramp started from
    double ramp_to = 0;        // target: the value most recently set
    double ramp_pos = 0;       // current position of the ramp
    double ramp_step = 0;      // change per sample; 0 when no ramp runs
    vbase::util::NotificationFlagCascadeMulti observable; // observers of this parameter
    const piapi::ParamDescInterface* desc = nullptr;       // descriptor, not owned

    // Recomputes ramp_rate from ramp_time and sample_freq.
    void update_ramp_rate () noexcept
    {
        ramp_rate = 1.0 / (ramp_time * sample_freq);
    }
    // Ends the ramp at its target.
    void end_at_target () noexcept
    {
        ramp_from = ramp_to;
        ramp_pos = ramp_to;
        val_blk_beg = ramp_to;
        val_blk_end = ramp_to;
        ramp_step = 0;
    }
};

} // namespace pi
} // namespace vad
