/*
 * Evaluates bent segments from a table of precomputed curves instead of solving a cubic for each
 * lookup. The constructor walks every curve once and stores y at even steps of x. A lookup scales
 * x to 0..1 within the segment, picks the four curves around the bend when the bend has changed,
 * blends them and interpolates between two samples. The DATA lookup also keeps its last two
 * blended samples, which saves work when successive positions fall between the same pair.
 */
#include "modulation/fast_Bezier.h"

#include "modulation/KALB_SHAPE.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The float nearest 1/16368: small enough that x(t) never rises by a whole sample (1/1023) per
// step for any curve of the grid (the steepest, a = 0, rises by at most 3 * step).
constexpr float kBuildStep = 6.109482e-5f;

// A safety bound on the build loop: every curve reaches x = 1 at t = 1, about 16,370 steps.
constexpr int kMaxBuildSteps = 40000;

// Width below which a segment with equal bends is still looked up in the table.
constexpr float kStraightMinWidth = 0.0001f;

// Keeps a bend inside the grid; NaN takes the neutral middle.
inline float bend_in_grid (float b)
{
    // NaN is the only value that differs from itself.
    if (! (b == b))
        return 0.5f;
    return std::min (1.0f, std::max (0.0f, b));
}

inline float clamp01 (float u)
{
    return std::min (1.0f, std::max (0.0f, u));
}
} // namespace

// Both inner control points coincide at (a, b), so the cubic shortens to x = 3a(1 - t)t + t^3, and
// likewise for y with b. The loop steps t and stores y the first time x reaches the next multiple
// of 1/1023. At most one sample is stored per step, which is why the step has to be so small.
void fast_Bezier::build_curve (float* samples, int i, int j)
{
    const float a3 = (static_cast<float> (i) / 15.0f) * 3.0f;
    const float b3 = (static_cast<float> (j) / 15.0f) * 3.0f;
    samples[0] = 0.0f;
    int k = 0;
    float t = 0.0f;
    for (int steps = 0; k < kSamples - 1 && steps < kMaxBuildSteps; ++steps)
    {
        const float x = (a3 * (1.0f - t)) * t + t * t * t;
        if (static_cast<int> (std::floor (x * 1023.0f)) > k)
        {
            samples[k + 1] = t * t * t + ((1.0f - t) * b3) * t;
            ++k;
        }
        t += kBuildStep;
    }
    // Only reached if the safety bound ended the loop: hold the last value.
    for (int m = k + 1; m < kSamples; ++m)
        samples[m] = samples[k];
    // Pins the end so that the curve closes exactly at (1, 1).
    samples[kSamples - 1] = 1.0f;
}

// Repeats the x walk of build_curve and must stay in step with it. Only x decides when a sample is
// taken, so j has no effect.
int fast_Bezier::count_build_steps (int i, int j)
{
    const float a3 = (static_cast<float> (i) / 15.0f) * 3.0f;
    (void) j;
    int k = 0;
    float t = 0.0f;
    int steps = 0;
    for (; k < kSamples - 1 && steps < kMaxBuildSteps; ++steps)
    {
        const float x = (a3 * (1.0f - t)) * t + t * t * t;
        if (static_cast<int> (std::floor (x * 1023.0f)) > k)
            ++k;
        t += kBuildStep;
    }
    return steps;
}

fast_Bezier::fast_Bezier()
{
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j)
            build_curve (table[i][j], i, j);
}

fast_Bezier::fast_Bezier (const fast_Bezier& other)
{
    // Only the samples are copied. The curve pointers refer to the other object's table and must
    // not be carried over.
    std::memcpy (table, other.table, sizeof (table));
}

void fast_Bezier::choose_cell (float xc, float yc)
{
    cache_bend_x = xc;
    cache_bend_y = yc;
    float f = bend_in_grid (xc) * 15.0f;
    if (f == 15.0f)
        f = 14.999999f; // keeps i + 1 inside the grid; a bend of 1 uses the last cell
    float g = bend_in_grid (yc) * 15.0f;
    if (g == 15.0f)
        g = 14.999999f;
    // A bend of 0.5 gives f = 7.5, so i = 7 and the fraction 0.5 weighs curves 7 and 8 equally.
    const int i = static_cast<int> (f);
    const int j = static_cast<int> (g);
    cache_fx = f - static_cast<float> (i);
    cache_fy = g - static_cast<float> (j);
    curve_00 = table[i][j];
    curve_01 = table[i][j + 1];
    curve_10 = table[i + 1][j];
    curve_11 = table[i + 1][j + 1];
    // The cached samples were blended for the previous cell.
    cache_sample_index = -1;
}

float fast_Bezier::blended_sample (int m) const
{
    const float fx = cache_fx, fy = cache_fy;
    return (1.0f - fx) * ((1.0f - fy) * curve_00[m] + fy * curve_01[m])
         + fx * ((1.0f - fy) * curve_10[m] + fy * curve_11[m]);
}

float fast_Bezier::get_Y_01_from_X_01_DATA (float x, float x1, float x2, float y1, float y2,
                                            float xc, float yc, float width, float height)
{
    if (x1 == x2)
        return y2;
    if (! (x == x))
        return 0.5f;
    if (x < x1 || x > x2)
        return 0.5f;
    // The segment lies on the diagonal and has equal bends, so the answer is x itself.
    if (x1 == y1 && x2 == y2 && xc == yc)
        return x;
    const float u = clamp01 ((x - x1) / width);
    // Equal bends put the control points on the curve's diagonal, which makes it a straight line
    // that needs no table.
    if (x2 - x1 > kStraightMinWidth && std::fabs (xc - yc) < 0.0001f)
        return (1.0f - u) * y1 + u * y2;
    if (! (xc == cache_bend_x && yc == cache_bend_y))
        choose_cell (xc, yc);

    const float v = u * 1023.0f;
    if (! (v >= 0.0f && v <= 1023.0f))
        return 0.5f; // x or the width was not a number
    // For u = 0.5, v is 511.5, so the result lies halfway between samples 511 and 512.
    const int k = static_cast<int> (v);
    const float f = v - static_cast<float> (k);
    float r;
    if (k == cache_sample_index)
    {
        if (f > 0.0f)
        {
            r = (1.0f - f) * cache_s0 + f * cache_s1;
        }
        else
        {
            r = cache_s0;
            cache_sample_index = -1;
        }
    }
    else if (f > 0.0f)
    {
        cache_sample_index = k;
        cache_s0 = blended_sample (k);
        cache_s1 = blended_sample (std::min (k + 1, kSamples - 1));
        r = (1.0f - f) * cache_s0 + f * cache_s1;
    }
    else
    {
        // Exactly on a sample, one blend is enough. This includes u = 1, where k is 1023 and has
        // no right neighbour.
        r = blended_sample (k);
        cache_sample_index = -1;
    }
    return r * height + y1;
}

// Expects the caller to have chosen the cell already. It neither reads nor fills the sample cache.
float fast_Bezier::editor_value (float u)
{
    const float v = u * 1023.0f;
    if (! (v >= 0.0f && v <= 1023.0f))
        return 0.5f;
    const int k = static_cast<int> (v);
    const float f = v - static_cast<float> (k);
    return (1.0f - f) * blended_sample (k) + f * blended_sample (std::min (k + 1, kSamples - 1));
}

float fast_Bezier::get_Y_01_from_X_01 (KALB_SHAPE_SEGMENT* s, float x)
{
    if (! std::isfinite (s->bend_x))
        s->bend_x = 0.5f;
    if (! std::isfinite (s->bend_y))
        s->bend_y = 0.5f;
    // The right end is excluded here, whereas the DATA lookup includes it.
    if (s->width <= 0.0f || x < s->x1 || x >= s->x2)
        return s->y1;
    const float u = clamp01 ((x - s->x1) / s->width);
    if (s->x2 - s->x1 > kStraightMinWidth && s->bend_x == s->bend_y)
        return u;
    if (! (s->bend_x == cache_bend_x && s->bend_y == cache_bend_y))
        choose_cell (s->bend_x, s->bend_y);
    return editor_value (u);
}

float fast_Bezier::get_Y_01_from_X_01_for_testing_mouse (KALB_SHAPE_SEGMENT* s, float x)
{
    // Curve values lie in 0..1, so -1 cannot be mistaken for a hit.
    if (x < s->x1 || x >= s->x2)
        return -1.0f;
    const float u = clamp01 ((x - s->x1) / s->width);
    if (s->x2 - s->x1 > kStraightMinWidth && s->bend_x == s->bend_y)
        return u;
    if (! (s->bend_x == cache_bend_x && s->bend_y == cache_bend_y))
        choose_cell (s->bend_x, s->bend_y);
    return editor_value (u);
}
