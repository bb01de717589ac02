#pragma once

#include <string>

class KALB_SHAPE;

namespace kalb_shape
{
// Checks the invariants every finished edit leaves: at least one and at most kMaxSegments
// segments, all values finite, positions and bends in 0..1, x1 <= x2 and segments in x order, each
// ending exactly where the next starts, the first at 0 and the last at 1, width, height and
// handle_weight agreeing with the end points, start and speed finite, and the stored form passing
// the engine's import checks unchanged. Returns an empty text when all hold, else the first fault.
std::string find_invariant_fault (const KALB_SHAPE& shape);
} // namespace kalb_shape
