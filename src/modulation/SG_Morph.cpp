// Morphing: the matched morph lists, the mix at the morph position and the cached morphed shape.
#include "modulation/SG.h"

#include <algorithm>
#include <cmath>

namespace
{
void morph_delete_all (std::vector<KALB_SHAPE_Store*>& list)
{
    for (auto* s : list)
        delete s;
    list.clear();
}

// A store without segments evaluates to 0.5 everywhere; the morph matches it as that flat line.
KALB_SHAPE_Store* make_flat_stand_in (const KALB_SHAPE_Store* empty)
{
    auto* s = new KALB_SHAPE_Store();
    // Arguments are start x and y, bend fractions, end x and y: a level line from (0, 0.5) to (1,
    // 0.5).
    s->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f));
    s->start = empty->start;
    s->speed = empty->speed;
    return s;
}

// Gives dst exactly n segments, reusing the segment objects it has.
void resize_segments (KALB_SHAPE_Store* dst, size_t n)
{
    // Kept segments still hold their old values and added ones their defaults, so each caller
    // overwrites all n afterwards.
    while (dst->segments.size() > n)
    {
        delete dst->segments.back();
        dst->segments.pop_back();
    }
    while (dst->segments.size() < n)
        dst->segments.push_back (new KALB_SHAPE_SEGMENT_Store());
}

// Makes dst a copy of src (segments, linked, start, speed, changed) in dst's own storage.
void assign_store (KALB_SHAPE_Store* dst, const KALB_SHAPE_Store* src)
{
    resize_segments (dst, src->segments.size());
    for (size_t i = 0; i < src->segments.size(); ++i)
        *dst->segments[i] = *src->segments[i];
    dst->linked = src->linked;
    dst->start = src->start;
    dst->speed = src->speed;
    dst->changed = src->changed;
    dst->last_segment = 0;
}

// Makes dst the straight default ramp.
void assign_default_ramp (KALB_SHAPE_Store* dst)
{
    resize_segments (dst, 1);
    *dst->segments[0] = KALB_SHAPE_SEGMENT_Store (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f);
    dst->linked = false;
    dst->start = 0.0f;
    dst->speed = 1.0f;
    dst->changed = 0.0f;
    dst->last_segment = 0;
}

// Index of the shape nearest to morph position v on K + 1 evenly spaced shapes.
int nearest_shape (float v, int K, float step)
{
    // The negated test below also sends NaN to shape 0, before it could reach the cast to int.
    if (v >= 1.0f)
        return K;
    if (! (v > 0.0f))
        return 0;
    // Adding half a step before the floor rounds to the nearest shape. With three shapes (K = 2,
    // step 0.5), 0.2 gives floor(0.9) = 0 and 0.3 gives floor(1.1) = 1.
    const int h = static_cast<int> (std::floor ((v + step * 0.5f) * static_cast<float> (K)));
    return std::min (K, std::max (0, h));
}
} // namespace

void SG::clear_SG_LFO_MORPH_START()
{
    morph_delete_all (SG_LFO_MORPH_START);
}

void SG::clear_SG_LFO_MORPH_END()
{
    morph_delete_all (SG_LFO_MORPH_END);
}

// Each neighbouring pair yields one entry in both lists, and the two entries have the same number
// of segments, so mix_Morph_Into can blend them one by one. With 3 and 5 segments, the start entry
// is the first shape retraced in 5 segments and the end entry a plain copy of the second.
void SG::Update_Morph()
{
    clear_SG_LFO_MORPH_START();
    clear_SG_LFO_MORPH_END();
    const size_t n = SG_LFO_SHAPE.size();
    if (n >= 2)
    {
        SG_LFO_MORPH_START.reserve (n - 1);
        SG_LFO_MORPH_END.reserve (n - 1);
        for (size_t i = 0; i + 1 < n; ++i)
        {
            const KALB_SHAPE_Store* A = SG_LFO_SHAPE[i];
            const KALB_SHAPE_Store* B = SG_LFO_SHAPE[i + 1];
            const size_t a = A->segments.size(), b = B->segments.size();
            if (a == b)
            {
                SG_LFO_MORPH_START.push_back (new KALB_SHAPE_Store (A));
                SG_LFO_MORPH_END.push_back (new KALB_SHAPE_Store (B));
            }
            else if (a < b)
            {
                SG_LFO_MORPH_START.push_back (Create_Morph_Extra_Point (A, B));
                SG_LFO_MORPH_END.push_back (new KALB_SHAPE_Store (B));
            }
            else
            {
                SG_LFO_MORPH_START.push_back (new KALB_SHAPE_Store (A));
                SG_LFO_MORPH_END.push_back (Create_Morph_Extra_Point (B, A));
            }
        }
    }
    // Position and shape count may be unchanged after an edit, so only this flag makes the cached
    // morphed shape follow the new lists.
    morph_dirty = true;
    // The shapes may have changed: the simple-shape kind is worked out again on next use.
    invalidate_fast_process();
}

// Works on points, not segments: m[j] names the sparse point on which dense point j lands, and
// result segment j runs from point m[j] to point m[j + 1]. Where both are the same point the
// segment has no size, which is how the extra segments are hidden without altering the drawn line.
KALB_SHAPE_Store* SG::Create_Morph_Extra_Point (const KALB_SHAPE_Store* sparseIn, const KALB_SHAPE_Store* dense)
{
    KALB_SHAPE_Store* standIn = sparseIn->segments.empty() ? make_flat_stand_in (sparseIn) : nullptr;
    const KALB_SHAPE_Store* sparse = standIn != nullptr ? standIn : sparseIn;

    const int s = static_cast<int> (sparse->segments.size());
    const int d = static_cast<int> (dense->segments.size());

    // P takes the s + 1 sparse points and Q the d + 1 dense ones: the start of every segment plus
    // the end of the last.
    std::vector<std::pair<float, float>> P, Q;
    P.reserve (static_cast<size_t> (s) + 1);
    for (const auto* g : sparse->segments)
        P.emplace_back (g->x1, g->y1);
    P.emplace_back (sparse->segments.back()->x2, sparse->segments.back()->y2);
    Q.reserve (static_cast<size_t> (d) + 1);
    for (const auto* g : dense->segments)
        Q.emplace_back (g->x1, g->y1);
    if (d > 0)
        Q.emplace_back (dense->segments.back()->x2, dense->segments.back()->y2);
    else
        Q.emplace_back (0.0f, 0.0f);

    // 1-2: the map from dense points to the sparse points they coincide with.
    std::vector<int> m (static_cast<size_t> (d) + 1, -1);
    // Coordinates are compared exactly, so only points shared by both shapes are tied together.
    // When several sparse points coincide, the lowest index wins.
    for (int j = 0; j <= d; ++j)
        for (int i = 0; i <= s; ++i)
            if (P[static_cast<size_t> (i)].first == Q[static_cast<size_t> (j)].first
                && P[static_cast<size_t> (i)].second == Q[static_cast<size_t> (j)].second)
            {
                m[static_cast<size_t> (j)] = i;
                break;
            }
    // The ends are pinned whatever was matched, so the result covers the whole sparse shape. The
    // run search below also depends on it: with a known entry at d, k cannot leave the map.
    m[0] = 0;
    m[static_cast<size_t> (d)] = s;

    // 4: spread each run of unknown entries evenly between its known neighbours.
    for (int i = 1; i < d; ++i)
    {
        if (m[static_cast<size_t> (i)] != -1)
            continue;
        int k = i;
        while (m[static_cast<size_t> (k)] == -1)
            ++k;
        const int vl = m[static_cast<size_t> (i - 1)], vr = m[static_cast<size_t> (k)];
        // With 2 sparse and 4 dense segments and no shared inner point, vl = 0, vr = 2 and step =
        // 1/3. The three unknown entries become floor(0.88) = 0, floor(1.22) = 1 and floor(1.55) =
        // 1, so the map is 0, 0, 1, 1, 2. The lower bound of 0 covers matches that run backwards.
        const float step = std::max (0.0f, static_cast<float> (vr - vl - 1) / static_cast<float> (k - i));
        for (int t = 0; t < k - i; ++t)
            m[static_cast<size_t> (i + t)] = static_cast<int> (std::floor (static_cast<float> (vl) + static_cast<float> (t + 1) * step + 0.55f));
        i = k;
    }

    // 5: no step of two or more sparse points between neighbouring dense points. Each pass turns a
    // window into a ramp of unit steps; the bound only guards against a map that never settles.
    for (int pass = 0; pass < 4 * d + 8; ++pass)
    {
        int j = 0;
        while (j < d && m[static_cast<size_t> (j + 1)] - m[static_cast<size_t> (j)] < 2)
            ++j;
        if (j >= d)
            break;
        // A jump of two would skip a sparse point and cut a corner. The window grows on both sides
        // until it has enough entries for unit steps: 0, 0, 2 widens to the whole map and becomes
        // 0, 1, 2.
        int lo = j, hi = j + 1;
        while (static_cast<float> (m[static_cast<size_t> (hi)] - m[static_cast<size_t> (lo)]) / static_cast<float> (hi - lo) > 1.0f
               && ! (lo == 0 && hi == d))
        {
            lo = std::max (lo - 1, 0);
            hi = std::min (hi + 1, d);
        }
        for (int u = 0; u <= hi - lo; ++u)
            m[static_cast<size_t> (lo + u)] = m[static_cast<size_t> (lo)] + u;
    }

    // Exact matches can be out of order; sorting makes the result run through the sparse points
    // forwards only.
    std::sort (m.begin(), m.end());

    auto* result = new KALB_SHAPE_Store();
    result->start = sparse->start;
    result->speed = sparse->speed;
    result->segments.reserve (static_cast<size_t> (d));
    for (int j = 0; j < d; ++j)
    {
        // Ramps may run past the last point: with two sparse segments, 0, 0, 2, 2 becomes 0, 1, 2,
        // 3. Clamping turns the final 3 into 2, and that segment has no size.
        const int k0 = std::min (s, std::max (0, m[static_cast<size_t> (j)]));
        const int k1 = std::min (s, std::max (0, m[static_cast<size_t> (j + 1)]));
        float xc = 0.5f, yc = 0.5f;
        // A segment of no size keeps the neutral bend; one that covers a sparse segment takes over
        // its bend, so curves survive the added points.
        if (k0 != k1)
        {
            const auto* src = sparse->segments[static_cast<size_t> (std::min (k0, s - 1))];
            xc = src->xc;
            yc = src->yc;
        }
        const auto& a = P[static_cast<size_t> (k0)];
        const auto& b = P[static_cast<size_t> (k1)];
        result->segments.push_back (new KALB_SHAPE_SEGMENT_Store (a.first, a.second, xc, yc, b.first, b.second));
    }
    delete standIn;
    return result;
}

// Applies a half-cosine ease, eases that result again and blends the two at 0.55 and 0.45. The
// values 0, 0.5 and 1 map to themselves, while 0.25 gives about 0.45 * 0.052 + 0.55 * 0.146 =
// 0.104, so the morph lingers near each shape. The clamps catch rounding just outside 0..1.
float SG::eased_morph_weight (float x)
{
    const float pi = 3.1415927f;
    const float s1 = std::min (1.0f, std::max (0.0f, (std::sin (pi * x - pi / 2.0f) + 1.0f) / 2.0f));
    const float s2 = (std::sin (pi * s1 - pi / 2.0f) + 1.0f) / 2.0f;
    return 0.45f * std::min (1.0f, std::max (0.0f, s2)) + 0.55f * s1;
}

KALB_SHAPE_Store* SG::get_Morph_Mix (int lower, int upper, float x, int mode)
{
    auto* r = new KALB_SHAPE_Store();
    mix_Morph_Into (r, lower, upper, x, mode);
    return r;
}

void SG::mix_Morph_Into (KALB_SHAPE_Store* r, int lower, int upper, float x, int mode)
{
    // Entry i of both lists belongs to shapes i and i + 1, which is why the end list is read at
    // upper - 1.
    const int pairs = static_cast<int> (std::min (SG_LFO_MORPH_START.size(), SG_LFO_MORPH_END.size()));
    if (lower < 0 || lower >= pairs || upper - 1 < 0 || upper - 1 >= pairs)
    {
        // Lists not built for this pair: the nearer listed shape stands in.
        if (lower >= 0 && static_cast<size_t> (lower) < SG_LFO_SHAPE.size())
            assign_store (r, SG_LFO_SHAPE[static_cast<size_t> (lower)]);
        else
            assign_default_ramp (r);
        return;
    }
    // Only mode 1 bends the fraction; other modes use it as it comes.
    const float w = mode == 1 ? eased_morph_weight (x) : x;
    const KALB_SHAPE_Store* A = SG_LFO_MORPH_START[static_cast<size_t> (lower)];
    const KALB_SHAPE_Store* B = SG_LFO_MORPH_END[static_cast<size_t> (upper - 1)];
    auto mix = [w] (float a, float b) { return a * (1.0f - w) + b * w; };

    const size_t count = std::min (A->segments.size(), B->segments.size());
    resize_segments (r, count);
    for (size_t i = 0; i < count; ++i)
    {
        const auto& a = *A->segments[i];
        const auto& b = *B->segments[i];
        KALB_SHAPE_SEGMENT_Store* s = r->segments[i];
        *s = KALB_SHAPE_SEGMENT_Store (mix (a.x1, b.x1), mix (a.y1, b.y1), 0.5f, 0.5f, mix (a.x2, b.x2), mix (a.y2, b.y2));
        // The bend point is mixed where it sits, then expressed in the new box.
        const float bx = mix (a.x1 + a.xc * (a.x2 - a.x1), b.x1 + b.xc * (b.x2 - b.x1));
        const float by = mix (a.y1 + a.yc * (a.y2 - a.y1), b.y1 + b.yc * (b.y2 - b.y1));
        // Held inside the new box so that the fraction stays within 0..1. A box without width
        // would divide by zero, so the coordinate itself is used there.
        const float px = std::min (s->x2, std::max (s->x1, bx));
        float xc = s->x2 > s->x1 ? (px - s->x1) / (s->x2 - s->x1) : px;
        // The fraction is measured from y1 in either direction: a bend at 0.35 in a box rising
        // from 0.2 to 0.8 gives 0.25, and so does one at 0.65 in a box falling from 0.8 to 0.2. A
        // level box has no height to divide by and takes the mixed y.
        float yc;
        if (s->y2 > s->y1)
            yc = (std::min (s->y2, std::max (s->y1, by)) - s->y1) / (s->y2 - s->y1);
        else if (s->y2 < s->y1)
            yc = 1.0f - (std::min (s->y1, std::max (s->y2, by)) - s->y2) / std::fabs (s->y2 - s->y1);
        else
            yc = by;
        s->xc = std::min (1.0f, std::max (0.0f, xc));
        s->yc = std::min (1.0f, std::max (0.0f, yc));
    }
    // The target may be a reused shape, so its remaining fields are set as well, not only its
    // segments.
    r->linked = false;
    r->changed = 0.0f;
    r->last_segment = 0;
    r->start = mix (A->start, B->start);
    r->speed = mix (A->speed, B->speed);
}

KALB_SHAPE_Store* SG::get_Current_Morph_Mix()
{
    auto* r = new KALB_SHAPE_Store();
    mix_Current_Morph_Into (r);
    return r;
}

// Finds the shape nearest to the morph position, copies it when the position is exactly there, and
// otherwise mixes it with the neighbour on the side of the position. With three shapes, position
// 0.6 is nearest to shape 1 at 0.5, so shapes 1 and 2 are mixed at (0.6 - 0.5) / 0.5 = 0.2.
// Position 0.4 mixes shapes 0 and 1 at 0.8.
void SG::mix_Current_Morph_Into (KALB_SHAPE_Store* r)
{
    const int N = static_cast<int> (SG_LFO_SHAPE.size());
    if (N == 0)
    {
        assign_default_ramp (r);
        return;
    }
    if (N == 1)
    {
        assign_store (r, SG_LFO_SHAPE[0]);
        return;
    }
    const int K = N - 1;
    const float step = 1.0f / static_cast<float> (K);
    float p = data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH];
    // NaN is the one value unequal to itself; it becomes position 0.
    p = p == p ? std::min (1.0f, std::max (0.0f, p)) : 0.0f;
    const int h = nearest_shape (p, K, step);
    // The end positions are written as exact constants because h * step may round, and the
    // equality test below has to hit at position 1.
    const float l = h == K ? 1.0f : (h == 0 ? 0.0f : static_cast<float> (h) * step);
    const int M = data->SG_SHAPE_MORPH_MODE;
    // Stepped mode replaces the position by that of the nearest shape, so it always takes the copy
    // branch and never mixes.
    const float b = M == 0 ? l : p;
    if (b == l)
    {
        assign_store (r, SG_LFO_SHAPE[static_cast<size_t> (nearest_shape (b, K, step))]);
        return;
    }
    // Both indices stay in range: the position is within 0..1, so it cannot lie above the last
    // shape or below the first.
    int lower, upper;
    if (b > l)
    {
        lower = nearest_shape (b, K, step);
        upper = lower + 1;
    }
    else
    {
        upper = nearest_shape (b, K, step);
        lower = upper - 1;
    }
    mix_Morph_Into (r, lower, upper, (b - static_cast<float> (lower) * step) / step, M);
}

KALB_SHAPE_Store* SG::rebuild_SG_LFO_SHAPE_MORPHED (bool* changed, bool force)
{
    const float p = data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH];
    const int count = static_cast<int> (SG_LFO_SHAPE.size());
    // The inline caller's test without force: a forced call on an up-to-date shape reports a
    // change but does not mix again.
    if (morph_dirty || ! (p == last_morph_position) || count != last_shape_count || SG_LFO_SHAPE_MORPHED == nullptr)
    {
        // Rebuilt into the storage it already has: a morph position that a wired input keeps
        // moving allocates only when the segment count grows.
        if (SG_LFO_SHAPE_MORPHED == nullptr)
            SG_LFO_SHAPE_MORPHED = new KALB_SHAPE_Store();
        mix_Current_Morph_Into (SG_LFO_SHAPE_MORPHED);
        // Set after the mix, which overwrites this field with 0 or with the copied shape's value.
        SG_LFO_SHAPE_MORPHED->changed = 1.0f;
        if (changed != nullptr && count >= 1 && data->SG_IS_CONNECTED_TO_MASTER && data->SG_GUI_SHOWS_AS == 5)
            *changed = true;
    }
    if (force && changed != nullptr)
        *changed = true;
    morph_dirty = false;
    // Remembering the position and count is what lets the inline test skip the next call. A NaN
    // position never equals the remembered one, so it is rebuilt on each call.
    last_morph_position = p;
    last_shape_count = count;
    return SG_LFO_SHAPE_MORPHED;
}
