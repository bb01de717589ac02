// Follow mode (slides, inertia, de-click, constant blocks), envelope mode and wave mode.
#include "EvaluatorHarness.h"
#include "ShapeTestUtil.h"

#include <gtest/gtest.h>

using eval_test::Harness;

namespace
{
// A master knob in follow mode without source: its input is its knob value (current in).
struct Knob
{
    Harness h;
    SG* node = h.add (0, 0, 0);
    SG_Processor* e = h.top (node);

    explicit Knob (float up = 0.0f, float down = 0.0f, float inertia = 0.0f)
    {
        node->data->SGC_GUI_CURRENT_IN[SG_PORT_UP] = up;
        node->data->SGC_GUI_CURRENT_IN[SG_PORT_DOWN] = down;
        node->data->SGC_GUI_CURRENT_IN[SG_PORT_INERTIA] = inertia;
        h.build();
    }
    void turn (float v, int n = 64)
    {
        node->data->SG_GUI_POS_CURRENT_IN = v;
        h.block (n);
    }
};
} // namespace

// Slide step = 1 / (rate * 8 v^4): an Up of 0 jumps in one sample, an Up of 1 rises fully in 8 s.
TEST (SGProcessorFollow, UpSlideStepFromPortValueAndRate)
{
    struct Case
    {
        float up;
        double rate;
        double step;
    };
    const Case cases[] = {
        { 0.0f, 44100.0, 1.0 },
        { 1.0f, 44100.0, 1.0 / (44100.0 * 8.0) },
        { 0.5f, 48000.0, 1.0 / (48000.0 * 0.5) },
        { 1.0f, 192000.0, 1.0 / (192000.0 * 8.0) },
    };
    for (const auto& c : cases)
    {
        Knob k (c.up);
        k.h.rate = c.rate;
        k.turn (1.0f);
        EXPECT_NEAR (k.e->up_step, c.step, c.step * 1e-6) << c.up << " at " << c.rate;
        EXPECT_NEAR (k.e->values[0], std::min (1.0, c.step), 1e-6);
        EXPECT_NEAR (k.e->values[63], std::min (1.0, 64 * c.step), 1e-5);
        EXPECT_EQ (k.e->varies, c.step < 1.0 ? 1 : 0);
    }
}

TEST (SGProcessorFollow, SampleRateChangeRecomputesTheSlide)
{
    Knob k (1.0f);
    k.turn (1.0f);
    EXPECT_NEAR (k.e->up_step, 1.0 / (44100.0 * 8.0), 1e-12);
    k.h.rate = 192000.0;
    k.turn (1.0f);
    EXPECT_NEAR (k.e->up_step, 1.0 / (192000.0 * 8.0), 1e-12);
}

TEST (SGProcessorFollow, DownSlideFallsAtItsOwnStep)
{
    Knob k (0.0f, 1.0f);
    k.turn (1.0f);
    EXPECT_EQ (k.e->follow, 1.0f);
    k.turn (0.0f);
    // The fall is de-clicked; the running follow value is not.
    EXPECT_NEAR (k.e->follow, 1.0 - 64.0 / (44100.0 * 8.0), 1e-5); // float steps near 1
}

TEST (SGProcessorFollow, SettledKnobIsOneConstantValue)
{
    Knob k;
    k.turn (0.6f);
    k.turn (0.6f);
    EXPECT_EQ (k.e->varies, 0);
    EXPECT_FLOAT_EQ (k.e->values[0], 0.6f);
    EXPECT_FLOAT_EQ (k.node->data->SG_GUI_POS_FOLLOW_OUT, 0.6f);
    EXPECT_TRUE (k.node->data->changed);
}

// A fall from 0.8 to 0.2 at a block start: value 0 stays 0.8 and the offset of 0.6 shrinks by
// 0.6 / 64 per sample; a rise gets no offset.
TEST (SGProcessorFollow, FallIsDeclickedRiseIsNot)
{
    Knob k;
    k.turn (0.8f);
    k.turn (0.8f);
    k.turn (0.2f);
    EXPECT_EQ (k.e->varies, 1);
    EXPECT_NEAR (k.e->values[0], 0.8f, 1e-6f);
    for (int i = 1; i < 64; ++i)
        EXPECT_NEAR (k.e->values[i], 0.2 + 0.6 - i * 0.6 / 64.0, 1e-6) << i;
    EXPECT_NEAR (k.e->values[64], 0.2f, 1e-6f);
    k.turn (0.8f);
    for (int i = 0; i <= 64; ++i)
        EXPECT_FLOAT_EQ (k.e->values[i], 0.8f);
}

TEST (SGProcessorFollow, DeclickLeftOutForPlainRampOnSwitchKinds)
{
    Knob k;
    k.node->data->SG_GUI_SHOWS_AS = 2;
    k.turn (0.8f);
    k.turn (0.2f);
    EXPECT_FLOAT_EQ (k.e->values[0], 0.2f);
}

// Inertia: the velocity starts at 0, so sample 0 holds, then it accelerates by k * |w - up|:
// w1 = k, w2 = 2k - k^2 (up step 1), with k = 1 / (rate * 8 v^4).
TEST (SGProcessorFollow, InertiaAccelerates)
{
    Knob k (0.0f, 0.0f, 0.5f);
    k.turn (1.0f);
    const double s = 1.0 / (44100.0 * 0.5);
    EXPECT_NEAR (k.e->inertia_step, s, 1e-9);
    EXPECT_EQ (k.e->values[0], 0.0f);
    EXPECT_NEAR (k.e->values[1], s, 1e-7);
    EXPECT_NEAR (k.e->values[2], s + (2 * s - s * s), 1e-7);
    for (int i = 1; i <= 64; ++i)
        EXPECT_GE (k.e->values[i], k.e->values[i - 1]);
}

TEST (SGProcessorFollow, FollowerOfAMovingParentTracksItsValues)
{
    Harness h;
    SG* lfo = h.add (0, 3, 1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
    SG* f = h.add (-1, 0, 0, 1);
    f->data->CONNECTED_TO_PARENT_SG = 3;
    f->data->CONNECTED_TO_PARENT_LV = 0;
    SG_Processor* e = h.top (f);
    h.build();
    h.block (64);
    h.block (64);
    ASSERT_NE (e->parent, nullptr);
    EXPECT_EQ (e->varies, 1);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (e->values[i], e->parent->values[i]) << "identity curve without slides";
    EXPECT_FLOAT_EQ (f->data->SGC_GUI_FOLLOW_OUT[0], e->follow);
}

class SGProcessorEnvelope : public ::testing::Test
{
protected:
    Harness h;
    SG* env = h.add (0, 0, 3);
    SG* sustain = h.add (0, 1, 0);
    SG_Processor* e = h.top (env);
    void SetUp() override
    {
        env->data->SGC_P[SG_PORT_S] = 1;
        sustain->data->SG_GUI_POS_CURRENT_IN = 1.0f;
        h.build();
    }
};

TEST_F (SGProcessorEnvelope, WithoutGateItStaysAtZero)
{
    h.block (64);
    EXPECT_EQ (e->varies, 0);
    EXPECT_EQ (e->values[0], 0.0f);
}

TEST_F (SGProcessorEnvelope, GateRunsAttackHoldAndRelease)
{
    h.gateValue = 60;
    h.block (64);
    EXPECT_EQ (e->varies, 1);
    EXPECT_EQ (e->values[0], 0.0f);
    EXPECT_GT (e->values[63], e->values[1]);
    for (int b = 0; b < 5; ++b) // the attack lasts 221 samples
        h.block (64);
    // Sustain at full level for the whole block: one value, exactly 1.
    EXPECT_EQ (e->varies, 0);
    EXPECT_EQ (e->values[0], 1.0f);
    h.gateValue = -1;
    h.block (64);
    EXPECT_EQ (e->varies, 1);
    EXPECT_LT (e->values[63], e->values[0]);
    for (int b = 0; b < 200; ++b)
        h.block (64);
    EXPECT_EQ (e->varies, 0);
    EXPECT_EQ (e->values[0], 0.0f);
}

TEST_F (SGProcessorEnvelope, WiredAttackSetsTheTime)
{
    SG* attack = h.add (0, 2, 0);
    attack->data->SG_GUI_POS_CURRENT_IN = 0.5f; // 32 * 0.0625 + 0.001 = 2.001 s
    env->data->SGC_P[SG_PORT_A] = 2;
    h.rebuilt = true;
    h.build();
    h.gateValue = 1;
    h.block (64);
    h.block (64);
    // 2.001 s of attack: after 128 samples the level is still far below full.
    EXPECT_LT (e->values[63], 0.05f);
    EXPECT_GT (e->values[63], 0.0f);
}

TEST (SGProcessorWave, WithoutParentKeepsItsValues)
{
    Harness h;
    SG_Processor* e = h.top (h.add (0, 0, 4));
    h.build();
    for (int i = 0; i < 65; ++i)
        e->values[i] = 0.01f * i;
    e->varies = 1;
    h.block (64);
    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (e->values[i], 0.01f * i);
}

TEST (SGProcessorWave, CopiesAVaryingParent)
{
    Harness h;
    SG* lfo = h.add (0, 3, 1);
    lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
    SG* w = h.add (0, 0, 4);
    w->data->CONNECTED_TO_PARENT_SG = 3;
    w->data->CONNECTED_TO_PARENT_LV = 0;
    SG_Processor* e = h.top (w);
    h.build();
    h.block (64);
    ASSERT_NE (e->parent, nullptr);
    EXPECT_EQ (e->varies, 1);
    for (int i = 0; i <= 64; ++i)
        EXPECT_EQ (e->values[i], e->parent->values[i]);
}

// A follower that a slide delays asks its ":READAHEAD:" LFO to run ahead by the slide time
// (up to 0.05 s; longer slides ask for 0.1 - t, at least 0).
TEST (SGProcessorFollow, ReadaheadRequestToTheLfo)
{
    struct Case
    {
        float up;
        double seconds;
    };
    for (const Case c : { Case { 0.2f, 8.0 * 0.0016 }, Case { 0.3f, 0.1 - 8.0 * 0.0081 }, Case { 0.5f, 0.0 } })
    {
        Harness h;
        h.readAhead = true;
        SG* lfo = h.add (0, 3, 1);
        lfo->data->SG_GUI_SHOWS_AS = 5;
        std::strcpy (lfo->data->SG_FINAL_LABEL, "Rate:READAHEAD:");
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
        SG* f = h.add (-1, 0, 0, 1);
        f->data->CONNECTED_TO_PARENT_SG = 3;
        f->data->CONNECTED_TO_PARENT_LV = 0;
        f->data->SGC_GUI_CURRENT_IN[SG_PORT_UP] = c.up;
        SG_Processor* e = h.top (f);
        h.build();
        h.block (64);
        ASSERT_NE (e->parent, nullptr);
        EXPECT_NEAR (e->parent->readahead, c.seconds, 1e-6) << c.up;
        EXPECT_EQ (lfo->data->tag_cache[1], 1);
    }
}

// A follower whose input moves reads its shape at every sample as a follower whose input stands
// reads it at its one value, whatever the shape's form: one or two straight lines, two lines that
// leave no room for the second, bent segments, a start and speed that move x first, and the
// shapes of the fast kinds. The moving follower's input is an LFO wired into its "In" port; its
// value at the block's last sample (`in`, `out`) and at the look-ahead sample (values[64], no
// slide) are compared with the standing follower's out for the same x, bit for bit.
TEST (SGProcessorFollow, MovingInputReadsTheShapeAsAStandingOne)
{
    using shape_test::Seg;
    struct Case
    {
        const char* name;
        std::vector<Seg> segs;
        float start = 0.0f;
        float speed = 1.0f;
    };
    const Case cases[] = {
        { "one line", { { 0.0f, 0.2f, 0.3f, 0.3f, 1.0f, 0.9f } } },
        { "one line, start and speed", { { 0.0f, 0.2f, 0.3f, 0.3f, 1.0f, 0.9f } }, 0.25f, 2.0f },
        { "two lines", { { 0.0f, 0.1f, 0.5f, 0.5f, 0.4f, 0.8f }, { 0.4f, 0.8f, 0.2f, 0.2f, 1.0f, 0.3f } } },
        { "two lines, start", { { 0.0f, 0.1f, 0.5f, 0.5f, 0.4f, 0.8f }, { 0.4f, 0.8f, 0.2f, 0.2f, 1.0f, 0.3f } }, 0.6f },
        { "two lines, the first to 1", { { 0.0f, 0.1f, 0.5f, 0.5f, 1.0f, 0.8f }, { 1.0f, 0.8f, 0.5f, 0.5f, 1.0f, 0.2f } } },
        { "bent", { { 0.0f, 0.1f, 0.2f, 0.8f, 0.3f, 0.9f }, { 0.3f, 0.9f, 0.7f, 0.1f, 0.7f, 0.2f },
                    { 0.7f, 0.2f, 0.4f, 0.6f, 1.0f, 0.6f } } },
        { "bent, speed", { { 0.0f, 0.1f, 0.2f, 0.8f, 0.6f, 0.9f }, { 0.6f, 0.9f, 0.9f, 0.1f, 1.0f, 0.2f } }, 0.0f, 3.0f },
        { "fast: identity", { { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f } } },
        { "fast: inverse", { { 0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f } } },
        { "fast: line", { { 0.0f, 0.2f, 0.5f, 0.5f, 1.0f, 0.7f } } },
    };
    const auto give_shape = [] (SG* node, const Case& c) {
        node->clear_SG_LFO_SHAPE();
        auto* shape = new KALB_SHAPE_Store();
        for (const auto& g : c.segs)
            shape->push_segment (new KALB_SHAPE_SEGMENT_Store (g.x1, g.y1, g.xc, g.yc, g.x2, g.y2));
        shape->start = c.start;
        shape->speed = c.speed;
        node->SG_LFO_SHAPE.push_back (shape);
        node->Update_Morph();
    };
    for (const auto& c : cases)
    {
        Harness h;
        SG* lfo = h.add (0, 0, 1);
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = 0.1f; // a few ms per cycle: every x in a few blocks
        SG* moving = h.add (0, 1, 0);
        moving->data->SGC_P[SG_PORT_IN] = 0;
        give_shape (moving, c);
        SG_Processor* e = h.top (moving);
        h.build();
        ASSERT_NE (e->wired[SG_PORT_IN], nullptr) << c.name;

        Harness r;
        SG* standing = r.add (0, 1, 0);
        give_shape (standing, c);
        SG_Processor* s = r.top (standing);
        r.build();
        const auto read_standing = [&] (float x) {
            standing->data->SG_GUI_POS_CURRENT_IN = x;
            r.rebuilt = true; // the preparation takes the knob value as in
            r.block (64);
            return s->out;
        };

        int compared = 0;
        for (int b = 0; b < 40; ++b)
        {
            h.block (64);
            if (e->wired[SG_PORT_IN]->varies == 0)
                continue;
            ASSERT_EQ (e->varies, 1) << c.name;
            const float last = e->out, lastIn = e->in, ahead = e->values[64];
            const float aheadIn = e->wired[SG_PORT_IN]->values[64];
            EXPECT_EQ (lastIn, e->wired[SG_PORT_IN]->values[63]) << c.name;
            EXPECT_EQ (last, read_standing (lastIn)) << c.name << " at " << lastIn;
            EXPECT_EQ (ahead, read_standing (aheadIn)) << c.name << " at " << aheadIn;
            ++compared;
        }
        EXPECT_GE (compared, 30) << c.name;
    }
}
