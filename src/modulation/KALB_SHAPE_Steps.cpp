/*
 * Draws a sloped or a level step into a range of the shape. Both methods cut the shape at the
 * range borders, build a one-segment piece and paste it over the range, then repair the list. The
 * cuts must come first, because the paste discards segments that cross a border.
 */
#include "modulation/KALB_SHAPE.h"

#include <cmath>
#include <memory>

namespace
{
// The caller owns the returned piece.
KALB_SHAPE* kalb_steps_piece (float a, float b)
{
    auto* piece = new KALB_SHAPE();
    piece->push_segment (new KALB_SHAPE_SEGMENT (0.0f, kalb_shape::clamp_point (a, 0.0f), 0.5f, 0.5f, 1.0f,
                                                 kalb_shape::clamp_point (b, 0.0f)));
    return piece;
}
} // namespace

void KALB_SHAPE::draw_step_Lin (float x_from, float x_to, float pointer_x, float level, fast_Bezier* table)
{
    if (! std::isfinite (x_from) || ! std::isfinite (x_to) || ! std::isfinite (pointer_x) || ! std::isfinite (level))
        return;
    Chop_Segment (x_from, table);
    Chop_Segment (x_to, table);
    if (segments.empty())
        return;
    const KALB_SHAPE_SEGMENT* ending = nullptr;
    const KALB_SHAPE_SEGMENT* starting = nullptr;
    for (const auto* s : segments)
        if (s->x2 == x_to)
        {
            ending = s;
            break;
        }
    // Searching from the back finds the segment that leaves x_from after any vertical jump there.
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        if ((*it)->x1 == x_from)
        {
            starting = *it;
            break;
        }
    float a = level, b = level;
    if (ending != nullptr && starting != nullptr)
    {
        const int under = find_segment_at (pointer_x);
        if (under < 0 || under >= count())
            return;
        // The end nearer the pointer takes the level; the other joins the curve just outside the
        // range. For 0.25 to 0.5 and a pointer at 0.3, a is the level and b is read at 0.500001,
        // past any jump at the border.
        if (pointer_x < (x_from + x_to) * 0.5f)
            b = kalb_shape::clamp_point (get_value_at_X_Position (x_to + 0.000001f, table), level);
        else
            a = kalb_shape::clamp_point (get_value_at_X_Position (x_from - 0.000001f, table), level);
    }
    else if (starting != nullptr)
        a = starting->y1;
    else if (ending != nullptr)
        b = ending->y2;
    std::unique_ptr<KALB_SHAPE> piece (kalb_steps_piece (a, b));
    insert_shape_STEP_no_repare (piece.get(), x_from, x_to, true);
    Repare_in_case_lot_of_point_mess (false);
}

void KALB_SHAPE::draw_step_H (float x_from, float x_to, float level, fast_Bezier* table)
{
    if (segments.empty() || ! std::isfinite (x_from) || ! std::isfinite (x_to) || ! std::isfinite (level))
        return;
    Chop_Segment (x_from, table);
    Chop_Segment (x_to, table);
    std::unique_ptr<KALB_SHAPE> piece (kalb_steps_piece (level, level));
    insert_shape_STEP_no_repare (piece.get(), x_from, x_to, true);
    Repare_in_case_lot_of_point_mess (false);
}
