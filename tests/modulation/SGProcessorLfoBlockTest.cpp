// The LFO's block loop against a plain one, sample by sample: the values, the trigger codes, the
// carried look-ahead bits, the phases and the state it leaves, bit for bit.
#include "EvaluatorHarness.h"
#include "ShapeTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using eval_test::Harness;

namespace
{
constexpr float kLargestBelowOne = 0.99999994f;

// The place in the cycle of a phase sum: its fraction, the largest float below 1 where the float
// rounds up to 1 (and where the sum is not a number).
float plain_fraction (double v)
{
    const float x = static_cast<float> (v - std::floor (v));
    return x < 1.0f ? x : kLargestBelowOne;
}

// The LFO's state that its blocks carry: trigger bookkeeping, the shape's last found segment.
struct PlainLfoState
{
    int lastTick = -1, lastSegment = -1, lastGrid = -1, carried = 0;
    float lastPhase = 1.0f;
};

struct PlainLfoBlock
{
    std::vector<float> values;
    float lastPlace = 0.0f; // the place in the cycle of the block's last sample
    std::vector<int> triggers; // words 0..n - 1, then the block OR
    double phase = 0.0, hostPhase = 0.0;
};

// One block of an LFO without RETIME and readahead, written out sample by sample as the mode's
// rules read: the shape `ref` (a copy of the node's morphed shape, whose last found segment it
// keeps), the node's settings and the evaluator's sync state; `state` carries on to the next block.
PlainLfoBlock plain_lfo_block (SG* node, const SG_Processor& e, KALB_SHAPE_Store& ref, fast_Bezier& table,
    PlainLfoState& state, double phase, double hostPhase, int n, bool readAhead)
{
    const SG_DATA& d = *node->data;
    PlainLfoBlock out;
    out.values.assign (static_cast<size_t> (n + 1), 0.0f);
    out.triggers.assign (static_cast<size_t> (n + 1), 0);
    // The previous block's look-ahead bits start this one.
    out.triggers[0] |= state.carried;
    out.triggers[static_cast<size_t> (n)] |= state.carried;
    state.carried = 0;

    const float start = ref.start, speed = ref.speed;
    const double inc = d.phase_increment;
    const int segCount = static_cast<int> (ref.segments.size());
    const auto straightSeg
        = [] (const KALB_SHAPE_SEGMENT_Store& s) { return std::fabs (s.xc - s.yc) < 0.01f; };
    const bool oneLine = segCount == 1 && straightSeg (*ref.segments[0]);
    const int kind = node->is_in_out_fast_process();
    const bool triggers = d.SG_GENERATES_KALB_TRIGS;
    // The readahead in cycles.
    const double ahead = (readAhead && e.readahead > 0.0f) ? e.readahead * inc * e.sample_rate : 0.0;

    if (!triggers && (kind < 1 || kind > 9) && !oneLine)
    {
        // A drawn shape without trigger codes: the fraction carried from sample to sample.
        const double base = phase + start + ahead + 1.0;
        const double step = inc * speed;
        double xd = base - std::floor (base);
        const bool smallSteps = step >= 0.0 && step < 1.0;
        for (int i = 0; i <= n; ++i)
        {
            float x = static_cast<float> (xd);
            if (x >= 1.0f)
                x = kLargestBelowOne;
            out.values[static_cast<size_t> (i)] = ref.get_value_at_X_Position (x, &table);
            if (i == n - 1)
                out.lastPlace = x;
            if (smallSteps)
            {
                xd += step;
                if (xd >= 1.0)
                    xd -= 1.0;
            }
            else
                xd = plain_fraction (base + (i + 1) * step);
        }
        out.phase = phase + step * n;
        out.hostPhase = hostPhase + inc * n;
    }
    else
    {
        const double ticksPerCycle = (e.sync_mode == 2 || e.sync_mode == 3)
            ? 192.0 * SG_Processor::mult_values[SG_Processor::rate_index_of (e.effective_rate)]
            : 192.0;
        const int gridX = std::min (1 << 20, std::max (1, d.SG_GRID_X));
        for (int i = 0; i <= n; ++i)
        {
            const float x = plain_fraction (phase + start + ahead + 1.0);
            float y = 0.5f;
            int seg = 0;
            if (triggers)
            {
                if (segCount == 0)
                    y = 0.5f;
                else if (oneLine)
                    y = ref.segments[0]->y1 + x * (ref.segments[0]->y2 - ref.segments[0]->y1);
                else
                {
                    const float xc = std::min (1.0f, std::max (0.0f, x));
                    if (xc <= 0.0f)
                        y = ref.segments[0]->y1;
                    else if (xc >= 1.0f)
                    {
                        seg = segCount - 1;
                        y = ref.segments.back()->y2;
                    }
                    else
                    {
                        int from = ref.last_segment;
                        if (from < 0 || from >= segCount)
                            from = 0;
                        int found = -1;
                        for (int k = 0, j = from; k < segCount; ++k, j = (j + 1) % segCount)
                        {
                            const auto& s = *ref.segments[static_cast<size_t> (j)];
                            if (s.x1 <= xc && xc < s.x2)
                            {
                                found = j;
                                break;
                            }
                        }
                        if (found >= 0)
                            ref.last_segment = seg = found;
                        const auto& s = *ref.segments[static_cast<size_t> (found >= 0 ? found : 0)];
                        if (found >= 0 || (s.x1 <= xc && xc <= s.x2))
                            y = table.get_Y_01_from_X_01_DATA (
                                xc, s.x1, s.x2, s.y1, s.y2, s.xc, s.yc, s.x2 - s.x1, s.y2 - s.y1);
                    }
                }
            }
            else if (kind == 1)
                y = x;
            else if (oneLine)
                y = ref.segments[0]->y1 + x * (ref.segments[0]->y2 - ref.segments[0]->y1);
            if (triggers)
            {
                int bits = 0;
                const int tick = static_cast<int> (std::fmod (std::floor (x * ticksPerCycle), 192.0));
                if (tick != state.lastTick)
                {
                    // Divisors of the 192-tick bar: half notes (bit 4) down to 64ths (bit 4096).
                    const int divisors[] = { 96, 64, 48, 32, 24, 16, 12, 8, 6, 4, 3 };
                    for (int k = 0; k < 11; ++k)
                        if (tick % divisors[k] == 0)
                            bits |= 4 << k;
                    state.lastTick = tick;
                }
                if (x < state.lastPhase && (segCount == 1 || (ref.linked && segCount >= 2)))
                    state.lastSegment = segCount == 1 ? -1 : seg;
                state.lastPhase = x;
                if (seg != state.lastSegment)
                {
                    bits |= 1;
                    state.lastSegment = seg;
                }
                const int cell = static_cast<int> (std::floor (x * static_cast<float> (gridX))) % gridX;
                if (cell != state.lastGrid)
                {
                    bits |= 8192;
                    state.lastGrid = cell;
                }
                if (i == n)
                    state.carried |= bits;
                else
                {
                    out.triggers[static_cast<size_t> (i)] |= bits;
                    out.triggers[static_cast<size_t> (n)] |= bits;
                }
            }
            out.values[static_cast<size_t> (i)] = y;
            if (i == n - 1)
                out.lastPlace = x;
            phase += inc * speed;
            hostPhase += inc;
        }
        out.phase = phase - inc * speed;
        out.hostPhase = hostPhase - inc;
    }
    for (double* p : { &out.phase, &out.hostPhase })
    {
        if (*p < 0.0)
            *p += 1.0;
        if (*p > 1000.0)
            *p -= 1000.0;
    }
    return out;
}

bool same_bits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}
bool same_bits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}
} // namespace

// The LFO's block loop (phases, places and shape values taken for the whole block, a straight line
// and the lookup four at a time, quiet groups of trigger samples passed over) gives what the plain
// loop gives, for every block length 1..64: ramps, bent, straight and mixed multi-segment shapes,
// a vertical jump, a gap, start and speed offsets, a readahead, steps of a whole cycle and more per
// sample, backward speeds, with and without trigger codes, linked or not, seconds and bar sync,
// grids whose cells start with a tick and without,
// and phases poked between blocks onto a wrap, near 1000, below 0, beyond 2^31 and 9e15, and NaN.
TEST (SGProcessorLfoBlock, MatchesThePlainLoopBitForBit)
{
    using shape_test::Seg;
    struct Case
    {
        const char* name;
        std::vector<Seg> segs;
        float start = 0.0f;
        float speed = 1.0f;
        bool triggers = false;
        bool linked = false;
        int sync = 1; // sync mode; 2 locks the phase to the bar
        float rate = 0.3f; // Rate port value
        int grid = 16; // SG_GRID_X
        int level = 0; // level -1: a slot parameter's LFO, the identity fast kind
        double bpm = 120.0;
        float readahead = 0.0f; // seconds the LFO runs ahead (as a slide-delayed follower asks)
    };
    const std::vector<Seg> ramp = { { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f } };
    const std::vector<Seg> bent = { { 0.0f, 0.1f, 0.2f, 0.8f, 0.3f, 0.9f },
        { 0.3f, 0.9f, 0.7f, 0.1f, 0.7f, 0.2f }, { 0.7f, 0.2f, 0.4f, 0.6f, 1.0f, 0.6f } };
    const std::vector<Seg> lines = { { 0.0f, 0.1f, 0.3f, 0.3f, 0.25f, 0.9f },
        { 0.25f, 0.9f, 0.6f, 0.6f, 0.5f, 0.2f }, { 0.5f, 0.2f, 0.5f, 0.5f, 0.5f, 0.7f }, // vertical jump
        { 0.5f, 0.7f, 0.5f, 0.5f, 0.75f, 0.75f }, // identity
        { 0.75f, 0.75f, 0.2f, 0.9f, 1.0f, 0.3f } };
    // A malformed shape with a gap between its segments and one beyond 1.
    const std::vector<Seg> gapped = { { 0.0f, 0.2f, 0.3f, 0.7f, 0.3f, 0.6f },
        { 0.5f, 0.6f, 0.5f, 0.5f, 0.8f, 0.9f }, { 0.8f, 0.9f, 0.6f, 0.2f, 1.2f, 0.1f } };
    const std::vector<Case> cases = {
        { "gapped", gapped, 0.0f, 1.0f, false, false, 1, 0.2f },
        { "gapped, triggers", gapped, 0.0f, 1.0f, true, false, 1, 0.2f },
        { "ramp", ramp },
        { "ramp, triggers", ramp, 0.0f, 1.0f, true },
        // Four bars a cycle, 768 ticks: the tick is the count's remainder.
        { "ramp, triggers, bar", ramp, 0.0f, 1.0f, true, false, 2, 0.0f, 3, 0, 960.0 },
        { "ramp, triggers, fast bar, one cell", ramp, 0.0f, 1.0f, true, false, 2, 20.0f / 24.0f, 1, 0,
            400.0 },
        // Twelve ticks and seven cells a cycle: cells that start without a tick.
        { "ramp, triggers, sixteenth bar, seven cells", ramp, 0.0f, 1.0f, true, false, 2, 1.0f, 7, 0, 480.0 },
        { "ramp, triggers, backwards", ramp, 0.0f, -0.5f, true },
        { "ramp, triggers, read ahead", ramp, 0.3f, 1.0f, true, false, 1, 0.3f, 16, 0, 120.0, 0.013f },
        { "slot parameter ramp", ramp, 0.0f, 1.0f, false, false, 1, 0.3f, 16, -1 },
        { "falling line, start", { { 0.0f, 0.9f, 0.4f, 0.4f, 1.0f, 0.2f } }, 0.35f },
        { "bent, slow", bent, 0.0f, 1.0f, false, false, 1, 0.9f },
        { "bent", bent },
        { "bent, start and speed", bent, 0.6f, 2.5f },
        { "bent, a cycle and more per sample", bent, 0.0f, 60.0f, false, false, 1, 0.0f },
        { "bent, backwards", bent, 0.0f, -0.5f },
        { "bent, triggers", bent, 0.0f, 1.0f, true },
        { "bent, triggers, linked, fine grid", bent, 0.0f, 1.0f, true, true, 1, 0.3f, 64 },
        { "bent, triggers, fast", bent, 0.0f, 1.0f, true, false, 1, 0.02f, 7 },
        { "bent, triggers, a cycle and more per sample", bent, 0.2f, 60.0f, true, true, 1, 0.0f },
        { "bent, triggers, linked, backwards", bent, 0.0f, -0.7f, true, true },
        { "bent, read ahead", bent, 0.45f, 1.0f, false, false, 1, 0.3f, 16, 0, 120.0, 0.021f },
        { "lines", lines, 0.0f, 1.0f, false, false, 1, 0.15f },
        { "lines, triggers", lines, 0.0f, 1.0f, true, false, 1, 0.15f },
        { "lines, triggers, linked, bar", lines, 0.0f, 1.0f, true, true, 2, 3.0f / 24.0f, 5, 0, 960.0 },
    };
    // Phases poked onto the node before some blocks (seconds sync only: nothing else moves them).
    const double pokes[] = { 0.9995, 999.9993, -3.7, 5.0e9 + 0.25, 2.0e16, std::nan ("") };

    int compared = 0;
    for (const auto& c : cases)
    {
        Harness h;
        h.position.bpm = c.bpm;
        h.readAhead = c.readahead > 0.0f;
        SG* lfo = h.add (c.level, 0, 1);
        SG_DATA& d = *lfo->data;
        d.SG_GENERATES_KALB_TRIGS = c.triggers;
        d.SG_GRID_X = c.grid;
        d.SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (c.sync);
        d.SGC_GUI_CURRENT_IN[SG_PORT_RATE] = c.rate;
        lfo->clear_SG_LFO_SHAPE();
        auto* shape = new KALB_SHAPE_Store();
        for (const auto& g : c.segs)
            shape->push_segment (new KALB_SHAPE_SEGMENT_Store (g.x1, g.y1, g.xc, g.yc, g.x2, g.y2));
        shape->start = c.start;
        shape->speed = c.speed;
        shape->linked = c.linked;
        lfo->SG_LFO_SHAPE.push_back (shape);
        lfo->Update_Morph();
        SG_Processor* e = h.top (lfo);
        h.build();
        for (int b = 0; b < 4; ++b)
            h.block (64);

        KALB_SHAPE_Store* morphed = lfo->SG_LFO_SHAPE_MORPHED;
        ASSERT_NE (morphed, nullptr) << c.name;
        KALB_SHAPE_Store ref (morphed);
        ref.last_segment = morphed->last_segment;
        fast_Bezier& table = shape_test::table();
        PlainLfoState state;
        state.lastTick = e->last_tick;
        state.lastSegment = e->last_segment;
        state.lastGrid = e->last_grid_step;
        state.carried = e->carried_trigger;
        state.lastPhase = e->last_phase;

        const int blocks = c.sync == 1 ? 140 : 128;
        for (int b = 0; b < blocks; ++b)
        {
            const int n = 1 + (b * 37) % 64;
            if (c.sync == 1 && b >= 128)
                d.phase = d.host_phase = pokes[(b - 128) / 2];
            e->readahead = c.readahead;
            const double phase = d.phase, hostPhase = d.host_phase;
            const PlainLfoBlock want
                = plain_lfo_block (lfo, *e, ref, table, state, phase, hostPhase, n, h.readAhead);
            h.block (n);
            ASSERT_EQ (lfo->SG_LFO_SHAPE_MORPHED, morphed) << c.name;
            for (int i = 0; i <= n; ++i)
                ASSERT_TRUE (same_bits (e->values[i], want.values[static_cast<size_t> (i)]))
                    << c.name << ", block " << b << " of " << n << ", value " << i << ": " << e->values[i]
                    << " for " << want.values[static_cast<size_t> (i)];
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (h.triggers[i], want.triggers[static_cast<size_t> (i)])
                    << c.name << ", block " << b << ", word " << i;
            ASSERT_EQ (h.triggers[SG_Processor::kTriggerOr], want.triggers[static_cast<size_t> (n)])
                << c.name << ", block " << b;
            ASSERT_TRUE (same_bits (d.phase, want.phase))
                << c.name << ", block " << b << ": " << d.phase << " for " << want.phase;
            ASSERT_TRUE (same_bits (d.host_phase, want.hostPhase)) << c.name << ", block " << b;
            ASSERT_TRUE (same_bits (e->in, want.lastPlace)) << c.name << ", block " << b;
            ASSERT_TRUE (same_bits (e->out, want.values[static_cast<size_t> (n - 1)]))
                << c.name << ", block " << b;
            if (c.triggers)
            {
                ASSERT_EQ (e->last_tick, state.lastTick) << c.name << ", block " << b;
                ASSERT_EQ (e->last_segment, state.lastSegment) << c.name << ", block " << b;
                ASSERT_EQ (e->last_grid_step, state.lastGrid) << c.name << ", block " << b;
                ASSERT_EQ (e->carried_trigger, state.carried) << c.name << ", block " << b;
                ASSERT_TRUE (same_bits (e->last_phase, state.lastPhase)) << c.name << ", block " << b;
            }
            ASSERT_EQ (morphed->last_segment, ref.last_segment) << c.name << ", block " << b;
            compared += n + 1;
        }
    }
    EXPECT_GT (compared, 40000);
}
