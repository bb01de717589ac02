// The "Distortion" unit by behaviour on drawn shapes: the fold, bend and curve of its transfer
// against the shaping rules, the strength blend, the curve crossfade's length at 44.1 and 192 kHz,
// bit-exact bypasses with x4 on, blocks with a click between zero ends, the silence accumulator,
// the display curve with its level fields (also handed back through a real follow link), no
// rebuild of an unchanged shape, the aliasing that x4 removes, and bad input.

#include "../engine/SlotProcessTestSupport.h"

#include "UnitRunner.h"
#include "effects/own/Didadu_FX_Distortion.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/fast_Bezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace distortion_test
{
/// A shape from segments (x1, y1, bend x, bend y, x2, y2), with start and speed values.
std::unique_ptr<KALB_SHAPE_Store> drawn (std::vector<KALB_SHAPE_SEGMENT_Store> segments, float start = 0.0f,
                                         float speed = 1.0f)
{
    auto s = std::make_unique<KALB_SHAPE_Store>();
    for (const auto& g : segments)
        s->push_segment (new KALB_SHAPE_SEGMENT_Store (g));
    s->start = start;
    s->speed = speed;
    return s;
}

/// A bent two-segment curve through (0, 0), (0.5, 0.8) and (1, 1).
std::unique_ptr<KALB_SHAPE_Store> bent_curve (float start = 0.0f, float speed = 1.0f)
{
    return drawn ({ { 0.0f, 0.0f, 0.2f, 0.7f, 0.5f, 0.8f }, { 0.5f, 0.8f, 0.6f, 0.3f, 1.0f, 1.0f } }, start, speed);
}

/// The shaping rules, written out: gain, fold, bend through the curve table and the curve's value.
float expected_shape (float x, float strength, const KALB_SHAPE_Store& source, fast_Bezier& table)
{
    KALB_SHAPE_Store curve (&source, strength);
    const float g = source.speed;
    const float b = std::min (1.0f, std::max (0.0f, (strength * source.start + 1.0f) * 0.5f));
    const float y = g * x;
    if (! std::isfinite (y))
        return 0.0f;
    float v = std::fabs (y);
    if (v > 4.0f)
        v = 4.0f * (v / 4.0f - std::floor (v / 4.0f));
    float u = v;
    float sign = 1.0f;
    if (v > 1.0f && v <= 2.0f)
        u = 2.0f - v;
    else if (v > 2.0f && v <= 3.0f)
        u = v - 2.0f, sign = -1.0f;
    else if (v > 3.0f)
        u = 4.0f - v, sign = -1.0f;
    if (b != 0.5f)
    {
        if (u >= 0.5f)
            u = 0.5f + 0.5f * table.get_Y_01_from_X_01_DATA (2.0f * (u - 0.5f), 0, 1, 0, 1, b, b, 1, 1);
        else
            u = 0.5f * table.get_Y_01_from_X_01_DATA (2.0f * u, 0, 1, 0, 1, 1.0f - b, b, 1, 1);
    }
    const float r = sign * curve.get_value_at_X_Position (u, &table);
    return y < 0.0f ? -r : r;
}

/// One curve table for the whole file (building it is the costly part of a unit).
fast_Bezier* shared_table()
{
    static const std::unique_ptr<fast_Bezier> table = std::make_unique<fast_Bezier>();
    return table.get();
}

/// A distortion unit with its curve table and the parameter values of one block.
struct Rig
{
    fast_Bezier* const table = shared_table();
    std::unique_ptr<Didadu_FX_Distortion> own;
    Didadu_FX_Distortion* unit;
    float wet[64], mix[64];
    float strength = 1.0f;
    bool x4 = false, shaper = true, on = true;
    int displays = 0;

    explicit Rig (double rate = 44100.0, Didadu_FX_Distortion* external = nullptr)
    {
        if (external == nullptr)
            own = std::make_unique<Didadu_FX_Distortion> (rate, table);
        unit = external != nullptr ? external : own.get();
        unit->curve_table = table; // a slot built by the tests has no table of its own
        std::fill (wet, wet + 64, 1.0f);
        std::fill (mix, mix + 64, 1.0f);
    }

    /// One block; a returned display curve is counted and freed (or handed to `keep`).
    void block (float* l, float* r, int n, KALB_SHAPE_Store* shape, std::unique_ptr<KALB_SHAPE_Store>* keep = nullptr)
    {
        KALB_SHAPE_Store* d = unit->filter (l, r, shape, strength, x4, 1.0, wet, 0, shaper, 1.0f, mix, 0, on, n);
        if (d == nullptr)
            return;
        ++displays;
        if (keep != nullptr)
            keep->reset (d);
        else
            delete d;
    }
    /// Runs both channels through in blocks of 64.
    void run (std::vector<float>& l, std::vector<float>& r, KALB_SHAPE_Store* shape)
    {
        for (size_t s = 0; s < l.size(); s += 64)
            block (l.data() + s, r.data() + s, (int) std::min<size_t> (64, l.size() - s), shape);
    }
    /// The output of a constant input x after the fade-in.
    float settled (float x, KALB_SHAPE_Store* shape)
    {
        std::vector<float> l (512, x), r (512, x);
        run (l, r, shape);
        return l.back();
    }
};

std::vector<float> noise (size_t n, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-amplitude, amplitude);
    std::vector<float> v (n);
    for (auto& x : v)
        x = u (rng);
    return v;
}

TEST (DistortionTransfer, FoldBendAndCurveFollowTheShapingRules)
{
    struct Case
    {
        float strength, start, speed, x;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, 1.0f, 0.3f },  { 1.0f, 0.0f, 1.0f, -0.3f }, { 1.0f, 0.0f, 1.0f, 0.75f },
        { 1.0f, 0.0f, 1.0f, 1.5f },  { 1.0f, 0.0f, 1.0f, 2.5f },  { 1.0f, 0.0f, 1.0f, 3.5f },
        { 1.0f, 0.0f, 1.0f, 4.5f },  { 1.0f, 0.0f, 1.0f, -2.2f }, { 1.0f, 0.0f, 1.0f, 9.25f },
        { 1.0f, 0.6f, 1.0f, 0.2f },  { 1.0f, 0.6f, 1.0f, 0.7f },  { 1.0f, -0.8f, 1.0f, 0.1f },
        { 0.5f, 0.6f, 1.0f, 0.35f }, { 0.5f, 0.0f, 1.0f, 0.35f }, { 1.0f, 0.0f, 2.0f, 0.4f },
        { 1.0f, 0.0f, 3.0f, -0.9f }, { 0.25f, 0.3f, 1.5f, 0.6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "strength " << c.strength << " ST " << c.start << " SP " << c.speed
                                         << " x " << c.x);
        Rig rig;
        rig.strength = c.strength;
        auto shape = bent_curve (c.start, c.speed);
        const float y = rig.settled (c.x, shape.get());
        EXPECT_NEAR (y, expected_shape (c.x, c.strength, *shape, *rig.table), 1e-5f);
    }
}

TEST (DistortionTransfer, PartsEdgeCasesOfFoldAndStrength)
{
    auto shape = bent_curve();
    const float c05 = shape->get_value_at_X_Position (0.5f, shared_table());
    ASSERT_NEAR (c05, 0.8f, 1e-6f);
    struct Case
    {
        float x, expected;
    };
    const Case folds[] = { { 1.5f, c05 }, { 2.5f, -c05 }, { 3.5f, -c05 }, { 4.5f, c05 }, { -1.5f, -c05 } };
    for (const auto& c : folds)
    {
        Rig rig;
        EXPECT_NEAR (rig.settled (c.x, shape.get()), c.expected, 1e-6f) << c.x;
    }
    // Strength 0: the straight line within +-1, the fold mirrors beyond.
    const Case straight[] = { { 0.0f, 0.0f }, { 0.37f, 0.37f }, { -0.61f, -0.61f }, { 1.0f, 1.0f }, { 1.25f, 0.75f } };
    for (const auto& c : straight)
    {
        Rig rig;
        rig.strength = 0.0f;
        EXPECT_NEAR (rig.settled (c.x, shape.get()), c.expected, 2e-6f) << c.x;
    }
}

TEST (DistortionTransfer, NonFiniteSamplesAndBadShapesGiveSafeOutput)
{
    Rig rig;
    auto shape = bent_curve();
    for (float bad : { std::nanf (""), INFINITY, -INFINITY })
        EXPECT_EQ (rig.settled (bad, shape.get()), 0.0f);
    // Non-finite or huge start and speed values: finite output within the curve's range.
    for (float v : { std::nanf (""), INFINITY, 1e30f, -1e30f })
    {
        SCOPED_TRACE (v);
        Rig r2;
        auto odd = bent_curve (v, v);
        auto l = noise (1024, 3, 2.0f), r = noise (1024, 4, 2.0f);
        const auto l0 = l;
        r2.run (l, r, odd.get());
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;
            // The fade-in mixes the input with the shaped values (within +-1).
            ASSERT_LE (std::fabs (l[i]), std::max (1.0f, std::fabs (l0[i])) + 1e-6f) << i;
            if (i >= 200)
            {
                ASSERT_LE (std::fabs (l[i]), 1.0f) << i;
            }
        }
    }
    // A shape without segments and no shape at all leave the audio alone.
    KALB_SHAPE_Store empty;
    for (KALB_SHAPE_Store* s : { &empty, (KALB_SHAPE_Store*) nullptr })
    {
        Rig r3;
        auto l = noise (512, 5), r = noise (512, 6);
        const auto l0 = l, r0 = r;
        r3.run (l, r, s);
        EXPECT_EQ (l, l0);
        EXPECT_EQ (r, r0);
        EXPECT_EQ (r3.displays, 0);
    }
}

TEST (DistortionTransfer, ExtremeInputsStayFiniteAndBounded)
{
    // Shaped values lie within +-1; dry and wet gains add up to at most 2 at the middle of Dry/Wet.
    for (bool x4 : { false, true })
        for (float m : { 1.0f, 0.5f })
            for (float scale : { 0.0f, 1.0f, 1e5f })
            {
                SCOPED_TRACE (testing::Message() << "x4 " << x4 << " mix " << m << " scale " << scale);
                Rig rig;
                rig.x4 = x4;
                std::fill (rig.mix, rig.mix + 64, m);
                auto shape = bent_curve();
                auto l = noise (2048, 7, scale), r = noise (2048, 8, scale);
                for (size_t i = 0; i < 256; ++i)
                    l[i] = (i % 2 == 0 ? 1.0f : -1.0f) * scale;
                // Faded in, dry x |input| + wet x 1; during the fade the input itself passes too.
                const float bound = std::min (1.0f, 2.0f - 2.0f * m) * scale + 1.0f;
                const float fadeBound = scale + 1.0f;
                rig.run (l, r, shape.get());
                for (size_t i = 0; i < l.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;
                    // The oversampler's steep band limit rings on shaped full-scale noise (about
                    // 1.9 x seen): its filters' gain on such peaks is bounded by 3.
                    const float b = (i < 256 ? fadeBound : bound) * (x4 ? 3.0f : 1.0f) + 1e-6f;
                    ASSERT_LE (std::fabs (l[i]), b) << i;
                    ASSERT_LE (std::fabs (r[i]), b) << i;
                }
            }
}

TEST (DistortionTransfer, SilenceAfterLoudInputDecaysWithoutSubnormals)
{
    ostrel_probe::ScopedFlushToZero ftz;
    Rig rig;
    rig.x4 = true;
    auto shape = bent_curve();
    auto l = noise (44100, 9, 1e5f), r = noise (44100, 10, 1e5f);
    for (size_t i = 4410; i < l.size(); ++i)
        l[i] = r[i] = 0.0f;
    rig.run (l, r, shape.get());
    int subnormals = 0;
    for (size_t i = 4410; i < l.size(); ++i)
        subnormals += std::fpclassify (l[i]) == FP_SUBNORMAL || std::fpclassify (r[i]) == FP_SUBNORMAL;
    EXPECT_EQ (subnormals, 0);
    EXPECT_LT (std::fabs (l.back()), 1e-6f);
}

/// Samples strictly between the old and the new output while the curve crossfades, for a unit
/// whose shape changes under a constant input.
int crossfade_samples (Rig& rig)
{
    auto shape = drawn ({ { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f } }); // the ramp: C(0.5) = 0.5
    const float before = rig.settled (0.5f, shape.get());
    EXPECT_NEAR (before, 0.5f, 1e-6f);
    // Redrawn: C(0.5) = 0.25, marked as the shape generator marks a rebuilt shape.
    shape->segments[0]->y2 = 0.5f;
    shape->changed = 1.0f;
    std::vector<float> l (1024, 0.5f), r (1024, 0.5f);
    rig.run (l, r, shape.get());
    int between = 0;
    for (float v : l)
        between += v < 0.5f - 1e-6f && v > 0.25f + 1e-6f;
    EXPECT_NEAR (l.back(), 0.25f, 1e-6f);
    EXPECT_FALSE (rig.unit->crossfading);
    return between;
}

TEST (DistortionCrossfade, LastsSixteenSamplesOf44100HzAtAnyRate)
{
    // A step of 44100 / (16 rate) per sample: 16 samples at 44.1 kHz, about 70 at 192 kHz (the
    // first sample of the fade is still the old curve).
    {
        Rig rig (44100.0);
        EXPECT_NEAR (crossfade_samples (rig), 16.0 - 1.0, 1.0);
    }
    // At 192 kHz through the slot's rate change.
    slot_test::PreparedSlot slot (2, 192000.0);
    Rig rig (192000.0, slot.fx->unit_Distortion);
    EXPECT_NEAR (crossfade_samples (rig), 16.0 * 192000.0 / 44100.0 - 1.0, 1.0);
}

TEST (DistortionCrossfade, StrengthChangeCrossfadesToTheNewBlend)
{
    Rig rig;
    auto shape = bent_curve();
    EXPECT_NEAR (rig.settled (0.3f, shape.get()), expected_shape (0.3f, 1.0f, *shape, *rig.table), 1e-6f);
    rig.strength = 0.4f;
    EXPECT_NEAR (rig.settled (0.3f, shape.get()), expected_shape (0.3f, 0.4f, *shape, *rig.table), 1e-6f);
    EXPECT_GE (rig.displays, 2);
}

TEST (DistortionBypass, ShaperOffOffAndNoShapeAreBitExactWithX4On)
{
    auto shape = bent_curve();
    struct Case
    {
        const char* what;
        bool shaper, on;
        bool with_shape;
    };
    const Case cases[] = { { "S.BYP off", false, true, true }, { "On off", true, false, true },
                           { "no shape", true, true, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.x4 = true;
        // Faded in (or out) first, then measured.
        auto warm = noise (1024, 11), warmR = noise (1024, 12);
        rig.run (warm, warmR, shape.get());
        rig.shaper = c.shaper;
        rig.on = c.on;
        rig.run (warm, warmR, c.with_shape ? shape.get() : nullptr);
        auto l = noise (2048, 13), r = noise (2048, 14);
        const auto l0 = l, r0 = r;
        rig.run (l, r, c.with_shape ? shape.get() : nullptr);
        EXPECT_EQ (l, l0);
        EXPECT_EQ (r, r0);
    }
    // And shaping with x4 on does change the audio.
    Rig rig;
    rig.x4 = true;
    auto l = noise (1024, 15), r = noise (1024, 16);
    const auto l0 = l;
    rig.run (l, r, shape.get());
    EXPECT_NE (l, l0);
}

TEST (DistortionBypass, ShaperOffPassesOnlyDryWetAndTheFade)
{
    // With "S.BYP" off the block is its input through the dry/wet law and the on/off fade: at
    // Dry/Wet 0.25 the gains are min(1, 1.5) and min(1, 0.5), so the output is 1.5 x the input.
    Rig rig;
    rig.shaper = false;
    std::fill (rig.mix, rig.mix + 64, 0.25f);
    auto shape = bent_curve();
    auto l = noise (1024, 17), r = noise (1024, 18);
    const auto l0 = l;
    rig.run (l, r, shape.get());
    for (size_t i = 256; i < l.size(); ++i)
        ASSERT_NEAR (l[i], 1.5f * l0[i], 1e-6f) << i;
    // The fade-in: 200 samples from 0.005 in steps of 0.005.
    EXPECT_NEAR (l[0], l0[0] * (0.995f + 0.005f * 1.5f), 1e-6f);
}

TEST (DistortionSilence, ZeroEndsWithAClickInsideAreShaped)
{
    Rig rig;
    auto shape = bent_curve();
    rig.settled (0.3f, shape.get());
    float l[64] = {}, r[64] = {};
    l[30] = 0.25f;
    r[40] = -0.25f;
    rig.block (l, r, 64, shape.get());
    EXPECT_NEAR (l[30], expected_shape (0.25f, 1.0f, *shape, *rig.table), 1e-6f);
    EXPECT_NEAR (r[40], -expected_shape (0.25f, 1.0f, *shape, *rig.table), 1e-6f);
    EXPECT_NE (l[30], 0.25f);
}

/// The block (1-based) at which a unit that starts at level 0 first processes a silent stream.
int first_processed_silent_block (Didadu_FX_Distortion& unit, KALB_SHAPE_Store* shape)
{
    float wet[64], mix[64];
    std::fill (wet, wet + 64, 1.0f);
    std::fill (mix, mix + 64, 1.0f);
    for (int b = 1; b <= 100; ++b)
    {
        float l[64] = {}, r[64] = {};
        delete unit.filter (l, r, shape, 1.0f, false, 1.0, wet, 0, true, 1.0f, mix, 0, true, 64);
        if (unit.on_off_level > 0.0f)
            return b;
    }
    return -1;
}

TEST (DistortionSilence, SilentStreamIsProcessedEvery32BlocksAfterConstructionAnd8AfterARateChange)
{
    auto shape = bent_curve();
    fast_Bezier& table = *shared_table();
    Didadu_FX_Distortion fresh (44100.0, &table);
    EXPECT_EQ (first_processed_silent_block (fresh, shape.get()), 32);
    // A rate change (to a rate that differs) sets the level decay to rate / 2822400.
    slot_test::PreparedSlot slot (2, 48000.0);
    slot.fx->set_Samplerate (44100.0, 0);
    slot.fx->unit_Distortion->curve_table = &table;
    EXPECT_EQ (first_processed_silent_block (*slot.fx->unit_Distortion, shape.get()), 8);
}

TEST (DistortionDisplay, DisplayCurveCarriesTheFoldedShapeAndTheLevels)
{
    Rig rig;
    rig.strength = 0.7f;
    auto shape = bent_curve (0.2f, 2.0f);
    const float out = rig.settled (0.6f, shape.get());
    rig.unit->refresh_count = 1;
    std::vector<float> l (64, 0.6f), r (64, 0.6f);
    std::unique_ptr<KALB_SHAPE_Store> display;
    rig.block (l.data(), r.data(), 64, shape.get(), &display);
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (rig.unit->refresh_count, 0);
    EXPECT_EQ (display->display_input_level, 0.6f);
    // The output peak decays by rate / 2822400... here rate / 11289600 per block (never re-rated).
    EXPECT_NEAR (display->display_output_level, std::fabs (out), 44100.0f / 11289600.0f + 1e-6f);
    EXPECT_EQ (display->display_speed, 2.0f);
    // The display is the shape store's folded copy of the source at the strength.
    KALB_SHAPE_Store folded (shape.get(), 0.7f, false, 0, 0.0f, rig.table);
    ASSERT_EQ (display->segments.size(), folded.segments.size());
    for (size_t i = 0; i < folded.segments.size(); ++i)
    {
        EXPECT_EQ (display->segments[i]->x1, folded.segments[i]->x1) << i;
        EXPECT_EQ (display->segments[i]->y2, folded.segments[i]->y2) << i;
        EXPECT_EQ (display->segments[i]->xc, folded.segments[i]->xc) << i;
    }
    // Nothing more while nothing changes.
    const int shown = rig.displays;
    rig.block (l.data(), r.data(), 64, shape.get(), &display);
    EXPECT_EQ (rig.displays, shown);
}

TEST (DistortionDisplay, UnchangedShapeMarkedByItsGeneratorIsNotRebuilt)
{
    // The shape generator marks its shape whenever it rebuilds it, also after it takes a display
    // curve; an unchanged shape must not start a crossfade and a new display every block.
    Rig rig;
    auto shape = bent_curve();
    int crossfades = 0;
    for (int b = 0; b < 60; ++b)
    {
        auto l = noise (64, 20 + b), r = noise (64, 80 + b);
        const int before = rig.displays;
        rig.block (l.data(), r.data(), 64, shape.get());
        crossfades += rig.unit->crossfading;
        if (rig.displays != before)
            shape->changed = 1.0f;
    }
    EXPECT_EQ (rig.displays, 1);
    EXPECT_EQ (crossfades, 0);
    EXPECT_EQ (shape->changed, 0.0f);
}

/// A distortion slot whose "WS 1" follows a node of its rack, the evaluator graph built as the
/// chain builds it.
struct FollowedSlot
{
    slot_test::PreparedSlot slot { 2 };
    fast_Bezier* const table = shared_table();
    SG parent;
    std::vector<SG*> nodes;
    std::vector<SG_Processor*> built;
    int colours[512];

    FollowedSlot()
    {
        for (int i = 0; i < 512; ++i)
            colours[i] = i;
        slot.fx->unit_Distortion->curve_table = table;
        parent.data->ID_RK = slot.fx->rack_id;
        parent.data->ID_LV = 0;
        parent.data->ID_FX = 0;
        parent.data->ID_SG = 7;
        SG_DATA& ws = slot_test::param (*slot.fx, 3);
        ws.CONNECTED_TO_PARENT_SG = 7;
        ws.CONNECTED_TO_PARENT_LV = 0;
        for (SG* s : *slot.fx->sg_list)
            nodes.push_back (s);
        nodes.push_back (&parent);
        slot.evaluators.list[3]->SG_Process_node_construct (&nodes, -1, -1, -1, nullptr, &built, colours);
        const float defaults[] = { 0.2f, 0.2f, 0, 0, 0, 1, 0, 0.5f, 0.5f, 1, 0, 1, 1, 1, 1, 0, 0.1f, 0.5f, 1, 0.5f };
        for (int k = 0; k < 20; ++k)
            slot.set (k, defaults[k]);
    }
    ~FollowedSlot()
    {
        for (auto* e : built)
            delete e;
    }
    FollowedSlot (const FollowedSlot&) = delete;
    FollowedSlot& operator= (const FollowedSlot&) = delete;
};

TEST (DistortionDisplay, SlotHandsTheDisplayCurveToTheFollowedGenerator)
{
    FollowedSlot f;
    ASSERT_NE (f.parent.SG_LFO_SHAPE_MORPHED, nullptr);
    auto l = noise (64, 30), r = noise (64, 31);
    f.slot.process (l.data(), r.data(), 64);
    ASSERT_NE (f.parent.pending_shape, nullptr);
    EXPECT_TRUE (f.parent.morph_dirty);
    // Three wake-up blocks replace the display each time; the slot frees the previous one.
    f.slot.fx->unit_Distortion->refresh_count = 3;
    for (int k = 0; k < 3; ++k)
    {
        const KALB_SHAPE_Store* previous = f.parent.pending_shape;
        f.parent.morph_dirty = false;
        auto bl = noise (64, 40 + k), br = noise (64, 50 + k);
        f.slot.process (bl.data(), br.data(), 64);
        EXPECT_NE (f.parent.pending_shape, previous) << k;
        EXPECT_TRUE (f.parent.morph_dirty);
        EXPECT_GT (f.parent.pending_shape->display_input_level, 0.0f);
    }
}

TEST (DistortionOversampling, X4RemovesMostOfTheAliasing)
{
    // A steep curve on a 3.1 kHz tone makes harmonics far above 22 kHz; without oversampling they
    // fold back between the harmonics.
    auto shape = drawn ({ { 0.0f, 0.0f, 0.5f, 0.5f, 0.05f, 0.9f }, { 0.05f, 0.9f, 0.5f, 0.5f, 1.0f, 1.0f } });
    double other[2];
    for (int x4 = 0; x4 < 2; ++x4)
    {
        Rig rig;
        rig.x4 = x4 == 1;
        auto tone = ostrel_probe::make_sine (22050, 44100.0, 3100.0, 0.9);
        auto& l = tone.ch[0];
        auto& r = tone.ch[1];
        rig.run (l, r, shape.get());
        const auto h = ostrel_probe::measure_harmonics (l, 44100.0, 3100.0, 10, 4096);
        other[x4] = h.other_db;
        EXPECT_GT (h.harmonic_db, -20.0) << x4; // the shaping is heard
    }
    EXPECT_GT (other[0], -45.0);
    EXPECT_LT (other[1], other[0] - 25.0);
}
} // namespace distortion_test
