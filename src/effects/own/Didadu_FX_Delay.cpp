#include "effects/own/Didadu_FX_Delay.h"

#include "effects/UnitAllocation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Added and taken away again on every stored and output value: a value far below audibility
// becomes exactly 0 instead of a subnormal.
constexpr float kDelayAntiDenormal = 1.0e-18f;

// Change of the on/off level per sample: a fade of 200 samples.
constexpr float kDelayOnOffStep = 0.005f;

// The shortest delay in samples: the cubic read's newest neighbour stays well behind the write.
constexpr float kDelayShortest = 10.0f;

// A parameter value limited to 0..1; one that is not a number takes the parameter's default.
float delay_unit_range (float x, float fallback)
{
    if (std::isnan (x))
        return fallback;
    return std::min (1.0f, std::max (0.0f, x));
}

// The value of a parameter for the whole block: its last value when it varies, else its first.
float delay_block_value (const float* values, int varies, int n, float fallback)
{
    return delay_unit_range (varies != 0 ? values[n - 1] : values[0], fallback);
}

float delay_flush (float x)
{
    return (x + kDelayAntiDenormal) - kDelayAntiDenormal;
}
} // namespace

Didadu_FX_Delay::Didadu_FX_Delay (double sampleRate, double longestDelaySeconds, double glideFactor)
    : sample_rate (sampleRate), longest_delay_seconds (longestDelaySeconds), glide_factor (glideFactor)
{
    for (auto& v : remembered)
        v = -1.0f;
    set_slew_limits();
    // The constructor sizes by the rate it is given; the slot's rate change resizes right after.
    allocate_lines (unit_sample_count ((double) (float) (sampleRate * longestDelaySeconds) + 10.0));
}

Didadu_FX_Delay::~Didadu_FX_Delay()
{
    unit_free (line_left);
    unit_free (line_right);
}

bool Didadu_FX_Delay::allocate_lines (int64_t length)
{
    unit_free (line_left);
    unit_free (line_right);
    line_left = line_right = nullptr;
    line_length = 0;
    line_length_f = 0.0f;
    // New lines start empty: nothing to clear, nothing to glide from.
    state_counter = 0;
    running_counter = 0;
    running_flag = false;
    for (auto& v : remembered)
        v = -1.0f;
    if (length < 0)
        return false;
    line_left = unit_zeroed_floats (length + 2);
    line_right = unit_zeroed_floats (length + 2);
    if (line_left == nullptr || line_right == nullptr)
    {
        unit_free (line_left);
        unit_free (line_right);
        line_left = line_right = nullptr;
        return false;
    }
    line_length = length;
    line_length_f = (float) length;
    return true;
}

void Didadu_FX_Delay::set_slew_limits()
{
    if (sample_rate > 1000.0)
    {
        smoothing[0] = (float) (4.41 / sample_rate);
        smoothing[1] = (float) (0.441 / sample_rate);
        smoothing[2] = (float) (0.441 / sample_rate);
    }
    else
    {
        smoothing[0] = 0.0001f;
        smoothing[1] = 0.00001f;
        smoothing[2] = 0.00001f;
    }
}

void Didadu_FX_Delay::Clear_Buffers()
{
    ++clear_count;
    if (line_left != nullptr && line_right != nullptr)
    {
        std::memset (line_left, 0, sizeof (float) * (size_t) (line_length + 2));
        std::memset (line_right, 0, sizeof (float) * (size_t) (line_length + 2));
    }
    // Everything is zero now: a spread-out clear has nothing left to do.
    running_counter = 0;
    running_flag = false;
    set_slew_limits();
    state_counter = 0;
    for (auto& v : remembered)
        v = -1.0f;
}

void Didadu_FX_Delay::clear_chunk (int64_t samples)
{
    if (line_left == nullptr || line_right == nullptr || running_counter >= line_length)
    {
        running_flag = false;
        return;
    }
    const int64_t end = std::min (running_counter + samples, line_length);
    const size_t bytes = sizeof (float) * (size_t) (end - running_counter);
    std::memset (line_left + running_counter, 0, bytes);
    std::memset (line_right + running_counter, 0, bytes);
    running_counter = end;
    if (running_counter >= line_length)
        running_flag = false;
}

void Didadu_FX_Delay::start_clearing()
{
    running_counter = 0;
    running_flag = true;
    clear_chunk (kClearChunkOff);
}

void Didadu_FX_Delay::set_targets (const float* time, int timeVaries, const float* feedback, int feedbackVaries,
                                   const float* dryWet, int dryWetVaries, const float* leftRight, int n)
{
    const float t = delay_block_value (time, timeVaries, n, 0.1f);
    const float f = delay_block_value (feedback, feedbackVaries, n, 0.2f);
    const float m = delay_block_value (dryWet, dryWetVaries, n, 1.0f);
    const float s = delay_unit_range (leftRight[0], 0.5f);

    // "L/R" shortens one side and raises its feedback; 0.5 leaves both sides alike.
    float tL = t, tR = t, fL = f, fR = f;
    if (s < 0.5f)
    {
        const float a = 2.0f * s;
        tL *= 0.5f * (1.0f - a) + a;
        fL = fL * fL + (1.0f - fL) * fL * (2.0f - a);
    }
    else if (s > 0.5f)
    {
        const float b = 1.0f - 2.0f * (s - 0.5f);
        tR *= 0.5f * (1.0f - b) + b;
        fR = fR * fR + (1.0f - fR) * fR * (2.0f - b);
    }

    // The time law: the fourth power of the value spreads the knob over 10 samples .. 8 s.
    const auto samples_for = [this] (float x) {
        const double c = std::min (1.0, std::max (1.0e-7, (double) x));
        const double d = c * c * c * c * (double) (line_length - 10);
        return (float) std::min ((double) line_length, std::max ((double) kDelayShortest, d));
    };
    target[kTimeLeft] = samples_for (tL);
    target[kTimeRight] = samples_for (tR);
    target[kFeedbackLeft] = delay_unit_range (fL, 0.2f);
    target[kFeedbackRight] = delay_unit_range (fR, 0.2f);
    target[kMix] = m;

    // The first block after construction, a rate change or a clear starts at its targets.
    for (int side : { kTimeLeft, kTimeRight })
    {
        if (remembered[side] < kDelayShortest)
        {
            remembered[side] = target[side];
            remembered[kFeedbackLeft] = target[kFeedbackLeft];
            remembered[kFeedbackRight] = target[kFeedbackRight];
            remembered[kMix] = target[kMix];
        }
    }

    const float perSample = 1.0f / (float) n;
    for (int v = 0; v < 5; ++v)
        increment[v] = (target[v] - remembered[v]) * perSample;

    // A time moves at most the slew factor times the ratio of the longer to the shorter time per
    // sample: quick across short times, gentle where the time is long.
    for (int side : { kTimeLeft, kTimeRight })
    {
        const float ratio = increment[side] > 0.0f ? target[side] / remembered[side] : remembered[side] / target[side];
        smoothing[1 + side] = (float) glide_factor * ratio;
        increment[side] = std::min (smoothing[1 + side], std::max (-smoothing[1 + side], increment[side]));
        if (target[side] + increment[side] * perSample >= line_length_f)
        {
            remembered[side] = line_length_f;
            increment[side] = 0.0f;
        }
    }
    for (int v : { kFeedbackLeft, kFeedbackRight, kMix })
        increment[v] = std::min (smoothing[0], std::max (-smoothing[0], increment[v]));
}

float Didadu_FX_Delay::read_line (const float* line, float delay) const
{
    double r = (double) state_counter - (double) delay;
    if (r < 0.0)
        r += (double) line_length;
    int64_t i = (int64_t) r;
    if (i >= line_length)
        i -= line_length;
    const float u = (float) (r - (double) i);
    const int64_t im1 = i == 0 ? line_length - 1 : i - 1;
    int64_t i1 = i + 1;
    if (i1 >= line_length)
        i1 -= line_length;
    int64_t i2 = i1 + 1;
    if (i2 >= line_length)
        i2 -= line_length;
    const float ym1 = line[im1], y0 = line[i], y1 = line[i1], y2 = line[i2];
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
    return ((c3 * u + c2) * u + c1) * u + y0;
}

void Didadu_FX_Delay::filter (float* left, float* right, const float* time, int timeVaries, const float* feedback,
                              int feedbackVaries, const float* dryWet, int dryWetVaries, const float* send,
                              int sendVaries, const float* leftRight, bool on, int n)
{
    if (n < 1 || n > 64)
        return;
    // Without lines (a failed allocation) the unit passes its input.
    if (line_left == nullptr || line_right == nullptr || line_length < 2 * (int64_t) kDelayShortest)
    {
        unit_follow_on_switch (on_off_level, on, n);
        return;
    }

    if (on_off_level == 0.0f)
    {
        if (! on)
        {
            // Off and silent: nothing is written, the lines empty block by block.
            if (running_flag)
                clear_chunk (kClearChunkOff);
            return;
        }
        // Switched on while the lines still empty: a larger share per block, the input passing
        // as while off, then the fade-in from lines that hold nothing stale.
        if (running_flag)
        {
            clear_chunk (kClearChunkSwitchOn);
            if (running_flag)
                return;
        }
        on_off_level = kDelayOnOffStep;
    }

    if (state_counter < 0 || state_counter >= line_length)
        state_counter = 0;

    set_targets (time, timeVaries, feedback, feedbackVaries, dryWet, dryWetVaries, leftRight, n);

    float wet = std::max (0.0f, std::min (1.0f, 2.0f * remembered[kMix]));
    float dry = std::max (0.0f, std::min (1.0f, 2.0f - 2.0f * remembered[kMix]));

    const bool fading = on_off_level < 1.0f || ! on;
    if (fading)
    {
        std::copy (left, left + n, dry_copy[0]);
        std::copy (right, right + n, dry_copy[1]);
    }

    const float firstSend = delay_unit_range (send[0], 1.0f);
    float* current = remembered;
    for (int k = 0; k < n; ++k)
    {
        const float xL = left[k];
        const float xR = right[k];
        const float s = sendVaries != 0 ? delay_unit_range (send[k], 1.0f) : firstSend;
        const float vL = delay_flush (read_line (line_left, current[kTimeLeft]));
        const float vR = delay_flush (read_line (line_right, current[kTimeRight]));
        line_left[state_counter] = delay_flush (vL * current[kFeedbackLeft] + s * xL);
        line_right[state_counter] = delay_flush (vR * current[kFeedbackRight] + s * xR);
        if (++state_counter >= line_length)
            state_counter = 0;
        left[k] = delay_flush (wet * vL + dry * xL);
        right[k] = delay_flush (wet * vR + dry * xR);
        for (int v = 0; v < 5; ++v)
            current[v] += increment[v];
        wet += 2.0f * increment[kMix];
        dry -= 2.0f * increment[kMix];
    }

    if (! fading)
        return;
    float level = on_off_level;
    for (int k = 0; k < n; ++k)
    {
        left[k] = (1.0f - level) * dry_copy[0][k] + level * left[k];
        right[k] = (1.0f - level) * dry_copy[1][k] + level * right[k];
        if (on)
            level = std::min (1.0f, level + kDelayOnOffStep);
        else
        {
            level -= kDelayOnOffStep;
            if (level <= 0.0f)
            {
                level = 0.0f;
                if (! running_flag)
                    start_clearing();
            }
        }
    }
    on_off_level = level;
}
