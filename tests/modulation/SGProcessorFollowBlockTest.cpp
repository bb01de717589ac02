// A follower with a moving input against a plain loop, sample by sample: the shape read at each
// input, the slide or the inertia model, the de-click, and the values it leaves, bit for bit.
#include "EvaluatorHarness.h"
#include "ShapeTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using eval_test::Harness;

namespace
{
float clamp_unit (float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The follow mode's shape function of `node` at x, as its rules read: the fast kinds by their
// formulas, a drawn shape (`ref`, a copy of the morphed shape that keeps its own last found
// segment) with its start and speed, one or two straight lines worked out, anything else looked up.
float plain_shape (SG* node, KALB_SHAPE_Store& ref, float x, float other)
{
    const SG_DATA& d = *node->data;
    const float* c = d.fast_coef;
    switch (node->is_in_out_fast_process())
    {
    case 0:
        break;
    case 1:
        return x;
    case 2:
        return 1.0f - x;
    case 3:
        return x * 0.5f;
    case 4:
        return 0.0f;
    case 5:
        return 1.0f;
    case 6:
        return 0.5f;
    case 7:
        return x * c[0] + c[1];
    case 8:
        return x < c[4] ? x * c[0] + c[1] : x * c[2] + c[3];
    case 9:
        return x < c[4] ? c[0] : c[1];
    default:
        return other;
    }
    if (ref.segments.empty())
        return other;
    if (ref.speed != 1.0f || ref.start != 0.0f)
    {
        x = ref.start + ref.speed * x;
        x = x - std::floor (x);
        x = x == x ? clamp_unit (x) : 0.0f;
    }
    const auto straightSeg
        = [] (const KALB_SHAPE_SEGMENT_Store& s) { return std::fabs (s.xc - s.yc) < 0.01f; };
    const auto& s = ref.segments;
    if (s.size() == 1 && straightSeg (*s[0]))
        return s[0]->y1 + x * (s[0]->y2 - s[0]->y1);
    if (s.size() == 2 && straightSeg (*s[0]) && straightSeg (*s[1]) && s[0]->x2 > 0.0f && s[0]->x2 < 1.0f)
    {
        const float L = s[0]->x2;
        if (x < L)
            return s[0]->y1 + x * (s[0]->y2 - s[0]->y1) / L;
        return s[1]->y1 + (x - L) * (s[1]->y2 - s[1]->y1) / (1.0f - L);
    }
    return ref.get_value_at_X_Position (x, &shape_test::table());
}

struct PlainFollowBlock
{
    std::vector<float> values;
    float in = 0.0f, out = 0.0f, follow = 0.0f, velocity = 0.0f;
};

// One block of a follower whose source varies, from the follow value and velocity before it and
// the steps of this block, as the mode's rules read.
PlainFollowBlock plain_follow_block (SG* node, KALB_SHAPE_Store& ref, const float* input, int n, float follow,
    float velocity, float up, float down, float inertia, float other)
{
    PlainFollowBlock r;
    r.values.assign (static_cast<size_t> (n + 1), 0.0f);
    const float previous = follow;
    float f = follow, w = velocity;
    for (int i = 0; i <= n; ++i)
    {
        const float x = input[i];
        const float y = plain_shape (node, ref, x, other);
        if (inertia == 1.0f)
        {
            if (y > f)
                f = std::min (f + up, y);
            else if (y < f)
                f = std::max (f - down, y);
        }
        else
        {
            const float dist = std::sqrt (std::fabs (f - y));
            f = clamp_unit (f + w);
            const float damp = std::min (1.0f, dist * 0.0001f + 0.9999f);
            if (y > f)
                w = std::min ((w + inertia * std::fabs (w - up)) * damp, up);
            else
                w = std::max ((w - inertia * std::fabs (w - down)) * damp, -down);
        }
        r.values[static_cast<size_t> (i)] = f;
        if (i == n - 1)
        {
            r.in = x;
            r.out = y;
            r.follow = f;
            r.velocity = w;
        }
    }
    // De-click: a fall at the block start spread over the block.
    if (r.values[0] < previous - 0.0001f)
    {
        const double delta = static_cast<double> (previous) - r.values[0];
        r.values[0] = clamp_unit (static_cast<float> (r.values[0] + delta));
        for (int i = 1; i < n; ++i)
            r.values[static_cast<size_t> (i)] = clamp_unit (
                static_cast<float> (r.values[static_cast<size_t> (i)] + delta - i * delta / 64.0));
    }
    return r;
}

bool same_float (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}
} // namespace

// A follower of a moving LFO (wired to its "In" port, or as its parent) gives what the plain loop
// gives for every block length 1..64: through drawn shapes (one line, one with a start and speed,
// two lines, bent and mixed segments) and the fast kinds, with no slide, slides up and down, and
// the inertia model, from slow inputs that stay in one curve sample to fast ones that wrap, and
// shapes beyond 0..1 whose jumps a step of 1 cannot follow.
TEST (SGProcessorFollowBlock, MatchesThePlainLoopBitForBit)
{
    using shape_test::Seg;
    struct Case
    {
        const char* name;
        std::vector<Seg> segs;
        float start = 0.0f, speed = 1.0f;
        float up = 0.0f, down = 0.0f, inertia = 0.0f; // port values
        float rate = 0.3f; // the source LFO's Rate
        bool parent = false; // follows the LFO instead of being wired to it
        int level = 0;
    };
    const std::vector<Seg> bent = { { 0.0f, 0.1f, 0.2f, 0.8f, 0.3f, 0.9f },
        { 0.3f, 0.9f, 0.7f, 0.1f, 0.7f, 0.2f }, { 0.7f, 0.2f, 0.4f, 0.6f, 1.0f, 0.6f } };
    const std::vector<Seg> mixed
        = { { 0.0f, 0.1f, 0.3f, 0.3f, 0.25f, 0.9f }, { 0.25f, 0.9f, 0.5f, 0.5f, 0.5f, 0.5f },
              { 0.5f, 0.5f, 0.5f, 0.5f, 0.75f, 0.75f }, { 0.75f, 0.75f, 0.2f, 0.9f, 1.0f, 0.3f } };
    const std::vector<Seg> twoLines
        = { { 0.0f, 0.1f, 0.5f, 0.5f, 0.4f, 0.8f }, { 0.4f, 0.8f, 0.2f, 0.2f, 1.0f, 0.3f } };
    const std::vector<Case> cases = {
        { "one line", { { 0.0f, 0.2f, 0.3f, 0.3f, 1.0f, 0.9f } }, 0.0f, 1.0f, 0.2f, 0.2f },
        { "one line, start and speed", { { 0.0f, 0.2f, 0.3f, 0.3f, 1.0f, 0.9f } }, 0.25f, 2.0f },
        { "two lines, start", twoLines, 0.6f, 1.0f, 0.1f, 0.3f },
        { "bent, slow input", bent, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.95f },
        { "bent, no slide", bent },
        { "bent, slides", bent, 0.0f, 1.0f, 0.15f, 0.25f },
        { "bent, inertia", bent, 0.0f, 1.0f, 0.2f, 0.2f, 0.3f },
        { "bent, start and speed, fast input", bent, 0.3f, 3.0f, 0.05f, 0.05f, 0.0f, 0.05f },
        { "mixed, slides", mixed, 0.0f, 1.0f, 0.1f, 0.1f, 0.0f, 0.2f },
        { "mixed, as parent, inertia", mixed, 0.0f, 1.0f, 0.1f, 0.3f, 0.25f, 0.2f, true },
        { "fast: identity slot parameter", { { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f } }, 0.0f, 1.0f, 0.1f, 0.1f,
            0.0f, 0.3f, true, -1 },
        { "fast: inverse", { { 0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f } }, 0.0f, 1.0f, 0.1f, 0.2f },
        { "fast: line", { { 0.0f, 0.2f, 0.5f, 0.5f, 1.0f, 0.7f } }, 0.0f, 1.0f, 0.0f, 0.0f, 0.2f },
        { "fast: two lines", twoLines, 0.0f, 1.0f, 0.2f, 0.1f },
        // No slide, and targets beyond 0..1 that jump by more than a step of 1 at each wrap.
        { "fast: steep line, no slide", { { 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 3.0f } }, 0.0f, 1.0f, 0.0f, 0.0f,
            0.0f, 0.05f },
        { "bent beyond 1, no slide",
            { { 0.0f, 1.8f, 0.2f, 0.8f, 0.6f, 0.9f }, { 0.6f, 0.9f, 0.7f, 0.1f, 1.0f, -0.6f } }, 0.0f, 1.0f,
            0.0f, 0.0f, 0.0f, 0.05f },
    };
    int compared = 0;
    for (const auto& c : cases)
    {
        Harness h;
        SG* lfo = h.add (0, 0, 1);
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_SYNC] = eval_test::sync_value (1);
        lfo->data->SGC_GUI_CURRENT_IN[SG_PORT_RATE] = c.rate;
        SG* f = h.add (c.level, 1, 0, c.level < 0 ? 1 : 0);
        SG_DATA& d = *f->data;
        if (c.parent)
        {
            d.CONNECTED_TO_PARENT_SG = 0;
            d.CONNECTED_TO_PARENT_LV = 0;
        }
        else
            d.SGC_P[SG_PORT_IN] = 0;
        d.SGC_GUI_CURRENT_IN[SG_PORT_UP] = c.up;
        d.SGC_GUI_CURRENT_IN[SG_PORT_DOWN] = c.down;
        d.SGC_GUI_CURRENT_IN[SG_PORT_INERTIA] = c.inertia;
        f->clear_SG_LFO_SHAPE();
        auto* shape = new KALB_SHAPE_Store();
        for (const auto& g : c.segs)
            shape->push_segment (new KALB_SHAPE_SEGMENT_Store (g.x1, g.y1, g.xc, g.yc, g.x2, g.y2));
        shape->start = c.start;
        shape->speed = c.speed;
        f->SG_LFO_SHAPE.push_back (shape);
        f->Update_Morph();
        SG_Processor* e = h.top (f);
        h.build();
        for (int b = 0; b < 3; ++b)
            h.block (64);
        SG_Processor* src = c.parent ? e->parent : e->wired[SG_PORT_IN];
        ASSERT_NE (src, nullptr) << c.name;
        KALB_SHAPE_Store* morphed = f->SG_LFO_SHAPE_MORPHED;
        ASSERT_NE (morphed, nullptr) << c.name;
        KALB_SHAPE_Store ref (morphed);

        for (int b = 0; b < 160; ++b)
        {
            const int n = 1 + (b * 29) % 64;
            // The evaluation starts from its values limited to 0..1.
            const float follow = clamp_unit (e->follow), velocity = e->velocity, other = clamp_unit (e->out);
            ref.last_segment = morphed->last_segment;
            h.block (n);
            ASSERT_EQ (src->varies, 1) << c.name << ", block " << b;
            const PlainFollowBlock want = plain_follow_block (
                f, ref, src->values, n, follow, velocity, e->up_step, e->down_step, e->inertia_step, other);
            // A block whose values all came out equal is carried by value 0.
            const bool constant = std::all_of (want.values.begin(), want.values.end(),
                [&] (float v) { return same_float (v, want.values[0]); });
            ASSERT_EQ (e->varies, constant ? 0 : 1) << c.name << ", block " << b;
            for (int i = 0; i <= (constant ? 0 : n); ++i)
                ASSERT_TRUE (same_float (e->values[i], want.values[static_cast<size_t> (i)]))
                    << c.name << ", block " << b << " of " << n << ", value " << i << ": " << e->values[i]
                    << " for " << want.values[static_cast<size_t> (i)];
            ASSERT_TRUE (same_float (e->in, want.in)) << c.name << ", block " << b;
            ASSERT_TRUE (same_float (e->out, want.out)) << c.name << ", block " << b;
            ASSERT_TRUE (same_float (e->follow, want.follow)) << c.name << ", block " << b;
            ASSERT_TRUE (same_float (e->velocity, want.velocity)) << c.name << ", block " << b;
            ASSERT_EQ (morphed->last_segment, ref.last_segment) << c.name << ", block " << b;
            compared += n + 1;
        }
    }
    EXPECT_GT (compared, 60000);
}
