// The blended and the folded copies of a shape.
#include "modulation/KALB_SHAPE_Store.h"

#include <algorithm>
#include <cmath>

namespace
{
// Above this many segments a folded copy reduces every repetition to one straight segment.
constexpr float kFoldSegmentLimit = 1024.0f;

void blend_towards_ramp (KALB_SHAPE_SEGMENT_Store& s, float a)
{
    // On the ramp y equals x, so each end moves towards its own x: with a = 0.5, the point (0.5,
    // 1) becomes (0.5, 0.75). The bends move towards 0.5, which is straight.
    s.y1 = (1.0f - a) * s.x1 + a * s.y1;
    s.y2 = (1.0f - a) * s.x2 + a * s.y2;
    s.xc = a * s.xc + 0.5f * (1.0f - a);
    s.yc = a * s.yc + 0.5f * (1.0f - a);
}

// Appends s to out after clipping it to x 0..1; cut ends take the straight-line value there.
void clip_and_append (KALB_SHAPE_Store& out, KALB_SHAPE_SEGMENT_Store s)
{
    if (s.x2 < 0.0f)
        return;
    // A jump standing exactly at x = 1 has x2 == 1 and is kept.
    if (s.x1 >= 1.0f && s.x2 > 1.0f)
        return;
    if (s.x1 < 0.0f)
    {
        // The width is above zero here, as x1 is negative and x2 is not. A segment from (-0.1,
        // 0.2) to (0.1, 0.6) now starts at (0, 0.4).
        s.y1 = s.y1 + (s.y2 - s.y1) * (0.0f - s.x1) / (s.x2 - s.x1);
        s.x1 = 0.0f;
    }
    if (s.x2 > 1.0f)
    {
        s.y2 = s.y1 + (s.y2 - s.y1) * (1.0f - s.x1) / (s.x2 - s.x1);
        s.x2 = 1.0f;
    }
    out.push_segment (new KALB_SHAPE_SEGMENT_Store (s));
}
} // namespace

KALB_SHAPE_Store::KALB_SHAPE_Store (const KALB_SHAPE_Store* source, float amount)
{
    if (source == nullptr)
        return;
    copy_segments_from (source);
    linked = source->linked;
    start = source->start;
    speed = source->speed;
    changed = source->changed;
    if (amount == 1.0f)
        return;
    for (auto* s : segments)
        blend_towards_ramp (*s, amount);
}

KALB_SHAPE_Store::KALB_SHAPE_Store (const KALB_SHAPE_Store* source, float amount, bool, int, float, fast_Bezier*)
{
    if (source == nullptr)
        return;
    linked = source->linked;
    start = source->start;
    speed = source->speed;
    changed = source->changed;

    float S = source->speed;
    if (! (S == S))
        S = 1.0f;
    S = std::min (64.0f, std::max (1.0f, S));
    // The curve is built from 2n cells of width w, n on either side of x = 0.5. Speed 1.5 gives n
    // = 2 and w = 1/3, so the cells span -1/6 to 7/6 and the outer two are clipped.
    const int n = static_cast<int> (std::ceil (S));
    const float w = 0.5f / S;

    const auto nSource = static_cast<float> (source->segments.size());
    // Written as a negated test so that a NaN speed also reduces. Eight segments at speed 64 make
    // exactly 1024 and keep their detail.
    const bool reduce = ! (nSource * source->speed * 2.0f <= kFoldSegmentLimit);
    float lowest = 1.0f, highest = 0.0f;
    if (reduce)
        for (const auto* s : source->segments)
        {
            lowest = std::min (lowest, s->y1);
            highest = std::max (highest, s->y2);
        }

    for (int k = 0; k < 2 * n; ++k)
    {
        const float x0 = 0.5f + static_cast<float> (k - n) * w;
        KALB_SHAPE_Store copy;
        if (reduce)
            copy.push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, lowest, 0.5f, 0.5f, 1.0f, highest));
        else
            copy.copy_segments_from (source);
        // Blending comes before the mirroring, while the copy still runs along the ramp's own
        // direction.
        if (amount < 1.0f)
            for (auto* s : copy.segments)
                blend_towards_ramp (*s, amount);

        // Adding 4 keeps the remainder positive left of the centre: k - n = -1 gives 3. Cells 0
        // and 1 fill the upper half, upright then flipped; 2 and 3 repeat that upside down in the
        // lower half.
        const int p = ((k - n) % 4 + 4) % 4;
        if (p == 1 || p == 3)
            copy.function_FLIP_H();
        if (p == 2 || p == 3)
            for (auto* s : copy.segments)
            {
                // The bends stay, because they are fractions measured from y1 to y2 and both ends
                // move together.
                s->y1 = 1.0f - s->y1;
                s->y2 = 1.0f - s->y2;
            }
        const float e = p < 2 ? 0.5f : 0.0f;
        for (const auto* s : copy.segments)
        {
            KALB_SHAPE_SEGMENT_Store m = *s;
            m.x1 = m.x1 * w + x0;
            m.x2 = m.x2 * w + x0;
            m.y1 = m.y1 * 0.5f + e;
            m.y2 = m.y2 * 0.5f + e;
            clip_and_append (*this, m);
        }
    }
    if (! segments.empty())
    {
        // Clipping trims overshoot but cannot close a small rounding gap, so the outer ends are
        // pinned to 0 and 1.
        segments.front()->x1 = 0.0f;
        segments.back()->x2 = 1.0f;
    }
}
