// Chopping: rebuilding a shape from samples of itself so that its segments begin at chosen x
// positions (a regular grid or a list), which lets two shapes morph segment by segment.
#include "modulation/KALB_SHAPE_Store.h"

#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// A difference above 1/256 between a position and just before it counts as a jump there.
constexpr float kJumpThreshold = 0.00390625f;
// How far before a position the jump test looks, and the tolerance of the grid-line tests.
constexpr float kNear = 0.00001f;

struct Guide
{
    float x, y;
    bool keep; // the guide is an old segment's own bend, taken unchanged
};

struct ChopLists
{
    std::vector<std::pair<float, float>> points;
    std::vector<Guide> guides;
};

inline float clampf (float v, float lo, float hi)
{
    return std::min (hi, std::max (lo, v));
}

enum class FlatRule
{
    guideY,      // a flat segment takes the guide's y as its bend y
    centredBend  // a flat segment gets the bend (0.5, 0.5)
};

// Expresses the guide point as fractions of the new segment's box.
std::pair<float, float> bend_from_guide (float x1, float y1, float x2, float y2, float gx, float gy, FlatRule rule)
{
    const float cx1 = clampf (x1, 0.0f, 1.0f), cx2 = clampf (x2, 0.0f, 1.0f);
    const float lo = std::min (cx1, cx2), hi = std::max (cx1, cx2);
    float xc = clampf (gx, lo, hi);
    if (hi > lo)
        xc = (xc - lo) / (hi - lo);
    const float ya = clampf (y1, 0.0f, 1.0f), yb = clampf (y2, 0.0f, 1.0f);
    float yc;
    if (yb > ya)
        yc = (clampf (gy, ya, yb) - ya) / (yb - ya);
    else if (yb < ya)
        yc = 1.0f - (clampf (gy, yb, ya) - yb) / (ya - yb);
    else if (rule == FlatRule::guideY)
        yc = gy;
    else
    {
        xc = 0.5f;
        yc = 0.5f;
    }
    return { clampf (xc, 0.0f, 1.0f), clampf (yc, 0.0f, 1.0f) };
}

void sample_with_jump (KALB_SHAPE_Store& shape, fast_Bezier* table, float X, ChopLists& lists)
{
    const float a = shape.get_value_at_X_Position (X, table);
    if (X > kNear)
    {
        const float b = shape.get_value_at_X_Position (X - kNear, table);
        if (std::fabs (a - b) > kJumpThreshold)
        {
            lists.points.emplace_back (X, b);
            lists.guides.push_back ({ 0.5f, 0.5f, false }); // the vertical segment of the jump
        }
    }
    lists.points.emplace_back (X, a);
}

// Replaces the shape's segments by segments joining the points, bent by the guides.
void rebuild (KALB_SHAPE_Store& shape, const ChopLists& lists, FlatRule rule, bool forceEndAtOne)
{
    KALB_SHAPE_SEGMENT_LIST fresh;
    const size_t count = lists.points.size() > 1 ? lists.points.size() - 1 : 0;
    fresh.reserve (count);
    for (size_t k = 0; k < count; ++k)
    {
        const auto& p = lists.points[k];
        const auto& q = lists.points[k + 1];
        // Every point but the last normally brings its guide; a malformed shape may not.
        const Guide g = k < lists.guides.size() ? lists.guides[k]
                                                : Guide { (p.first + q.first) * 0.5f, (p.second + q.second) * 0.5f, false };
        std::pair<float, float> bend { g.x, g.y };
        if (! g.keep)
            bend = bend_from_guide (p.first, p.second, q.first, q.second, g.x, g.y, rule);
        fresh.push_back (new KALB_SHAPE_SEGMENT_Store (p.first, p.second, bend.first, bend.second, q.first, q.second));
    }
    if (forceEndAtOne && ! fresh.empty() && fresh.back()->x2 != 1.0f)
        fresh.back()->x2 = 1.0f;
    shape.clear_segments();
    shape.segments = std::move (fresh);
    shape.last_segment = 0;
}
} // namespace

void KALB_SHAPE_Store::chop_on_grid (int n, fast_Bezier* table)
{
    if (n < 1)
    {
        clear_segments();
        return;
    }
    const float h = 1.0f / static_cast<float> (n);
    ChopLists lists;
    lists.points.reserve (static_cast<size_t> (n) + 1);
    lists.guides.reserve (static_cast<size_t> (n));
    for (int i = 0; i <= n; ++i)
    {
        const float X = static_cast<float> (i) * h;
        sample_with_jump (*this, table, X, lists);
        if (i < n)
        {
            const float xm = clampf (X + 0.5f * h, 0.0f, 1.0f);
            lists.guides.push_back ({ xm, get_value_at_X_Position (xm, table), false });
        }
    }
    rebuild (*this, lists, FlatRule::guideY, true);
}

void KALB_SHAPE_Store::chop_on_grid_keep_vertical (int n, fast_Bezier* table)
{
    if (n < 1)
    {
        clear_segments();
        return;
    }
    const float h = 1.0f / static_cast<float> (n);
    ChopLists lists;
    const size_t count = segments.size();
    for (int i = 0; i <= n; ++i)
    {
        const float X = static_cast<float> (i) * h;
        const float xm = clampf (X + 0.5f * h, 0.0f, 1.0f);
        const float nextLine = static_cast<float> (i + 1) * h;
        bool started = false;
        for (size_t idx = 0; idx < count; ++idx)
        {
            const KALB_SHAPE_SEGMENT_Store s = *segments[idx];
            if (std::fabs (s.x1 - X) <= kNear)
            {
                started = true;
                lists.points.emplace_back (X, s.y1);
                if (std::fabs (s.x2 - nextLine) <= kNear)
                    lists.guides.push_back ({ clampf (s.xc, 0.0f, 1.0f), clampf (s.yc, 0.0f, 1.0f), true });
                else
                    lists.guides.push_back ({ xm, get_value_at_X_Position (xm, table), false });
            }
            if (idx + 1 == count && std::fabs (s.x2 - X) <= kNear)
                lists.points.emplace_back (X, s.y2);
        }
        if (i < n && ! started)
        {
            lists.points.emplace_back (X, get_value_at_X_Position (X, table));
            lists.guides.push_back ({ xm, get_value_at_X_Position (xm, table), false });
        }
    }
    rebuild (*this, lists, FlatRule::guideY, false);
}

void KALB_SHAPE_Store::chop_on_grid_from_vector (std::vector<float>& positions, fast_Bezier* table)
{
    ChopLists lists;
    const size_t count = positions.size();
    for (size_t i = 0; i < count; ++i)
    {
        const float X = positions[i];
        sample_with_jump (*this, table, X, lists);

        if (! segments.empty())
        {
            const int n = static_cast<int> (segments.size());
            int at = last_segment % n;
            if (at < 0)
                at += n;
            const KALB_SHAPE_SEGMENT_Store* s = segments[static_cast<size_t> (at)];
            if (s->x1 == s->x2)
            {
                lists.points.emplace_back (s->x2, s->y2);
                lists.guides.push_back ({ s->xc, s->yc, false });
            }
        }

        if (i + 1 < count)
        {
            const float next = positions[i + 1];
            const KALB_SHAPE_SEGMENT_Store* exact = nullptr;
            for (const auto* s : segments)
                if (s->x1 == X && s->x2 == next)
                {
                    exact = s;
                    break;
                }
            if (exact != nullptr)
                lists.guides.push_back ({ exact->xc, exact->yc, true });
            else
            {
                const float xm = (X + next) * 0.5f;
                lists.guides.push_back ({ xm, get_value_at_X_Position (xm, table), false });
            }
        }
        else
        {
            const float xm = (X + 1.0f) * 0.5f;
            lists.guides.push_back ({ xm, get_value_at_X_Position (xm, table), false });
        }
    }
    rebuild (*this, lists, FlatRule::centredBend, true);
}
