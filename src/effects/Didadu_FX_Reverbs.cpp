/*
 * Runs a stereo reverb in place as two independent mono models, one per channel, each fed through
 * its own colour filter. A block saves its input, applies changed settings, filters and
 * reverberates each channel, then mixes in the saved input and applies the on/off fade. Settings
 * written to a model take effect through update, which derives the values the sample loop reads;
 * delay lines, filter states and the fade level persist between blocks.
 */
#include "effects/Didadu_FX_Reverbs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kReverbAntiDenormal = 1.0e-18f;
constexpr float kReverbOnOffStep = 0.005f;

// A value too small to matter read back as exactly 0, so the combs never run on subnormals.
inline float reverb_undenormalise (float x)
{
    return std::fabs (x) < FLT_MIN ? 0.0f : x;
}

// Adding and removing the small constant rounds far smaller values away: 1e-30 becomes 0, while
// 0.5 comes back unchanged. It relies on the compiler keeping both operations.
inline float reverb_flush (float x)
{
    return (x + kReverbAntiDenormal) - kReverbAntiDenormal;
}

// A parameter value limited to 0..1; one that is not a number takes the parameter's default.
inline float reverb_unit_range (float x, float fallback)
{
    // Without this test a NaN would come out of the limits as 0 instead of the default.
    if (std::isnan (x))
        return fallback;
    return std::min (1.0f, std::max (0.0f, x));
}
} // namespace

revmodel::revmodel()
{
    std::memset (buffers, 0, sizeof (buffers));
    // All delay lines are laid end to end in one array, combs first, so the array must hold the
    // sum of both length tables.
    float* next = buffers;
    for (int c = 0; c < kCombCount; ++c)
    {
        combs[c].buffer = next;
        combs[c].length = kCombLengths[c];
        next += kCombLengths[c];
    }
    for (int a = 0; a < kAllPassCount; ++a)
    {
        allpasses[a].buffer = next;
        allpasses[a].length = kAllPassLengths[a];
        allpasses[a].feedback = 0.5f;
        next += kAllPassLengths[a];
    }
    wet = 1.0f;
    update();
    room_size = 0.84f;
    update();
    dry = 0.0f;
    damping = 0.2f;
    update();
    width = 1.0f;
    update();
    mode = 0.0f;
    update();
    // The buffers are empty already: the model starts muted.
}

void revmodel::update()
{
    // Width scales the level between half and full: wet 3 with width 0.7 gives 3 x 0.85 = 2.55.
    wet_in_use = wet * (width * 0.5f + 0.5f);
    // This mode holds the tail: no input enters, and feedback 1 without damping writes each comb
    // sample back unchanged.
    if (mode >= 0.5f)
    {
        room_size_in_use = 1.0f;
        damping_in_use = 0.0f;
        gain = 0.0f;
    }
    else
    {
        room_size_in_use = room_size;
        damping_in_use = damping;
        gain = 0.015f;
    }
    for (auto& c : combs)
    {
        c.feedback = room_size_in_use;
        c.damping_1 = damping_in_use;
        c.damping_2 = 1.0f - damping_in_use;
    }
}

void revmodel::mute()
{
    ++mute_count;
    // A held tail survives muting, though the call is still counted.
    if (mode >= 0.5f)
        return;
    std::memset (buffers, 0, sizeof (buffers));
    // A filter store left over would be written back into the emptied combs as a faint tail.
    for (auto& c : combs)
        c.filter_store = 0.0f;
}

void revmodel::processmono (float* samples, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        const float x = samples[i];
        const float in = x * gain;
        float sum = 0.0f;
        for (auto& c : combs)
        {
            // The combs run in parallel on the same input. Each adds its delayed sample to the sum
            // before damping, and stores the damped one, scaled by the feedback, for the next
            // pass.
            const float y = reverb_undenormalise (c.buffer[c.index]);
            c.filter_store = reverb_undenormalise (y * c.damping_2 + c.filter_store * c.damping_1);
            c.buffer[c.index] = in + c.filter_store * c.feedback;
            if (++c.index >= c.length)
                c.index = 0;
            sum += y;
        }
        float a = sum;
        for (auto& p : allpasses)
        {
            // The all-passes run in series, each taking the previous one's output.
            const float b = reverb_undenormalise (p.buffer[p.index]);
            p.buffer[p.index] = a + b * p.feedback;
            a = b - a;
            if (++p.index >= p.length)
                p.index = 0;
        }
        samples[i] = a * wet_in_use + x * dry;
    }
}

Didadu_FX_Freeverb::Didadu_FX_Freeverb (double sampleRate, float, float size)
    : sample_rate (sampleRate), last_size (size), last_width_size (size)
{
    for (auto* m : { &model_left, &model_right })
    {
        m->damping = 0.2f;
        m->update();
    }
    set_color (color);
}

Reverb_Colour_Rule Reverb_Colour_Rule::at (float colour, double sampleRate)
{
    Reverb_Colour_Rule r;
    const float c = reverb_unit_range (colour, 0.5f);
    r.colour = c;
    if (c < 0.5f)
    {
        // The colour blends plain signal with low-pass below 0.5 and high-pass above it, the
        // weights adding up to 1: 0.25 gives half plain and half low, 0.75 half plain and half
        // high.
        r.high_mix = 0.0f;
        r.dry_mix = 2.0f * c;
        r.low_mix = 1.0f - 2.0f * c;
    }
    else if (c == 0.5f)
    {
        r.high_mix = 0.0f;
        r.dry_mix = 1.0f;
        r.low_mix = 0.0f;
    }
    else
    {
        r.dry_mix = 2.0f - 2.0f * c;
        r.high_mix = 2.0f * c - 1.0f;
        r.low_mix = 0.0f;
    }
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const double shape = 0.3 * (double) c + 0.19;
    const double fc = std::min (10000.0, std::max (41.0, 0.22 * rate * shape * shape + 0.2));
    const double x = 3.141 * std::min (fc / (2.0 * rate), 0.25);
    // The polynomial approximates 2 sin(x); x stays at or below about 0.785.
    r.f = (float) (2.0 * x * (1.0 - 0.16605 * x * x + 0.00761 * x * x * x * x));
    // Over that range the first term stays above about 0.7, so the smallest constant decides the
    // result.
    r.q = std::min ({ 2.0f / r.f - r.f / 2.0f, 2.0f, 0.66251934f });
    return r;
}

void Didadu_FX_Freeverb::set_color (float colour)
{
    const auto rule = Reverb_Colour_Rule::at (colour, sample_rate);
    applied_color = rule.colour;
    high_mix = rule.high_mix;
    dry_mix = rule.dry_mix;
    low_mix = rule.low_mix;
    colour_left.f = colour_right.f = rule.f;
    damping_q = rule.q;
}

void Didadu_FX_Freeverb::run_colour (ColourFilter& c, float* samples, int n) const
{
    for (int i = 0; i < n; ++i)
    {
        const float x = samples[i];
        // Only the filter's input is limited to -1..1; the plain part below uses x as it came.
        const float v = std::min (1.0f, std::max (-1.0f, x)) - damping_q * c.band;
        // The order matters: high needs the new low, and band needs the new high.
        c.low = reverb_flush (c.low + c.f * c.band);
        c.high = v - c.low;
        c.band = reverb_flush (c.band + c.f * c.high - band_limit * c.band * c.band * c.band);
        samples[i] = reverb_flush (x * dry_mix + c.high * high_mix + c.low * low_mix);
    }
}

void Didadu_FX_Freeverb::filter (float* left, float* right, const float* dryWet, int dryWetVaries,
                                 const float* colour, const float* size, bool on, int n)
{
    // Blocks over 64 samples are left unprocessed rather than shortened.
    if (n < 1 || n > 64)
        return;
    if (on_off_level == 0.0f)
    {
        // Resting neither runs nor mutes the models, so their delay lines keep what they held.
        if (! on)
            return;
        on_off_level = kReverbOnOffStep;
    }
    std::copy (left, left + n, dry_copy[0]);
    std::copy (right, right + n, dry_copy[1]);
    const bool fading = on_off_level < 1.0f || ! on;
    if (fading)
    {
        std::copy (left, left + n, fade_copy[0]);
        std::copy (right, right + n, fade_copy[1]);
    }

    const float c = reverb_unit_range (colour[0], 0.5f);
    if (c != color)
    {
        set_color (c);
        color = c;
    }

    const float s = reverb_unit_range (size[0], 0.7f);
    for (auto* m : { &model_left, &model_right })
    {
        if (s != last_size)
        {
            // Size 0..1 maps to feedback 0.7..0.98, for example 0.5 to 0.84; staying below 1 lets
            // the tail die away.
            m->room_size = 0.28f * s + 0.7f;
            m->update();
        }
        if (s != last_width_size)
        {
            m->width = s;
            m->update();
        }
        m->wet = 3.0f;
        m->update();
        // The model adds no dry signal because the mix further down does so from the saved input.
        m->dry = 0.0f;
    }
    // Stored after the loop, since storing inside it would hide the change from the right model.
    last_size = s;
    last_width_size = s;

    run_colour (colour_left, left, n);
    model_left.processmono (left, (unsigned) n);
    run_colour (colour_right, right, n);
    model_right.processmono (right, (unsigned) n);

    const float firstMix = reverb_unit_range (dryWet[0], 0.3f);
    if (dryWetVaries != 0 || firstMix != 1.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = dryWetVaries != 0 ? reverb_unit_range (dryWet[i], 0.3f) : firstMix;
            // The default 0.3 gives wet gain 0.6 and dry gain 1.
            const float wetGain = std::min (1.0f, 2.0f * m);
            const float dryGain = std::min (1.0f, 2.0f - 2.0f * m);
            left[i] = wetGain * left[i] + dryGain * dry_copy[0][i];
            right[i] = wetGain * right[i] + dryGain * dry_copy[1][i];
        }
    }

    if (! fading)
        return;
    float level = on_off_level;
    for (int i = 0; i < n; ++i)
    {
        left[i] = (1.0f - level) * fade_copy[0][i] + level * left[i];
        right[i] = (1.0f - level) * fade_copy[1][i] + level * right[i];
        // Steps of 0.005 take about 200 samples from end to end; reaching exactly 0 is what lets
        // later calls return early.
        level = on ? std::min (1.0f, level + kReverbOnOffStep) : std::max (0.0f, level - kReverbOnOffStep);
    }
    on_off_level = level;
}
