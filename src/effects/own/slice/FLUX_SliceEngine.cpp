#include "effects/own/slice/FLUX_SliceEngine.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace flux_slice_engine
{
// Trigger bits by Trigs choice; the same values as the shape generators' trigger table.
constexpr int kTriggerMasks[14] = { 0, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 1 };

// Degrees of scale entries 1..36, one row of 7 per entry: a value v in 1..12 marks semitone v - 1,
// 0 marks nothing.
constexpr int kScaleModes[36][7] = {
    { 1, 0, 0, 0, 0, 0, 0 },    { 1, 8, 0, 0, 0, 0, 0 },    { 1, 6, 0, 0, 0, 0, 0 },    { 1, 6, 8, 0, 0, 0, 0 },
    { 1, 6, 8, 10, 0, 0, 0 },   { 1, 4, 7, 10, 0, 0, 0 },   { 1, 6, 8, 10, 0, 0, 0 },   { 1, 3, 5, 8, 10, 0, 0 },
    { 1, 3, 6, 8, 11, 0, 0 },   { 1, 4, 6, 9, 11, 0, 0 },   { 1, 3, 6, 8, 10, 0, 0 },   { 1, 4, 6, 8, 11, 0, 0 },
    { 1, 2, 6, 8, 9, 0, 0 },    { 1, 2, 6, 7, 10, 0, 0 },   { 1, 5, 7, 8, 11, 0, 0 },   { 1, 2, 6, 8, 10, 0, 0 },
    { 1, 3, 5, 7, 9, 11, 0 },   { 1, 4, 6, 7, 8, 11, 0 },   { 1, 2, 5, 7, 8, 11, 0 },   { 1, 2, 5, 6, 7, 9, 11 },
    { 1, 3, 5, 6, 8, 10, 12 },  { 1, 3, 4, 6, 8, 10, 11 },  { 1, 2, 4, 6, 8, 9, 11 },   { 1, 3, 5, 7, 8, 10, 12 },
    { 1, 3, 5, 6, 8, 10, 11 },  { 1, 3, 4, 6, 8, 9, 11 },   { 1, 2, 4, 6, 7, 9, 11 },   { 1, 3, 4, 6, 8, 9, 12 },
    { 1, 3, 4, 6, 8, 10, 12 },  { 1, 2, 4, 6, 8, 10, 11 },  { 1, 3, 5, 7, 9, 10, 12 },  { 1, 3, 5, 7, 8, 10, 11 },
    { 1, 3, 5, 6, 8, 9, 11 },   { 1, 3, 4, 6, 7, 9, 11 },   { 1, 2, 4, 5, 7, 9, 11 },   { 1, 3, 5, 6, 8, 9, 12 },
};

// A value 0..1 of a parameter; not a number gives 0 (the callers clamp their own defaults first).
inline double unit_value (float x)
{
    if (! (x > 0.0f))
        return 0.0;
    return x >= 1.0f ? 1.0 : (double) x;
}

// dst[i] = dst[i] x keep + src[i] x d over a run that does not wrap; returns the largest |result|
// (a result that is not a number does not count). With keep 0 (a new capture) the bank's old content
// is not read, so nothing of it survives. Four samples at a time: the longest slice at 192 kHz is
// 61,000 of these per capture or blend, inside one block.
inline float blend_run (float* __restrict dst, const float* __restrict src, int64_t len, float keep, float d)
{
    const __m128 vd = _mm_set1_ps (d);
    const __m128 vk = _mm_set1_ps (keep);
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 vpeak = _mm_setzero_ps();
    int64_t i = 0;
    if (keep == 0.0f)
    {
        for (; i + 4 <= len; i += 4)
        {
            const __m128 v = _mm_mul_ps (_mm_loadu_ps (src + i), vd);
            _mm_storeu_ps (dst + i, v);
            vpeak = _mm_max_ps (_mm_and_ps (v, magnitude), vpeak);
        }
    }
    else
    {
        // Blends run every sub-block over the whole slice: sixteen samples a step, the peak through
        // the maxima in order (a NaN lane takes the second operand and does not count).
        auto blend4 = [&] (int64_t at) {
            const __m128 kept = _mm_mul_ps (_mm_loadu_ps (dst + at), vk);
            const __m128 v = _mm_add_ps (kept, _mm_mul_ps (_mm_loadu_ps (src + at), vd));
            _mm_storeu_ps (dst + at, v);
            return _mm_and_ps (v, magnitude);
        };
        for (; i + 16 <= len; i += 16)
        {
            const __m128 a0 = blend4 (i), a1 = blend4 (i + 4), a2 = blend4 (i + 8), a3 = blend4 (i + 12);
            vpeak = _mm_max_ps (a3, _mm_max_ps (a2, _mm_max_ps (a1, _mm_max_ps (a0, vpeak))));
        }
        for (; i + 4 <= len; i += 4)
        {
            const __m128 v = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (dst + i), vk), _mm_mul_ps (_mm_loadu_ps (src + i), vd));
            _mm_storeu_ps (dst + i, v);
            vpeak = _mm_max_ps (_mm_and_ps (v, magnitude), vpeak);
        }
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, vpeak);
    float peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
    for (; i < len; ++i)
    {
        const float v = keep == 0.0f ? src[i] * d : dst[i] * keep + src[i] * d;
        dst[i] = v;
        const float a = std::fabs (v);
        peak = a > peak ? a : peak;
    }
    return peak;
}
// The loop fade over a run that does not wrap: with u = min(1, (j + 1) / m) for j = first, first + 1,
// ..., dst[k] = dst[k] x keep + (late[k] x u + early[k] x (1 - u)) x d, where `late` holds the ring
// samples before the slice start and `early` those at the slice's end. Returns the largest |result|.
inline float fade_run (float* __restrict dst, const float* __restrict late, const float* __restrict early, int64_t len,
                       int64_t first, float inverseM, float keep, float d)
{
    const __m128 vd = _mm_set1_ps (d);
    const __m128 vk = _mm_set1_ps (keep);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 vinv = _mm_set1_ps (inverseM);
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128i count = _mm_add_epi32 (_mm_set1_epi32 ((int) first), _mm_set_epi32 (4, 3, 2, 1));
    const __m128i four = _mm_set1_epi32 (4);
    __m128 vpeak = _mm_setzero_ps();
    int64_t k = 0;
    for (; k + 4 <= len; k += 4)
    {
        const __m128 u = _mm_min_ps (one, _mm_mul_ps (_mm_cvtepi32_ps (count), vinv));
        const __m128 faded = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (late + k), u),
                                         _mm_mul_ps (_mm_loadu_ps (early + k), _mm_sub_ps (one, u)));
        __m128 v = _mm_mul_ps (faded, vd);
        if (keep != 0.0f)
            v = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (dst + k), vk), v);
        _mm_storeu_ps (dst + k, v);
        vpeak = _mm_max_ps (_mm_and_ps (v, magnitude), vpeak);
        count = _mm_add_epi32 (count, four);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, vpeak);
    float peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
    for (; k < len; ++k)
    {
        const float u = std::min (1.0f, (float) (first + k + 1) * inverseM);
        const float faded = late[k] * u + early[k] * (1.0f - u);
        const float v = keep == 0.0f ? faded * d : dst[k] * keep + faded * d;
        dst[k] = v;
        const float a = std::fabs (v);
        peak = a > peak ? a : peak;
    }
    return peak;
}
} // namespace flux_slice_engine

int FLUX_trigger_mask (int choice)
{
    return flux_slice_engine::kTriggerMasks[std::clamp (choice, 0, 13)];
}

int FLUX_first_trigger (const int* words, int mask, int n)
{
    if (words == nullptr || mask == 0 || (words[FLUX_TRIGGER_SUMMARY] & mask) == 0)
        return -1;
    const int count = std::clamp (n, 0, 64);
    for (int i = 0; i < count; ++i)
        if ((words[i] & mask) != 0)
            return i;
    return 0;
}

// ------------------------------------------------------------------ pitch front end

FLUX_Pitch_Front::FLUX_Pitch_Front()
{
    for (int n = 0; n < 128; ++n)
        note_frequency[n] = 13.75 * std::pow (2.0, (n - 9) / 12.0);
    for (auto& entry : scale_degrees)
    {
        std::fill (std::begin (entry), std::end (entry), -1.0);
        entry[12] = 12.0;
    }
    for (int k = 1; k <= 36; ++k)
        for (int v : flux_slice_engine::kScaleModes[k - 1])
            if (v >= 1 && v <= 12)
                scale_degrees[k][v - 1] = (double) (v - 1);
}

int FLUX_Pitch_Front::note_from_value (float x)
{
    const double v = flux_slice_engine::unit_value (x);
    return std::clamp ((int) std::floor ((v + 1.0 / 254.0) * 127.0), 0, 127);
}

double FLUX_Pitch_Front::pitch_from_value (float x)
{
    return 96.0 * flux_slice_engine::unit_value (x);
}

double FLUX_Pitch_Front::quantise (double p, int k) const
{
    if (! std::isfinite (p))
        return 48.0;
    k = std::clamp (k, 0, 37);
    if (k == 0)
        return p;
    if (k == 37)
        return std::floor (p + 0.5);
    const double o = std::floor (p / 12.0) * 12.0;
    double r = std::clamp (p - o, 0.0, 12.0);
    if (r >= 12.0)
        r = 0.0;
    double best = 0.0, bestDistance = -1.0;
    for (double degree : scale_degrees[k])
    {
        if (degree < 0.0)
            continue;
        const double distance = std::fabs (r - degree);
        // Only a strictly nearer degree replaces an earlier one: ties go to the lower degree.
        if (bestDistance < 0.0 || distance < bestDistance)
        {
            best = degree;
            bestDistance = distance;
        }
    }
    return o + best;
}

double FLUX_Pitch_Front::frequency (int note, double p, double offset) const
{
    double t = (double) note + p - 48.0 - offset;
    if (! std::isfinite (t))
        t = (double) std::clamp (note, 0, 127);
    t = std::clamp (t, -1.0, 128.0);
    const double t0 = std::floor (t);
    const double w = t - t0;
    const int i0 = std::clamp ((int) t0, 0, 127);
    const int i1 = std::clamp ((int) t0 + 1, 0, 127);
    return note_frequency[i0] * (1.0 - w) + note_frequency[i1] * w;
}

double FLUX_Pitch_Front::target_frequency (int note, double p, int k, double offset) const
{
    return frequency (note, quantise (p, k), offset);
}

// ------------------------------------------------------------------ engine

FLUX_Slice_Engine::FLUX_Slice_Engine (FLUX_Variant v) : variant (v)
{
    std::memset (bank, 0, sizeof (bank));
    std::memset (ring, 0, sizeof (ring));
    std::memset (scratch, 0, sizeof (scratch));
    for (int b = 0; b < 2; ++b)
    {
        has_slice[b] = false;
        slice_length[b] = 0;
        capture_half_frequency[b] = 0.0;
        capture_ratio[b] = 0.0;
        play_position[b][0] = play_position[b][1] = 0.0;
        peak[b] = 0.0f;
    }
    normalisation_amount = 1.0f;
    current_bank = 0;
    crossfade = 0.0f;
    write_position = 0;
    sample_rate = 44100.0;
    sample_period = 1.0 / 44100.0;
}

void FLUX_Slice_Engine::set_Samplerate (double r)
{
    if (! (r > 0.0) || ! std::isfinite (r))
        r = 44100.0;
    sample_rate = r;
    sample_period = 1.0 / r;
    write_position = 0;
    for (int b = 0; b < 2; ++b)
    {
        has_slice[b] = false;
        slice_length[b] = 0;
        capture_half_frequency[b] = 0.0;
        capture_ratio[b] = 0.0;
        play_position[b][0] = play_position[b][1] = 0.0;
    }
    if (variant == FLUX_Variant::flux)
    {
        peak[0] = peak[1] = 0.0f;
        crossfade = 0.0f;
        normalisation_amount = 1.0f;
    }
    else
    {
        current_bank = 0;
        crossfade = 0.0f;
    }
}

void FLUX_Slice_Engine::write_block (const float* left, const float* right, int n)
{
    if (n <= 0 || left == nullptr || right == nullptr)
        return;
    int64_t done = 0;
    while (done < n)
    {
        const int64_t w = write_position & FLUX_RING_MASK;
        const int64_t run = std::min<int64_t> (n - done, FLUX_RING_SIZE - w);
        std::memcpy (&ring[0][w], left + done, (size_t) run * sizeof (float));
        std::memcpy (&ring[1][w], right + done, (size_t) run * sizeof (float));
        done += run;
        write_position = (w + run) & FLUX_RING_MASK;
    }
}

int64_t FLUX_Slice_Engine::aligned_start (int64_t s) const
{
    const float* L = ring[0];
    const float* R = ring[1];
    auto product = [&] (int64_t i) {
        const int64_t j = i & FLUX_RING_MASK;
        return L[j] * R[j];
    };
    for (int64_t k = 16; k <= 496; k += 16)
    {
        const float later = product (s - k + 16);
        const float earlier = product (s - k);
        if (later >= 0.0f && earlier < 0.0f)
        {
            const int64_t p = s - k;
            for (int64_t step = 0; step < 16; ++step)
                if (L[(p + step) & FLUX_RING_MASK] < 0.0f && ! (L[(p + step + 1) & FLUX_RING_MASK] < 0.0f))
                    return (p + step + 1) & FLUX_RING_MASK;
            return (p + 16) & FLUX_RING_MASK;
        }
    }
    return s;
}

void FLUX_Slice_Engine::FLUX_Trig (double frequency, int offset, float amount)
{
    const bool fluxVariant = variant == FLUX_Variant::flux;
    // 1. A target below 2 Hz, or not a number, captures nothing.
    const double h = frequency * 0.5;
    if (! (h >= 1.0) || ! std::isfinite (h))
        return;
    // The Flux variant ignores amounts <= 0. For the aligned variants such an amount would leave the
    // bank as it is (or, below 0, mix the input in negated), so they skip it too; NaN is no amount.
    if (! (amount > 0.0f))
        return;
    const float d = std::min (amount, 1.0f);
    const bool capture = d >= 1.0f;

    // 2. A capture flips the bank, but only while the crossfade rests.
    if (capture)
    {
        if (crossfade != 0.0f && crossfade != 1.0f)
            return;
        current_bank = current_bank == 0 ? 1 : 0;
    }
    const int b = current_bank;

    // 3. Slice length.
    int64_t n = 0;
    if (capture)
    {
        const double exact = std::floor (sample_rate / h);
        n = (int64_t) std::clamp (exact, (double) FLUX_MIN_SLICE, (double) FLUX_RING_SIZE);
        n = std::min (n, FLUX_MAX_SLICE);
    }
    else
        n = slice_length[b];
    if (n <= 0)
    {
        if (fluxVariant)
            peak[b] = -1.0f;
        return;
    }

    // 4.-6. Source start and loop fade length.
    const int64_t a = std::clamp (offset, 0, FLUX_MAX_OFFSET);
    int64_t s = (write_position - a - 2 * n) & FLUX_RING_MASK;
    const int64_t m = std::max<int64_t> (n >> 3, 4);
    if (! fluxVariant)
        s = aligned_start (s);

    // 7. The slice body, then the loop fade that ends on the sample before the slice start.
    const float keep = 1.0f - d;
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        float* dst = bank[b][c];
        const float* src = ring[c];
        const int64_t body = n - m;
        int64_t i = 0;
        while (i < body)
        {
            const int64_t from = (s + i) & FLUX_RING_MASK;
            const int64_t run = std::min (body - i, FLUX_RING_SIZE - from);
            largest = std::max (largest, flux_slice_engine::blend_run (dst + i, src + from, run, keep, d));
            i += run;
        }
        const float inverseM = 1.0f / (float) m;
        for (int64_t j = 0; j < m;)
        {
            const int64_t late = (s - m + j) & FLUX_RING_MASK;
            const int64_t early = (s + body + j) & FLUX_RING_MASK;
            const int64_t run = std::min ({ m - j, FLUX_RING_SIZE - late, FLUX_RING_SIZE - early });
            largest = std::max (largest, flux_slice_engine::fade_run (dst + body + j, src + late, src + early, run, j,
                                                                      inverseM, keep, d));
            j += run;
        }
    }

    // The sample after the slice repeats its first, so the render's interpolation past the last
    // sample reads its wrap without a test.
    for (int c = 0; c < 2; ++c)
        bank[b][c][n] = bank[b][c][0];

    // 8.-9.
    if (fluxVariant)
        peak[b] = largest;
    if (capture)
    {
        has_slice[b] = true;
        slice_length[b] = n;
        capture_half_frequency[b] = h;
        capture_ratio[b] = sample_rate / (double) n;
        play_position[b][0] = play_position[b][1] = 0.0;
    }
}

void FLUX_Slice_Engine::render_bank (int b, float* left, float* right, int n, double frequency, double rateLeft,
                                     double rateRight)
{
    const int64_t len = slice_length[b];
    if (! has_slice[b] || len <= 0 || ! (capture_ratio[b] > 0.0))
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        return;
    }
    const double length = (double) len;
    const double rates[2] = { rateLeft, rateRight };
    double step[2], pos[2];
    for (int c = 0; c < 2; ++c)
    {
        step[c] = rates[c] * (frequency * 0.5) / capture_ratio[b];
        if (! (step[c] >= 0.0) || ! (step[c] < length))
            step[c] = 0.0;
        pos[c] = play_position[b][c];
        if (! (pos[c] >= 0.0 && pos[c] < length))
            pos[c] = 0.0;
    }
    // Both channels at once, lane 0 the left and lane 1 the right, with the operations of a plain
    // loop: the position in double (truncated, its fraction rounded to float), the interpolation in
    // float. The positions advance and wrap in scalar code, where the wrap is a branch: as a vector
    // select it would lengthen the chain from one sample to the next. They stay below 30569.
    const float* xl = bank[b][0];
    const float* xr = bank[b][1];
    double pl = pos[0], pr = pos[1];
    auto one = [&] (int i) {
        // x[len] is x[0] (see FLUX_Trig).
        const __m128d p = _mm_set_pd (pr, pl);
        const __m128i whole = _mm_cvttpd_epi32 (p);
        const __m128 phi = _mm_cvtpd_ps (_mm_sub_pd (p, _mm_cvtepi32_pd (whole)));
        const unsigned il = (unsigned) _mm_cvtsi128_si32 (whole);
        const unsigned ir = (unsigned) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (whole, 1));
        const __m128 x0 = _mm_unpacklo_ps (_mm_load_ss (xl + il), _mm_load_ss (xr + ir));
        const __m128 x1 = _mm_unpacklo_ps (_mm_load_ss (xl + il + 1), _mm_load_ss (xr + ir + 1));
        const __m128 y = _mm_add_ps (x0, _mm_mul_ps (phi, _mm_sub_ps (x1, x0)));
        _mm_store_ss (left + i, y);
        _mm_store_ss (right + i, _mm_shuffle_ps (y, y, 1));
        pl += step[0];
        if (pl >= length)
            pl -= length;
        pr += step[1];
        if (pr >= length)
            pr -= length;
    };
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        one (i);
        one (i + 1);
    }
    if (i < n)
        one (i);
    play_position[b][0] = pl;
    play_position[b][1] = pr;
}

void FLUX_Slice_Engine::render_block (float* left, float* right, int n, double frequency, double rateLeft,
                                      double rateRight)
{
    n = std::clamp (n, 0, 64);
    if (n == 0)
        return;
    if (! std::isfinite (frequency) || frequency < 0.0)
        frequency = 0.0;
    if (current_bank == 0 && crossfade == 0.0f)
    {
        render_bank (0, left, right, n, frequency, rateLeft, rateRight);
        return;
    }
    if (current_bank == 1 && crossfade == 1.0f)
    {
        render_bank (1, left, right, n, frequency, rateLeft, rateRight);
        return;
    }
    render_bank (0, scratch[0], scratch[1], n, frequency, rateLeft, rateRight);
    render_bank (1, scratch[2], scratch[3], n, frequency, rateLeft, rateRight);
    // 20 ms from one bank to the other. The fade's steps run first, so the mix runs four samples
    // at a time.
    const float step = (float) (50.0 / sample_rate);
    float fade[64];
    float x = crossfade;
    for (int i = 0; i < n; ++i)
    {
        fade[i] = x;
        x = current_bank == 1 ? std::min (1.0f, x + step) : std::max (0.0f, x - step);
    }
    crossfade = x;
    for (int i = 0; i < n; ++i)
    {
        left[i] = fade[i] * scratch[2][i] + (1.0f - fade[i]) * scratch[0][i];
        right[i] = fade[i] * scratch[3][i] + (1.0f - fade[i]) * scratch[1][i];
    }
}

float FLUX_Slice_Engine::normalise_gain() const
{
    const float p = peak[current_bank & 1];
    if (! (p > 1e-7f))
        return 1.0f;
    const float v = normalisation_amount;
    return std::min ((1.0f - v) + v / p, FLUX_MAX_NORMALISE_GAIN);
}

void FLUX_Slice_Engine::normalise_block (float* left, float* right, int n) const
{
    const float g = normalise_gain();
    if (g == 1.0f)
        return;
    for (int i = 0; i < n; ++i)
    {
        left[i] *= g;
        right[i] *= g;
    }
}
