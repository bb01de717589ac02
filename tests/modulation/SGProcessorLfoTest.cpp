// LFO mode: phase through the shape, trigger codes per bar, carried look-ahead bits, stopped host.
#include "EvaluatorHarness.h"
#include "ShapeTestUtil.h"

#include <gtest/gtest.h>

#include <map>

using eval_test::Harness;
using eval_test::rate_value;
using eval_test::sync_value;

namespace
{
// An LFO that emits trigger codes, locked to the bar with a cycle of `rateIndex`.
SG* add_trigger_lfo (Harness& h, int rateIndex, int syncMode = 2)
{
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SG_GENERATES_KALB_TRIGS = true;
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (syncMode);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = rate_value (rateIndex);
    h.top (lfo);
    h.build();
    return lfo;
}

// Counts each trigger bit over `samples` samples cut into host blocks of `hostBlock`.
std::map<int, int> count_bits (Harness& h, int samples, int hostBlock)
{
    std::map<int, int> counts;
    h.run (samples, hostBlock, [&] (int n) {
        int orOfBlock = 0;
        for (int i = 0; i < n; ++i)
        {
            for (int bit = 1; bit <= 8192; bit <<= 1)
                if (h.triggers[i] & bit)
                    ++counts[bit];
            orOfBlock |= h.triggers[i];
        }
        EXPECT_EQ (h.triggers[SG_Processor::kTriggerOr], orOfBlock);
    });
    return counts;
}
} // namespace

// One bar of 192 ticks at 120 BPM in 4/4 (88200 samples), whatever the host block length: a
// short last sub-block hands its look-ahead bits to the next block instead of losing them.
TEST (SGProcessorTriggers, BitsPerBarForHostBlocksOf64And100)
{
    struct Expect
    {
        int bit;
        int perBar;
    };
    const Expect expect[] = { { 4, 2 }, { 8, 3 }, { 16, 4 }, { 32, 6 }, { 64, 8 }, { 128, 12 }, { 256, 16 },
                              { 512, 24 }, { 1024, 32 }, { 2048, 48 }, { 4096, 64 }, { 8192, 16 } };
    for (int hostBlock : { 64, 100, 37 })
    {
        Harness h;
        add_trigger_lfo (h, 7); // one bar per cycle
        // Stop just before the next bar's first sample (whose bits would count for the next bar).
        const auto counts = count_bits (h, 88200 - 8, hostBlock);
        for (const auto& e : expect)
            EXPECT_EQ (counts.count (e.bit) ? counts.at (e.bit) : 0, e.perBar) << "bit " << e.bit << ", blocks of " << hostBlock;
        EXPECT_EQ (counts.count (1) ? counts.at (1) : 0, 1) << "a one-segment shape starts its segment once per cycle";
    }
}

TEST (SGProcessorTriggers, TwoBarCycleDoublesTheQuarters)
{
    Harness h;
    add_trigger_lfo (h, 3); // 2 bars
    const auto counts = count_bits (h, 2 * 88200 - 8, 64);
    EXPECT_EQ (counts.at (16), 8);
    EXPECT_EQ (counts.at (1), 1);
}

TEST (SGProcessorTriggers, OneSegmentShapeMarksEveryWrap)
{
    Harness h;
    add_trigger_lfo (h, 18); // 1/10 bar: ten cycles per bar
    const auto counts = count_bits (h, 88200 - 8, 64);
    EXPECT_EQ (counts.at (1), 10);
}

TEST (SGProcessorTriggers, SegmentBitAtEverySegmentStart)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SG_GENERATES_KALB_TRIGS = true;
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (2);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = rate_value (7);
    lfo->clear_SG_LFO_SHAPE();
    lfo->SG_LFO_SHAPE.push_back (shape_test::make_steps (4)); // 4 flat steps joined by 3 jumps
    lfo->Update_Morph();
    h.top (lfo);
    h.build();
    const auto counts = count_bits (h, 88200 - 8, 64);
    EXPECT_EQ (counts.at (1), 4);
}

TEST (SGProcessorLfo, FollowsItsRampShape)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (2);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = rate_value (7);
    SG_Processor* e = h.top (lfo);
    h.build();
    h.position.ppqPosition = 1.0; // a quarter into the bar
    h.block (64);
    const double inc = 1.0 / 88200.0;
    EXPECT_EQ (e->varies, 1);
    for (int i = 0; i <= 64; ++i)
        EXPECT_NEAR (e->values[i], 0.25 + i * inc, 1e-6) << i;
    EXPECT_NEAR (e->follow, 0.25 + 63 * inc, 1e-6);
    EXPECT_NEAR (lfo->data->SG_GUI_POS_FOLLOW_OUT, e->follow, 1e-7);
}

// While the host is stopped every block starts at phase 0, except in MIDI-shot sync.
TEST (SGProcessorLfo, StoppedHostPerSyncMode)
{
    struct Case
    {
        int mode;
        bool keepsRunning;
    };
    for (const Case c : { Case { 0, false }, Case { 1, false }, Case { 2, false }, Case { 3, true }, Case { 4, false } })
    {
        Harness h;
        SG* lfo = h.add (0, 0, 1);
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (c.mode);
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.5f;
        SG_Processor* e = h.top (lfo);
        h.build();
        h.position.isPlaying = false;
        h.block (64);
        h.block (64);
        if (c.keepsRunning)
        {
            EXPECT_GT (lfo->data->phase, 64 * lfo->data->phase_increment) << c.mode;
            EXPECT_GT (e->values[0], 0.0f) << c.mode;
        }
        else
        {
            EXPECT_EQ (lfo->data->phase, 0.0) << c.mode;
            EXPECT_EQ (e->values[0], 0.0f) << c.mode;
        }
    }
}

TEST (SGProcessorLfo, PhaseAbove1000IsReducedKeepingItsFraction)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.0f; // 1 ms period
    SG_Processor* e = h.top (lfo);
    h.build();
    h.block (64);
    lfo->data->phase = 1000.25 - 64 * lfo->data->phase_increment;
    h.block (64);
    EXPECT_LT (lfo->data->phase, 1.0);
    EXPECT_NEAR (lfo->data->phase, 0.25, 1e-9);
    EXPECT_NEAR (e->values[63], 0.25 - lfo->data->phase_increment, 1e-3);
}

TEST (SGProcessorLfo, RetriggerJumpsWithoutDeclick)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    SG* trig = h.add (0, 1, 0);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.7f;
    lfo->data->SGC_P[SG_PORT_RETRIG] = 1;
    SG_Processor* e = h.top (lfo);
    h.build();
    for (int b = 0; b < 100; ++b)
        h.block (64);
    const float before = e->values[63];
    // The jump lands on the resync point (0) plus the host phase's offset from its grid of
    // 16 steps per cycle length (mult_values[k] * 16), so the LFO stays on the host's grid.
    const double hp = lfo->data->host_phase;
    const double m = SG_Processor::mult_values[SG_Processor::rate_index_of (0.7f)] * 16.0;
    const double p = hp - std::floor (hp);
    double b = std::floor ((p + 1.0) * m + 0.5) / m;
    if (b >= 1.0)
        b -= 1.0;
    double expected = p - b;
    if (expected < 0.0)
        expected += 1.0;
    trig->data->SG_GUI_POS_CURRENT_IN = 1.0f; // rises above 0.95
    h.block (64);
    EXPECT_NEAR (e->values[0], expected, 1e-5);
    EXPECT_GT (std::fabs (e->values[0] - before), 0.01f) << "passed on as a jump";
    EXPECT_TRUE (lfo->data->retrig_latch);
}

// A morph position that a wired input keeps moving rebuilds the morphed shape in place.
TEST (SGProcessorLfo, MovingMorphReusesTheMorphedShapeStorage)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (1);
    lfo->data->SGC_P[SG_PORT_MORPH] = 1;
    lfo->clear_SG_LFO_SHAPE();
    lfo->SG_LFO_SHAPE.push_back (shape_test::make_shape ({ { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f } }));
    lfo->SG_LFO_SHAPE.push_back (shape_test::make_shape ({ { 0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f } }));
    lfo->Update_Morph();
    SG* morph = h.add (0, 1, 1);
    morph->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (1);
    morph->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.6f;
    SG_Processor* e = h.top (lfo);
    h.build();
    h.block (64);
    const KALB_SHAPE_Store* shape = lfo->SG_LFO_SHAPE_MORPHED;
    const KALB_SHAPE_SEGMENT_Store* segment = shape->segments[0];
    float lastPosition = lfo->data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH];
    int moves = 0;
    for (int b = 0; b < 50; ++b)
    {
        h.block (64);
        moves += lfo->data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH] != lastPosition ? 1 : 0;
        lastPosition = lfo->data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH];
        EXPECT_EQ (lfo->SG_LFO_SHAPE_MORPHED, shape);
        EXPECT_EQ (lfo->SG_LFO_SHAPE_MORPHED->segments[0], segment);
    }
    EXPECT_GT (moves, 40);
    // The mix at the position the LFO saw: y1 moves from 0 towards 1 with the eased weight.
    EXPECT_NEAR (shape->segments[0]->y1, SG::eased_morph_weight (lastPosition), 1e-5f);
    EXPECT_EQ (e->varies, 1);
}

// A master-connected LFO writes one display entry per feed period, alternating between the two
// entries; strength min(2, 1.8 |change| + 1) while playing, then both decay as (0.97 s)^2.
TEST (SGProcessorLfo, DisplayFeedForMasterKnobs)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (2);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = rate_value (7);
    lfo->data->SG_IS_CONNECTED_TO_MASTER = true;
    lfo->data->display_feed_period = 32;
    SG_Processor* e = h.top (lfo);
    h.build();
    h.block (64); // two entries: the second one written last
    const SG_DATA& d = *lfo->data;
    EXPECT_TRUE (d.feed_request);
    EXPECT_EQ (d.display_feed_count, 0);
    EXPECT_EQ (d.display_feed_last, 0);
    EXPECT_FLOAT_EQ (d.display_feed[0], e->in);
    EXPECT_FLOAT_EQ (d.display_feed[1], e->follow);
    const float s = std::min (2.0f, 1.8f * std::fabs (e->follow - e->follow) + 1.0f); // same value twice
    EXPECT_NEAR (d.display_feed[2], (0.97f * s) * (0.97f * s), 1e-6f);
    h.position.isPlaying = false;
    h.block (64);
    EXPECT_EQ (lfo->data->display_feed[2], 0.0f);
}

// RETIME warps the phase through the "Other" LFO's shape: at the same rate (ratio 1) a falling
// Other shape mirrors the phase, so the ramp plays backwards.
TEST (SGProcessorLfo, RetimeWarpsThePhaseThroughTheOtherShape)
{
    Harness h;
    auto makeLfo = [&] (int generator) {
        SG* s = h.add (0, generator, 1);
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (1);
        s->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.4f;
        return s;
    };
    SG* warped = makeLfo (0);
    SG* plain = makeLfo (1);
    SG* other = makeLfo (2);
    other->clear_SG_LFO_SHAPE();
    other->SG_LFO_SHAPE.push_back (shape_test::make_shape ({ { 0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f } }));
    other->Update_Morph();
    warped->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = eval_test::proc_value (21);
    warped->data->SGC_P[SG_PORT_OTHER] = 2;
    SG_Processor* w = h.top (warped);
    SG_Processor* p = h.top (plain);
    h.build();
    for (int b = 0; b < 20; ++b)
        h.block (64);
    EXPECT_EQ (w->operation_index, 21);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (w->values[i], 1.0f - p->values[i], 1e-5f) << i;
}

namespace
{
// What a bent three-segment shape at about 1 ms per cycle gave over three blocks.
struct BentRun
{
    int segmentBits = 0; // samples that carry the segment-start bit
    double cycles = 0.0; // cycles run through
};

// An LFO runs that bent shape (several wraps per block), with or without trigger codes: every
// value of three blocks must be the shape read at the running phase.
BentRun run_bent_lfo (bool triggers)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    lfo->data->SG_GENERATES_KALB_TRIGS = triggers;
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = sync_value (1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.05f; // about 1 ms per cycle: several wraps per block
    lfo->clear_SG_LFO_SHAPE();
    lfo->SG_LFO_SHAPE.push_back (shape_test::make_shape ({ { 0.0f, 0.1f, 0.2f, 0.8f, 0.3f, 0.9f },
                                                           { 0.3f, 0.9f, 0.7f, 0.1f, 0.7f, 0.2f },
                                                           { 0.7f, 0.2f, 0.4f, 0.6f, 1.0f, 0.6f } }));
    lfo->Update_Morph();
    SG_Processor* e = h.top (lfo);
    h.build();
    h.block (64);
    KALB_SHAPE_Store reference (lfo->SG_LFO_SHAPE[0]);
    BentRun run;
    for (int b = 0; b < 3; ++b)
    {
        const double phase = lfo->data->phase;
        const double inc = lfo->data->phase_increment;
        h.block (64);
        for (int i = 0; i <= 64; ++i)
        {
            const double x = phase + i * inc + 1.0;
            const float expected = reference.get_value_at_X_Position (static_cast<float> (x - std::floor (x)), eval_test::curves());
            EXPECT_NEAR (e->values[i], expected, 1e-5f) << (triggers ? "with" : "without") << " triggers, " << b << ":" << i;
            if (i < 64 && (h.triggers[i] & 1) != 0)
                ++run.segmentBits;
        }
        run.cycles += 64 * inc;
    }
    return run;
}
} // namespace

// A bent multi-segment shape: every value is the shape read at the running phase.
TEST (SGProcessorLfo, BentShapeReadAtTheRunningPhase)
{
    EXPECT_GT (run_bent_lfo (false).cycles, 3.0);
}

// The same bent shape in an LFO that emits trigger codes (its own loop finds the segments, for
// the segment bits): every value is still the shape read at the running phase, and every segment
// start of a cycle marks its sample.
TEST (SGProcessorTriggers, BentShapeReadAtTheRunningPhase)
{
    const BentRun run = run_bent_lfo (true);
    // Three segments per cycle: about three bits per cycle run through.
    EXPECT_NEAR (run.segmentBits, 3.0 * run.cycles, 3.0);
    EXPECT_GT (run.cycles, 3.0);
}
