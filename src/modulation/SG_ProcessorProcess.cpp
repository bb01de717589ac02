// Per-block evaluation: order of a call, port values, and the modes FLW, ENV and WAV.
#include "modulation/SG.h"
#include "modulation/SG_ProcessorInternal.h"

#include "dsp/ctrl/env/AdsrRc.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG_ShapeLookup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using sg_eval::clamp01;
using sg_eval::clamp01_nan;

using sg_eval::straight;

bool SG_Processor::is_shown (const SG_EDITOR_SGC_FOR_GUI_UPDATE* editor) const
{
    if (editor == nullptr || node == nullptr)
        return false;
    const SG_DATA& d = *node->data;
    return d.ID_RK == editor->rack && d.ID_LV == editor->level && d.ID_SG == editor->generator;
}

int SG_Processor::proc_operation (bool previewed) const
{
    return operation_of (port_value (SG_PORT_PROC, previewed));
}

// In, out and follow into the node; for the node shown in the editor also into the editor record,
// and the editor's port values into the node's three port arrays.
void SG_Processor::write_node_values (const BlockArgs& a)
{
    SG_DATA& d = *node->data;
    d.SG_GUI_POS_CURRENT_IN = in;
    d.SG_GUI_POS_CURRENT_OUT = out;
    d.SG_GUI_POS_FOLLOW_OUT = follow;
    d.changed = true;
    if (! a.previewed)
        return;
    a.editor->in = in;
    a.editor->out = out;
    a.editor->follow = follow;
    a.editor->values_changed = true;
    for (int p = 0; p < kPorts; ++p)
        d.SGC_GUI_CURRENT_IN[p] = d.SGC_GUI_CURRENT_OUT[p] = d.SGC_GUI_FOLLOW_OUT[p] = a.editor->port_values[p];
}

double SG_Processor::SG_Process_node_Process (bool, juce::AudioPlayHead::CurrentPositionInfo* position,
                                              std::vector<SG*>* nodes, float* left, float* right, int* triggers, int n,
                                              SG_EDITOR_SGC_FOR_GUI_UPDATE* editor, bool rebuilt, bool listsOn,
                                              double barSeconds, bool tempoChanged, std::vector<WTS_Structure*>*,
                                              long long* gate, bool secondTick, bool readAhead, float note, float)
{
    // 1. A port constant is never evaluated.
    if (node == nullptr || node->data == nullptr || n < 1)
        return 0.0;
    const BlockArgs a { position, nodes, left, right, triggers, std::min (n, kBlock), editor, rebuilt, listsOn,
                        barSeconds, tempoChanged, gate, secondTick, readAhead, note, false,
                        position != nullptr && position->isPlaying };
    evaluate (a);
    return 0.0;
}

void SG_Processor::SG_Process_node_Process (const BlockArgs& block)
{
    evaluate (block);
}

// The evaluation of one block; the sources it runs first take the same arguments, each with its
// own preview flag.
void SG_Processor::evaluate (const BlockArgs& shared)
{
    if (node == nullptr || node->data == nullptr)
        return;
    SG_DATA& d = *node->data;
    if (! active)
    {
        // 3.-4. An inactive evaluator keeps its last block; a slot parameter that follows no node
        // still takes its knob value.
        run_inactive (d);
        return;
    }
    const SG_EDITOR_SGC_FOR_GUI_UPDATE* editor = shared.editor;
    const bool rebuilt = shared.rebuilt;
    const bool listsOn = shared.listsOn;
    const bool readAhead = shared.readAhead;
    const int n = shared.n;
    // The shared arguments serve as they are; only an evaluator whose preview flag differs from
    // theirs takes its own copy.
    const bool previewed = editor != nullptr && editor->editor_on && listsOn && is_shown (editor);
    BlockArgs own;
    const BlockArgs* args = &shared;
    if (previewed != shared.previewed)
    {
        own = shared;
        own.previewed = previewed;
        args = &own;
    }
    const BlockArgs& a = *args;

    // 2.
    if (active)
    {
        if (readAhead != last_readahead)
        {
            last_port[SG_PORT_UP] = -1.0f;
            last_readahead = readAhead;
        }
        if (first_block)
        {
            first_block = false;
            previous_in = in;
            previous_out = out;
            previous_follow = follow;
        }
        // The previous values need no clamping here: step 10 sets them from these before anything
        // reads them.
        in = clamp01_nan (in);
        out = clamp01_nan (out);
        follow = clamp01_nan (follow);
    }

    // 3. A slot parameter that follows no node takes its knob value.
    if (d.ID_LV == -1 && d.CONNECTED_TO_PARENT_SG == -1)
    {
        in = out = follow = values[0] = d.SG_GUI_POS_CURRENT_IN;
        varies = 0;
    }

    // 4.
    if (! active)
        return;

    // 5. Already computed in this block through another path.
    if (processed)
    {
        BlockArgs shown = a;
        shown.previewed = is_shown (editor);
        write_node_values (shown);
        return;
    }
    processed = true;

    // 6.-8.
    if (parent != nullptr)
        parent->evaluate (a);
    if (rebuilt)
    {
        d.changed = true;
        d.morph_changed = true;
    }
    if (listsOn)
        run_sources (a);

    // 9.
    block_start_sync (a);

    // 10.
    if (operation_index == -1)
        operation_index = d.ID_LV < 0 ? 0 : proc_operation (a.previewed);

    previous_in = in;
    previous_out = out;
    previous_follow = follow;

    // 11.
    switch (d.SG_MODE)
    {
        case 0: process_follow (a); break;
        case 1: process_lfo (a); break;
        case 3: process_envelope (a); break;
        case 4: process_wave(); break;
        default: break; // SEQ, OUT and MET compute nothing of their own
    }

    // 12.-14.
    if (d.ID_LV < 0)
        return;
    if (operation_index >= 1)
    {
        process_operation (a);
        d.SG_GUI_POS_FOLLOW_OUT = varies ? values[n - 1] : values[0];
        d.changed = true;
    }
    // Constant only when every value equals value 0: equal ends alone would hide what lies between.
    if (varies == 1)
    {
        bool same = true;
        int i = 1;
#if defined(__SSE2__)
        // Four values at a time: an ordered compare, false for a NaN as `==` is.
        const __m128 first = _mm_set1_ps (values[0]);
        for (; i + 3 <= n && same; i += 4)
            same = _mm_movemask_ps (_mm_cmpeq_ps (_mm_loadu_ps (values + i), first)) == 0xF;
#endif
        for (; i <= n && same; ++i)
            same = values[i] == values[0];
        if (same)
            varies = 0;
    }
}

void SG_Processor::run_sources (const BlockArgs& a)
{
    if (evaluation_list == nullptr || ! evaluation_built)
        return;
    SG_DATA& d = *node->data;
    const int count = std::min (evaluation_count, static_cast<int32_t> (evaluation_list->size()));
    if (a.previewed)
    {
        for (int k = 0; k < count; ++k)
        {
            SG_Processor* s = (*evaluation_list)[static_cast<size_t> (k)];
            const int p = (*evaluation_ports)[static_cast<size_t> (k)];
            s->evaluate (a);
            const float v = clamp01_nan (s->follow);
            a.editor->port_values[p] = a.editor->port_values_2[p] = v;
            a.editor->port_changed[p] = true;
            d.SGC_GUI_CURRENT_IN[p] = d.SGC_GUI_CURRENT_OUT[p] = d.SGC_GUI_FOLLOW_OUT[p] = v;
        }
        return;
    }
    // Last to first: "Mixer" and "Proc" come before "Other", which they may make unnecessary.
    const SG_Processor* mixer = wired[SG_PORT_MIXER];
    for (int k = count - 1; k >= 0; --k)
    {
        SG_Processor* s = (*evaluation_list)[static_cast<size_t> (k)];
        const int p = (*evaluation_ports)[static_cast<size_t> (k)];
        if (p == SG_PORT_OTHER)
        {
            const int op = operation_index;
            const bool mixerConst = mixer != nullptr && mixer->varies == 0;
            if (op == 0 || ((op == 14 || op == 15 || op == 16 || op == 32) && mixerConst && mixer->values[0] == 0.0f)
                || (op == 35 && mixerConst && mixer->values[0] == 0.5f))
                continue;
        }
        s->evaluate (a);
        if (p == SG_PORT_SYNC)
        {
            const int m = sync_mode_of (s->out);
            if (m != d.SG_SYNC)
            {
                d.SG_SYNC = m;
                d.resync_request = true;
            }
        }
        else if (p == SG_PORT_MORPH)
        {
            if (d.SG_MODE == 0)
                d.changed = true;
            if (s->node != nullptr && s->node->data->changed)
                d.morph_changed = true;
        }
        d.SGC_GUI_CURRENT_IN[p] = s->in;
        d.SGC_GUI_CURRENT_OUT[p] = s->out;
        d.SGC_GUI_FOLLOW_OUT[p] = s->follow;
    }
}

namespace
{
/// The value of a drawn shape at x: its start and speed applied, one or two straight segments
/// worked out directly, any other shape through `curve` (the store's lookup or a prepared one).
template <class Curve>
float drawn_shape_value (float x, const KALB_SHAPE_Store& shape, Curve&& curve)
{
    if (shape.speed != 1.0f || shape.start != 0.0f)
    {
        x = shape.start + shape.speed * x;
        x = clamp01_nan (x - std::floor (x));
    }
    const auto& segs = shape.segments;
    if (segs.size() == 1 && straight (*segs[0]))
        return segs[0]->y1 + x * (segs[0]->y2 - segs[0]->y1);
    if (segs.size() == 2 && straight (*segs[0]) && straight (*segs[1]))
    {
        const auto& s0 = *segs[0];
        const auto& s1 = *segs[1];
        const float L = s0.x2;
        // L below 1 as well: a first segment ending at 1 leaves no room for the second line.
        if (L > 0.0f && L < 1.0f)
        {
            if (x < L)
                return s0.y1 + x * (s0.y2 - s0.y1) / L;
            return s1.y1 + (x - L) * (s1.y2 - s1.y1) / (1.0f - L);
        }
    }
    return curve (x);
}
} // namespace

namespace
{
/// The value of a fast shape kind 1..9 at x (the node's coefficients c); `other` for any other kind.
[[gnu::always_inline]] inline float fast_shape_value (float x, const float* c, int kind, float other)
{
    switch (kind)
    {
        case 1: return x;
        case 2: return 1.0f - x;
        case 3: return x * 0.5f;
        case 4: return 0.0f;
        case 5: return 1.0f;
        case 6: return 0.5f;
        case 7: return x * c[0] + c[1];
        case 8: return x < c[4] ? x * c[0] + c[1] : x * c[2] + c[3];
        case 9: return x < c[4] ? c[0] : c[1];
        default: return other;
    }
}

/// fast_shape_value of xs[0..count - 1] into ys, the kind told once: a loop of one formula each.
void fast_shape_values (const float* xs, float* ys, int count, const float* c, int kind, float other)
{
    switch (kind)
    {
        case 1: std::copy (xs, xs + count, ys); break;
        case 2: for (int i = 0; i < count; ++i) ys[i] = 1.0f - xs[i]; break;
        case 3: for (int i = 0; i < count; ++i) ys[i] = xs[i] * 0.5f; break;
        case 4: std::fill (ys, ys + count, 0.0f); break;
        case 5: std::fill (ys, ys + count, 1.0f); break;
        case 6: std::fill (ys, ys + count, 0.5f); break;
        case 7:
        {
            const float slope = c[0], offset = c[1];
            for (int i = 0; i < count; ++i)
                ys[i] = xs[i] * slope + offset;
            break;
        }
        default:
            for (int i = 0; i < count; ++i)
                ys[i] = fast_shape_value (xs[i], c, kind, other);
            break;
    }
}

/// Whether every value of v[0..count - 1] lies in [+0, 1]: as a 32-bit integer a float's bits
/// order the non-negative floats as their values, and every other float (-0 and any other
/// negative, anything above 1, NaN) falls outside [0, the bits of 1].
bool all_in_unit (const float* v, int count)
{
    constexpr int32_t oneBits = 0x3F800000;
    int i = 0;
    bool inside = true;
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi32 (oneBits), below = _mm_set1_epi32 (-1);
    __m128i outside = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4)
    {
        const __m128i b = _mm_castps_si128 (_mm_loadu_ps (v + i));
        outside = _mm_or_si128 (outside, _mm_or_si128 (_mm_cmpgt_epi32 (b, top), _mm_cmpgt_epi32 (below, b)));
    }
    inside = _mm_movemask_epi8 (outside) == 0;
#endif
    for (; i < count; ++i)
    {
        int32_t b;
        std::memcpy (&b, v + i, sizeof (b));
        inside = inside && b >= 0 && b <= oneBits;
    }
    return inside;
}

/// A drawn shape's form for a loop over many x: what drawn_shape_value tests on every call, tested
/// once (the shape stands still over the loop), and the same values from the same operations.
struct DrawnShapeForm
{
    enum Lines
    {
        curve,
        one_line,
        two_lines
    };
    bool offset = false;                      // start and speed move x first
    float start = 0.0f, speed = 1.0f;
    Lines lines = curve;
    float y0 = 0.0f, rise0 = 0.0f;            // first line: its start and its rise
    float y1 = 0.0f, rise1 = 0.0f;            // second line
    float split = 0.0f, rest = 1.0f;          // where the second line starts, and 1 minus that

    explicit DrawnShapeForm (const KALB_SHAPE_Store& shape)
        : offset (shape.speed != 1.0f || shape.start != 0.0f), start (shape.start), speed (shape.speed)
    {
        const auto& segs = shape.segments;
        if (segs.size() == 1 && straight (*segs[0]))
        {
            lines = one_line;
            y0 = segs[0]->y1;
            rise0 = segs[0]->y2 - segs[0]->y1;
        }
        else if (segs.size() == 2 && straight (*segs[0]) && straight (*segs[1]) && segs[0]->x2 > 0.0f
                 && segs[0]->x2 < 1.0f)
        {
            lines = two_lines;
            y0 = segs[0]->y1;
            rise0 = segs[0]->y2 - segs[0]->y1;
            y1 = segs[1]->y1;
            rise1 = segs[1]->y2 - segs[1]->y1;
            split = segs[0]->x2;
            rest = 1.0f - split;
        }
    }

    /// x moved by the start and speed, where the shape is read.
    [[gnu::always_inline]] inline float moved (float x) const
    {
        if (offset)
        {
            x = start + speed * x;
            x = clamp01_nan (x - std::floor (x));
        }
        return x;
    }

    /// drawn_shape_value's value at x for a shape of form L, `curve` for the shapes it looks up.
    template <Lines L, class Curve>
    [[gnu::always_inline]] inline float value (float x, Curve&& curve) const
    {
        x = moved (x);
        if constexpr (L == one_line)
            return y0 + x * rise0;
        else if constexpr (L == two_lines)
        {
            if (x < split)
                return y0 + x * rise0 / split;
            return y1 + (x - split) * rise1 / rest;
        }
        else
            return curve (x);
    }
};
} // namespace

float SG_Processor::shape_function (float x, KALB_SHAPE_Store* shape, int kind)
{
    if (kind != 0)
        return fast_shape_value (x, node->data->fast_coef, kind, out);
    if (shape == nullptr || shape->segments.empty())
        return out;
    return drawn_shape_value (x, *shape, [this, shape] (float v) { return shape->get_value_at_X_Position (v, curve_table); });
}

void SG_Processor::process_follow (const BlockArgs& a)
{
    SG_DATA& d = *node->data;
    const int n = a.n;
    const int count = n + 1;

    // 1.-2. Source and input buffer.
    SG_Processor* src = parent != nullptr ? parent : (port_previewed[SG_PORT_IN] ? port_constant[SG_PORT_IN] : wired[SG_PORT_IN]);
    const bool srcVaries = src != nullptr && src->varies != 0;
    float converted[kValues];
    const float* input = nullptr;
    if (src != nullptr)
    {
        input = src->values;
        if (d.ID_LV >= 0 && d.SG_SYNC_PARENT >= 1 && d.SG_SYNC >= 1 && d.SG_SYNC_PARENT != d.SG_SYNC)
        {
            const int m = srcVaries ? count : 1;
            for (int i = 0; i < m; ++i)
                converted[i] = clamp01_nan (SYNC_Translate_Real_Second_to_01 (
                    SYNC_Translate_01_to_Real_Second (src->values[i], d.SG_SYNC_PARENT), d.SG_SYNC));
            input = converted;
        }
    }

    // 3. Slide and inertia steps, recomputed when their port value changes.
    double upTime = 0.0;
    bool upRecomputed = false;
    auto updateStep = [&] (int p, float& step) {
        const float v = port_value (p, a.previewed);
        if (v == last_port[p])
            return;
        const double t = 8.0 * static_cast<double> (v) * v * v * v;
        const double st = sample_rate * t;
        step = st <= 0.0 ? 1.0f : static_cast<float> (std::min (1.0, std::max (0.0, 1.0 / st)));
        last_port[p] = v;
        if (p == SG_PORT_UP)
        {
            upTime = t;
            upRecomputed = true;
        }
    };
    updateStep (SG_PORT_UP, up_step);

    // 4. Readahead request to an LFO source that a slide delays.
    if (a.readAhead && src != nullptr && src->node != nullptr && upRecomputed)
    {
        SG_DATA& sd = *src->node->data;
        if (sd.SG_MODE == 1 && sd.SG_GUI_SHOWS_AS == 5 && std::abs (sd.ID_LV - d.ID_LV) <= 1)
        {
            if (sd.tag_cache[1] == -2)
                sd.tag_cache[1] = std::strstr (sd.SG_FINAL_LABEL, ":READAHEAD:") != nullptr ? 1 : 0;
            if (sd.tag_cache[1] == 1)
                src->readahead = static_cast<float> (upTime <= 0.05 ? upTime : std::min (0.05, std::max (0.0, 0.1 - upTime)));
        }
    }

    // 5. Per sample: shape value, then the slide or the inertia model.
    const int kind = node->is_in_out_fast_process();
    bool morphChanged = d.morph_changed;
    KALB_SHAPE_Store* shape = kind == 0 ? node->Update_SG_LFO_SHAPE_MORPHED (&morphChanged, false) : nullptr;
    d.morph_changed = morphChanged;

    if (! srcVaries)
    {
        in = src != nullptr ? input[0] : in;
        // A simple shape inline, as shape_function gives it.
        out = kind != 0 ? fast_shape_value (in, d.fast_coef, kind, out) : shape_function (in, shape, kind);
        if (out == follow)
        {
            values[0] = out;
            varies = 0;
        }
    }
    if (srcVaries || out != follow)
    {
        updateStep (SG_PORT_DOWN, down_step);
        updateStep (SG_PORT_INERTIA, inertia_step);
        const bool snap = src == nullptr;
        float keepIn = in, keepOut = out, keepFollow = follow, keepVelocity = velocity;
        float f = follow, w = velocity;
        bool snapped = false;
        // A drawn shape is looked up through a lookup that keeps the segment it is in (the
        // store's values); its form is told once for the whole block, and the loop is made once
        // for each way of reading the shape.
        const bool drawn = kind == 0 && shape != nullptr && ! shape->segments.empty();
        SG_ShapeLookup lookup (shape, curve_table);
        const float* coef = d.fast_coef;
        // The members the loop reads, which stand still over it, as locals: the stores into
        // `values` could otherwise be taken to change them.
        const float standingIn = in, standing = out;
        const float up = up_step, down = down_step, inertia = inertia_step;
        // A moving input is read through the shape for the whole block first (the lookup's state
        // moves through the inputs in the same order); the loops below take these values.
        alignas (16) float shaped[kValues];
        if (srcVaries)
        {
            if (! drawn)
                fast_shape_values (input, shaped, count, coef, kind, standing);
            else
            {
                const DrawnShapeForm form (*shape);
                const auto looked_up = [&lookup] (float v) { return lookup.value_at (v); };
                switch (form.lines)
                {
                    case DrawnShapeForm::one_line:
                        for (int i = 0; i < count; ++i)
                            shaped[i] = form.value<DrawnShapeForm::one_line> (input[i], looked_up);
                        break;
                    case DrawnShapeForm::two_lines:
                        for (int i = 0; i < count; ++i)
                            shaped[i] = form.value<DrawnShapeForm::two_lines> (input[i], looked_up);
                        break;
                    default:
                        if (form.offset)
                        {
                            // The start and speed move x first, as form.value does; the values
                            // take the moved x's place.
                            for (int i = 0; i < count; ++i)
                                shaped[i] = form.moved (input[i]);
                            lookup.values_in_place (shaped, count);
                        }
                        else
                            lookup.values_at (input, shaped, count);
                        break;
                }
            }
        }
        const auto follow_input = [&]() {
            if (inertia == 1.0f)
            {
                // The slide alone: only the inertia model snaps. The last sample's values are
                // kept after the loop over the block's samples, the look-ahead value follows.
                const auto slide = [&] (float y) {
                    if (y > f)
                        f = std::min (f + up, y);
                    else if (y < f)
                        f = std::max (f - down, y);
                    return f;
                };
                const float* ys = srcVaries ? shaped : nullptr;
                // Steps of 1 with the follow value and every target in [+0, 1]: each sample's
                // slide lands on its target (f + 1 is at least 1 and f - 1 at most 0), bits and
                // all, -0 left out: the follow value is the shape's value throughout.
                if (ys != nullptr && n > 0 && up == 1.0f && down == 1.0f && all_in_unit (&f, 1)
                    && all_in_unit (ys, count))
                {
                    std::copy (ys, ys + count, values);
                    keepIn = input[n - 1];
                    keepOut = keepFollow = ys[n - 1];
                    keepVelocity = w;
                    return;
                }
                if (ys != nullptr)
                    for (int i = 0; i < n; ++i)
                        values[i] = slide (ys[i]);
                else
                    for (int i = 0; i < n; ++i)
                        values[i] = slide (standing);
                if (n > 0)
                {
                    keepIn = ys != nullptr ? input[n - 1] : standingIn;
                    keepOut = ys != nullptr ? ys[n - 1] : standing;
                    keepFollow = f;
                    keepVelocity = w;
                }
                for (int i = std::max (n, 0); i < count; ++i)
                    values[i] = slide (ys != nullptr ? ys[i] : standing);
                return;
            }
            for (int i = 0; i < count; ++i)
            {
                float x = standingIn, y = standing;
                if (srcVaries)
                {
                    x = input[i];
                    y = shaped[i];
                }
                if (snapped)
                    f = y;
                else if (inertia == 1.0f)
                {
                    if (y > f)
                        f = std::min (f + up, y);
                    else if (y < f)
                        f = std::max (f - down, y);
                }
                else
                {
                    const float dist = std::sqrt (std::fabs (f - y));
                    if (snap && dist <= 0.0001f)
                    {
                        f = y;
                        snapped = true;
                    }
                    else
                    {
                        f = clamp01 (f + w);
                        const float damp = std::min (1.0f, dist * 0.0001f + 0.9999f);
                        if (y > f)
                            w = std::min ((w + inertia * std::fabs (w - up)) * damp, up);
                        else
                            w = std::max ((w - inertia * std::fabs (w - down)) * damp, -down);
                    }
                }
                values[i] = f;
                if (i == n - 1)
                {
                    keepIn = x;
                    keepOut = y;
                    keepFollow = f;
                    keepVelocity = w;
                }
            }
        };
        follow_input();
        in = keepIn;
        out = keepOut;
        follow = keepFollow;
        velocity = keepVelocity;
        varies = 1;
    }

    // 6.
    write_node_values (a);

    // 7. De-click: a fall at the block start is spread over the block; a rise is not.
    if (varies == 1)
    {
        const float p = previous_follow;
        bool skip = false;
        if (d.SG_GUI_SHOWS_AS == 2 || d.SG_GUI_SHOWS_AS == 3)
        {
            if (d.ID_LV < 0)
                skip = true;
            else if (node->SG_LFO_SHAPE.size() == 1 && node->SG_LFO_SHAPE[0]->segments.size() == 1)
            {
                const auto& s = *node->SG_LFO_SHAPE[0]->segments[0];
                skip = s.y1 == 0.0f && s.y2 == 1.0f && s.xc == 0.5f && d.SGC_GUI_CURRENT_IN[1] <= 0.0f
                    && d.SGC_GUI_CURRENT_IN[2] <= 0.0f && d.SGC_GUI_CURRENT_IN[3] <= 0.0f
                    && d.CONNECTED_TO_CHILD_GUI_FOLLOW_SG == -1;
            }
        }
        if (! skip && values[0] < p - 0.0001f)
        {
            const double delta = static_cast<double> (p) - values[0];
            values[0] = clamp01 (static_cast<float> (values[0] + delta));
            for (int i = 1; i < n; ++i)
                values[i] = clamp01 (static_cast<float> (values[i] + delta - i * delta / 64.0));
        }
    }

    // 8.
    if (src != nullptr && (src == parent || src == port_constant[SG_PORT_IN]))
    {
        d.SGC_GUI_CURRENT_IN[0] = in;
        d.SGC_GUI_CURRENT_OUT[0] = out;
        d.SGC_GUI_FOLLOW_OUT[0] = follow;
    }
}

void SG_Processor::process_envelope (const BlockArgs& a)
{
    const int n = a.n;
    if (envelope == nullptr)
    {
        envelope = new vad::dsp::ctrl::env::AdsrRc();
        envelope->set_sample_freq (static_cast<float> (sample_rate));
        gate_on = false;
        std::fill (std::begin (last_adsr), std::end (last_adsr), -1.0f);
    }
    // 1. Gate.
    const long long g = a.gate != nullptr ? *a.gate : -1;
    if (gate_on && g == -1)
    {
        envelope->note_off();
        gate_on = false;
    }
    else if (! gate_on && g != -1)
    {
        envelope->note_on();
        gate_on = true;
    }
    // 2. Times and sustain from wired sources only.
    for (int k = 0; k < 4; ++k)
    {
        const SG_Processor* s = wired[SG_PORT_A + k];
        if (s == nullptr || s->values[0] == last_adsr[k])
            continue;
        const float v = s->values[0];
        last_adsr[k] = v;
        const float t = static_cast<float> (32.0 * static_cast<double> (v) * v * v * v + 0.001);
        switch (k)
        {
            case 0: envelope->set_atk_time (t); break;
            case 1: envelope->set_dcy_time (t); break;
            case 2: envelope->set_sus_lvl (v); break;
            default: envelope->set_rls_time (t); break;
        }
    }
    // 3.-4.
    envelope->process_block (values, n);
    if (values[0] > 0.0f || values[n - 1] > 0.0f)
    {
        varies = 1;
        bool allFull = true;
        for (int i = 0; i < n; ++i)
        {
            if (values[i] >= 1.0f)
                values[i] = 1.0f;
            else
                allFull = false;
        }
        if (allFull)
            varies = 0;
    }
    else
    {
        varies = 0;
        values[0] = clamp01 (values[0]);
    }
    values[n] = values[n - 1];
    // Readers of this evaluator take its follow value: the envelope's level at the block end.
    in = out = follow = varies ? values[n - 1] : values[0];
}

void SG_Processor::process_wave()
{
    if (parent == nullptr)
        return;
    values[0] = parent->values[0];
    varies = parent->varies;
    in = parent->in;
    out = parent->out;
    follow = parent->follow;
    if (parent->varies)
        std::memcpy (values, parent->values, sizeof (values));
}
