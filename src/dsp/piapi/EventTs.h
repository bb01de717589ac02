// One time-stamped event of a processing block.
#pragma once

#include "dsp/piapi/ParamCateg.h"

#include <cstdint>

namespace vad
{
namespace piapi
{

enum EventType
{
    EventType_PARAM = 2,  // a parameter takes a new normalised value
    EventType_RESET = 4   // end the ramps and/or clear the audio state
};

class EventTs
{
public:
    // Payload of EventType_PARAM.
    struct Param
    {
        int32_t categ;    // ParamCateg (applied as global whatever its value)
        int32_t note_id;  // not used
        int32_t index;    // parameter index within the category
        float val;        // normalised value, 0 to 1
    };
    // Payload of EventType_RESET.
    struct Reset
    {
        bool jump;        // end every parameter ramp at once
        bool clear;       // clear the unit's audio state
    };
    union Payload
    {
        Param param;
        Reset reset;
    };

    int32_t timestamp = 0;  // sample offset within the block, 0 to nbr_spl - 1
    int32_t type = 0;       // EventType; other values are skipped
    Payload evt {};         // depends on type

    // A parameter event.
    static EventTs make_param (int32_t timestamp, int32_t index, float val, int32_t categ = ParamCateg_GLOBAL) noexcept
    {
        EventTs e;
        e.timestamp = timestamp;
        e.type = EventType_PARAM;
        e.evt.param = Param { categ, 0, index, val };
        return e;
    }
    // A reset event.
    static EventTs make_reset (int32_t timestamp, bool jump, bool clear) noexcept
    {
        EventTs e;
        e.timestamp = timestamp;
        e.type = EventType_RESET;
        e.evt.reset = Reset { jump, clear };
        return e;
    }
};

} // namespace piapi
} // namespace vad
