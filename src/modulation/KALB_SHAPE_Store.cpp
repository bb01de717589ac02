/*
 * Keeps a curve as an x-ordered list of segments that the store owns by raw pointer, and turns it
 * into other forms: deep copies, a drawing copy, an editor shape, a point list or a single y
 * value. Conversions allocate new segments, so source and target share none. A lookup remembers
 * the segment it hit in last_segment and the next one starts there, which makes runs of nearby x
 * values cheap. Because a lookup writes that field, two threads must not look up the same store at
 * once.
 */
#include "modulation/KALB_SHAPE_Store.h"

#include "modulation/KALB_SHAPE.h"
#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- short copy

KALB_SHAPE_Short::KALB_SHAPE_Short (const KALB_SHAPE_Short* source)
{
    if (source == nullptr)
        return;
    linked = source->linked;
    start = source->start;
    speed = source->speed;
    changed = source->changed;
    segments.reserve (source->segments.size());
    for (const auto* s : source->segments)
    {
        auto* c = new KALB_SHAPE_SEGMENT_Short();
        c->x1 = s->x1; c->y1 = s->y1; c->xc = s->xc; c->yc = s->yc; c->x2 = s->x2; c->y2 = s->y2;
        c->draw_state[0] = s->draw_state[0];
        c->draw_state[1] = s->draw_state[1];
        segments.push_back (c);
    }
}

KALB_SHAPE_Short::~KALB_SHAPE_Short()
{
    clear_segments();
}

void KALB_SHAPE_Short::clear_segments()
{
    for (auto* s : segments)
        delete s;
    segments.clear();
}

// ---------------------------------------------------------------- construction

KALB_SHAPE_Store::KALB_SHAPE_Store (const KALB_SHAPE_Store* source)
{
    if (source == nullptr)
        return;
    copy_segments_from (source);
    linked = source->linked;
    start = source->start;
    speed = source->speed;
    changed = source->changed;
}

KALB_SHAPE_Store::KALB_SHAPE_Store (const KALB_SHAPE* shape)
{
    if (shape == nullptr)
        return;
    segments.reserve (shape->segments.size());
    // Null entries are skipped, so the new list can be shorter than the shape's.
    for (const auto* s : shape->segments)
        if (s != nullptr)
            segments.push_back (new KALB_SHAPE_SEGMENT_Store (s->x1, s->y1, s->bend_x, s->bend_y, s->x2, s->y2));
    linked = shape->link;
    start = shape->start;
    speed = shape->speed;
}

KALB_SHAPE_Store::~KALB_SHAPE_Store()
{
    clear_segments();
}

KALB_SHAPE_Store* KALB_SHAPE_Store::make_default_ramp()
{
    auto* s = new KALB_SHAPE_Store();
    s->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f));
    return s;
}

// Appends without clearing, so a caller that replaces a shape clears first. The callers also make
// the null check on source.
void KALB_SHAPE_Store::copy_segments_from (const KALB_SHAPE_Store* source)
{
    segments.reserve (segments.size() + source->segments.size());
    for (const auto* s : source->segments)
        segments.push_back (new KALB_SHAPE_SEGMENT_Store (*s));
}

// Leaves last_segment as it was; the next lookup wraps the old index to the new list size.
void KALB_SHAPE_Store::clear_segments()
{
    for (auto* s : segments)
        delete s;
    segments.clear();
}

// ---------------------------------------------------------------- editing

void KALB_SHAPE_Store::push_segment (KALB_SHAPE_SEGMENT_Store* segment)
{
    if (segment != nullptr)
        segments.push_back (segment);
}

// The order is x1, y1, bend x, bend y, x2, y2. For example (16, 50000, 50000, 50000, 32, 100000)
// gives a straight segment from (0.25, 0.5) to (0.5, 1).
void KALB_SHAPE_Store::add_segment_abcdef (double a, double b, double c, double d, double e, double f)
{
    // File units: x in 64ths, y and bends in hundred-thousandths.
    segments.push_back (new KALB_SHAPE_SEGMENT_Store (
        static_cast<float> (a / 64.0), static_cast<float> (b * 0.00001), static_cast<float> (c * 0.00001),
        static_cast<float> (d * 0.00001), static_cast<float> (e / 64.0), static_cast<float> (f * 0.00001)));
}

void KALB_SHAPE_Store::function_FLIP_H()
{
    if (segments.empty())
        return;
    // Mirroring turns the last segment into the first, so the list is reversed to stay in
    // ascending x order.
    std::reverse (segments.begin(), segments.end());
    for (auto* s : segments)
    {
        // The old ends are read first because they trade places. A segment (0.25, 0.2)-(0.5, 0.8)
        // with bend (0.3, 0.6) becomes (0.5, 0.8)-(0.75, 0.2) with bend (0.7, 0.4).
        const float ox1 = s->x1, ox2 = s->x2, oy1 = s->y1, oy2 = s->y2;
        s->x1 = 1.0f - ox2;
        s->x2 = 1.0f - ox1;
        s->y1 = oy2;
        s->y2 = oy1;
        s->xc = 1.0f - s->xc;
        s->yc = 1.0f - s->yc;
        if (s->x1 > s->x2)
            std::swap (s->x1, s->x2);
    }
}

void KALB_SHAPE_Store::copy_from_store (const KALB_SHAPE_Store* source)
{
    // Copying a store onto itself must stop here, since clearing would delete the segments about
    // to be copied.
    if (source == nullptr || source == this)
        return;
    clear_segments();
    copy_segments_from (source);
    linked = source->linked;
    start = source->start;
    speed = source->speed;
}

void KALB_SHAPE_Store::copy_to_short_remove_zero_points (KALB_SHAPE_Short* target) const
{
    if (target == nullptr)
        return;
    target->clear_segments();
    for (const auto* s : segments)
    {
        // Both coordinates must match exactly. A jump from (0.5, 0.2) to (0.5, 0.8) has equal x
        // values but stays, because it is a visible line.
        if (s->x1 == s->x2 && s->y1 == s->y2)
            continue; // a zero-length point draws nothing
        auto* c = new KALB_SHAPE_SEGMENT_Short();
        c->x1 = s->x1; c->y1 = s->y1; c->xc = s->xc; c->yc = s->yc; c->x2 = s->x2; c->y2 = s->y2;
        target->segments.push_back (c);
    }
    target->start = start;
    target->speed = speed;
    target->changed = changed;
}

void KALB_SHAPE_Store::copy_from_short (const KALB_SHAPE_Short* source)
{
    if (source == nullptr)
        return;
    clear_segments();
    segments.reserve (source->segments.size());
    for (const auto* s : source->segments)
        segments.push_back (new KALB_SHAPE_SEGMENT_Store (s->x1, s->y1, s->xc, s->yc, s->x2, s->y2));
    start = source->start;
    speed = source->speed;
}

void KALB_SHAPE_Store::update_to_SHAPE (KALB_SHAPE* target) const
{
    if (target == nullptr)
        return;
    // A value that is not a number takes the position of the default ramp's point.
    auto orZero = [] (float v) { return v == v ? v : 0.0f; };
    // NaN is the one float value that differs from itself. Ends fall back to 1 and starts to 0, so
    // a segment of six NaNs becomes the straight ramp.
    auto orOne = [] (float v) { return v == v ? v : 1.0f; };
    target->clear_segments();
    target->segments.reserve (segments.size());
    // A bend that is not a number becomes straight.
    auto orHalf = [] (float v) { return v == v ? v : 0.5f; };
    for (const auto* s : segments)
        target->segments.push_back (new KALB_SHAPE_SEGMENT (orZero (s->x1), orZero (s->y1), orHalf (s->xc),
                                                            orHalf (s->yc), orOne (s->x2), orOne (s->y2)));
    target->link = linked;
    target->start = start;
    target->speed = speed;
}

// ---------------------------------------------------------------- queries

float KALB_SHAPE_Store::get_value_at_X_Position (float x, fast_Bezier* table)
{
    const int n = static_cast<int> (segments.size());
    // NaN is caught here because it would fail both end tests below and reach the bend
    // calculation.
    if (n == 0 || ! (x == x))
        return 0.5f;
    if (x <= 0.0f)
    {
        last_segment = 0;
        return segments[0]->y1;
    }
    // The search uses half-open ranges, so x = 1 would match no segment ending at 1; the last end
    // point answers directly.
    if (x >= 1.0f)
    {
        last_segment = n - 1;
        return segments[static_cast<size_t> (n - 1)]->y2;
    }

    // The list may have shrunk since the last lookup, so the remembered index is wrapped into
    // 0..n-1: 7 with 3 segments starts at 1.
    int from = last_segment % n;
    if (from < 0)
        from += n;
    const KALB_SHAPE_SEGMENT_Store* s = nullptr;
    for (int step = 0, i = from; step < n; ++step)
    {
        const KALB_SHAPE_SEGMENT_Store* c = segments[static_cast<size_t> (i)];
        // A vertical jump has x1 == x2 and cannot match, so at the jump's own x the segment that
        // starts there answers, giving the value after the jump.
        if (c->x1 <= x && x < c->x2)
        {
            s = c;
            last_segment = i;
            break;
        }
        if (++i == n)
            i = 0;
    }
    // The first segment can still answer when x equals its x2 and no other segment starts there.
    // Other unmatched positions get 0.5 below.
    if (s == nullptr)
        s = segments[0];
    if (x < s->x1 || x > s->x2)
        return 0.5f; // a gap in a malformed shape
    return table->get_Y_01_from_X_01_DATA (x, s->x1, s->x2, s->y1, s->y2, s->xc, s->yc,
                                           s->x2 - s->x1, s->y2 - s->y1);
}

std::vector<std::pair<float, float>*>* KALB_SHAPE_Store::get_points_vector() const
{
    auto* points = new std::vector<std::pair<float, float>*>();
    if (segments.empty())
        return points;
    points->reserve (segments.size() + 1);
    for (const auto* s : segments)
        points->push_back (new std::pair<float, float> (s->x1, s->y1));
    // Each segment adds just its start, so n segments give n + 1 points, and a jump shows up as
    // two points with the same x.
    points->push_back (new std::pair<float, float> (segments.back()->x2, segments.back()->y2));
    return points;
}
