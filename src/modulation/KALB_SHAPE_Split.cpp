/*
 * Edits a shape held as a left-to-right list of curve segments: it cuts segments, pastes one shape
 * into a range of another, thins out points, rotates, rescales levels and doubles the pattern.
 * Edits that change the number or order of segments build a new list and hand it to
 * replace_segments, so a segment pointer taken earlier must not be used afterwards. The paste
 * drops segments that straddle its borders, so a cut at each inner border has to come first. It
 * also leaves the repair pass to its caller.
 */
#include "modulation/KALB_SHAPE.h"

#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace
{
// A cubic Bezier whose two inner control points coincide, so the two middle terms add up to 3 * f
// * t * (1 - t). The derivatives below are taken from that shortened form and must change together
// with it.
struct KalbSplitCubic
{
    float x0, y0, fx, fy, x3, y3; // end points and the shared inner control point

    float x_at (float t) const { return x0 * (1 - t) * (1 - t) * (1 - t) + 3 * fx * t * (1 - t) + x3 * t * t * t; }
    float y_at (float t) const { return y0 * (1 - t) * (1 - t) * (1 - t) + 3 * fy * t * (1 - t) + y3 * t * t * t; }
    float dx_at (float t) const { return 3 * fx - 3 * x0 * (1 - t) * (1 - t) - 6 * fx * t + 3 * x3 * t * t; }
    float dy_at (float t) const { return 3 * fy - 3 * y0 * (1 - t) * (1 - t) - 6 * fy * t + 3 * y3 * t * t; }

    // Slope dy/dx at t, with dx/dt kept away from zero.
    float slope_at (float t) const
    {
        // A vertical tangent would divide by zero. The floor of 0.001 keeps the sign of dx, so a
        // steep curve still gets a large slope on the correct side.
        float d = dx_at (t);
        if (std::fabs (d) < 0.001f)
            d = d < 0.0f ? -0.001f : 0.001f;
        return dy_at (t) / d;
    }
};

// The bend of a half whose curve leaves (ax, ay) and reaches (bx, by) along the two given slopes.
void kalb_split_half_bend (const KALB_SHAPE_SEGMENT& half, float ax, float ay, float ma, float bx, float by, float mb,
                           float& bend_x, float& bend_y)
{
    // The middle of the box is the answer whenever the tangents give no usable crossing.
    bend_x = bend_y = 0.5f;
    // Nearly parallel tangents cross far away or nowhere. The negated test also catches a slope
    // that is not a number.
    if (! (std::fabs (ma - mb) > 0.05f))
        return;
    // The control point of the half is where its two end tangents cross. From (0, 0) with slope 2
    // and (1, 1) with slope 0.5, ca is 0 and cb is 0.5, so ix = 0.5 / 1.5 = 0.333 and iy = 0.667.
    const float ca = ay - ma * ax, cb = by - mb * bx;
    const float ix = (cb - ca) / (ma - mb);
    const float iy = ca + ma * ix;
    if (! std::isfinite (ix) || ! std::isfinite (iy))
        return;
    // The corner limit that follows acts only when both values are extreme on the same side:
    // (0.05, 0.10) becomes (0.15, 0.15), while (0.05, 0.90) stays.
    bend_x = kalb_shape::bend_fraction (ix, half.x1, half.x2);
    bend_y = kalb_shape::bend_fraction (iy, half.y1, half.y2);
    // A bend in a corner of the box flattens the curve into a right angle.
    if (bend_x < 0.15f && bend_y < 0.15f)
        bend_x = bend_y = 0.15f;
    else if (bend_x > 0.85f && bend_y > 0.85f)
        bend_x = bend_y = 0.85f;
}
} // namespace

// Splits one segment at x and gives each half a bend that approximates the old curve. The slopes
// come from the untouched segment s, which is read until the new list is complete.
void KALB_SHAPE::insert_point_in_segment (int index, float x, float y, bool glow)
{
    if (index < 0 || index >= count())
        return;
    const KALB_SHAPE_SEGMENT* s = segments[(size_t) index];
    // A point that is not a finite number would leave the halves apart: nothing is split.
    if (! std::isfinite (x) || ! std::isfinite (y) || ! (s->x1 <= x && x <= s->x2))
        return;

    // Both halves start as copies of s and then share the new point, so no gap can open between
    // them.
    KALB_SHAPE_SEGMENT left (s, false, false), right (s, false, false);
    left.x2 = right.x1 = x;
    left.y2 = right.y1 = y;
    for (auto* h : { &left, &right })
    {
        h->x1 = kalb_shape::clamp_point (h->x1, 0.0f);
        h->y1 = kalb_shape::clamp_point (h->y1, 0.0f);
        h->x2 = kalb_shape::clamp_point (h->x2, 1.0f);
        h->y2 = kalb_shape::clamp_point (h->y2, 1.0f);
        h->update_box();
    }

    // The bends are fractions of the box measured from (x1, y1): with x1 = 0.2, width = 0.4 and
    // bend_x = 0.5 the control point lies at x = 0.4.
    const KalbSplitCubic cubic { s->x1, s->y1, s->x1 + s->width * s->bend_x, s->y1 + s->height * s->bend_y, s->x2, s->y2 };
    const float length = std::sqrt (s->width * s->width + s->height * s->height);
    // Longer segments get more samples: a diagonal of 0.5 gives 1099, and the cap of 2 gives 4099.
    // The added 99 keeps n above zero for the division below, even when the length is zero or not
    // finite.
    const int n = static_cast<int> (2000.0f * (std::isfinite (length) ? std::min (length, 2.0f) : 0.0f)) + 99;
    // The nearest samples by squared distance (the same order as the distance, without a root).
    const auto squared = [] (float dx, float dy) { return (double) dx * dx + (double) dy * dy; };
    double best_s = 1e8, best_0 = 1e8, best_3 = 1e8;
    float ts = 0.0f, t0 = 0.0f, t3 = 0.0f;
    // Sampling starts at 1 / n, so the slope at the start is read just inside the curve. The last
    // sample is exactly t = 1, the end point. On equal distances the earlier sample wins.
    for (int i = 1; i <= n; ++i)
    {
        const float t = (float) i / (float) n;
        const float bx = cubic.x_at (t), by = cubic.y_at (t);
        const double ds = squared (bx - x, by - y);
        const double d0 = squared (bx - s->x1, by - s->y1);
        const double d3 = squared (bx - s->x2, by - s->y2);
        if (ds < best_s)
            best_s = ds, ts = t;
        if (d0 < best_0)
            best_0 = d0, t0 = t;
        if (d3 < best_3)
            best_3 = d3, t3 = t;
    }
    const float m0 = cubic.slope_at (t0), ms = cubic.slope_at (ts), m3 = cubic.slope_at (t3);

    float lbx = 0.5f, lby = 0.5f, rbx = 0.5f, rby = 0.5f;
    // A point placed on an edge of the segment leaves one half without width. Both halves then
    // keep the middle bend.
    if (left.width > 0.0f && right.width > 0.0f)
    {
        // Both halves are given the same slope ms at the new point, which keeps the join smooth
        // unless a bend gets limited or falls back to the middle.
        kalb_split_half_bend (left, s->x1, s->y1, m0, left.x2, left.y2, ms, lbx, lby);
        kalb_split_half_bend (right, right.x1, right.y1, ms, s->x2, s->y2, m3, rbx, rby);
    }

    std::vector<KALB_SHAPE_SEGMENT*> fresh;
    fresh.reserve (segments.size() + 1);
    for (int i = 0; i < index; ++i)
        fresh.push_back (new KALB_SHAPE_SEGMENT (segments[(size_t) i], false, false));
    fresh.push_back (new KALB_SHAPE_SEGMENT (left.x1, left.y1, lbx, lby, left.x2, left.y2));
    auto* r = new KALB_SHAPE_SEGMENT (right.x1, right.y1, rbx, rby, right.x2, right.y2);
    // Only the start of the right half is marked, which is the inserted point itself.
    if (glow)
        r->glow_start = 1.0f;
    fresh.push_back (r);
    for (int i = index + 1; i < count(); ++i)
    {
        const auto* o = segments[(size_t) i];
        fresh.push_back (new KALB_SHAPE_SEGMENT (o->x1, o->y1, o->bend_x, o->bend_y, o->x2, o->y2));
    }
    replace_segments (fresh);
}

void KALB_SHAPE::Chop_Segment (float x, fast_Bezier* table)
{
    // The repair has to precede the cut, because the search for the segment must run on the
    // repaired list.
    Repare_in_case_lot_of_point_mess (false);
    bool existed = true;
    Chop_Segment_with_index_returned (x, table, existed);
}

// Reports through existed whether a cut was needed; no index is returned. It stays true for an
// empty shape, for x outside the open range 0 to 1, and when a segment already starts at x.
void KALB_SHAPE::Chop_Segment_with_index_returned (float x, fast_Bezier* table, bool& existed)
{
    existed = true;
    if (segments.empty() || ! (x > 0.0f && x < 1.0f))
        return;
    // The comparison is exact, so asking twice for the same x does not add a second point there.
    for (const auto* s : segments)
        if (s->x1 == x)
            return;
    for (int i = 0; i < count(); ++i)
    {
        const auto* s = segments[(size_t) i];
        if (s->x1 <= x && x <= s->x2)
        {
            KALB_SHAPE_SEGMENT probe (s, false, false);
            // The table's answer is used as a fraction of the segment height: y1 = 0.2, height =
            // 0.6 and v = 0.5 put the point at 0.5. Without a table the point takes the level of
            // the segment start.
            const float v = table != nullptr ? table->get_Y_01_from_X_01 (&probe, x) : 0.0f;
            existed = false;
            // The return must follow at once, since the insertion replaces the list this loop is
            // walking.
            insert_point_in_segment (i, x, s->y1 + v * s->height, true);
            return;
        }
    }
}

// Replaces the range between x_from and x_to with the pattern squeezed into it. If x_from is the
// larger, the pattern is pasted mirrored in x.
void KALB_SHAPE::insert_shape_STEP_no_repare (const KALB_SHAPE* pattern, float x_from, float x_to, bool glow)
{
    if (pattern == nullptr || ! std::isfinite (x_from) || ! std::isfinite (x_to) || x_from == x_to)
        return;
    // The pattern is copied first, so the mirroring never touches the caller's shape.
    std::vector<std::unique_ptr<KALB_SHAPE_SEGMENT>> p;
    p.reserve (pattern->segments.size());
    if (x_from < x_to)
    {
        for (const auto* s : pattern->segments)
            p.emplace_back (new KALB_SHAPE_SEGMENT (s, false, false));
    }
    else
    {
        // Mirroring reverses the order as well as the coordinates: a segment from 0 to 0.25
        // becomes 0.75 to 1. Its end levels swap, and taking 1 - bend keeps the control point at
        // the same place on the mirrored curve.
        for (auto it = pattern->segments.rbegin(); it != pattern->segments.rend(); ++it)
        {
            const auto* s = *it;
            auto* m = new KALB_SHAPE_SEGMENT (s, false, false);
            m->x1 = 1.0f - s->x2;
            m->x2 = 1.0f - s->x1;
            m->y1 = s->y2;
            m->y2 = s->y1;
            m->bend_x = 1.0f - s->bend_x;
            m->bend_y = 1.0f - s->bend_y;
            m->update_box();
            p.emplace_back (m);
        }
        // From here on x_from is the smaller border.
        std::swap (x_from, x_to);
    }

    struct Piece
    {
        float x1, y1, bx, by, x2, y2, glow_start, glow_end;
    };
    std::vector<Piece> r;
    r.reserve (segments.size() + p.size() + 2);
    bool has_previous = false;
    float cx = 0.0f, cy = 0.0f;
    // Bridges from the last appended end to the next start with a straight segment. It is added
    // even when the two points coincide, which is one reason the callers repair the list
    // afterwards.
    auto connect_to = [&] (float x, float y) {
        if (has_previous)
            r.push_back ({ cx, cy, 0.5f, 0.5f, x, y, 1.0f, 1.0f });
    };
    auto append = [&] (const Piece& piece) {
        r.push_back (piece);
        cx = piece.x2;
        cy = piece.y2;
        has_previous = true;
    };

    // Keeps only what ends at or before x_from. A segment reaching across the border is dropped
    // whole, as is a vertical jump exactly on it.
    if (x_from > 0.0f)
        for (const auto* s : segments)
            if (s->x1 < x_from && s->x2 <= x_from)
                append ({ s->x1, s->y1, s->bend_x, s->bend_y, s->x2, s->y2, s->glow_start, s->glow_end });

    const float span = x_to - x_from;
    bool first = true;
    for (const auto& s : p)
    {
        // Pattern x from 0 to 1 maps onto the range: with x_from = 0.25 and x_to = 0.5, a pattern
        // x of 0.4 lands at 0.35.
        const Piece mapped { kalb_shape::clamp_point (x_from + s->x1 * span, 0.0f), kalb_shape::clamp_point (s->y1, 0.0f),
                             kalb_shape::clamp_bend (s->bend_x), kalb_shape::clamp_bend (s->bend_y),
                             kalb_shape::clamp_point (x_from + s->x2 * span, 1.0f), kalb_shape::clamp_point (s->y2, 0.0f),
                             glow ? 1.0f : 0.0f, glow ? 1.0f : 0.0f };
        if (first)
            connect_to (mapped.x1, mapped.y1);
        first = false;
        append (mapped);
    }

    if (x_to < 1.0f)
    {
        first = true;
        // The mirror image of the first filter: a segment that starts before x_to is dropped, and
        // so is a jump exactly on x_to.
        for (const auto* s : segments)
            if (s->x1 >= x_to && s->x2 > x_to)
            {
                if (first)
                    connect_to (s->x1, s->y1);
                first = false;
                append ({ s->x1, s->y1, s->bend_x, s->bend_y, s->x2, s->y2, s->glow_start, s->glow_end });
            }
    }

    std::vector<KALB_SHAPE_SEGMENT*> fresh;
    fresh.reserve (r.size());
    for (const auto& piece : r)
    {
        auto* f = new KALB_SHAPE_SEGMENT (piece.x1, piece.y1, piece.bx, piece.by, piece.x2, piece.y2);
        if (glow)
        {
            f->glow_start = piece.glow_start;
            f->glow_end = piece.glow_end;
        }
        fresh.push_back (f);
    }
    replace_segments (fresh);
}

void KALB_SHAPE::SIMPLIFY (float x_from, float x_to, int level, bool loose)
{
    constexpr float kTwoPi = 6.2831853f;
    level = std::min (32, std::max (0, level));
    // The tolerances grow with the level. Level 0 allows 0.01 in height and 1.7 degrees; level 32
    // allows about 0.096 and 41.4 degrees.
    const float f = (float) level * 0.73f * 0.37f + 1.0f;
    const float level_tol = f / 100.0f;
    const float bend_tol = f / 80.0f;
    const float angle_tol = loose ? kTwoPi : ((float) level * 0.73f * 1.7f + 1.7f) * kTwoPi / 360.0f;

    struct Pt
    {
        float x, y;
    };
    // Only starts are collected, plus the end of the last segment, so neighbours are taken to
    // share their points. bends[i] belongs to the stretch from pts[i] to pts[i + 1], and pts stays
    // one longer than bends.
    std::vector<Pt> pts;
    std::vector<Pt> bends;
    pts.reserve (segments.size() + 1);
    bends.reserve (segments.size());
    for (const auto* s : segments)
    {
        pts.push_back ({ s->x1, s->y1 });
        bends.push_back ({ s->bend_x, s->bend_y });
    }
    if (segments.empty())
        pts.push_back ({ 0.0f, 0.0f });
    else
        pts.push_back ({ segments.back()->x2, segments.back()->y2 });

    size_t scan_from = 0;
    while (pts.size() >= 3)
    {
        bool removed = false;
        // A removal changes only the triples around it; the scan restarts just before them.
        for (size_t i = scan_from; i + 2 < pts.size(); ++i)
        {
            const Pt p0 = pts[i], p1 = pts[i + 1], p2 = pts[i + 2];
            const Pt b0 = bends[i], b1 = bends[i + 1];
            // The angle is measured from straight down: 0 falls, a quarter turn is level and half
            // a turn rises.
            const float dir_a = std::atan2 (p2.x - p1.x, p1.y - p2.y);
            const float dir_b = std::atan2 (p1.x - p0.x, p0.y - p1.y);
            const bool same_direction = std::fabs (dir_a - dir_b) < angle_tol;
            bool redundant = std::fabs (p0.y - p1.y) < level_tol && std::fabs (p1.y - p2.y) < level_tol;
            if (! redundant && loose && p0.x == p1.x && p0.y == p1.y)
                redundant = true;
            if (! redundant && std::fabs (p0.x - p1.x) < level_tol && std::fabs (p1.x - p2.x) < level_tol
                && (p0.y - p1.y) * (p1.y - p2.y) >= 0.0f && same_direction)
                redundant = true;
            // Equal bend_x and bend_y put the control point on the chord, so this case joins two
            // nearly straight rising segments of similar direction.
            if (! redundant && std::fabs (b0.x - b0.y) < bend_tol && p1.x - p0.x >= 1e-7f && p2.x - p1.x >= 1e-7f
                && p1.y - p0.y >= 1e-7f && p2.y - p1.y >= 1e-7f && std::fabs (b1.x - b1.y) < bend_tol && same_direction)
                redundant = true;
            const bool same_x = p1.x - p0.x < 1e-7f && p2.x - p1.x < 1e-7f;
            // The product keeps peaks and valleys. At one x, levels 0.2, 0.6, 0.9 lose the middle
            // point, but 0.2, 0.9, 0.6 keep it. Only the middle point has to lie in the range, and
            // the first and last points of the shape are never removed.
            if (x_from <= p1.x && p1.x <= x_to && (p2.y - p1.y) * (p1.y - p0.y) >= 0.0f && (redundant || same_x))
            {
                const float ax0 = kalb_shape::clamp_point (p0.x, 0.0f), ay0 = kalb_shape::clamp_point (p0.y, 0.0f);
                const float ax2 = kalb_shape::clamp_point (p2.x, 1.0f), ay2 = kalb_shape::clamp_point (p2.y, 0.0f);
                if (ax0 <= ax2)
                    kalb_shape::merge_bend (p1.x, p1.y, ax0, ay0, ax2, ay2, bends[i].x, bends[i].y);
                else
                    kalb_shape::merge_bend (p1.x, p1.y, ax2, ay2, ax0, ay0, bends[i].x, bends[i].y);
                // The point and the bend that started at it go together, leaving bends[i] for the
                // merged stretch.
                pts.erase (pts.begin() + (std::ptrdiff_t) i + 1);
                bends.erase (bends.begin() + (std::ptrdiff_t) i + 1);
                // The triple starting at i - 1 now has a new third point and must be tested again;
                // earlier ones are unchanged.
                scan_from = i > 0 ? i - 1 : 0;
                removed = true;
                break;
            }
        }
        if (! removed)
            break;
    }

    std::vector<KALB_SHAPE_SEGMENT*> fresh;
    fresh.reserve (bends.size());
    for (size_t i = 0; i + 1 < pts.size() && i < bends.size(); ++i)
        fresh.push_back (new KALB_SHAPE_SEGMENT (pts[i].x, pts[i].y, bends[i].x, bends[i].y, pts[i + 1].x, pts[i + 1].y));
    replace_segments (fresh);
    Repare_in_case_lot_of_point_mess (true);
}

// Rotates the shape by one segment. With points at 0, 0.25, 0.75 and 1 and equal end levels, a
// right shift brings 0.75 to 0, giving 0, 0.25, 0.5 and 1.
void KALB_SHAPE::do_Shift (bool to_right)
{
    Repare_in_case_lot_of_point_mess (true);
    KALB_SHAPE c (this);
    const int n0 = c.count();
    if (n0 >= 2)
    {
        const auto* last = c.segments.back();
        const auto* first = c.segments.front();
        // If the end and start levels differ, a vertical segment closes the loop, so the jump
        // survives inside the rotated shape.
        if (last->y2 != first->y1)
            c.push_segment (new KALB_SHAPE_SEGMENT (last->x2, last->y2, 0.5f, 0.5f, last->x2, first->y1));
        const int n = c.count();
        int a = n - 1;
        if (to_right)
        {
            // Skips jumps piled up at x = 1, which would give a shift of zero. At most four
            // segments are looked at, and the last one tried is used if none qualifies.
            for (int k = n - 1; k >= 0 && k >= n - 4; --k)
            {
                a = k;
                if (c.segments[(size_t) k]->x1 < 1.0f)
                    break;
            }
        }
        else
        {
            for (int k = 0; k < n && k < 4; ++k)
            {
                a = k + 1;
                if (c.segments[(size_t) k]->x2 > 0.0f)
                    break;
            }
        }
        // The point p that comes to 0 is the start of segment a (the end of the segment before a,
        // which may be one past the last, to the left). The segments from a on move by -p, the ones
        // before a by 1 - p. Choosing the side by segment rather than by comparing each moved value
        // with 0 and 1 keeps the list in order: points at the wrap point itself (jumps piled up at 0
        // or 1, or a sum that rounds onto 1) would otherwise land on the wrong side of the wrap.
        const float p = to_right ? c.segments[(size_t) a]->x1 : c.segments[(size_t) a - 1]->x2;
        const float tail = 1.0f - p;
        std::vector<KALB_SHAPE_SEGMENT*> fresh;
        fresh.reserve ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const int from = (a + i) % n;
            auto* s = new KALB_SHAPE_SEGMENT (c.segments[(size_t) from], false, false);
            const bool wrapped = from < a;
            s->x1 = kalb_shape::clamp_point (wrapped ? s->x1 + tail : s->x1 - p, 0.0f);
            s->x2 = kalb_shape::clamp_point (wrapped ? s->x2 + tail : s->x2 - p, 1.0f);
            s->update_box();
            s->glow_start = s->glow_end = 0.0f;
            fresh.push_back (s);
        }
        replace_segments (fresh);
        link = false;
        Repare_in_case_lot_of_point_mess (true);
    }
    Repare_in_case_lot_of_point_mess (false);
}

void KALB_SHAPE::function_Normalize (float low, float high)
{
    if (! std::isfinite (low) || ! std::isfinite (high))
        return;
    // The extremes are measured before any point moves. These starting values make an empty shape
    // return below, and flat shapes return too, so hi - lo is positive in the division.
    float hi = 0.0f, lo = 1.0f;
    for (const auto* s : segments)
    {
        hi = std::max ({ hi, s->y1, s->y2 });
        lo = std::min ({ lo, s->y1, s->y2 });
    }
    if (hi <= lo || (hi >= 1.0f && lo <= 0.0f))
        return;
    auto stretch = [&] (float& y, KALB_SHAPE_SEGMENT* s) {
        // First to 0..1, then to low..high: with lo = 0.2 and hi = 0.6 a level of 0.5 becomes
        // 0.75, and with low = 0.1 and high = 0.9 it ends at 0.7.
        const float a = (y - lo) / (hi - lo);
        if (std::isfinite (a))
            y = kalb_shape::clamp_point (a, y);
        s->update_box();
        const float b = low + y * (high - low);
        if (std::isfinite (b))
            y = kalb_shape::clamp_point (b, y);
        s->update_box();
    };
    for (auto* s : segments)
    {
        stretch (s->y1, s);
        stretch (s->y2, s);
    }
}

void KALB_SHAPE::function_DIV (fast_Bezier* table)
{
    if (count() > 256)
        return;
    // The cut at 0.5 must come before the copy and the first paste, or a segment crossing the
    // middle would be lost.
    Chop_Segment (0.5f, table);
    // Both pastes read this copy because the first one already changes the shape. A point at 0.8
    // ends up at 0.4 and 0.9.
    KALB_SHAPE copy (this);
    insert_shape_STEP_no_repare (&copy, 0.0f, 0.5f, true);
    Repare_in_case_lot_of_point_mess (false);
    insert_shape_STEP_no_repare (&copy, 0.5f, 1.0f, true);
    Repare_in_case_lot_of_point_mess (false);
}
