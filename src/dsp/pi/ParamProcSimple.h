// Standard event handling of a unit: applies a block's events to its parameter states and
// keeps the jump and clear requests.
#pragma once

#include "dsp/pi/ParamStateSet.h"
#include "dsp/piapi/ProcInfo.h"

namespace vad
{
namespace pi
{

class ParamProcSimple
{
public:
    // Bound to the unit's state set, which must outlive this object.
    explicit ParamProcSimple (ParamStateSet& state_set) noexcept : _state_set_ptr (&state_set) {}

    // Takes the pending requests, applies every event at block start in array order; a
    // parameter event with an index outside the set or a non-finite value is skipped.
    void handle_msg (const piapi::ProcInfo& proc) noexcept;
    // Asks for a jump (all ramps end at once) at the next block.
    void request_jump () noexcept { _req_jump_pending = true; }
    // This block's jump request.
    bool is_jump () const noexcept { return _req_jump; }
    // This block's clear request.
    bool is_clear () const noexcept { return _req_clear; }

private:
    ParamStateSet* _state_set_ptr;
    bool _req_jump = false;
    bool _req_clear = false;
    bool _req_jump_pending = false;
    bool _req_clear_pending = false;
};

} // namespace pi
} // namespace vad
