// Operations of the "Proc" port.
#include "EvaluatorHarness.h"

#include <gtest/gtest.h>

using eval_test::Harness;
using eval_test::proc_value;

namespace
{
// A constant knob x with constant "Other" o and "Mixer" m sources, running operation op.
struct OpRig
{
    Harness h;
    SG* node = h.add (0, 0, 0);
    SG* other = h.add (0, 1, 0);
    SG* mixer = h.add (0, 2, 0);
    SG_Processor* e = h.top (node);

    OpRig (int op, float x, float o, float m, bool wireOther = true, bool wireMixer = true)
    {
        // The operation is read from the follow out, the preparation's time class from the knob.
        node->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = node->data->SGC_GUI_CURRENT_IN[SG_PORT_PROC] = proc_value (op);
        node->data->SG_GUI_POS_CURRENT_IN = x;
        other->data->SG_GUI_POS_CURRENT_IN = o;
        mixer->data->SG_GUI_POS_CURRENT_IN = m;
        if (wireOther)
            node->data->SGC_P[SG_PORT_OTHER] = 1;
        if (wireMixer)
            node->data->SGC_P[SG_PORT_MIXER] = 2;
        h.build();
    }
    void blocks (int count)
    {
        for (int b = 0; b < count; ++b)
            h.block (64);
    }
};
} // namespace

TEST (SGProcessorOps, ConstantOperandsGiveOneValue)
{
    struct Case
    {
        int op;
        float x, o, m;
        float expected;
    };
    const Case cases[] = {
        { 1, 0.3f, 0.4f, 0.5f, 0.7f },    { 1, 0.8f, 0.5f, 0.5f, 1.0f },   // clamp(x + o)
        { 2, 0.3f, 0.4f, 0.5f, 0.2f },                                     // x + o - 0.5
        { 3, 0.3f, 0.4f, 0.5f, 0.0f },    { 3, 0.7f, 0.2f, 0.5f, 0.5f },
        { 4, 0.3f, 0.4f, 0.5f, 0.4f },
        { 5, 0.5f, 0.5f, 0.5f, 0.25f },
        { 6, 0.9f, 0.0f, 0.5f, 0.5f },    { 6, 0.9f, 1.0f, 0.5f, 0.9f },   // MultBi: o = 0 gives 0.5, o = 1 gives x
        { 7, 0.5f, 0.5f, 0.5f, 0.75f },
        { 8, 0.3f, 0.4f, 0.5f, 0.3f },    { 9, 0.3f, 0.4f, 0.5f, 0.4f },
        { 14, 0.0f, 1.0f, 0.25f, 0.25f },                                  // m o + (1 - m) x
        { 15, 0.0f, 1.0f, 0.25f, 0.5f },                                   // sqrt(m) = 0.5
        { 16, 0.3f, 0.4f, 0.25f, 0.5f },                                   // o * 0.5 + x * 1
        { 18, 0.005f, 0.5f, 0.5f, 0.2525f },
        { 19, 0.05f, 0.5f, 0.5f, 0.25f },
        { 20, 0.6f, 0.5f, 0.5f, 0.3f },                                    // Derive, constant: (1 - o) x
        { 21, 0.3f, 0.9f, 0.5f, 0.3f },                                    // RETIME: unchanged here
        { 22, 0.3f, 1.0f, 0.5f, 0.7f },   { 22, 0.3f, 0.5f, 0.5f, 0.5f },  // Invert
        { 24, 0.8f, 1.0f, 0.5f, 0.05f },
        { 28, 0.9f, 0.75f, 0.5f, 0.7f },
        { 29, 0.3f, 0.9f, 0.5f, 0.3f },
        { 30, 0.3f, 0.8f, 0.5f, 0.5f },
        { 34, 0.5f, 0.75f, 0.75f, 0.75f },                                 // x + 4 (m - .5)(o - .5)
        { 35, 0.2f, 0.8f, 0.75f, 0.5f },  { 35, 0.2f, 0.8f, 0.25f, 0.2f }, { 35, 0.2f, 0.8f, 0.5f, 0.2f },
        { 37, 0.3f, 0.8f, 0.5f, 0.9f },
        { 39, 0.5f, 0.4f, 0.0f, 0.5f },   { 39, 0.5f, 0.4f, 1.0f, 0.2f },  // CF MULT: m = 0 gives x, m = 1 x o
        { 40, 0.3f, 0.9f, 0.5f, 0.3f },   { 47, 0.3f, 0.9f, 0.5f, 0.3f },
        { 25, 0.6f, 0.0f, 0.5f, 0.6f },                                    // DELAY, no delay, Mixer 0.5: x
        { 25, 0.6f, 0.0f, 0.75f, 0.3f },                                   // clamp(0.5 x)
    };
    for (const auto& c : cases)
    {
        OpRig r (c.op, c.x, c.o, c.m);
        r.blocks (3);
        EXPECT_EQ (r.e->operation_index, c.op);
        EXPECT_EQ (r.e->varies, 0) << "op " << c.op;
        EXPECT_NEAR (r.e->values[0], c.expected, 1e-5f) << "op " << c.op << " x " << c.x << " o " << c.o << " m " << c.m;
        EXPECT_NEAR (r.node->data->SG_GUI_POS_FOLLOW_OUT, c.expected, 1e-5f) << "op " << c.op;
    }
}

TEST (SGProcessorOps, MissingOtherFallsBackPerOperation)
{
    // "+" reads the stored port follow out 15; "CrossFade" reads 0.5.
    OpRig plus (1, 0.2f, 0.0f, 0.5f, false, false);
    plus.node->data->SGC_GUI_FOLLOW_OUT[SG_PORT_OTHER] = 0.3f;
    plus.blocks (2);
    EXPECT_NEAR (plus.e->values[0], 0.5f, 1e-6f);
    OpRig fade (14, 0.2f, 0.0f, 0.5f, false, false);
    fade.blocks (2);
    EXPECT_NEAR (fade.e->values[0], 0.5f * 0.5f + 0.5f * 0.2f, 1e-6f);
}

TEST (SGProcessorOps, InputLevelOperationsReadTheAudio)
{
    OpRig input (10, 0.0f, 0.0f, 0.5f);
    std::fill (std::begin (input.h.left), std::end (input.h.left), 0.5f);
    std::fill (std::begin (input.h.right), std::end (input.h.right), 0.5f);
    input.h.left[10] = -1.0f;
    input.blocks (1);
    EXPECT_FLOAT_EQ (input.e->values[0], 0.75f);           // (L + R) / 4 + 0.5
    EXPECT_FLOAT_EQ (input.e->values[10], 0.375f);
    EXPECT_EQ (input.e->varies, 1);

    OpRig level (11, 0.0f, 0.0f, 0.5f);
    std::fill (std::begin (level.h.left), std::end (level.h.left), 0.5f);
    std::fill (std::begin (level.h.right), std::end (level.h.right), -0.3f);
    level.h.left[5] = 3.0f;
    level.blocks (1);
    EXPECT_FLOAT_EQ (level.e->values[0], 0.4f);             // (|L| + |R|) / 2
    EXPECT_FLOAT_EQ (level.e->values[5], 1.0f);
}

TEST (SGProcessorOps, PlayStopFollowsTheTransport)
{
    OpRig r (23, 0.4f, 0.0f, 0.5f);
    r.blocks (2);
    EXPECT_EQ (r.e->values[0], 1.0f);
    EXPECT_EQ (r.e->varies, 0);
    r.h.position.isPlaying = false;
    r.blocks (1);
    EXPECT_EQ (r.e->values[0], 0.0f);
}

TEST (SGProcessorOps, DelayAtFullMixerOutputsOnlyTheDelayedSignal)
{
    // Other 0.5 at 44100 Hz: a delay of (int)(44100 * 2 * 0.5) = 44100 samples.
    OpRig r (25, 0.0f, 0.5f, 1.0f);
    r.blocks (1);
    r.node->data->SG_GUI_POS_CURRENT_IN = 0.8f;
    r.blocks (1); // the step to 0.8 enters the line
    EXPECT_EQ (r.e->delay_length, 44100);
    EXPECT_EQ (r.e->values[0], 0.0f);
    int seen = -1;
    for (int b = 0; b < 700 && seen < 0; ++b)
    {
        r.blocks (1);
        for (int i = 0; i < 64; ++i)
            if (r.e->values[i] > 0.7f)
            {
                seen = (b + 1) * 64 + i;
                break;
            }
    }
    EXPECT_EQ (seen, 44100);
}

TEST (SGProcessorOps, InvertAtHalfIsConstantAlsoForAMovingInput)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    SG* other = h.add (0, 1, 0);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
    lfo->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = proc_value (22);
    lfo->data->SGC_P[SG_PORT_OTHER] = 1;
    other->data->SG_GUI_POS_CURRENT_IN = 0.5f;
    SG_Processor* e = h.top (lfo);
    h.build();
    h.block (64);
    h.block (64);
    EXPECT_EQ (e->varies, 0);
    EXPECT_FLOAT_EQ (e->values[0], 0.5f);
}

TEST (SGProcessorOps, LfoSwitchTakesTheConstantParentWhereOtherIsLow)
{
    Harness h;
    SG* parent = h.add (0, 5, 0);
    parent->data->SG_GUI_POS_CURRENT_IN = 0.2f;
    SG* n = h.add (0, 0, 0);
    n->data->CONNECTED_TO_PARENT_SG = 5;
    n->data->CONNECTED_TO_PARENT_LV = 0;
    n->clear_SG_LFO_SHAPE();
    n->SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store());
    n->SG_LFO_SHAPE[0]->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f)); // 1 - x
    n->Update_Morph();
    n->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = proc_value (26);
    n->data->SGC_P[SG_PORT_OTHER] = 1;
    SG* sweep = h.add (0, 1, 1); // 1 ms saw: sweeps 0..1 within a block
    sweep->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
    sweep->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.0f;
    SG_Processor* e = h.top (n);
    h.build();
    h.block (64);
    h.block (64);
    SG_Processor* o = e->wired[SG_PORT_OTHER];
    ASSERT_NE (o, nullptr);
    ASSERT_EQ (o->varies, 1);
    EXPECT_EQ (e->varies, 1);
    for (int i = 0; i <= 64; ++i)
        EXPECT_FLOAT_EQ (e->values[i], o->values[i] < 0.5f ? 0.2f : 0.8f) << i;
}

TEST (SGProcessorOps, QuantTrigWithOtherAtZeroHoldsNothing)
{
    Harness h;
    SG* parent = h.add (0, 5, 0);
    parent->data->SG_GUI_POS_CURRENT_IN = 0.2f;
    SG* n = h.add (0, 0, 0);
    n->data->CONNECTED_TO_PARENT_SG = 5;
    n->data->CONNECTED_TO_PARENT_LV = 0;
    n->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = proc_value (33);
    n->data->SGC_P[SG_PORT_OTHER] = 1;
    h.add (0, 1, 0);
    SG_Processor* e = h.top (n);
    h.build();
    h.block (64);
    h.block (64);
    EXPECT_FLOAT_EQ (e->values[0], 0.2f);
    EXPECT_LT (e->held_value, 0.0f);
}

TEST (SGProcessorOps, NoteNumberRemembersTheFirstNote)
{
    OpRig r (38, 0.1f, 0.0f, 0.5f);
    r.h.note = 60.0f / 127.0f;
    r.blocks (2);
    EXPECT_FLOAT_EQ (r.e->values[0], 60.0f / 127.0f);
    EXPECT_EQ (r.e->varies, 0);
}

TEST (SGProcessorOps, VelocityWithoutNotesIsOne)
{
    OpRig r (36, 0.1f, 0.0f, 0.5f);
    r.blocks (2);
    EXPECT_FLOAT_EQ (r.e->values[0], 1.0f);
    EXPECT_EQ (r.e->varies, 0);
}

// The CHAOS walk restarts on beat-relevant changes only: a Rate that follows a moving source in
// seconds sync changes the phase increment every block, and the walk must keep running.
TEST (SGProcessorOps, ChaosIsNotRestartedByAMovingRate)
{
    Harness h;
    SG* n = h.add (0, 0, 1);
    n->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
    n->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = proc_value (27);
    n->data->SGC_P[SG_PORT_RATE] = 1;
    SG* rate = h.add (0, 1, 1); // a moving rate
    rate->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
    rate->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.3f;
    SG_Processor* e = h.top (n);
    h.build();
    h.position.ppqPosition = 0.5; // mid-beat: a restart would set a countdown of about 11025 samples
    h.block (64);
    const int64_t start = n->data->chaos.countdown;
    ASSERT_GT (start, 10000);
    double increment = n->data->phase_increment;
    for (int b = 1; b <= 5; ++b)
    {
        h.block (64);
        EXPECT_NE (n->data->phase_increment, increment);
        increment = n->data->phase_increment;
        EXPECT_EQ (n->data->chaos.countdown, start - 64 * b) << "block " << b;
    }
    EXPECT_EQ (e->varies, 1);
    for (int i = 0; i <= 64; ++i)
    {
        EXPECT_GE (e->values[i], 0.0f);
        EXPECT_LE (e->values[i], 1.0f);
    }
    h.position.isPlaying = false;
    h.block (64);
    EXPECT_EQ (e->values[0], 0.0f);
    EXPECT_EQ (e->varies, 0);
}

// QUANT.TRIG holds its parent's value at every trigger of the chosen mask: with choice 3 (mask
// 16, quarters) of a one-bar trigger LFO, the held value changes at the 2nd, 3rd and 4th quarter.
TEST (SGProcessorOps, QuantTrigHoldsOnQuarterTriggers)
{
    Harness h;
    SG* trig = h.add (0, 0, 1);
    trig->data->SG_GENERATES_KALB_TRIGS = true;
    trig->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (2);
    trig->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = eval_test::rate_value (7);
    SG* moving = h.add (0, 5, 1); // a 1 ms saw: a new value every sample
    moving->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
    moving->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.37f;
    SG* n = h.add (0, 1, 0);
    n->data->CONNECTED_TO_PARENT_SG = 5;
    n->data->CONNECTED_TO_PARENT_LV = 0;
    n->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = n->data->SGC_GUI_CURRENT_IN[SG_PORT_PROC] = proc_value (33);
    n->data->SGC_P[SG_PORT_OTHER] = 2;
    SG* choice = h.add (0, 2, 0);
    choice->data->SG_GUI_POS_CURRENT_IN = 3.0f / 13.0f;
    h.top (trig);
    SG_Processor* e = h.top (n);
    h.build();
    std::vector<int> changes;
    int sample = 0;
    float last = -1.0f;
    h.run (88200 - 8, 64, [&] (int count) {
        for (int i = 0; i < count; ++i, ++sample)
        {
            const float v = e->varies ? e->values[i] : e->values[0];
            if (sample > 0 && v != last)
                changes.push_back (sample);
            last = v;
        }
    });
    ASSERT_EQ (changes.size(), 3u);
    EXPECT_NEAR (changes[0], 22050, 1);
    EXPECT_NEAR (changes[1], 44100, 1);
    EXPECT_NEAR (changes[2], 66150, 1);
}

TEST (SGProcessorOps, VelocitySwitchesAtItsOffset)
{
    OpRig r (36, 0.1f, 0.0f, 0.5f);
    r.blocks (1);
    SG_DATA& d = *r.node->data;
    d.beat_floats[0] = 0.2f; // current velocity
    d.beat_floats[1] = 0.9f; // next velocity
    d.beat_counters[0] = 10; // switch offset in samples
    r.blocks (1);
    EXPECT_EQ (r.e->varies, 1);
    EXPECT_FLOAT_EQ (r.e->values[9], 0.2f);
    EXPECT_FLOAT_EQ (r.e->values[10], 0.9f);
    EXPECT_FLOAT_EQ (r.e->values[64], 0.9f);
    EXPECT_EQ (d.beat_counters[0], -1);
    EXPECT_FLOAT_EQ (d.beat_floats[0], 0.9f);
}

// Derive on a moving input: d = clamp((x - p) * 500 + 0.5) with p the previous sample's x, and
// the result (1 - o) x + o d; the memory carries over from the previous block's look-ahead sample.
TEST (SGProcessorOps, DeriveFollowsTheSlopeOfAMovingInput)
{
    Harness h;
    SG* lfo = h.add (0, 0, 1);
    SG* other = h.add (0, 1, 0);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 1.0f; // 8 s ramp: no wrap in the test
    lfo->data->SGC_GUI_FOLLOW_OUT[SG_PORT_PROC] = proc_value (20);
    lfo->data->SGC_P[SG_PORT_OTHER] = 1;
    other->data->SG_GUI_POS_CURRENT_IN = 0.5f;
    SG_Processor* e = h.top (lfo);
    h.build();
    for (int b = 0; b < 10; ++b)
        h.block (64);
    const double phase = lfo->data->phase;
    const double inc = lfo->data->phase_increment;
    h.block (64);
    EXPECT_EQ (e->varies, 1);
    for (int i = 0; i <= 64; ++i)
    {
        const double x = phase + i * inc;
        const double slope = std::min (1.0, std::max (0.0, inc * 500.0 + 0.5));
        EXPECT_NEAR (e->values[i], 0.5 * x + 0.5 * slope, 1e-5) << i;
    }
}
