/*
 * Turns a block into reverberation in place: a state-variable colour filter shapes each channel,
 * then a separate mono model per channel runs eight parallel damped combs into a series of
 * all-passes. The models output wet signal only; the dry/wet mix and the on/off fade come
 * afterwards from copies taken before processing. Model settings take effect only through
 * update(), which derives the values the sample loops read. With SSE2, stretches without a line
 * wrap run four samples at a time, and the scalar step does the rest on the same state, so both
 * paths must keep identical arithmetic.
 */
#include "effects/own/Didadu_FX_Reverbs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr float kReverbAntiDenormal = 1.0e-18f;
// A full fade takes 1 / 0.005 = 200 samples.
constexpr float kReverbOnOffStep = 0.005f;

// A value too small to matter read back as exactly 0, so the combs never run on subnormals.
inline float reverb_undenormalise (float x)
{
    // A value that is not a number fails the comparison and passes through unchanged; the
    // four-lane version behaves the same way.
    return std::fabs (x) < FLT_MIN ? 0.0f : x;
}

inline float reverb_flush (float x)
{
    // Values far below 1e-18 are lost in the rounding of the sum: 1e-30 comes back as 0, while 0.5
    // is unchanged.
    return (x + kReverbAntiDenormal) - kReverbAntiDenormal;
}

// A parameter value limited to 0..1; one that is not a number takes the parameter's default.
inline float reverb_unit_range (float x, float fallback)
{
    // Without this test such a value would become 0 instead of the fallback, because std::max
    // keeps its first argument.
    if (std::isnan (x))
        return fallback;
    return std::min (1.0f, std::max (0.0f, x));
}

// One sample through the model: the combs in order, their sum through the all-passes in series.
inline void reverb_model_step (revmodel& m, float& sample)
{
    const float x = sample;
    const float in = x * m.gain;
    float sum = 0.0f;
    for (auto& c : m.combs)
    {
        // The slot is read before it is overwritten, so each comb delays by exactly its length.
        const float y = reverb_undenormalise (c.buffer[c.index]);
        // A one-pole low-pass inside the loop makes high frequencies die away faster. With damping
        // 0.2, a delayed sample of 1 and an empty store give 0.8.
        c.filter_store = reverb_undenormalise (y * c.damping_2 + c.filter_store * c.damping_1);
        c.buffer[c.index] = in + c.filter_store * c.feedback;
        if (++c.index >= c.length)
            c.index = 0;
        sum += y;
    }
    float a = sum;
    for (auto& p : m.allpasses)
    {
        const float b = reverb_undenormalise (p.buffer[p.index]);
        // With feedback 0.5, an input of 1 into an empty line gives -1 at once, then 1 after one
        // line length and 0.5 after two.
        p.buffer[p.index] = a + b * p.feedback;
        a = b - a;
        if (++p.index >= p.length)
            p.index = 0;
    }
    sample = a * m.wet_in_use + x * m.dry;
}

#if defined(__SSE2__)
inline __m128 reverb_undenormalise4 (__m128 x)
{
    const __m128 magnitude = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
    return _mm_andnot_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (FLT_MIN)), x);
}

// The coefficients and filter stores of four combs side by side, one comb per lane.
struct ReverbCombQuad
{
    // The line pointers start at each comb's current index and stay fixed for a whole run; the
    // samples are addressed by offset from there.
    __m128 damping_1, damping_2, feedback, store;
    float* line[4];
};

// Four samples of four combs: y holds each comb's four delayed samples (one comb per vector),
// `in` the four inputs. The filter stores run across time with the combs in the lanes; the
// values written back are turned round to one comb per vector again.
inline void reverb_comb_quad4 (ReverbCombQuad& q, const __m128* y, __m128 in, int j)
{
    // After the transpose t0 holds the first delayed sample of all four combs. Each store depends
    // on the one before it in time, so the work is parallel over combs, not samples.
    __m128 t0 = y[0], t1 = y[1], t2 = y[2], t3 = y[3];
    _MM_TRANSPOSE4_PS (t0, t1, t2, t3);
    __m128 s = q.store;
    s = reverb_undenormalise4 (_mm_add_ps (_mm_mul_ps (t0, q.damping_2), _mm_mul_ps (s, q.damping_1)));
    __m128 w0 = _mm_add_ps (_mm_shuffle_ps (in, in, _MM_SHUFFLE (0, 0, 0, 0)), _mm_mul_ps (s, q.feedback));
    s = reverb_undenormalise4 (_mm_add_ps (_mm_mul_ps (t1, q.damping_2), _mm_mul_ps (s, q.damping_1)));
    __m128 w1 = _mm_add_ps (_mm_shuffle_ps (in, in, _MM_SHUFFLE (1, 1, 1, 1)), _mm_mul_ps (s, q.feedback));
    s = reverb_undenormalise4 (_mm_add_ps (_mm_mul_ps (t2, q.damping_2), _mm_mul_ps (s, q.damping_1)));
    __m128 w2 = _mm_add_ps (_mm_shuffle_ps (in, in, _MM_SHUFFLE (2, 2, 2, 2)), _mm_mul_ps (s, q.feedback));
    s = reverb_undenormalise4 (_mm_add_ps (_mm_mul_ps (t3, q.damping_2), _mm_mul_ps (s, q.damping_1)));
    __m128 w3 = _mm_add_ps (_mm_shuffle_ps (in, in, _MM_SHUFFLE (3, 3, 3, 3)), _mm_mul_ps (s, q.feedback));
    q.store = s;
    _MM_TRANSPOSE4_PS (w0, w1, w2, w3);
    _mm_storeu_ps (q.line[0] + j, w0);
    _mm_storeu_ps (q.line[1] + j, w1);
    _mm_storeu_ps (q.line[2] + j, w2);
    _mm_storeu_ps (q.line[3] + j, w3);
}

// `groups` runs of four samples in which no comb or all-pass line wraps round. Every operation is
// the one of reverb_model_step, in the same order, four samples or four combs at a time.
void reverb_model_run4 (revmodel& m, float* samples, unsigned groups)
{
    ReverbCombQuad quads[2];
    for (int h = 0; h < 2; ++h)
    {
        // Two quads cover combs 0 to 3 and 4 to 7, so this path relies on a comb count of eight.
        const auto* c = m.combs + 4 * h;
        quads[h].damping_1 = _mm_setr_ps (c[0].damping_1, c[1].damping_1, c[2].damping_1, c[3].damping_1);
        quads[h].damping_2 = _mm_setr_ps (c[0].damping_2, c[1].damping_2, c[2].damping_2, c[3].damping_2);
        quads[h].feedback = _mm_setr_ps (c[0].feedback, c[1].feedback, c[2].feedback, c[3].feedback);
        quads[h].store = _mm_setr_ps (c[0].filter_store, c[1].filter_store, c[2].filter_store, c[3].filter_store);
        for (int k = 0; k < 4; ++k)
            quads[h].line[k] = c[k].buffer + c[k].index;
    }
    float* allpassLine[revmodel::kAllPassCount];
    __m128 allpassFeedback[revmodel::kAllPassCount];
    for (int p = 0; p < revmodel::kAllPassCount; ++p)
    {
        allpassLine[p] = m.allpasses[p].buffer + m.allpasses[p].index;
        allpassFeedback[p] = _mm_set1_ps (m.allpasses[p].feedback);
    }
    const __m128 gain = _mm_set1_ps (m.gain);
    const __m128 wet = _mm_set1_ps (m.wet_in_use);
    const __m128 dry = _mm_set1_ps (m.dry);

    for (unsigned g = 0; g < groups; ++g)
    {
        const int j = 4 * (int) g;
        const __m128 x = _mm_loadu_ps (samples + j);
        const __m128 in = _mm_mul_ps (x, gain);
        __m128 y[revmodel::kCombCount];
        __m128 sum = _mm_setzero_ps();
        for (int c = 0; c < revmodel::kCombCount; ++c)
        {
            // All eight lines are loaded before reverb_comb_quad4() overwrites the same slots.
            y[c] = reverb_undenormalise4 (_mm_loadu_ps (quads[c / 4].line[c % 4] + j));
            // Adding from comb 0 upwards matches the scalar step; float addition in another order
            // could round differently.
            sum = _mm_add_ps (sum, y[c]);
        }
        reverb_comb_quad4 (quads[0], y, in, j);
        reverb_comb_quad4 (quads[1], y + 4, in, j);
        __m128 a = sum;
        for (int p = 0; p < revmodel::kAllPassCount; ++p)
        {
            const __m128 b = reverb_undenormalise4 (_mm_loadu_ps (allpassLine[p] + j));
            _mm_storeu_ps (allpassLine[p] + j, _mm_add_ps (a, _mm_mul_ps (b, allpassFeedback[p])));
            a = _mm_sub_ps (b, a);
        }
        _mm_storeu_ps (samples + j, _mm_add_ps (_mm_mul_ps (a, wet), _mm_mul_ps (x, dry)));
    }

    // The stores and indices go back into the model only here, so that a following scalar step
    // continues from the right state.
    const int advance = 4 * (int) groups;
    for (int h = 0; h < 2; ++h)
    {
        alignas (16) float stores[4];
        _mm_store_ps (stores, quads[h].store);
        for (int k = 0; k < 4; ++k)
            m.combs[4 * h + k].filter_store = stores[k];
    }
    // The caller limits the run to the room left in each line, so an index can land on its length
    // but not beyond it, and a reset to 0 is enough.
    for (auto& c : m.combs)
        if ((c.index += advance) >= c.length)
            c.index = 0;
    for (auto& p : m.allpasses)
        if ((p.index += advance) >= p.length)
            p.index = 0;
}
#endif
} // namespace

revmodel::revmodel()
{
    // Combs and all-passes are consecutive slices of this one array, which has to hold the sum of
    // all their lengths.
    std::memset (buffers, 0, sizeof (buffers));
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
        // This is the only place that sets the all-pass feedback; update() changes the combs
        // alone.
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

// Derives the working values from the settings, and has to follow each change of wet, width, room
// size, damping or mode. Width scales the wet gain from half at 0 to full at 1: wet 3 and width
// 0.7 give 3 x 0.85 = 2.55.
void revmodel::update()
{
    wet_in_use = wet * (width * 0.5f + 0.5f);
    if (mode >= 0.5f)
    {
        // From mode 0.5 up the tail is held: feedback 1 without damping keeps the comb contents
        // circulating, and gain 0 lets no new input in.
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
    // A held tail is left alone, though the call is still counted.
    if (mode >= 0.5f)
        return;
    std::memset (buffers, 0, sizeof (buffers));
    // A filter store left over would be written back into the emptied combs as a faint tail.
    for (auto& c : combs)
        c.filter_store = 0.0f;
}

void revmodel::processmono (float* samples, unsigned count)
{
    unsigned i = 0;
#if defined(__SSE2__)
    // Runs of four samples up to the next wrap of any line; the samples around a wrap and the
    // last ones of the block go one at a time.
    while (count - i >= 4)
    {
        // The shortest distance to any wrap limits the run. With 10 samples of room, two groups
        // cover 8, then two single steps reach the wrap.
        unsigned room = count - i;
        for (const auto& c : combs)
            room = std::min (room, (unsigned) (c.length - c.index));
        for (const auto& p : allpasses)
            room = std::min (room, (unsigned) (p.length - p.index));
        if (room < 4)
        {
            reverb_model_step (*this, samples[i]);
            ++i;
            continue;
        }
        reverb_model_run4 (*this, samples + i, room / 4);
        i += 4 * (room / 4);
    }
#endif
    for (; i < count; ++i)
        reverb_model_step (*this, samples[i]);
}

Didadu_FX_Freeverb::Didadu_FX_Freeverb (double sampleRate, float, float size)
    : sample_rate (sampleRate), last_size (size), last_width_size (size)
{
    // Both size trackers already hold the given size, so a first block with the same size leaves
    // the models' own room size of 0.84 and width of 1 in place.
    for (auto* m : { &model_left, &model_right })
    {
        m->damping = 0.2f;
        m->update();
    }
    set_color (color);
}

// Maps one colour value to mix gains and filter coefficients. Below 0.5 the low output blends with
// the dry signal, above it the high output does, and the gains add up to 1: colour 0.25 gives dry
// 0.5 and low 0.5.
Reverb_Colour_Rule Reverb_Colour_Rule::at (float colour, double sampleRate)
{
    Reverb_Colour_Rule r;
    const float c = reverb_unit_range (colour, 0.5f);
    r.colour = c;
    if (c < 0.5f)
    {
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
    // At 44100 Hz and colour 0.5, shape is 0.34 and fc about 1122 Hz.
    const double fc = std::min (10000.0, std::max (41.0, 0.22 * rate * shape * shape + 0.2));
    const double x = 3.141 * std::min (fc / (2.0 * rate), 0.25);
    // The polynomial approximates 2 sin(x). With x at most about 0.785, f stays at or below about
    // 1.414.
    r.f = (float) (2.0 * x * (1.0 - 0.16605 * x * x + 0.00761 * x * x * x * x));
    // Over that range of f the first term stays at about 0.707 or more, so the last constant is
    // the one chosen.
    r.q = std::min ({ 2.0f / r.f - r.f / 2.0f, 2.0f, 0.66251934f });
    return r;
}

// Sets both channels but leaves the filter states, so a colour change carries on from the current
// signal. The coefficients depend on the rate, so a new sample_rate needs another call.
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

inline float Didadu_FX_Freeverb::colour_step (ColourFilter& c, float x) const
{
    // Only the filter's input is limited to -1..1; the dry share below uses x as it came.
    const float v = std::min (1.0f, std::max (-1.0f, x)) - damping_q * c.band;
    // The order matters: low uses the old band, high the new low, and band the new high. The cubic
    // term holds the band state back increasingly as it grows.
    c.low = reverb_flush (c.low + c.f * c.band);
    c.high = v - c.low;
    c.band = reverb_flush (c.band + c.f * c.high - band_limit * c.band * c.band * c.band);
    return reverb_flush (x * dry_mix + c.high * high_mix + c.low * low_mix);
}

void Didadu_FX_Freeverb::run_colour (ColourFilter& c, float* samples, int n) const
{
    ColourFilter state = c;
    for (int i = 0; i < n; ++i)
        samples[i] = colour_step (state, samples[i]);
    c = state;
}

void Didadu_FX_Freeverb::run_colour_pair (float* left, float* right, int n)
{
    ColourFilter l = colour_left, r = colour_right;
    for (int i = 0; i < n; ++i)
    {
        left[i] = colour_step (l, left[i]);
        right[i] = colour_step (r, right[i]);
    }
    colour_left = l;
    colour_right = r;
}

void Didadu_FX_Freeverb::filter (float* left, float* right, const float* dryWet, int dryWetVaries,
                                 const float* colour, const float* size, bool on, int n)
{
    // Other lengths leave the buffers untouched, so callers must split longer blocks themselves.
    if (n < 1 || n > 64)
        return;
    if (on_off_level == 0.0f)
    {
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

    // Colour and size are read once per block, from their first value.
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
            // Size 0 to 1 maps to a comb feedback of 0.7 to 0.98, always below 1 so that the tail
            // decays; 0.7 gives 0.896.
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
        // The model adds no input of its own, since the mix below supplies the dry part.
        m->dry = 0.0f;
    }
    last_size = s;
    last_width_size = s;

    // The paired loop needs two separate buffers: on a shared one, the right filter would take
    // each sample the left had just written.
    if (left != right)
    {
        run_colour_pair (left, right, n);
        model_left.processmono (left, (unsigned) n);
        model_right.processmono (right, (unsigned) n);
    }
    else
    {
        // One buffer for both channels: each channel's stages run in turn on it.
        run_colour (colour_left, left, n);
        model_left.processmono (left, (unsigned) n);
        run_colour (colour_right, right, n);
        model_right.processmono (right, (unsigned) n);
    }

    const float firstMix = reverb_unit_range (dryWet[0], 0.3f);
    // At a constant mix of 1 the wet gain is 1 and the dry gain 0, so the loop would change
    // nothing.
    if (dryWetVaries != 0 || firstMix != 1.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            const float m = dryWetVaries != 0 ? reverb_unit_range (dryWet[i], 0.3f) : firstMix;
            // Both gains are full at 0.5, and only one falls on either side: 0.3 gives wet 0.6 and
            // dry 1, 0.8 gives wet 1 and dry 0.4.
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
        level = on ? std::min (1.0f, level + kReverbOnOffStep) : std::max (0.0f, level - kReverbOnOffStep);
    }
    // Once this reaches 0 with the switch off, later calls return early and the models keep their
    // contents until it is on again.
    on_off_level = level;
}
