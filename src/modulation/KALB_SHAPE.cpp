/*
 * Builds, repairs and queries a level curve over 0..1 made of heap-allocated segments that the
 * shape owns through raw pointers. Edits write end points directly, then refresh the derived
 * width, height and handle weight through update_box or update_extent, because the clean-up and
 * hit test read those cached values. Neighbours hold their common point twice, so an operation
 * that moves or removes one copy must bring the other into line. Level lookup and curve hit
 * testing first pick a segment by its half-open x range, then ask the fast_Bezier table for the
 * position inside it.
 */
#include "modulation/KALB_SHAPE.h"

#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>
#include <utility>

// ---------------------------------------------------------------- clamps

bool kalb_shape::is_finite (float v)
{
    return std::isfinite (v);
}

float kalb_shape::clamp_point (float v, float previous)
{
    // The fallback is tested as well: if both v and previous are not finite, the result is 0, so
    // no NaN gets past this function.
    if (! std::isfinite (v))
        v = previous;
    if (! std::isfinite (v))
        return 0.0f;
    return std::min (1.0f, std::max (0.0f, v));
}

float kalb_shape::clamp_bend (float v)
{
    return std::isfinite (v) ? std::min (1.0f, std::max (0.0f, v)) : 0.5f;
}

float kalb_shape::bend_fraction (float v, float from, float to)
{
    // A reversed axis works because both differences change sign: v = 0.75 from 1 to 0.5 gives
    // -0.25 / -0.5 = 0.5.
    const float extent = to - from;
    // Written as a negated comparison so that a NaN extent also takes the 0.5 branch.
    if (! (std::fabs (extent) > 0.0f) || ! std::isfinite (extent))
        return 0.5f;
    return clamp_bend ((v - from) / extent);
}

// ---------------------------------------------------------------- segment

KALB_SHAPE_SEGMENT::KALB_SHAPE_SEGMENT (float ax1, float ay1, float bendX, float bendY, float ax2, float ay2)
    : x1 (kalb_shape::clamp_point (ax1, 0.0f)), y1 (kalb_shape::clamp_point (ay1, 0.0f)),
      bend_x (kalb_shape::clamp_bend (bendX)), bend_y (kalb_shape::clamp_bend (bendY)),
      x2 (kalb_shape::clamp_point (ax2, 1.0f)), y2 (kalb_shape::clamp_point (ay2, 1.0f))
{
    update_box();
}

KALB_SHAPE_SEGMENT::KALB_SHAPE_SEGMENT (const KALB_SHAPE_SEGMENT* source, bool flip, bool keep_selection)
{
    // Without a source the member defaults stand, which form the straight ramp from (0, 0) to (1,
    // 1).
    if (source == nullptr)
    {
        update_box();
        return;
    }
    *this = *source;
    // A quarter turn: the start (0.2, 0.3) becomes (0.3, 0.8). Every value is read from source,
    // since x1 of this object is already overwritten when y1 is computed. A falling source yields
    // x1 > x2 here, which update_box then puts in order.
    if (flip)
    {
        x1 = source->y1;
        y1 = 1.0f - source->x1;
        x2 = source->y2;
        y2 = 1.0f - source->x2;
        bend_x = source->bend_y;
        bend_y = source->bend_x;
    }
    update_box();
    // update_box has just derived a weight from the exchanged width and height, so the source's
    // weight is put back afterwards to keep the handle as visible as in the original.
    handle_weight = source->handle_weight;
    delete_mark = false;
    if (! keep_selection)
        clear_selection();
}

void KALB_SHAPE_SEGMENT::update_box()
{
    // Only the x values change places, so (0.6, 0.2)-(0.4, 0.9) becomes (0.4, 0.2)-(0.6, 0.9). On
    // a joined list this can detach a segment from its neighbours, which is why passes over joined
    // segments use update_extent instead.
    if (x1 > x2)
        std::swap (x1, x2);
    update_extent();
}

void KALB_SHAPE_SEGMENT::update_extent()
{
    // The weight grows with width: a width of 0.01 with enough height gives 1, a width of 0.004
    // gives 0.4. The hit test offers the handle when weight times zoom exceeds 0.5, so at zoom 1
    // the second one cannot be grabbed.
    width = x2 - x1;
    height = y2 - y1;
    // 0.005 is the smallest height at which the bend handle is worth showing.
    handle_weight = std::fabs (height) < 0.005f ? 0.0f : std::fabs (width) * 0.5f / 0.005f;
}

void KALB_SHAPE_SEGMENT::clear_selection()
{
    selected_start = selected_bend = selected_end = false;
    fade_start = fade_bend = fade_end = 0.0f;
}

// ---------------------------------------------------------------- shape copies

KALB_SHAPE::KALB_SHAPE (const KALB_SHAPE* source)
{
    copy_from (source);
}

KALB_SHAPE::KALB_SHAPE (const KALB_SHAPE* source, float x_from, float x_to, bool& ok)
{
    ok = true;
    if (source == nullptr)
    {
        ok = false;
        return;
    }
    // The negated test also catches a NaN limit. The copy goes on over 0..1, so ok can be false
    // while the shape still holds segments.
    if (! (x_from < x_to))
    {
        ok = false;
        x_from = 0.0f;
        x_to = 1.0f;
    }
    const float span = x_to - x_from;
    for (const auto* s : source->segments)
    {
        // A segment that crosses either limit is left out, not cut, so the copy may start after 0
        // or end before 1.
        if (s == nullptr || ! (x_from <= s->x1 && s->x2 <= x_to))
            continue;
        auto* c = new KALB_SHAPE_SEGMENT (s, false, false);
        // With a range of 0.25..0.75, x = 0.5 maps to (0.5 - 0.25) / 0.5 = 0.5 and x = 0.75 maps
        // to 1.
        c->x1 = kalb_shape::clamp_point ((s->x1 - x_from) / span, c->x1);
        c->x2 = kalb_shape::clamp_point ((s->x2 - x_from) / span, c->x2);
        c->update_box();
        segments.push_back (c);
    }
    if (segments.size() > 1)
    {
        // Finds the first and last segments that have width. Verticals between them are kept as
        // jumps, and if every segment is vertical, first stays -1 and nothing is trimmed.
        int first = -1, last = -1;
        for (int i = 0; i < count(); ++i)
            if (segments[(size_t) i]->x1 != segments[(size_t) i]->x2)
            {
                if (first < 0)
                    first = i;
                last = i;
            }
        if (first >= 0)
        {
            // The tail goes first so that the indices below first remain valid, and each segment
            // is deleted before its pointer leaves the vector.
            for (int i = count() - 1; i > last; --i)
                delete segments[(size_t) i];
            segments.resize ((size_t) last + 1);
            for (int i = 0; i < first; ++i)
                delete segments[(size_t) i];
            segments.erase (segments.begin(), segments.begin() + first);
        }
    }
    link = source->link;
    start = source->start;
    speed = source->speed;
    if (segments.empty())
        ok = false;
}

KALB_SHAPE::~KALB_SHAPE()
{
    clear_segments();
}

void KALB_SHAPE::insert_segment (KALB_SHAPE_SEGMENT* segment)
{
    if (segment != nullptr)
        segments.insert (segments.begin(), segment);
}

void KALB_SHAPE::clear_segments()
{
    for (auto* s : segments)
        delete s;
    segments.clear();
}

void KALB_SHAPE::copy_from (const KALB_SHAPE* source)
{
    // Copying onto itself must stop here, because the next step deletes the segments that would be
    // read.
    if (source == this)
        return;
    clear_segments();
    drag_index = 0;
    drag_is_end = false;
    drag_x = drag_y = 0.0f;
    // A null source leaves an empty shape whose link, start and speed keep their present values.
    if (source == nullptr)
        return;
    segments.reserve (source->segments.size());
    for (const auto* s : source->segments)
        if (s != nullptr)
            segments.push_back (new KALB_SHAPE_SEGMENT (s, false, true));
    link = source->link;
    start = source->start;
    speed = source->speed;
}

bool KALB_SHAPE::same_geometry (const KALB_SHAPE* other) const
{
    if (other == nullptr || other->segments.size() != segments.size() || other->link != link
        || other->start != start || other->speed != speed)
        return false;
    // Compares exactly, without tolerance, so even a rounding difference counts as a change.
    // Selection and derived values are ignored, and neither list may hold a null pointer.
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto* a = segments[i];
        const auto* b = other->segments[i];
        if (a->x1 != b->x1 || a->y1 != b->y1 || a->bend_x != b->bend_x || a->bend_y != b->bend_y
            || a->x2 != b->x2 || a->y2 != b->y2)
            return false;
    }
    return true;
}

void KALB_SHAPE::replace_segments (std::vector<KALB_SHAPE_SEGMENT*>& fresh)
{
    // The old segments are deleted before the swap, so fresh must not contain any pointer still in
    // this shape. Afterwards fresh is empty and the shape owns its former contents.
    clear_segments();
    segments.swap (fresh);
}

// ---------------------------------------------------------------- points and links

namespace
{
// The bend of a merged segment (ax, ay)-(bx, by), ax <= bx, that passes near the removed point.
void kalb_merge_bend (float px, float py, float ax, float ay, float bx, float by, float& bend_x, float& bend_y)
{
    // The removed point is first pulled into the merged x range, so the fraction cannot leave
    // 0..1.
    float bx_value = std::min (bx, std::max (ax, px));
    // A merged box without width has no bend position of its own: the straight default.
    bx_value = bx - ax > 0.0f ? (bx_value - ax) / (bx - ax) : 0.5f;
    // Rising and falling boxes both give the fraction measured from ay. Falling from 0.8 to 0.2
    // with py = 0.65: 1 - (0.65 - 0.2) / 0.6 = 0.25, a quarter of the way down.
    float by_value;
    if (by > ay)
        by_value = (std::min (by, std::max (ay, py)) - ay) / (by - ay);
    else if (by < ay)
        by_value = 1.0f - (std::min (ay, std::max (by, py)) - by) / (ay - by);
    else
        by_value = py;
    bend_x = kalb_shape::clamp_bend (bx_value);
    bend_y = kalb_shape::clamp_bend (by_value);
}
} // namespace

namespace kalb_shape
{
void merge_bend (float px, float py, float ax, float ay, float bx, float by, float& bend_x, float& bend_y)
{
    kalb_merge_bend (px, py, ax, ay, bx, by, bend_x, bend_y);
}
} // namespace kalb_shape

bool KALB_SHAPE::remove_point_X1 (int index)
{
    // Index 0 is refused because it has no predecessor to absorb it.
    if (count() < 2 || index < 1 || index >= count())
        return false;
    auto* p = segments[(size_t) index];
    auto* q = segments[(size_t) index - 1];
    // The predecessor takes over the end point, so the join with the following segment is
    // unchanged. The bend is computed after the box has grown, and p is deleted last because its
    // start point and selection flag are still read.
    q->x2 = p->x2;
    q->y2 = p->y2;
    q->update_box();
    kalb_merge_bend (p->x1, p->y1, q->x1, q->y1, q->x2, q->y2, q->bend_x, q->bend_y);
    const bool was_selected = p->selected_start;
    delete p;
    segments.erase (segments.begin() + index);
    return was_selected;
}

void KALB_SHAPE::link_unlink (int index, bool is_first)
{
    const int n = count();
    // With a single segment, index 0 qualifies as either end, and is_first decides which point is
    // meant.
    const bool first = index == 0 && is_first;
    const bool last = n > 0 && index == n - 1 && ! is_first;
    if (! first && ! last)
        return;
    link = ! link;
    // Turning the link on moves the first point to the last point's level at once; turning it off
    // moves nothing.
    if (link && n > 0)
    {
        auto* s = segments.front();
        s->x1 = 0.0f;
        s->y1 = kalb_shape::clamp_point (segments.back()->y2, s->y1);
        s->update_box();
    }
}

// ---------------------------------------------------------------- repair and clean-up

void KALB_SHAPE::Repare_in_case_lot_of_point_mess (bool merge_verticals)
{
    const int n = count();
    if (n == 0)
        return;
    auto clampAll = [] (KALB_SHAPE_SEGMENT* s) {
        s->x1 = kalb_shape::clamp_point (s->x1, 0.0f);
        s->y1 = kalb_shape::clamp_point (s->y1, 0.0f);
        s->x2 = kalb_shape::clamp_point (s->x2, 1.0f);
        s->y2 = kalb_shape::clamp_point (s->y2, 1.0f);
        s->bend_x = kalb_shape::clamp_bend (s->bend_x);
        s->bend_y = kalb_shape::clamp_bend (s->bend_y);
    };
    // A lone segment has no neighbour to join, so it is simply stretched over the whole 0..1
    // range.
    if (n == 1)
    {
        auto* s = segments.front();
        clampAll (s);
        s->x1 = 0.0f;
        s->x2 = 1.0f;
        s->update_box();
        return;
    }
    // Clamping comes before joining, so that the start points copied to the neighbours below are
    // already finite and in range.
    for (auto* s : segments)
    {
        clampAll (s);
        s->update_box();
    }
    segments.front()->x1 = 0.0f;
    segments.back()->x2 = 1.0f;
    // The start of each following segment wins and the preceding end is overwritten. This relies
    // on the list being in x order; sort_by_x1 establishes that, this pass does not.
    for (int i = 0; i + 1 < n; ++i)
    {
        segments[(size_t) i]->x2 = segments[(size_t) i + 1]->x1;
        segments[(size_t) i]->y2 = segments[(size_t) i + 1]->y1;
    }
    // update_box could exchange x values here and undo the joins just made.
    for (auto* s : segments)
        s->update_extent();

    if (! merge_verticals)
        return;
    // 1.27e-5 is below one step of the engine's position grid: such a segment is a jump.
    bool merged = true;
    // Each merge removes one segment, so the loop ends.
    while (merged && count() >= 2)
    {
        merged = false;
        for (int i = 1; i < count(); ++i)
        {
            const auto* a = segments[(size_t) i - 1];
            const auto* b = segments[(size_t) i];
            // The product is zero or negative when the two jumps turn back or one has no height. A
            // jump from 0.2 to 0.8 followed by one from 0.8 to 0.5 gives 0.3 * -0.6 = -0.18, and
            // they merge into a jump from 0.2 to 0.5. Two jumps in the same direction stay
            // separate.
            if (std::fabs (a->x1 - a->x2) < 1.27e-5f && std::fabs (b->x1 - b->x2) < 1.27e-5f
                && (b->y1 - b->y2) * (a->y1 - a->y2) <= 0.0f)
            {
                remove_point_X1 (i);
                merged = true;
                // b has been deleted and the later indices have moved, so the scan starts again.
                break;
            }
        }
    }
}

void KALB_SHAPE::Clean_Segment()
{
    if (segments.empty())
        return;
    bool removed = true;
    // Closing the gaps after a removal can bring new neighbours within the limits, so passes
    // repeat until one removes nothing.
    while (removed)
    {
        removed = false;
        const int n = count();
        if (n >= 2)
        {
            // Marks the earlier segment of a pair, so this scan does not mark the last segment.
            for (int i = 0; i + 1 < n; ++i)
            {
                auto* s = segments[(size_t) i];
                auto* nx = segments[(size_t) i + 1];
                const float dx = s->x1 - nx->x1, dy = s->y1 - nx->y1;
                if (s->x1 == nx->x1)
                    s->delete_mark = true;
                else if (std::sqrt (dx * dx + dy * dy) < 0.001f)
                    s->delete_mark = true;
                else if (s->bend_x == 0.5f && s->bend_y == 0.5f && nx->bend_x == 0.5f && nx->bend_y == 0.5f
                         && s->height != 0.0f && nx->height != 0.0f
                         && std::fabs (s->width / s->height - nx->width / nx->height) < 1e-9f)
                {
                    // Two straight pieces with the same slope become one: the later piece takes
                    // the earlier start, and its box is refreshed at once so that the next
                    // comparison sees the merged piece. A whole run, such as 0..0.25, 0.25..0.5
                    // and 0.5..1 on one line, therefore collapses in a single scan.
                    s->delete_mark = true;
                    nx->x1 = kalb_shape::clamp_point (s->x1, nx->x1);
                    nx->y1 = kalb_shape::clamp_point (s->y1, nx->y1);
                    nx->update_box();
                }
            }
            std::vector<KALB_SHAPE_SEGMENT*> kept;
            kept.reserve (segments.size());
            for (auto* s : segments)
            {
                if (s->delete_mark)
                {
                    delete s;
                    removed = true;
                }
                else
                    kept.push_back (s);
            }
            segments.swap (kept);
            // Here the preceding end wins: each survivor's start is pulled back over the removed
            // segment, the reverse of the direction used in the repair pass.
            for (int i = 1; i < count(); ++i)
            {
                segments[(size_t) i]->x1 = segments[(size_t) i - 1]->x2;
                segments[(size_t) i]->y1 = segments[(size_t) i - 1]->y2;
            }
        }
        if (! segments.empty())
        {
            segments.front()->x1 = 0.0f;
            segments.back()->x2 = 1.0f;
        }
        for (auto* s : segments)
            s->update_extent();
    }
}

// ---------------------------------------------------------------- lookups

void KALB_SHAPE::sort_by_x1()
{
    // Stability matters at jumps: a vertical segment and the one after it share the same x1, and
    // exchanging them would change the curve.
    std::stable_sort (segments.begin(), segments.end(),
                      [] (const KALB_SHAPE_SEGMENT* a, const KALB_SHAPE_SEGMENT* b) { return a->x1 < b->x1; });
}

int KALB_SHAPE::find_segment_at (float x) const
{
    const int n = count();
    if (n == 0)
        return -1;
    // The negated test sends a NaN to the first segment too.
    if (! (x > 0.0f))
        return 0;
    if (x >= 1.0f)
        return n - 1;
    // The half-open range can never match a vertical segment, so x exactly at an interior jump
    // finds the segment to its right.
    for (int i = 0; i < n; ++i)
        if (segments[(size_t) i]->x1 <= x && x < segments[(size_t) i]->x2)
            return i;
    // Reached when x falls into a gap between segments; callers still get a usable index.
    return 0;
}

float KALB_SHAPE::get_value_at_X_Position (float x, fast_Bezier* table)
{
    if (segments.empty())
        return 0.5f;
    if (! std::isfinite (x))
        x = 0.0f;
    x = std::min (1.0f, std::max (0.0f, x));
    const auto* s = segments[(size_t) find_segment_at (x)];
    // At x = 1 the range test fails for the last segment, so the table is not asked and the end
    // level below is returned.
    if (s->x1 <= x && x < s->x2 && table != nullptr)
        return table->get_Y_01_from_X_01_DATA (x, s->x1, s->x2, s->y1, s->y2, s->bend_x, s->bend_y, s->x2 - s->x1,
                                               s->y2 - s->y1);
    // A shape that opens with a jump at x = 0 reports the level after the jump.
    if (s->x2 - s->x1 == 0.0f || x == 1.0f)
        return s->y2;
    if (x == 0.0f)
        return s->y1;
    // Inside a segment with width there is no level to give without a table, so the middle value
    // is returned.
    return 0.5f;
}

int KALB_SHAPE::get_X_Y_From_shape (float x, float y, int width_px, int height_px, float& out_x, float& out_y,
                                    int& out_index, fast_Bezier* table, bool points_only, float handle_zoom)
{
    const int n = count();
    if (n == 0 || ! std::isfinite (x) || ! std::isfinite (y))
        return 0;
    // Distances are measured in canvas heights. On a 400 by 100 canvas an x difference of 0.01
    // counts as 0.04, so the grab areas look round on screen.
    const float aspect = height_px > 0 && width_px > 0 ? (float) width_px / (float) height_px : 1.0f;
    const float level = 1.0f - y;
    auto distance = [&] (float px, float py) {
        const float dx = (x - px) * aspect, dy = level - py;
        return std::sqrt (dx * dx + dy * dy);
    };
    // The first hit in list order wins, and within a segment the bend handle is tried before the
    // start point.
    for (int i = 0; i < n; ++i)
    {
        const auto* s = segments[(size_t) i];
        if (s == nullptr)
            continue;
        if (! points_only && s->handle_weight * handle_zoom > 0.5f)
        {
            const float hx = s->x1 + s->width * s->bend_x, hy = s->y1 + s->height * s->bend_y;
            const float ddx0 = (hx - s->x1) * aspect, ddy0 = hy - s->y1;
            const float ddx1 = (hx - s->x2) * aspect, ddy1 = hy - s->y2;
            // A handle close to one of its end points gets a radius of only 0.003, otherwise it
            // would cover that point and make it impossible to grab.
            const bool apart = std::sqrt (ddx0 * ddx0 + ddy0 * ddy0) > 0.028f && std::sqrt (ddx1 * ddx1 + ddy1 * ddy1) > 0.028f;
            if (distance (hx, hy) < (apart ? 0.028f : 0.003f))
            {
                out_x = hx;
                out_y = hy;
                out_index = i;
                return 3;
            }
        }
        // A selected point has a slightly larger grab radius than an unselected one.
        if (distance (s->x1, s->y1) < (s->selected_start ? 0.035f : 0.028f))
        {
            out_x = s->x1;
            out_y = s->y1;
            out_index = i;
            return 2;
        }
        // Other end points coincide with the next segment's start and are found there.
        if (i == n - 1 && distance (s->x2, s->y2) < (s->selected_end ? 0.035f : 0.028f))
        {
            out_x = s->x2;
            out_y = s->y2;
            out_index = i;
            return 4;
        }
    }
    const int index = find_segment_at (x);
    // The index under the pointer is reported even when the result is 0.
    out_index = index;
    if (points_only || table == nullptr)
        return 0;
    const auto* s = segments[(size_t) index];
    KALB_SHAPE_SEGMENT probe (s, false, false);
    const float t = table->get_Y_01_from_X_01_for_testing_mouse (&probe, x);
    // The untransposed copy gives the curve's level at the pointer's x; this one is for the
    // curve's x at the pointer's level.
    KALB_SHAPE_SEGMENT transposed (s, true, false);
    // The transposed copy runs over the levels y1..y2 (ordered); a falling segment's box is
    // mirrored by that ordering, so its level is read mirrored within the box.
    const float u = table->get_Y_01_from_X_01_for_testing_mouse (
        &transposed, s->y2 > s->y1 ? level : s->y1 + s->y2 - level);
    if (t < 0.0f || ! std::isfinite (t))
        return 0;
    const float curve_x = s->width > 0.0f && u >= 0.0f ? s->x1 + u * s->width : s->x1;
    const float dy = (s->y1 + t * s->height) - level;
    // A curve more than 0.2 above or below the pointer is given up, even where a steep part runs
    // close beside it.
    if (std::fabs (dy) > 0.2f || ! std::isfinite (dy))
        return 0;
    // Handled apart because dx could be 0 as well, and the fraction below would then divide 0 by
    // 0.
    if (dy == 0.0f)
    {
        // The pointer lies on the curve.
        out_x = x;
        out_y = level;
        return 1;
    }
    const float dx = std::fabs (x - curve_x) * aspect;
    // The curve is approximated by the line between its points level with the pointer and straight
    // above or below it. f is where the perpendicular from the pointer meets that line. With dx =
    // 0.03 and dy = 0.04, f = 0.0009 / 0.0025 = 0.36.
    const float f = dx * dx / (dx * dx + dy * dy);
    // From the curve point at the pointer's height (curve_x, level) towards (x, level + dy).
    out_x = curve_x + (x - curve_x) * f;
    out_y = level + dy * f;
    // In that example the distance is 0.03 * 0.04 / 0.05 = 0.024, so it is a miss. The out
    // position is filled in either way, so callers must go by the return value.
    return distance (out_x, out_y) < 0.015f ? 1 : 0;
}
