// Shared by the evaluator's source files: small helpers.
#pragma once

#include "modulation/SG.h"
#include "modulation/SG_Processor.h"

#include <algorithm>
#include <cmath>

namespace sg_eval
{
inline float clamp01 (float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
// NaN-safe: a value that is not a number becomes 0.
inline float clamp01_nan (float v)
{
    return v == v ? clamp01 (v) : 0.0f;
}

// A segment counts as straight when its two bend values differ by less than this.
constexpr float kStraightBend = 0.01f;

inline bool straight (const KALB_SHAPE_SEGMENT_Store& s)
{
    return std::fabs (s.xc - s.yc) < kStraightBend;
}
} // namespace sg_eval

// The source of a port and its value, read for every port of every evaluator in every block:
// here, so that the evaluator's files inline them.
inline SG_Processor* SG_Processor::port_source (int p, bool previewed) const
{
    if (previewed)
    {
        if (p == SG_PORT_UP || p == SG_PORT_DOWN || p == SG_PORT_INERTIA)
            return port_constant[p];
        if (p == SG_PORT_RATE || p == SG_PORT_SYNC || p == SG_PORT_RETRIG || p == SG_PORT_RESYNC)
            return wired[p] != nullptr ? wired[p] : port_constant[p];
    }
    if (p == SG_PORT_IN || p == SG_PORT_OTHER || p == SG_PORT_PROC || p == SG_PORT_MIXER)
        return port_previewed[p] ? port_constant[p] : wired[p];
    return wired[p];
}

inline float SG_Processor::port_value (int p, bool previewed) const
{
    if (const SG_Processor* s = port_source (p, previewed))
        return s->follow;
    const SG_DATA& d = *node->data;
    return p == SG_PORT_PROC ? d.SGC_GUI_FOLLOW_OUT[p] : d.SGC_GUI_CURRENT_IN[p];
}
