/*
 * Processes stereo audio in place through a pair of modulated delays or a pair of all-pass chains.
 * A filter() call passes the shared on/off gate, then works in pieces of at most 64 samples: each
 * piece is copied if a fade runs, processed, and cross-faded with that copy. Delay contents, chain
 * states, feedback, the wet glide and the fade level stay in the objects between calls. After a
 * change of sample_rate or of the bounds, compute_delays() or compute_sweep() must run, because
 * process() reads only the derived values.
 */
#include "effects/own/Didadu_FX_FlangerPhaser.h"

#include "effects/UnitAllocation.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Adds and removes 1e-18, which flushes denormal values to zero (needs IEEE arithmetic, so no
/// fast-math for this file).
inline float guarded (float v)
{
    v += 1e-18f;
    v -= 1e-18f;
    return v;
}

inline float clamp_to (float v, float lo, float hi)
{
    // A value that is not a number comes out as lo, since std::max keeps its first argument when
    // the comparison fails.
    return std::min (hi, std::max (lo, v));
}

/// Moves the wet share towards t by 0.0001 per sample; a step that would pass t is not taken.
inline void glide_wet (float& wet, float target)
{
    if (target > wet)
    {
        const float s = wet + 0.0001f;
        wet = target < s ? s - 0.0001f : s;
    }
    else if (target < wet)
    {
        // The downward step is taken whole, so wet can settle up to 0.0001 under the target; the
        // upward branch then holds it there.
        wet -= 0.0001f;
    }
}

/// The on/off gate shared by both units. Returns false when the block is to be left untouched.
inline bool enter_on_off (float& level, bool on)
{
    // Level 0 means fully off. Switching on lifts it to the first step so that processing starts,
    // while switching off keeps returning true until the fade has run down to 0.
    if (on && level == 0.0f)
        level = 0.005f;
    if (! on && level == 0.0f)
        return false;
    return true;
}

/// Cross-fades the processed block with the kept input by the level, which moves 0.005 per sample.
inline void fade_on_off (float* left, float* right, const float (&dry)[2][64], float& level, bool on, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // The level is used before it moves. If it reaches 0 inside a block, the remaining samples
        // are pure dry input.
        const float v = level;
        left[i] = (1.0f - v) * dry[0][i] + v * left[i];
        right[i] = (1.0f - v) * dry[1][i] + v * right[i];
        level = on ? std::min (1.0f, level + 0.005f) : std::max (0.0f, level - 0.005f);
    }
}

constexpr int kChunk = 64; // the size of the kept copies; longer calls run in pieces of 64
} // namespace

// ---------------------------------------------------------------------------------------- flanger

Didadu_FX_Flanger::Didadu_FX_Flanger (double sampleRate, float shortestMs, float longestMs)
    : sample_rate (sampleRate), shortest_ms (shortestMs), longest_ms (longestMs),
      line_left (kLineSize, 0.0f), line_right (kLineSize, 0.0f)
{
    compute_delays();
}

void Didadu_FX_Flanger::compute_delays()
{
    shortest_samples = shortest_ms * 0.001f * (float) sample_rate;
    longest_samples = longest_ms * 0.001f * (float) sample_rate;
    range_samples = longest_samples - shortest_samples;
}

void Didadu_FX_Flanger::filter (float* left, float* right, const float* position, int positionVaries,
                                const float* feedback, int feedbackVaries, const float* dryWet, int dryWetVaries,
                                const float* spread, int spreadVaries, float sign, bool on, int n)
{
    active = false;
    if (! enter_on_off (on_off_level, on))
        return;
    active = true;
    if (! (on_off_level > 0.0f))
        return;

    for (int start = 0; start < n; start += kChunk)
    {
        const int m = std::min (kChunk, n - start);
        // The flags become strides: with 0 each sample reads element 0, so a constant parameter
        // needs just one value in its buffer.
        const int pv = positionVaries != 0 ? 1 : 0, fv = feedbackVaries != 0 ? 1 : 0;
        const int dv = dryWetVaries != 0 ? 1 : 0, sv = spreadVaries != 0 ? 1 : 0;
        float* l = left + start;
        float* r = right + start;
        const bool fading = on_off_level < 1.0f || ! on;
        if (fading)
        {
            std::copy (l, l + m, dry_copy[0]);
            std::copy (r, r + m, dry_copy[1]);
        }
        process (l, r, position + start * pv, pv, feedback + start * fv, fv, dryWet + start * dv, dv,
                 spread + start * sv, sv, sign, m);
        if (fading)
            fade_on_off (l, r, dry_copy, on_off_level, on, m);
    }
}

// Reads the line `delay` samples behind the write position, interpolating between y0 and y1. With
// position 10 and delay 20.25, r is -10.25, wraps to 8181.75, and gives k = 8181 and f = 0.75.
// Only one ring length is added, so delays have to stay below 8192 samples.
float Didadu_FX_Flanger::read_line (const std::vector<float>& line, int writePosition, float delay) const
{
    double r = (double) writePosition - (double) delay;
    if (r < 0.0)
        r += kRing;
    const double k = std::floor (r);
    const float f = (float) (r - k);
    const int ki = (int) k;
    // The mask also wraps the neighbours at the ring's ends: index -1 becomes 8191 and 8192
    // becomes 0.
    const float ym1 = line[(size_t) ((ki - 1) & (kRing - 1))];
    const float y0 = line[(size_t) (ki & (kRing - 1))];
    const float y1 = line[(size_t) ((ki + 1) & (kRing - 1))];
    const float y2 = line[(size_t) ((ki + 2) & (kRing - 1))];
    // Four-point, third-order Hermite.
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 1.5f * (y0 - y1) + 0.5f * (y2 - ym1);
    return ((c3 * f + c2) * f + c1) * f + y0;
}

void Didadu_FX_Flanger::process (float* left, float* right, const float* position, int pv, const float* feedback,
                                 int fv, const float* dryWet, int dv, const float* spread, int sv, float sign, int n)
{
    for (int i = 0; i < n; ++i)
    {
        glide_wet (wet, clamp_to (dryWet[i * dv], 0.0f, 1.0f));
        // Spread 0.5 gives both sides the same delay. With position 0.5 and spread 0.7, d is -0.2,
        // so left sweeps at 0.3 and right at 0.7.
        const float d = 0.5f - spread[i * sv];
        const float p = position[i * pv];
        const float g = clamp_to (feedback[i * fv], 0.0f, 0.95f);
        // The extra sample keeps the interpolation inside written data: for a delay of 1.5 at
        // write position 100, the points are 97 to 100, and 100 has just been written.
        const float delayLeft = std::min (1.0f, std::max (0.001f, p + d)) * range_samples + shortest_samples + 1.0f;
        const float delayRight = std::min (1.0f, std::max (0.001f, p - d)) * range_samples + shortest_samples + 1.0f;

        const float inLeft = left[i];
        // The write comes before the read because short delays use this very slot. The sign covers
        // the feedback too, so with -1 each trip round the loop inverts the signal again.
        line_left[(size_t) write_left] = guarded ((inLeft + feedback_left) * sign);
        const float delayedLeft = read_line (line_left, write_left, delayLeft);
        feedback_left = guarded (g * delayedLeft);
        left[i] = guarded ((1.0f - wet) * inLeft + wet * delayedLeft);

        const float inRight = right[i];
        line_right[(size_t) write_right] = guarded ((inRight + feedback_right) * sign);
        const float delayedRight = read_line (line_right, write_right, delayRight);
        feedback_right = guarded (g * delayedRight);
        right[i] = guarded ((1.0f - wet) * inRight + wet * delayedRight);

        write_left = (write_left + 1) & (kRing - 1);
        write_right = (write_right + 1) & (kRing - 1);
    }
}

// ----------------------------------------------------------------------------------------- phaser

Didadu_FX_Phaser::Didadu_FX_Phaser (double sampleRate, float lowestHz, float highestHz)
    : sample_rate (sampleRate < 2000.0 ? 44100.0 : sampleRate), period ((float) (1.0 / sample_rate)),
      lowest_hz (lowestHz), highest_hz (highestHz)
{
    compute_sweep();
}

void Didadu_FX_Phaser::compute_sweep()
{
    // Bounds become fractions of half the rate: 50 Hz at 44100 Hz gives about 0.00227.
    const float half = (float) (sample_rate * 0.5);
    low = lowest_hz / half;
    high = highest_hz / half;
}

void Didadu_FX_Phaser::filter (float* left, float* right, const float* position, int positionVaries,
                               const float* feedbackIn, int feedbackVaries, const float* spread, int spreadVaries,
                               const float* dryWet, int dryWetVaries, float gain, bool on, int n)
{
    output_gain = gain;
    active = false;
    if (! enter_on_off (on_off_level, on))
        return;
    if (sample_rate < 2000.0)
        return;
    active = true;
    if (! (on_off_level > 0.0f))
        return;

    for (int start = 0; start < n; start += kChunk)
    {
        const int m = std::min (kChunk, n - start);
        const int pv = positionVaries != 0 ? 1 : 0, fv = feedbackVaries != 0 ? 1 : 0;
        const int sv = spreadVaries != 0 ? 1 : 0, dv = dryWetVaries != 0 ? 1 : 0;
        float* l = left + start;
        float* r = right + start;
        const bool fading = on_off_level < 1.0f || ! on;
        if (fading)
        {
            std::copy (l, l + m, dry_copy[0]);
            std::copy (r, r + m, dry_copy[1]);
        }
        process (l, r, position + start * pv, pv, feedbackIn + start * fv, fv, spread + start * sv, sv,
                 dryWet + start * dv, dv, m);
        if (fading)
            fade_on_off (l, r, dry_copy, on_off_level, on, m);
    }
}

// Feeds the input plus the scaled previous output through six identical all-pass stages, each
// taking the output of the one before. With coefficient 0.5 and a zero state, an input of 1 gives
// y = -0.5 and leaves z = 0.75, which is the next output if the input falls to 0.
float Didadu_FX_Phaser::run_chain (int side, float coefficient, float input)
{
    float& last = side == 0 ? feedback_left : feedback_right;
    float x = guarded (last * feedback + input);
    float y = x;
    for (auto& stage : stages[side])
    {
        stage[0] = coefficient;
        float& z = stage[1];
        y = z - coefficient * x;
        z = clamp_to (guarded (x + coefficient * y), -10.0f, 10.0f);
        x = y;
    }
    last = y;
    return y;
}

void Didadu_FX_Phaser::process (float* left, float* right, const float* position, int pv, const float* feedbackIn,
                                int fv, const float* spread, int sv, const float* dryWet, int dv, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float d = 0.5f - spread[i * sv];
        const float p = position[i * pv];
        const float posLeft = clamp_to (p + d, 0.0f, 1.0f);
        const float posRight = clamp_to (p - d, 0.0f, 1.0f);
        // run_chain() reads this member instead of taking an argument, so it must be set before
        // both calls. The 0.9 cap keeps the loop gain below 1.
        feedback = std::min (clamp_to (feedbackIn[i * fv], 0.0f, 1.0f), 0.9f);
        glide_wet (wet, clamp_to (dryWet[i * dv], 0.0f, 1.0f));

        const float uLeft = low + (high - low) * posLeft;
        const float uRight = low + (high - low) * posRight;
        // A position u of 0.1 gives 0.9 / 1.1, about 0.818. The coefficient falls towards 0 as u
        // rises to 1, and u has to stay above 0 to keep it below 1.
        const float cLeft = (1.0f - uLeft) / (1.0f + uLeft);
        const float cRight = (1.0f - uRight) / (1.0f + uRight);

        feedback_left = clamp_to (guarded (feedback_left), -10.0f, 10.0f);
        feedback_right = clamp_to (guarded (feedback_right), -10.0f, 10.0f);

        const float inLeft = left[i];
        const float yLeft = run_chain (0, cLeft, inLeft);
        // This equals input + wet x gain x chain output, so the input stays at full level whatever
        // the wet share.
        left[i] = guarded ((yLeft * output_gain + inLeft) * wet + (1.0f - wet) * inLeft);

        const float inRight = right[i];
        const float yRight = run_chain (1, cRight, inRight);
        right[i] = guarded ((yRight * output_gain + inRight) * wet + (1.0f - wet) * inRight);
    }
}
