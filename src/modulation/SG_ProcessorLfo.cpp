// LFO mode: the phase loop through the morphed shape, RETIME, readahead, trigger codes and the
// display feed of master knobs.
#include "modulation/SG.h"
#include "modulation/SG_ProcessorInternal.h"

#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG_ShapeLookup.h"
#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using sg_eval::clamp01;

const int32_t KALB_TRIG_RESULT[14] = { 0, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 1 };

namespace
{
// Tick divisors of the 192-tick bar and their trigger bits.
struct TickBit
{
    int divisor;
    int bit;
};
constexpr TickBit kTickBits[] = { { 96, 4 },  { 64, 8 },   { 48, 16 },  { 32, 32 },   { 24, 64 },   { 16, 128 },
                                  { 12, 256 }, { 8, 512 }, { 6, 1024 }, { 4, 2048 }, { 3, 4096 } };
// The bits of every tick of the bar, worked out once from the divisors.
struct TickBitTable
{
    int bits[192] = {};
    constexpr TickBitTable()
    {
        for (int tick = 0; tick < 192; ++tick)
            for (const auto& t : kTickBits)
                if (tick % t.divisor == 0)
                    bits[tick] |= t.bit;
    }
};
constexpr TickBitTable kTickBitTable;
constexpr int kSegmentBit = 1;
constexpr int kGridBit = 8192;
constexpr float kBelowOne = 0.99999994f; // largest float below 1

inline float frac01 (double v)
{
    // Truncation is floor for the positive phases of the loop, and much cheaper.
    const double whole = (v >= 0.0 && v < 9.0e15) ? static_cast<double> (static_cast<long long> (v)) : std::floor (v);
    const float x = static_cast<float> (v - whole);
    return x < 1.0f ? x : kBelowOne;
}

// The phases of count samples from phase on, each step later, and their places in the cycle:
// xs[i] = frac01 (phase_i + start + raOffset + 1.0), with phase_0 = phase and
// phase_i+1 = phase_i + step; the host phase moves on by inc per sample alongside. Both phases are
// left where the sample after the last would have them. Four at a time where the sums lie in
// [0, 2^31), whose truncation a 32-bit conversion gives; the same operations otherwise.
void cycle_positions (double& phase, double step, double& hostPhase, double inc, float start, double raOffset,
                      float* xs, int count)
{
    int i = 0;
#if defined(__SSE2__)
    // Lane 0 the phase, lane 1 the host phase, each moved on by its own step.
    __m128d phases = _mm_set_pd (hostPhase, phase);
    const __m128d steps = _mm_set_pd (inc, step);
    const __m128d s = _mm_set1_pd (static_cast<double> (start)), r = _mm_set1_pd (raOffset), one = _mm_set1_pd (1.0);
    const __m128d zero = _mm_setzero_pd(), limit = _mm_set1_pd (2147483648.0);
    const __m128 below = _mm_set1_ps (kBelowOne);
    const auto sums = [&] (__m128d p) { return _mm_add_pd (_mm_add_pd (_mm_add_pd (p, s), r), one); };
    const auto inRange = [&] (__m128d v) {
        return _mm_movemask_pd (_mm_and_pd (_mm_cmpge_pd (v, zero), _mm_cmplt_pd (v, limit)));
    };
    const auto fraction = [] (__m128d v) {
        return _mm_cvtpd_ps (_mm_sub_pd (v, _mm_cvtepi32_pd (_mm_cvttpd_epi32 (v))));
    };
    for (; i + 4 <= count; i += 4)
    {
        const __m128d p0 = phases;
        const __m128d p1 = _mm_add_pd (p0, steps);
        const __m128d p2 = _mm_add_pd (p1, steps);
        const __m128d p3 = _mm_add_pd (p2, steps);
        phases = _mm_add_pd (p3, steps);
        const __m128d v01 = sums (_mm_unpacklo_pd (p0, p1));
        const __m128d v23 = sums (_mm_unpacklo_pd (p2, p3));
        if ((inRange (v01) & inRange (v23)) == 3)
            // The float of a fraction in [0, 1) is at most 1: min makes 1 the largest float below.
            _mm_storeu_ps (xs + i, _mm_min_ps (_mm_movelh_ps (fraction (v01), fraction (v23)), below));
        else
        {
            alignas (16) double ps[4];
            _mm_storel_pd (ps, p0);
            _mm_storel_pd (ps + 1, p1);
            _mm_storel_pd (ps + 2, p2);
            _mm_storel_pd (ps + 3, p3);
            for (int j = 0; j < 4; ++j)
                xs[i + j] = frac01 (ps[j] + start + raOffset + 1.0);
        }
    }
    phase = _mm_cvtsd_f64 (phases);
    hostPhase = _mm_cvtsd_f64 (_mm_unpackhi_pd (phases, phases));
#endif
    for (; i < count; ++i)
    {
        xs[i] = frac01 (phase + start + raOffset + 1.0);
        phase += step;
        hostPhase += inc;
    }
}

// xs[i] = the float of fractions[i], the largest float below 1 where that is 1 or more (a NaN
// stays), for i < count; two at a time.
void below_one (const double* fractions, float* xs, int count)
{
    int i = 0;
#if defined(__SSE2__)
    // min (below, x) takes x unless below < x: for a NaN too.
    const __m128 below = _mm_set1_ps (kBelowOne);
    for (; i + 2 <= count; i += 2)
        _mm_storel_pi (reinterpret_cast<__m64*> (xs + i),
                       _mm_min_ps (below, _mm_cvtpd_ps (_mm_load_pd (fractions + i))));
#endif
    for (; i < count; ++i)
    {
        const float x = static_cast<float> (fractions[i]);
        xs[i] = x >= 1.0f ? kBelowOne : x;
    }
}

// ys[i] = y1 + xs[i] * rise for i < count, four at a time.
void straight_values (float y1, float rise, const float* xs, float* ys, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 base = _mm_set1_ps (y1), r = _mm_set1_ps (rise);
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (ys + i, _mm_add_ps (base, _mm_mul_ps (_mm_loadu_ps (xs + i), r)));
#endif
    for (; i < count; ++i)
        ys[i] = y1 + xs[i] * rise;
}

/// The value at x of a shape that is not one straight segment, in a node that makes trigger codes,
/// and in `seg` the segment x lies in (0 at and below the start, the last one at and above the end;
/// seg is left as it is where no segment holds x): the search starts from the segment found last
/// and leaves the one it finds there.
[[gnu::always_inline]] inline float triggering_value (KALB_SHAPE_Store& shape, SG_ShapeLookup& segmentLookup, float x,
                                                      int& seg)
{
    const int segCount = static_cast<int> (shape.segments.size());
    const float xc = clamp01 (x);
    if (xc <= 0.0f)
        return shape.segments[0]->y1;
    if (xc >= 1.0f)
    {
        seg = segCount - 1;
        return shape.segments[static_cast<size_t> (seg)]->y2;
    }
    int from = shape.last_segment;
    if (from < 0 || from >= segCount)
        from = 0;
    int found = -1;
    for (int step = 0, k = from; step < segCount; ++step)
    {
        const auto* s = shape.segments[static_cast<size_t> (k)];
        if (s->x1 <= xc && xc < s->x2)
        {
            found = k;
            break;
        }
        if (++k == segCount)
            k = 0;
    }
    const auto* s = shape.segments[static_cast<size_t> (found >= 0 ? found : 0)];
    if (found >= 0)
    {
        shape.last_segment = found;
        seg = found;
    }
    if (found >= 0 || (s->x1 <= xc && xc <= s->x2))
        return segmentLookup.segment_value (found >= 0 ? found : 0, xc);
    return 0.5f;
}
} // namespace
using sg_eval::straight;

void SG_Processor::process_lfo (const BlockArgs& a)
{
    SG_DATA& d = *node->data;
    const int n = a.n;

    // Trigger bits of the previous block's look-ahead sample.
    if (a.triggers != nullptr && carried_trigger != 0)
    {
        a.triggers[0] |= carried_trigger;
        a.triggers[kTriggerOr] |= carried_trigger;
        carried_trigger = 0;
    }

    // 1.
    if (wired[SG_PORT_MORPH] != nullptr)
        d.SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH] = wired[SG_PORT_MORPH]->follow;
    bool morphChanged = d.morph_changed;
    KALB_SHAPE_Store* shape = node->Update_SG_LFO_SHAPE_MORPHED (&morphChanged, false);
    d.morph_changed = morphChanged;
    const float start = shape != nullptr ? shape->start : 0.0f;
    const float speed = shape != nullptr ? shape->speed : 1.0f;

    // 2.-3.
    if (speed != last_speed)
    {
        if (d.SG_SHAPE_MORPH_MODE == 0 || speed == 1.0f)
            d.resync_request = true;
        last_speed = speed;
    }
    if (a.secondTick)
    {
        second_counter += n;
        const int rate = static_cast<int> (sample_rate);
        if (second_counter > rate)
        {
            second_counter -= rate;
            d.resync_request = true;
        }
    }

    // 4. CHAOS makes the whole output in the operation stage.
    d.display_feed_flags[0] = false;
    if (operation_index == 27)
        return;

    // 5. RETIME: the phase warped through the "Other" source's shape.
    SG_Processor* O = operation_index == 21 ? wired[SG_PORT_OTHER] : nullptr;
    SG_Processor* M = wired[SG_PORT_MIXER];
    float ratio = 1.0f, retimeOffset = 0.0f;
    KALB_SHAPE_Store* otherShape = nullptr;
    if (O != nullptr && O->node != nullptr && d.phase_increment > 0.0 && O->node->data->phase_increment > 0.0)
    {
        ratio = static_cast<float> (O->node->data->phase_increment / d.phase_increment);
        if (ratio >= 1.0f)
            ratio *= O->last_speed;
        if (O->wired[SG_PORT_MORPH] != nullptr && O->wired[SG_PORT_MORPH]->out > 0.0f && M != nullptr)
        {
            retimeOffset = clamp01 (M->out);
            if (M->node != nullptr && M->node->data->SG_GRID_SNAP == 1)
            {
                const float gx = static_cast<float> (std::max (1, M->node->data->SG_GRID_X));
                retimeOffset = clamp01 (std::floor (retimeOffset * gx) / gx);
                if (retimeOffset >= 1.0f)
                    retimeOffset -= 1.0f;
            }
        }
        bool mc = d.morph_changed;
        otherShape = O->node->Update_SG_LFO_SHAPE_MORPHED (&mc, false);
        d.morph_changed = mc;
        if (! std::isfinite (ratio) || ratio <= 0.0f)
            O = nullptr; // increments too far apart to warp one through the other
    }
    else
        O = nullptr;

    // 6. Readahead offset in cycles.
    const double raOffset = (a.readAhead && readahead > 0.0f) ? readahead * d.phase_increment * sample_rate : 0.0;

    const bool triggersOn = d.SG_GENERATES_KALB_TRIGS;
    const int kind = node->is_in_out_fast_process();
    const double ticksPerCycle = (sync_mode == 2 || sync_mode == 3) ? 192.0 * mult_values[rate_index_of (effective_rate)] : 192.0;
    const int gridX = std::min (1 << 20, std::max (1, d.SG_GRID_X)); // cells per cycle, kept castable
    const int segCount = shape != nullptr ? static_cast<int> (shape->segments.size()) : 0;
    const double inc = d.phase_increment;
    float keepIn = in, keepOut = out;
    SG_ShapeLookup lookup (shape, curve_table);
    // The trigger codes' loop finds the segment itself; this one keeps the found segment's curve.
    SG_ShapeLookup segmentLookup (shape, curve_table);

    // The common case, a free-running shape without trigger codes or RETIME, in a tight loop.
    if (! triggersOn && O == nullptr && shape != nullptr && (kind < 1 || kind > 9)
        && ! (segCount == 1 && straight (*shape->segments[0])))
    {
        const double base = d.phase + start + raOffset + 1.0;
        const double step = inc * speed;
        // The fraction is carried from sample to sample (one wrap at most while a step is below 1).
        double xd = base - std::floor (base);
        const bool smallSteps = step >= 0.0 && step < 1.0;
        // The phases first, then the shape read at all of them in one pass (the lookup's state
        // moves through them in the same order).
        alignas (16) float xs[kValues + 1];
        if (smallSteps)
        {
            alignas (16) double fractions[kValues + 1];
            for (int i = 0; i <= n; ++i)
            {
                fractions[i] = xd;
                xd += step;
                if (xd >= 1.0)
                    xd -= 1.0;
            }
            below_one (fractions, xs, n + 1);
        }
        else
            for (int i = 0; i <= n; ++i)
            {
                float x = static_cast<float> (xd);
                if (x >= 1.0f)
                    x = kBelowOne;
                xs[i] = x;
                xd = frac01 (base + (i + 1) * step);
            }
        lookup.values_at (xs, values, n + 1);
        keepIn = xs[n - 1];
        keepOut = values[n - 1];
        d.phase += step * n;
        d.host_phase += inc * n;
        finish_lfo_block (a, keepIn, keepOut);
        return;
    }

    // Without RETIME: the loop below, its phases and trigger state in locals and each shape's way
    // of reading chosen once for the block.
    if (O == nullptr)
    {
        lfo_block (a, shape, start, speed, raOffset, ticksPerCycle, gridX, lookup, segmentLookup);
        return;
    }

    for (int i = 0; i <= n; ++i)
    {
        // 7.
        float x = frac01 (d.phase + start + raOffset + 1.0);
        if (O != nullptr)
        {
            if (otherShape != nullptr && ! otherShape->segments.empty())
            {
                if (ratio >= 1.0f)
                {
                    const float w = x * ratio;
                    const float fw = w - std::floor (w);
                    x = clamp01 ((otherShape->get_value_at_X_Position (fw, curve_table) + std::floor (w)) / ratio);
                }
                else
                {
                    float v = (O->varies ? O->values[i] : O->values[0]) / ratio;
                    if (speed > 1.0f)
                        v *= speed;
                    x = clamp01 (v - std::floor (v));
                }
            }
            if (retimeOffset != 0.0f)
            {
                x += retimeOffset;
                if (x >= 1.0f)
                    x -= 1.0f;
                if (x >= 1.0f)
                    x -= 1.0f;
                x = clamp01 (x);
            }
        }

        // 8. Shape value.
        float y;
        int seg = 0;
        if (triggersOn)
        {
            if (segCount == 0)
                y = 0.5f;
            else if (segCount == 1 && straight (*shape->segments[0]))
                y = shape->segments[0]->y1 + x * (shape->segments[0]->y2 - shape->segments[0]->y1);
            else
                y = triggering_value (*shape, segmentLookup, x, seg);
        }
        else if (kind >= 1 && kind <= 9)
            y = shape_function (x, nullptr, kind);
        else if (segCount == 1 && straight (*shape->segments[0]))
            y = shape->segments[0]->y1 + x * (shape->segments[0]->y2 - shape->segments[0]->y1);
        else
            y = shape != nullptr ? lookup.value_at (x) : 0.5f;

        // 9. Trigger codes; the look-ahead sample's bits are carried into the next block.
        if (triggersOn)
        {
            int bits = 0;
            // A whole number of ticks: its remainder as an integer (fmod's exact value).
            const double ticks = std::floor (x * ticksPerCycle);
            const int tick = ticks >= 0.0 && ticks < 9.0e15 ? static_cast<int> (static_cast<long long> (ticks) % 192)
                                                           : static_cast<int> (std::fmod (ticks, 192.0));
            if (tick != last_tick)
            {
                if (tick >= 0 && tick < 192)
                    bits |= kTickBitTable.bits[tick];
                else
                    for (const auto& t : kTickBits)
                        if (tick % t.divisor == 0)
                            bits |= t.bit;
                last_tick = tick;
            }
            if (x < last_phase && (segCount == 1 || (shape->linked && segCount >= 2)))
                last_segment = segCount == 1 ? -1 : seg;
            last_phase = x;
            if (seg != last_segment)
            {
                bits |= kSegmentBit;
                last_segment = seg;
            }
            // x lies in [0, 1]: the whole part is the cell, but for x = 1 (the first cell again);
            // the remainder is taken only then, its division costing more than the rest of the sample.
            const int whole = static_cast<int> (std::floor (x * static_cast<float> (gridX)));
            const int cell = whole >= 0 && whole < gridX ? whole : whole % gridX;
            if (cell != last_grid_step)
            {
                bits |= kGridBit;
                last_grid_step = cell;
            }
            if (i == n)
                carried_trigger |= bits;
            else if (a.triggers != nullptr && bits != 0)
            {
                a.triggers[i] |= bits;
                a.triggers[kTriggerOr] |= bits;
            }
        }

        // 10.-11.
        values[i] = y;
        if (i == n - 1)
        {
            keepIn = x;
            keepOut = y;
        }
        d.phase += inc * speed;
        d.host_phase += inc;
    }

    // 12. Take back the look-ahead sample's increments.
    d.phase -= inc * speed;
    d.host_phase -= inc;
    finish_lfo_block (a, keepIn, keepOut);
}

// The phase loop without RETIME: the general loop's steps with the same operations, taken one at
// a time for the whole block (the phases, the places in the cycle, the shape values, the trigger
// codes), each in the order of the samples, so that the state they carry from sample to sample
// sees what it sees in the general loop.
void SG_Processor::lfo_block (const BlockArgs& a, KALB_SHAPE_Store* shape, float start, float speed, double raOffset,
                              double ticksPerCycle, int gridX, SG_ShapeLookup& lookup, SG_ShapeLookup& segmentLookup)
{
    SG_DATA& d = *node->data;
    const int n = a.n;
    const int count = n + 1;
    const int kind = node->is_in_out_fast_process();
    const int segCount = shape != nullptr ? static_cast<int> (shape->segments.size()) : 0;
    const double inc = d.phase_increment;
    const double step = inc * speed;
    const bool oneLine = segCount == 1 && straight (*shape->segments[0]);
    const bool triggersOn = d.SG_GENERATES_KALB_TRIGS;

    // 7. and 11.: the phases, then their places in the cycle.
    alignas (16) float xs[kValues + 3];
    double phase = d.phase, hostPhase = d.host_phase;
    cycle_positions (phase, step, hostPhase, inc, start, raOffset, xs, count);

    // 8. The shape values, and in a triggering node the segment of each.
    alignas (16) int segs[kValues + 3] = {};
    if (triggersOn && segCount != 0 && ! oneLine)
    {
        for (int i = 0; i < count; ++i)
        {
            // Groups of four above 0 in the last found segment: the search finds it first for
            // each, and it stays the last found one.
            const int last = shape->last_segment;
            if (last >= 0 && last < segCount && i + 4 <= count)
            {
                const int done = segmentLookup.segment_values (last, xs, values, i, count);
                if (done > i)
                {
                    std::fill (segs + i, segs + done, last);
                    i = done - 1;
                    continue;
                }
            }
            int seg = 0;
            values[i] = triggering_value (*shape, segmentLookup, xs[i], seg);
            segs[i] = seg;
        }
    }
    else if (segCount == 0 && (triggersOn || kind < 1 || kind > 9))
        std::fill (values, values + count, 0.5f);
    else if (! triggersOn && kind >= 1 && kind <= 9)
        for (int i = 0; i < count; ++i)
            values[i] = shape_function (xs[i], nullptr, kind);
    else if (oneLine)
        straight_values (shape->segments[0]->y1, shape->segments[0]->y2 - shape->segments[0]->y1, xs, values, count);
    else
        lookup.values_at (xs, values, count);

    // 9. Trigger codes.
    if (triggersOn)
        trigger_codes (a, xs, segs, count, ticksPerCycle, gridX,
                       segCount == 1 || (shape != nullptr && shape->linked && segCount >= 2), segCount == 1);

    // 10. and 12.: the running values of the last sample of the block; the look-ahead sample's
    // increments taken back.
    d.phase = phase - step;
    d.host_phase = hostPhase - inc;
    finish_lfo_block (a, xs[n - 1], values[n - 1]);
}

// The trigger codes of the block's places xs and segments segs (step 9), xs[count - 1] the
// look-ahead sample's, whose bits are carried. wrapRestarts: a wrap of the phase starts the segment
// state again; oneSegment: then no segment is the last one.
void SG_Processor::trigger_codes (const BlockArgs& a, const float* xs, const int* segs, int count,
                                  double ticksPerCycle, int gridX, bool wrapRestarts, bool oneSegment)
{
    const int n = count - 1;
    int* const triggers = a.triggers;
    int lastTick = last_tick, lastSegment = last_segment, lastGrid = last_grid_step, carried = carried_trigger;
    float lastPhase = last_phase;
    const float gridCells = static_cast<float> (gridX);
    // Step 9 for sample i.
    const auto one = [&] (int i) {
        const float x = xs[i];
        const int seg = segs[i];
        int bits = 0;
        // floor is the truncation for a tick count that is a number in [0, 2^31).
        const double t = x * ticksPerCycle;
        int tick;
        if (t >= 0.0 && t < 2147483648.0)
            tick = static_cast<int> (static_cast<unsigned> (static_cast<int> (t)) % 192u);
        else
        {
            const double ticks = std::floor (t);
            tick = ticks >= 0.0 && ticks < 9.0e15 ? static_cast<int> (static_cast<long long> (ticks) % 192)
                                                 : static_cast<int> (std::fmod (ticks, 192.0));
        }
        if (tick != lastTick)
        {
            if (tick >= 0 && tick < 192)
                bits |= kTickBitTable.bits[tick];
            else
                for (const auto& tb : kTickBits)
                    if (tick % tb.divisor == 0)
                        bits |= tb.bit;
            lastTick = tick;
        }
        if (x < lastPhase && wrapRestarts)
            lastSegment = oneSegment ? -1 : seg;
        lastPhase = x;
        if (seg != lastSegment)
        {
            bits |= kSegmentBit;
            lastSegment = seg;
        }
        // x lies in [0, 1]: the whole part is the cell, but for x = 1 (the first cell again);
        // floor is the truncation for a number in [0, 2^31).
        const float g = x * gridCells;
        const int whole = g >= 0.0f && g < 2147483648.0f ? static_cast<int> (g) : static_cast<int> (std::floor (g));
        const int cell = whole >= 0 && whole < gridX ? whole : whole % gridX;
        if (cell != lastGrid)
        {
            bits |= kGridBit;
            lastGrid = cell;
        }
        if (i == n)
            carried |= bits;
        else if (triggers != nullptr && bits != 0)
        {
            triggers[i] |= bits;
            triggers[kTriggerOr] |= bits;
        }
    };
    int i = 0;
#if defined(__SSE2__)
    // Four samples at a time. When nothing happens in them (one tick, one grid cell and one
    // segment, the ones of the sample before, and no wrap that would start the segment state
    // again) they set no bit and leave only their last place as the last phase. When only ticks
    // (counts below 768) and cells (whole parts below gridX) change, their bits are set where
    // they change. Any other group is taken sample by sample.
    const __m128d perCycle = _mm_set1_pd (ticksPerCycle), zeroD = _mm_setzero_pd(), limitD = _mm_set1_pd (2147483648.0);
    const __m128 cells = _mm_set1_ps (gridCells), zeroF = _mm_setzero_ps(), limitF = _mm_set1_ps (2147483648.0f);
    const __m128i gridCount = _mm_set1_epi32 (gridX), none = _mm_set1_epi32 (-1), bar = _mm_set1_epi32 (192),
                  lastOfBar = _mm_set1_epi32 (191);
    // Lanes whose value differs from the lane before, the first from `previous`.
    const auto changes = [] (__m128i v, int previous) {
        const __m128i before = _mm_or_si128 (_mm_slli_si128 (v, 4), _mm_cvtsi32_si128 (previous));
        return ~_mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (v, before))) & 0xF;
    };
    const auto fourTicks = [&] (__m128 x, bool& inRange) {
        const __m128d t0 = _mm_mul_pd (_mm_cvtps_pd (x), perCycle);
        const __m128d t1 = _mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (x, x)), perCycle);
        inRange = (_mm_movemask_pd (_mm_and_pd (_mm_cmpge_pd (t0, zeroD), _mm_cmplt_pd (t0, limitD)))
                   & _mm_movemask_pd (_mm_and_pd (_mm_cmpge_pd (t1, zeroD), _mm_cmplt_pd (t1, limitD))))
               == 3;
        return _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (t0), _mm_cvttpd_epi32 (t1));
    };
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x = _mm_loadu_ps (xs + i);
        bool ticksInRange;
        const __m128i k = fourTicks (x, ticksInRange);
        const int k0 = _mm_cvtsi128_si32 (k);
        const __m128 g = _mm_mul_ps (x, cells);
        const __m128i w = _mm_cvttps_epi32 (g);
        const int w0 = _mm_cvtsi128_si32 (w);
        const __m128 before = _mm_move_ss (_mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 1, 0, 0)), _mm_set_ss (lastPhase));
        const bool quiet = ticksInRange
                        && _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (k, _mm_set1_epi32 (k0)))) == 0xF
                        && static_cast<int> (static_cast<unsigned> (k0) % 192u) == lastTick
                        && _mm_movemask_ps (_mm_and_ps (_mm_cmpge_ps (g, zeroF), _mm_cmplt_ps (g, limitF))) == 0xF
                        && _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (w, _mm_set1_epi32 (w0)))) == 0xF
                        && w0 >= 0 && w0 < gridX && w0 == lastGrid
                        && _mm_movemask_ps (_mm_castsi128_ps (
                               _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (segs + i)),
                                                _mm_set1_epi32 (lastSegment))))
                               == 0xF
                        && ! (wrapRestarts && _mm_movemask_ps (_mm_cmplt_ps (x, before)) != 0);
        if (quiet)
        {
            lastPhase = xs[i + 3];
            continue;
        }
        // Ticks and cells that change within the group, but nothing else: a tick's bits where a
        // sample's tick differs from the sample's before, the cell bit where its cell does.
        const __m128i wholeCells = _mm_and_si128 (_mm_cmpgt_epi32 (w, none), _mm_cmplt_epi32 (w, gridCount));
        const __m128i lastSegments = _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (segs + i)),
                                                      _mm_set1_epi32 (lastSegment));
        const __m128 cellsInRange = _mm_and_ps (_mm_cmpge_ps (g, zeroF), _mm_cmplt_ps (g, limitF));
        bool plain = ticksInRange && _mm_movemask_ps (cellsInRange) == 0xF
                  && _mm_movemask_ps (_mm_castsi128_ps (wholeCells)) == 0xF
                  && _mm_movemask_ps (_mm_castsi128_ps (lastSegments)) == 0xF
                  && ! (wrapRestarts && _mm_movemask_ps (_mm_cmplt_ps (x, before)) != 0);
        __m128i t = k;
        if (plain)
        {
            // The remainder of a count below 768 by 192.
            for (int r = 0; r < 3; ++r)
                t = _mm_sub_epi32 (t, _mm_and_si128 (_mm_cmpgt_epi32 (t, lastOfBar), bar));
            plain = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (t, lastOfBar))) == 0;
        }
        if (! plain)
        {
            for (int j = i; j < i + 4; ++j)
                one (j);
            continue;
        }
        const int tickChanges = changes (t, lastTick), cellChanges = changes (w, lastGrid);
        alignas (16) int ticks[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (ticks), t);
        for (int j = 0; j < 4; ++j)
        {
            const int bits
                = ((tickChanges >> j) & 1 ? kTickBitTable.bits[ticks[j]] : 0) | ((cellChanges >> j) & 1 ? kGridBit : 0);
            if (i + j == n)
                carried |= bits;
            else if (triggers != nullptr && bits != 0)
            {
                triggers[i + j] |= bits;
                triggers[kTriggerOr] |= bits;
            }
        }
        lastTick = ticks[3];
        lastGrid = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (w, _MM_SHUFFLE (3, 3, 3, 3)));
        lastPhase = xs[i + 3];
    }
#endif
    for (; i < count; ++i)
        one (i);
    last_tick = lastTick;
    last_segment = lastSegment;
    last_grid_step = lastGrid;
    carried_trigger = carried;
    last_phase = lastPhase;
}

void SG_Processor::finish_lfo_block (const BlockArgs& a, float keepIn, float keepOut)
{
    SG_DATA& d = *node->data;
    for (double* p : { &d.phase, &d.host_phase })
    {
        if (*p < 0.0)
            *p += 1.0;
        if (*p > 1000.0)
            *p -= 1000.0;
    }

    // 13. A stopped host holds the phase at 0, except in MIDI-shot mode.
    if (d.SG_SYNC != 3 && ! a.playing)
        d.phase = d.host_phase = 0.0;

    // 14.
    varies = 1;
    in = keepIn;
    out = keepOut;
    follow = out;
    write_node_values (a);

    // 16.
    if (d.SG_IS_CONNECTED_TO_MASTER)
        display_feed (a);
}

void SG_Processor::display_feed (const BlockArgs& a)
{
    SG_DATA& d = *node->data;
    const int period = std::max (1, d.display_feed_period);
    d.display_feed_count += a.n;
    while (d.display_feed_count >= period)
    {
        d.display_feed_count -= period;
        float value = follow;
        if (d.CONNECTED_TO_CHILD_GUI_FOLLOW_SG != -1 && a.nodes != nullptr)
        {
            // The followed child is looked up once; its index is cached in the node.
            const int count = static_cast<int> (a.nodes->size());
            auto matches = [&] (int k) {
                const SG* s = (*a.nodes)[static_cast<size_t> (k)];
                return s != nullptr && s->data->ID_RK == 0 && s->data->ID_LV == d.CONNECTED_TO_CHILD_GUI_FOLLOW_LV
                    && s->data->ID_FX == 0 && s->data->ID_SG == d.CONNECTED_TO_CHILD_GUI_FOLLOW_SG;
            };
            if (d.feed_c < 0 || d.feed_c >= count || ! matches (d.feed_c))
            {
                d.feed_c = -1;
                for (int k = 0; k < count; ++k)
                    if (matches (k))
                    {
                        d.feed_c = k;
                        break;
                    }
            }
            if (d.feed_c >= 0)
                value = (*a.nodes)[static_cast<size_t> (d.feed_c)]->data->SG_GUI_POS_FOLLOW_OUT;
        }
        const int last = d.display_feed_last == 1 ? 1 : 0;
        const int next = 1 - last;
        const float previous = d.display_feed[last * 3 + 1];
        d.display_feed[next * 3 + 0] = in;
        d.display_feed[next * 3 + 1] = value;
        d.display_feed[next * 3 + 2] = a.playing ? std::min (2.0f, 1.8f * std::fabs (value - previous) + 1.0f) : 0.0f;
        d.display_feed_last = next;
        for (int e = 0; e < 2; ++e)
        {
            float& s = d.display_feed[e * 3 + 2];
            s = (0.97f * s) * (0.97f * s);
            if (s < 0.01f)
                s = 0.0f;
        }
        d.feed_request = true;
    }
}
