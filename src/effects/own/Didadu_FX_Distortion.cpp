/*
 * Shapes stereo blocks in place through a drawn curve. The entry call skips blocks with nothing to
 * do, then runs the rest either directly or inside a 16-times oversampled copy; both routes meet
 * in one block routine that detects shape changes, shapes, and applies the levels, the mix and the
 * on/off fade. Two curve slots are shared by all steps: one plays while the other takes a changed
 * shape, and a short crossfade swaps them. Segments move between the slots and a spare list, so a
 * shape change seldom allocates. A display curve, when one is built, is returned to the caller.
 */
#include "effects/own/Didadu_FX_Distortion.h"

#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG_ShapeLookup.h"
#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace distortion_detail
{
// Segments kept ready per curve slot, so drawn shapes of up to this many segments refill the
// slots without allocating.
constexpr size_t kReadySegments = 64;
// Room reserved in the slots' segment lists and the spare list (a shape read from a file keeps
// at most 1024 segments).
constexpr size_t kSegmentRoom = 1024;

// The finiteness test comes before the clamp, so an infinity gives the fallback and not the nearer
// limit: an infinite strength with limits 0..1 and fallback 1 becomes 1, and so does a negative
// infinite one.
float clamped_or (float x, float lo, float hi, float fallback)
{
    if (! std::isfinite (x))
        return fallback;
    return std::min (hi, std::max (lo, x));
}

// A curve's gain is its speed value (1 when it is not finite, at most 64 in size).
float curve_gain (const KALB_SHAPE_Store& c)
{
    return clamped_or (c.speed, -64.0f, 64.0f, 1.0f);
}

float curve_start (const KALB_SHAPE_Store& c)
{
    return clamped_or (c.start, -64.0f, 64.0f, 0.0f);
}

// Maps the product from -1..1 to a bend of 0..1, clamping beyond that. A start of 0 gives 0.5, the
// value at which shape_sample leaves out the bend; strength 1 with start 0.5 gives 0.75.
float bend_of (float strength, float start)
{
    return std::min (1.0f, std::max (0.0f, (strength * start + 1.0f) * 0.5f));
}

// A non-finite sample counts as 0. An infinity would otherwise stay in the held peaks for good,
// since subtracting the decay cannot bring it down.
float magnitude (float x)
{
    return std::isfinite (x) ? std::fabs (x) : 0.0f;
}

bool all_zero (const float* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (x[i] != 0.0f)
            return false;
    return true;
}

// The comparison is negated so that a NaN, which fails every comparison, counts as not below the
// limit and the block is still shaped.
bool all_below (const float* x, int n, float limit)
{
    for (int i = 0; i < n; ++i)
        if (! (std::fabs (x[i]) < limit))
            return false;
    return true;
}
} // namespace distortion_detail

// At 44100 Hz factor_a is 1/256 and factor_b is 1/16, so with a step of 1 a curve crossfade lasts
// 16 samples; at 88200 Hz it lasts 32, the same time. The curve table is only borrowed: the
// destructor does not free it.
Didadu_FX_Distortion::Didadu_FX_Distortion (double sampleRate, fast_Bezier* curves)
    : sample_rate (sampleRate), factor_a ((float) sampleRate / 11289600.0f),
      factor_b ((float) (44100.0 / (16.0 * sampleRate))), curve_table (curves)
{
    using namespace distortion_detail;
    // Order 4: four half-band stages, 16 times the rate.
    oversampler.reset (new juce::dsp::Oversampling<float> (
        2, 4, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false));
    // Sets the largest block the oversampler can take; filter limits n to the same kBlock before
    // using it.
    oversampler->initProcessing (kBlock);
    ++init_processing_count;
    resize_work_buffers();

    for (auto& slot : curve_slots)
    {
        slot = std::make_unique<KALB_SHAPE_Store>();
        slot->segments.reserve (kSegmentRoom);
    }
    built_source = std::make_unique<KALB_SHAPE_Store>();
    built_source->segments.reserve (kSegmentRoom);
    // Room for 4096 pointers covers three stores giving back 1024 segments each plus the 192 made
    // below, so returning segments does not regrow the list.
    spare_segments.reserve (4 * kSegmentRoom);
    for (size_t i = 0; i < 3 * kReadySegments; ++i)
        spare_segments.push_back (new KALB_SHAPE_SEGMENT_Store());
}

Didadu_FX_Distortion::~Didadu_FX_Distortion()
{
    // A segment sits either in a store or in this list, never in both, because refill moves the
    // pointer. Those here have no other owner.
    for (auto* s : spare_segments)
        delete s;
}

void Didadu_FX_Distortion::resize_work_buffers()
{
    const size_t size = kBlock * oversampler->getOversamplingFactor();
    work_left.assign (size, 0.0f);
    work_right.assign (size, 0.0f);
    oversampler_stale = true;
}

float Didadu_FX_Distortion::shape_sample (float x, float g, float b, SG_ShapeLookup& curve, fast_Bezier* table)
{
    const float y = g * x;
    if (! std::isfinite (y))
        return 0.0f;
    float v = std::fabs (y);
    if (v > 4.0f)
        v = 4.0f * (v / 4.0f - std::floor (v / 4.0f));
    // The fold: up to 1 and back down to 0, then the same below zero.
    float u;
    bool negative;
    if (v <= 1.0f)
        u = v, negative = false;
    else if (v <= 2.0f)
        u = 2.0f - v, negative = false;
    else if (v <= 3.0f)
        u = v - 2.0f, negative = true;
    else
        u = 4.0f - v, negative = true;
    // The bend: the lower half through the curve with its bend point at (1 - b, b); the upper
    // half's bend point (b, b) lies on the diagonal, which the curve table reads as the straight
    // line, so that half stays as it is.
    if (b != 0.5f && u < 0.5f)
        u = 0.5f * table->get_Y_01_from_X_01_DATA (2.0f * u, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f - b, b, 1.0f, 1.0f);
    float r = curve.value_at (u);
    if (negative)
        r = -r;
    return y < 0.0f ? -r : r;
}

// Makes target a deep copy of source, reusing segments: surplus ones go to the spare list, lacking
// ones come from it, and new is called only when it is empty. The target must not be the slot that
// is sounding, as its curve changes at once.
void Didadu_FX_Distortion::refill (KALB_SHAPE_Store& target, const KALB_SHAPE_Store& source, float amount)
{
    auto& list = target.segments;
    const size_t n = source.segments.size();
    while (list.size() > n)
    {
        spare_segments.push_back (list.back());
        list.pop_back();
    }
    while (list.size() < n)
    {
        if (spare_segments.empty())
            list.push_back (new KALB_SHAPE_SEGMENT_Store());
        else
        {
            list.push_back (spare_segments.back());
            spare_segments.pop_back();
        }
    }
    // The blend of the shape store's blended copy, written into the segments the slot has.
    for (size_t i = 0; i < n; ++i)
    {
        KALB_SHAPE_SEGMENT_Store& s = *list[i];
        s = *source.segments[i];
        // Pulls the segment towards the diagonal: at 0 the ends lie on y = x and the control point
        // at (0.5, 0.5). With amount 0.5, x1 = 0 and y1 = 0.4 give y1 = 0.2, and xc = 0.8 becomes
        // 0.65. An amount of 1 skips the arithmetic, so the copy stays bit-exact for
        // source_unchanged.
        if (amount != 1.0f)
        {
            const float a = amount;
            s.y1 = (1.0f - a) * s.x1 + a * s.y1;
            s.y2 = (1.0f - a) * s.x2 + a * s.y2;
            s.xc = a * s.xc + 0.5f * (1.0f - a);
            s.yc = a * s.yc + 0.5f * (1.0f - a);
        }
    }
    target.linked = source.linked;
    target.start = source.start;
    target.speed = source.speed;
    target.changed = source.changed;
    target.last_segment = 0;
}

// Compares against the unblended copy and the strength stored at the last refill, so both must be
// updated whenever a slot is. The size test comes first because the loop indexes both lists by one
// count. A NaN coordinate compares unequal and counts as a change.
bool Didadu_FX_Distortion::source_unchanged (const KALB_SHAPE_Store& source, float strength) const
{
    const KALB_SHAPE_Store& b = *built_source;
    if (strength != built_strength || source.segments.size() != b.segments.size() || source.start != b.start
        || source.speed != b.speed || source.linked != b.linked)
        return false;
    for (size_t i = 0; i < b.segments.size(); ++i)
    {
        const KALB_SHAPE_SEGMENT_Store& p = *source.segments[i];
        const KALB_SHAPE_SEGMENT_Store& q = *b.segments[i];
        if (! (p.x1 == q.x1 && p.y1 == q.y1 && p.xc == q.xc && p.yc == q.yc && p.x2 == q.x2 && p.y2 == q.y2))
            return false;
    }
    return true;
}

void Didadu_FX_Distortion::advance_crossfade (float amount)
{
    if (! crossfading)
        return;
    crossfade_position = std::min (1.0f, crossfade_position + amount);
    if (crossfade_position >= 1.0f)
    {
        crossfade_position = 0.0f;
        crossfading = false;
        // The slot faded to becomes the current one, which frees the other for the next refill.
        current_curve = (current_curve + 1) % 2;
    }
}

void Didadu_FX_Distortion::shape_block (float* left, float* right, int n, float strength, float advance)
{
    using namespace distortion_detail;
    int i = 0;
    // Both curves are read with one blended gain and bend, so these glide together with the curve
    // mix. The loop stops as soon as the fade completes, even in mid-block.
    if (crossfading)
    {
        KALB_SHAPE_Store& from = *curve_slots[current_curve];
        KALB_SHAPE_Store& to = *curve_slots[(current_curve + 1) % 2];
        SG_ShapeLookup oldCurve (&from, curve_table), newCurve (&to, curve_table);
        const float g0 = curve_gain (from), g1 = curve_gain (to);
        const float s0 = curve_start (from), s1 = curve_start (to);
        for (; i < n && crossfading; ++i)
        {
            const float p = crossfade_position;
            const float g = (1.0f - p) * g0 + p * g1;
            const float b = bend_of (strength, (1.0f - p) * s0 + p * s1);
            left[i] = (1.0f - p) * shape_sample (left[i], g, b, oldCurve, curve_table)
                      + p * shape_sample (left[i], g, b, newCurve, curve_table);
            right[i] = (1.0f - p) * shape_sample (right[i], g, b, oldCurve, curve_table)
                       + p * shape_sample (right[i], g, b, newCurve, curve_table);
            advance_crossfade (advance);
        }
    }
    if (i >= n)
        return;
    // Looked up only now because advance_crossfade may have swapped the slots in the loop above;
    // the remaining samples need the new curve.
    KALB_SHAPE_Store& c = *curve_slots[current_curve];
    SG_ShapeLookup curve (&c, curve_table);
    const float g = curve_gain (c);
    const float b = bend_of (strength, curve_start (c));
    for (; i < n; ++i)
    {
        left[i] = shape_sample (left[i], g, b, curve, curve_table);
        right[i] = shape_sample (right[i], g, b, curve, curve_table);
    }
}

KALB_SHAPE_Store* Didadu_FX_Distortion::filter (float* left, float* right, KALB_SHAPE_Store* shape, float strength,
                                                bool oversample, double step, const float* wetLevel,
                                                int wetLevelVaries, bool shaperOn, float, const float* dryWet,
                                                int dryWetVaries, bool on, int n)
{
    using namespace distortion_detail;
    if (n <= 0 || left == nullptr || right == nullptr)
        return nullptr;
    // Samples beyond kBlock stay untouched.
    n = std::min (n, kBlock);

    // A silent block (every sample exactly 0) is processed only once the accumulator reaches 8.
    if (all_zero (left, n) && all_zero (right, n))
    {
        // The sum carries over sounding blocks and restarts only at the threshold. At 44100 Hz a
        // silent block of 64 samples adds 0.25, so the 32nd one is processed, which lets the peaks
        // fall and a changed shape be picked up.
        silence_accumulator += (float) n * factor_a;
        if (silence_accumulator < kSilenceThreshold)
        {
            oversampler_stale = true;
            return nullptr;
        }
        silence_accumulator = 0.0f;
    }

    // Nothing to shape with, or off and faded out: the block stays untouched and costs nothing.
    if (shape == nullptr || shape->segments.empty() || (on_off_level == 0.0f && ! on))
    {
        oversampler_stale = true;
        return nullptr;
    }

    const float s = clamped_or (strength, 0.0f, 1.0f, 1.0f);
    const double st = std::isfinite (step) && step > 0.0 ? step : 1.0;
    // Oversampling needs the shaper on and a step of exactly 1; an invalid step has just been
    // replaced by 1 and so qualifies too.
    if (! (oversample && shaperOn && st == 1.0))
    {
        oversampler_stale = true;
        return process_block (left, right, n, *shape, s, st, wetLevel, wetLevelVaries, shaperOn, dryWet,
                              dryWetVaries, on);
    }

    // 16 times oversampled: old filter state (from before a pause, a fade-out or plain blocks)
    // would click, so it starts from rest.
    if (oversampler_stale || on_off_level == 0.0f)
        oversampler->reset();
    oversampler_stale = false;
    std::memcpy (work_left.data(), left, sizeof (float) * (size_t) n);
    std::memcpy (work_right.data(), right, sizeof (float) * (size_t) n);
    float* channels[2] = { work_left.data(), work_right.data() };
    juce::dsp::AudioBlock<float> base (channels, 2, (size_t) n);
    auto up = oversampler->processSamplesUp (base);
    const int highN = (int) up.getNumSamples();
    const float* wet = wetLevel;
    const float* mix = dryWet;
    if (wetLevelVaries != 0 && wetLevel != nullptr)
    {
        // Each value is held for kFactor high-rate samples: indices 0..15 read entry 0, index 16
        // reads entry 1. Values that do not vary need no expansion, as only entry 0 is read.
        for (int i = 0; i < highN; ++i)
            wet_expanded[i] = wetLevel[i / kFactor];
        wet = wet_expanded;
    }
    if (dryWetVaries != 0 && dryWet != nullptr)
    {
        for (int i = 0; i < highN; ++i)
            mix_expanded[i] = dryWet[i / kFactor];
        mix = mix_expanded;
    }
    // The step is divided because there are kFactor times as many samples; the curve crossfade
    // thus lasts as long as in a plain block.
    KALB_SHAPE_Store* display = process_block (up.getChannelPointer (0), up.getChannelPointer (1), highN, *shape, s,
                                               st / kFactor, wet, wetLevelVaries, shaperOn, mix, dryWetVaries, on);
    // Must follow process_block, which worked in place on the oversampler's own high-rate buffers.
    // The result lands in the work buffers that base points to.
    oversampler->processSamplesDown (base);
    std::memcpy (left, work_left.data(), sizeof (float) * (size_t) n);
    std::memcpy (right, work_right.data(), sizeof (float) * (size_t) n);
    return display;
}

KALB_SHAPE_Store* Didadu_FX_Distortion::process_block (float* left, float* right, int n, KALB_SHAPE_Store& source,
                                                       float strength, double step, const float* wetLevel,
                                                       int wetLevelVaries, bool shaperOn, const float* dryWet,
                                                       int dryWetVaries, bool on)
{
    using namespace distortion_detail;

    // On/off gate and the input copy for the dry/wet mix and the on/off crossfade.
    if (on_off_level == 0.0f)
    {
        if (! on)
            return nullptr;
        // Level 0 means off here and in filter, so a fade-in has to begin one step above it.
        on_off_level = 0.005f;
    }
    // Taken at the rate of the block being processed, so in an oversampled block the dry signal
    // passes the same down filters as the shaped one and stays aligned with it.
    std::memcpy (dry_left, left, sizeof (float) * (size_t) n);
    std::memcpy (dry_right, right, sizeof (float) * (size_t) n);

    // A new strength counts as a change of the shape.
    if (! crossfading && strength != last_strength)
    {
        // Updated only outside a crossfade, so a strength that moves during one still differs
        // afterwards and is picked up then.
        last_strength = strength;
        source.changed = 1.0f;
    }
    input_peak = std::max ({ input_peak, magnitude (left[0]), magnitude (right[0]) });

    bool buildDisplay = false;
    for (int k = 0; k < 2; ++k)
        if (! curve_filled[k])
        {
            // On first use both slots get the same curve. The stored copy then matches the source,
            // so the mark test below starts no crossfade.
            refill (*curve_slots[k], source, strength);
            curve_filled[k] = true;
            buildDisplay = true;
            if (k == 0)
            {
                refill (*built_source, source, 1.0f);
                built_strength = strength;
            }
        }
    if (refresh_count > 0)
    {
        --refresh_count;
        buildDisplay = true;
    }

    // A changed shape: the other slot takes the new curve and the crossfade starts. The shape's
    // generator marks its shape whenever it rebuilds it (also after taking a display curve), so a
    // mark on an unchanged shape and strength is only cleared.
    if (! crossfading && source.changed == 1.0f)
    {
        // During a crossfade the mark is left standing, so a change made meanwhile waits for its
        // end instead of overwriting a slot in use.
        source.changed = 0.0f;
        if (! source_unchanged (source, strength))
        {
            crossfading = true;
            crossfade_position = 0.0f;
            refill (*curve_slots[(current_curve + 1) % 2], source, strength);
            refill (*built_source, source, 1.0f);
            built_strength = strength;
            buildDisplay = true;
        }
    }

    KALB_SHAPE_Store* display = nullptr;
    // Nothing here keeps the pointer, so the caller that receives it from filter owns it.
    if (buildDisplay)
        display = new KALB_SHAPE_Store (&source, strength, false, 0, 0.0f, curve_table);

    const float advance = (float) step * factor_b;
    // Near silence passes unshaped, but a running crossfade still moves on by the whole block, as
    // far as shape_block would have taken it.
    if (all_below (left, n, kNearSilence) && all_below (right, n, kNearSilence))
        advance_crossfade (advance * (float) n);
    else if (shaperOn)
        shape_block (left, right, n, strength, advance);
    else
        advance_crossfade (advance * (float) n);

    const float decay = (float) step * factor_a;
    if (display != nullptr)
    {
        // The input peak already includes this block; the output peak is still that of earlier
        // blocks, since it is updated below.
        display->display_input_level = input_peak;
        display->display_output_level = output_peak;
        display->display_speed = display->speed;
    }
    output_peak = std::max (0.0f, std::max ({ output_peak, magnitude (left[0]), magnitude (right[0]) }) - decay);
    input_peak = std::max (0.0f, input_peak - decay);

    if (shaperOn && (wetLevelVaries != 0 || wetLevel[0] != 1.0f))
    {
        if (wetLevelVaries == 0 && wetLevel[0] == 0.0f)
        {
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
        }
        else
            for (int i = 0; i < n; ++i)
            {
                const float w = clamped_or (wetLevel[wetLevelVaries != 0 ? i : 0], 0.0f, 1.0f, 1.0f);
                left[i] *= w;
                right[i] *= w;
            }
    }

    if (dryWetVaries != 0 || dryWet[0] != 1.0f)
        for (int i = 0; i < n; ++i)
        {
            // Both gains are 1 at the middle: m = 0.5 gives dry 1 and wet 1, m = 0.25 gives dry 1
            // and wet 0.5, m = 0.75 gives dry 0.5 and wet 1.
            const float m = clamped_or (dryWet[dryWetVaries != 0 ? i : 0], 0.0f, 1.0f, 1.0f);
            const float dryGain = std::min (1.0f, 2.0f - 2.0f * m);
            const float wetGain = std::min (1.0f, 2.0f * m);
            left[i] = dryGain * dry_left[i] + wetGain * left[i];
            right[i] = dryGain * dry_right[i] + wetGain * right[i];
        }

    // The on/off crossfade; a unit fully on leaves its output as it is.
    if (on_off_level < 1.0f || ! on)
        for (int i = 0; i < n; ++i)
        {
            const float level = on_off_level;
            left[i] = (1.0f - level) * dry_left[i] + level * left[i];
            right[i] = (1.0f - level) * dry_right[i] + level * right[i];
            // Moves once per sample of this block's rate. When a fade-out reaches 0 in mid-block,
            // the rest of the block is purely the input copy.
            on_off_level = on ? std::min (1.0f, level + 0.005f) : std::max (0.0f, level - 0.005f);
        }
    return display;
}
