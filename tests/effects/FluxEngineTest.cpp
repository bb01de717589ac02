// The slice engine of the Flux, ring modulator and Ostrel 2 units: capture lengths, the loop join,
// bank crossfade, blends, zero-crossing alignment, the slice cap at high rates and the capped
// normalisation.

#include "FluxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using flux_test::fill_ring_with_ages;
using flux_test::make_engine;
using flux_test::write_sine;

namespace
{
// Renders `blocks` blocks of 64 samples and returns the left channel.
std::vector<float> render_left (FLUX_Slice_Engine& e, int blocks, double f, double rl = 1.0, double rr = 1.0)
{
    std::vector<float> out;
    float l[64], r[64];
    for (int b = 0; b < blocks; ++b)
    {
        e.render_block (l, r, 64, f, rl, rr);
        out.insert (out.end(), l, l + 64);
    }
    return out;
}

// Ends a bank crossfade by rendering until it rests on the current bank.
void settle (FLUX_Slice_Engine& e, double f)
{
    for (int i = 0; i < 10000 && e.crossfade != (float) e.current_bank; ++i)
        render_left (e, 1, f);
    ASSERT_EQ (e.crossfade, (float) e.current_bank);
}
} // namespace

TEST (FluxEngine, CaptureTakesTwoPeriodsAndNothingBelowTwoHertz)
{
    struct Case
    {
        double hz;
        bool captured;
        int64_t n;
    };
    // floor(44100 / (f / 2)); the fade is n / 8 (at least 4).
    const Case cases[] = { { 440.0, true, 200 }, { 20.0, true, 4410 }, { 2.0, true, 30569 }, { 1.5, false, 0 },
                           { 20000.0, true, 32 }, { 1e9, true, 32 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.hz);
        auto e = make_engine<FLUX_for_flux> (44100.0);
        write_sine (*e, 100.0, 44100.0, 1100);
        e->FLUX_Trig (c.hz, 0, 1.0f);
        const int b = e->current_bank;
        EXPECT_EQ (e->has_slice[b], c.captured);
        EXPECT_EQ (e->slice_length[b], c.n);
        if (c.captured)
        {
            EXPECT_DOUBLE_EQ (e->capture_half_frequency[b], c.hz / 2.0);
            EXPECT_DOUBLE_EQ (e->capture_ratio[b], 44100.0 / (double) c.n);
        }
    }
}

TEST (FluxEngine, CaptureCopiesTheSourceAndFadesTheLoopOverAnEighth)
{
    for (FLUX_Variant v : { FLUX_Variant::flux, FLUX_Variant::aligned })
    {
        std::unique_ptr<FLUX_Slice_Engine> own (new FLUX_Slice_Engine (v));
        FLUX_Slice_Engine& e = *own;
        e.set_Samplerate (44100.0);
        fill_ring_with_ages (e); // left constant: no sign change, the aligned start stays
        e.FLUX_Trig (440.0, 7, 1.0f);
        const int b = e.current_bank;
        ASSERT_EQ (e.slice_length[b], 200);
        const int64_t n = 200, m = 25;
        // Source start s = write point - offset - 2n; age of ring index i is i + 1 with the write point 0.
        const int64_t s = (0 - 7 - 2 * n) & FLUX_RING_MASK;
        for (int64_t i = 0; i < n - m; ++i)
            ASSERT_EQ (e.bank[b][1][i], (float) (s + i + 1)) << i;
        for (int64_t j = 0; j < m; ++j)
        {
            const float u = (float) (j + 1) / (float) m;
            const float expected = (float) (s - m + j + 1) * u + (float) (s + n - m + j + 1) * (1.0f - u);
            ASSERT_NEAR (e.bank[b][1][n - m + j], expected, 1e-2f) << j;
        }
        // The last sample is the ring sample just before the slice start: the loop joins without a step.
        EXPECT_EQ (e.bank[b][1][n - 1], (float) s);
        EXPECT_EQ (e.bank[b][0][0], 0.5f);
    }
}

TEST (FluxEngine, LoopJoinsWithoutAStep)
{
    struct Case
    {
        double hz;
        float factor; // largest step of the output against the sine's own largest step
    };
    // 441 Hz: the slice holds exactly two periods. 437 Hz: two periods are 201.8 samples and the
    // slice 201, so the loop fade bridges a phase jump.
    for (const Case c : { Case { 441.0, 1.02f }, Case { 437.0, 1.6f } })
    {
        SCOPED_TRACE (c.hz);
        auto e = make_engine<FLUX_for_flux> (44100.0);
        write_sine (*e, c.hz, 44100.0, 200, 0.5f);
        e->FLUX_Trig (c.hz, 0, 1.0f);
        settle (*e, c.hz);
        const std::vector<float> y = render_left (*e, 40, c.hz);
        const float sineStep = 0.5f * (float) (2.0 * M_PI * c.hz / 44100.0);
        float largest = 0.0f;
        for (size_t i = 1; i < y.size(); ++i)
            largest = std::max (largest, std::fabs (y[i] - y[i - 1]));
        EXPECT_LE (largest, sineStep * c.factor);
        EXPECT_GT (largest, sineStep * 0.5f); // it plays the tone
    }
}

TEST (FluxEngine, PlaybackPastTheLastSampleInterpolatesIntoTheFirst)
{
    // After a capture and after a blend, which changes the first sample, in both variants.
    for (FLUX_Variant v : { FLUX_Variant::flux, FLUX_Variant::aligned })
        for (bool blend : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "aligned " << (v == FLUX_Variant::aligned) << " blend " << blend);
            std::unique_ptr<FLUX_Slice_Engine> own (new FLUX_Slice_Engine (v));
            FLUX_Slice_Engine& e = *own;
            e.set_Samplerate (44100.0);
            int64_t phase = 0;
            write_sine (e, 300.0, 44100.0, 100, 0.5f, &phase);
            e.FLUX_Trig (441.0, 0, 1.0f);
            settle (e, 441.0);
            if (blend)
            {
                write_sine (e, 1234.0, 44100.0, 3, 0.9f, &phase);
                e.FLUX_Trig (441.0, 0, 0.5f);
            }
            const int b = e.current_bank;
            const int64_t n = e.slice_length[b];
            ASSERT_GT (n, 0);
            e.play_position[b][0] = (double) n - 0.25;
            e.play_position[b][1] = (double) n - 0.75;
            float l = 0.0f, r = 0.0f;
            e.render_block (&l, &r, 1, 441.0, 1.0, 1.0);
            const float* L = e.bank[b][0];
            const float* R = e.bank[b][1];
            EXPECT_NE (L[0], L[n - 1]);
            EXPECT_EQ (l, L[n - 1] + 0.75f * (L[0] - L[n - 1]));
            EXPECT_EQ (r, R[n - 1] + 0.25f * (R[0] - R[n - 1]));
        }
}

TEST (FluxEngine, RenderIsThePlainInterpolationOfEachChannelBitForBit)
{
    // Two rate factors (the channels apart), blocks of 1..64 samples, a short slice so the
    // positions wrap often: every output sample against a plain loop over the bank.
    auto e = make_engine<FLUX_for_flux> (44100.0);
    write_sine (*e, 700.0, 44100.0, 100, 0.5f);
    e->FLUX_Trig (1300.0, 0, 1.0f);
    settle (*e, 1300.0);
    const int b = e->current_bank;
    const int64_t len = e->slice_length[b];
    const double rates[2] = { 0.8888888888888888, 1.125 };
    double pos[2] = { e->play_position[b][0], e->play_position[b][1] };
    for (int n = 1; n <= 64; ++n)
    {
        float out[2][64];
        e->render_block (out[0], out[1], n, 1300.0, rates[0], rates[1]);
        for (int c = 0; c < 2; ++c)
        {
            const float* x = e->bank[b][c];
            const double step = rates[c] * (1300.0 * 0.5) / e->capture_ratio[b];
            for (int i = 0; i < n; ++i)
            {
                const int64_t i0 = (int64_t) pos[c];
                const int64_t i1 = i0 + 1 < len ? i0 + 1 : 0;
                const float phi = (float) (pos[c] - (double) i0);
                ASSERT_EQ (out[c][i], x[i0] + phi * (x[i1] - x[i0])) << n << ", " << c << ", " << i;
                pos[c] += step;
                if (pos[c] >= (double) len)
                    pos[c] -= (double) len;
            }
            ASSERT_EQ (e->play_position[b][c], pos[c]) << n;
        }
    }
}

TEST (FluxEngine, TriggerDuringBankCrossfadeHasNoEffect)
{
    auto e = make_engine<FLUX_for_flux> (44100.0);
    write_sine (*e, 300.0, 44100.0, 100);
    e->FLUX_Trig (440.0, 0, 1.0f);
    settle (*e, 440.0);
    write_sine (*e, 700.0, 44100.0, 10);
    e->FLUX_Trig (220.0, 0, 1.0f);
    render_left (*e, 1, 220.0); // the crossfade is now on its way
    ASSERT_GT (e->crossfade, 0.0f);
    ASSERT_LT (e->crossfade, 1.0f);
    std::vector<float> before (e->bank[0][0], e->bank[0][0] + 4410);
    const int bank = e->current_bank;
    const int64_t lengths[2] = { e->slice_length[0], e->slice_length[1] };
    const float peaks[2] = { e->peak[0], e->peak[1] };
    e->FLUX_Trig (1000.0, 3, 1.0f);
    EXPECT_EQ (e->current_bank, bank);
    EXPECT_EQ (e->slice_length[0], lengths[0]);
    EXPECT_EQ (e->slice_length[1], lengths[1]);
    EXPECT_EQ (e->peak[0], peaks[0]);
    EXPECT_EQ (e->peak[1], peaks[1]);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), e->bank[0][0]));
}

TEST (FluxEngine, BankCrossfadeTakesTwentyMilliseconds)
{
    for (double rate : { 44100.0, 192000.0 })
    {
        auto e = make_engine<FLUX_for_flux> (rate);
        write_sine (*e, 300.0, rate, 100);
        e->FLUX_Trig (440.0, 0, 1.0f); // into bank 1: crossfade 0 -> 1
        ASSERT_EQ (e->current_bank, 1);
        int samples = 0;
        while (e->crossfade < 1.0f && samples < 100000)
        {
            render_left (*e, 1, 440.0);
            samples += 64;
        }
        // 50 / rate per sample: rate / 50 samples, rounded up to whole blocks.
        EXPECT_NEAR ((double) samples, rate / 50.0, 64.0) << rate;
    }
}

TEST (FluxEngine, DoubledTargetReadsTheHeldSliceAnOctaveUp)
{
    auto e = make_engine<FLUX_for_flux> (44100.0);
    write_sine (*e, 441.0, 44100.0, 100);
    e->FLUX_Trig (441.0, 0, 1.0f);
    settle (*e, 441.0);
    const int b = e->current_bank;
    const int64_t n = e->slice_length[b];
    const double start[2] = { e->play_position[b][0], e->play_position[b][1] };
    render_left (*e, 1, 882.0, 1.0, 1.125);
    auto advance = [&] (int c) { return std::fmod (e->play_position[b][c] - start[c] + (double) n, (double) n); };
    EXPECT_NEAR (advance (0), 128.0, 1e-9);         // two samples of the slice per output sample
    EXPECT_NEAR (advance (1), 128.0 * 1.125, 1e-9); // the right channel's rate factor on top
    EXPECT_EQ (e->slice_length[b], n);              // no recapture
}

TEST (FluxEngine, BlendKeepsLengthPositionsAndBank)
{
    auto e = make_engine<FLUX_for_flux> (44100.0);
    write_sine (*e, 441.0, 44100.0, 100, 0.5f);
    e->FLUX_Trig (441.0, 0, 1.0f);
    settle (*e, 441.0);
    render_left (*e, 3, 441.0);
    const int b = e->current_bank;
    const int64_t n = e->slice_length[b];
    const double positions[2] = { e->play_position[b][0], e->play_position[b][1] };
    std::vector<float> old (e->bank[b][0], e->bank[b][0] + n);
    // Silence comes in; a quarter of it is blended in at a different target frequency.
    float zero[64] = {};
    for (int i = 0; i < 8; ++i)
        e->write_block (zero, zero, 64);
    e->FLUX_Trig (100.0, 0, 0.25f);
    EXPECT_EQ (e->current_bank, b);
    EXPECT_EQ (e->slice_length[b], n);
    EXPECT_EQ (e->capture_half_frequency[b], 220.5);
    EXPECT_EQ (e->play_position[b][0], positions[0]);
    EXPECT_EQ (e->play_position[b][1], positions[1]);
    float peak = 0.0f;
    for (int64_t i = 0; i < n; ++i)
    {
        ASSERT_FLOAT_EQ (e->bank[b][0][i], old[(size_t) i] * 0.75f) << i;
        peak = std::max (peak, std::fabs (e->bank[b][0][i]));
    }
    EXPECT_FLOAT_EQ (e->peak[b], peak);
}

TEST (FluxEngine, BlendGivesEverySampleItsMixAndThePeakOfTheNumbers)
{
    // Slices of 32 to 80 samples and a long one: every remainder of the blend's runs. NaNs in the
    // new input land in each quarter of the first sixteen samples and near the body's end; they
    // must not count for the peak.
    std::vector<int64_t> lengths;
    for (int64_t n = 32; n <= 80; ++n)
        lengths.push_back (n);
    lengths.push_back (4410);
    for (int64_t n : lengths)
    {
        SCOPED_TRACE (n);
        auto e = make_engine<FLUX_for_flux> (44100.0);
        const double f = 88200.0 / ((double) n + 0.5); // floor (44100 / (f / 2)) = n
        int64_t phase = 0;
        write_sine (*e, 300.0, 44100.0, 200, 0.5f, &phase);
        e->FLUX_Trig (f, 0, 1.0f);
        const int b = e->current_bank;
        ASSERT_EQ (e->slice_length[b], n);
        std::vector<float> old[2];
        for (int c = 0; c < 2; ++c)
            old[c].assign (e->bank[b][c], e->bank[b][c] + n);
        write_sine (*e, 1700.0, 44100.0, 3, 0.9f, &phase);
        const int64_t m = std::max<int64_t> (n >> 3, 4);
        const int64_t s = (e->write_position - 2 * n) & FLUX_RING_MASK;
        for (int64_t at : { (int64_t) 1, (int64_t) 6, (int64_t) 9, (int64_t) 14, n - m - 2 })
            e->ring[0][(s + at) & FLUX_RING_MASK] = NAN;
        e->FLUX_Trig (f, 0, 0.25f);
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int64_t i = 0; i < n; ++i)
            {
                const float y = e->bank[b][c][i];
                if (i < n - m)
                {
                    const float input = e->ring[c][(s + i) & FLUX_RING_MASK];
                    const float expected = old[c][(size_t) i] * 0.75f + input * 0.25f;
                    if (std::isnan (expected))
                        ASSERT_TRUE (std::isnan (y)) << c << " " << i;
                    else
                        ASSERT_EQ (y, expected) << c << " " << i;
                }
                if (! std::isnan (y))
                    peak = std::max (peak, std::fabs (y));
            }
        EXPECT_TRUE (std::isnan (e->bank[b][0][n - m - 2]));
        EXPECT_EQ (e->peak[b], peak);
    }
}

TEST (FluxEngine, BlendIntoAnEmptyBankWritesNothing)
{
    auto e = make_engine<FLUX_for_flux> (44100.0);
    write_sine (*e, 441.0, 44100.0, 100);
    e->FLUX_Trig (441.0, 0, 0.2f);
    EXPECT_FALSE (e->has_slice[0]);
    EXPECT_EQ (e->peak[0], -1.0f);
    for (int64_t i = 0; i < 1000; ++i)
        ASSERT_EQ (e->bank[0][0][i], 0.0f);
    // Amounts of 0 or less, or not a number, do nothing at all in the Flux variant.
    e->peak[0] = 0.5f;
    for (float d : { 0.0f, -1.0f, NAN })
        e->FLUX_Trig (441.0, 0, d);
    EXPECT_EQ (e->peak[0], 0.5f);
}

TEST (FluxEngine, AlignedCaptureOfSilenceKeepsItsStart)
{
    auto e = make_engine<FLUX_for_ring> (44100.0);
    fill_ring_with_ages (*e, 0.0f); // left silent: every product is 0, never negative
    e->FLUX_Trig (441.0, 0, 1.0f);
    const int b = e->current_bank;
    const int64_t s = (0 - 2 * 200) & FLUX_RING_MASK;
    EXPECT_EQ (e->bank[b][1][0], (float) (s + 1));
}

TEST (FluxEngine, AlignedCaptureStartsAtTheZeroCrossing)
{
    // The right channel carries ages (positive) and the left is +1, except where a case makes the
    // left negative over [s - from, s - to] or the right negative at s - rightNegative (s the
    // computed start). The walk back in steps of 16 stops at the first k whose product is negative
    // while the one 16 later is not; the first rise of the left channel through 0 within the next 16
    // samples, or else p + 16, is the start.
    struct Case
    {
        int from, to, rightNegative;
        int64_t shift; // start relative to s
    };
    const Case cases[] = {
        { 20, 16, 0, -15 },   // k = 16: the left rises at s - 15
        { 48, 37, 0, -36 },   // k = 48 (s - 32 is positive): the left rises at s - 36
        { 500, 490, 0, -489 },// only k = 496 qualifies
        { 0, 0, 496, -480 },  // the product turns through the right channel: no left rise, p + 16
        { 600, 550, 0, 0 },   // beyond the 512-sample walk: the start stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.from << ".." << c.to << ", right " << c.rightNegative);
        auto e = make_engine<FLUX_for_Ostrel2> (44100.0);
        fill_ring_with_ages (*e, 1.0f);
        const int64_t s = (0 - 2 * 200) & FLUX_RING_MASK;
        if (c.from > 0)
            for (int64_t i = s - c.from; i <= s - c.to; ++i)
                e->ring[0][i & FLUX_RING_MASK] = -1.0f;
        if (c.rightNegative > 0)
            e->ring[1][(s - c.rightNegative) & FLUX_RING_MASK] *= -1.0f;
        e->FLUX_Trig (441.0, 0, 1.0f);
        const int b = e->current_bank;
        const int64_t start = (s + c.shift) & FLUX_RING_MASK;
        EXPECT_EQ (e->bank[b][1][0], (float) (start + 1));
        EXPECT_EQ (e->bank[b][0][0], 1.0f); // the slice starts on a non-negative left sample
    }
}

TEST (FluxEngine, FluxVariantDoesNotAlign)
{
    auto e = make_engine<FLUX_for_flux> (44100.0);
    fill_ring_with_ages (*e, 1.0f);
    const int64_t s = (0 - 2 * 200) & FLUX_RING_MASK;
    for (int64_t i = s - 48; i <= s - 37; ++i)
        e->ring[0][i & FLUX_RING_MASK] = -1.0f;
    e->FLUX_Trig (441.0, 0, 1.0f);
    EXPECT_EQ (e->bank[e->current_bank][1][0], (float) (s + 1));
}

// With the ring full and the write point at 0, a capture that reads across the write point would
// see the newest sample (age 65536) next to the oldest (age 1). Every read must stay on one side.
TEST (FluxEngine, CapturesAtHighRatesNeverReadPastTheWritePoint)
{
    for (double rate : { 176400.0, 192000.0, 384000.0 })
        for (FLUX_Variant v : { FLUX_Variant::flux, FLUX_Variant::aligned })
            for (double hz : { 2.0, 4.0, 8.1757989, 10.0, 12.5, 13.0, 20.0, 440.0 })
                for (int offset : { 0, 63, 64 })
                {
                    SCOPED_TRACE (::testing::Message() << rate << " Hz, " << hz << " Hz target, offset " << offset);
                    std::unique_ptr<FLUX_Slice_Engine> e (new FLUX_Slice_Engine (v));
                    e->set_Samplerate (rate);
                    // A left channel that walks the aligned variants as far back as they go: only
                    // the product 496 samples back is negative.
                    fill_ring_with_ages (*e, 1.0f);
                    const int64_t nExpected = std::min<int64_t> (
                        std::clamp<int64_t> ((int64_t) std::floor (rate / (hz / 2.0)), 32, 65536), FLUX_MAX_SLICE);
                    const int64_t s = (0 - offset - 2 * nExpected) & FLUX_RING_MASK;
                    e->ring[0][(s - 496) & FLUX_RING_MASK] = -1.0f;
                    e->FLUX_Trig (hz, offset, 1.0f);
                    const int b = e->current_bank;
                    const int64_t n = e->slice_length[b];
                    ASSERT_EQ (n, nExpected);
                    const int64_t m = std::max<int64_t> (n / 8, 4);
                    const float* R = e->bank[b][1];
                    // The body is consecutive ages: no jump across the write point.
                    for (int64_t i = 1; i < n - m; ++i)
                        ASSERT_EQ (R[i], R[i - 1] + 1.0f) << i;
                    // The fade reads m samples before the start: those are older, not the newest.
                    EXPECT_GE (R[0] - (float) m, 1.0f);
                    EXPECT_EQ (R[n - 1], R[0] - 1.0f);
                    // The newest sample read lies before the trigger point.
                    EXPECT_LE (R[n - m - 1], 65536.0f - (float) offset);
                }
}

TEST (FluxEngine, CappedSliceStillRepeatsAtPitch)
{
    // At 192 kHz note 0 (8.18 Hz) would need 46,968 samples; the slice is capped and read slower.
    const double rate = 192000.0, hz = 8.1757989156;
    auto e = make_engine<FLUX_for_flux> (rate);
    fill_ring_with_ages (*e);
    e->FLUX_Trig (hz, 0, 1.0f);
    settle (*e, hz);
    const int b = e->current_bank;
    ASSERT_EQ (e->slice_length[b], FLUX_MAX_SLICE);
    // The slice's ages rise through its body, so the output passes the middle age rising once per
    // loop; the loop must last two periods of the target (46,968 samples) although it holds fewer.
    std::vector<float> right;
    float l[64], r[64];
    for (int k = 0; k < 3000; ++k)
    {
        e->render_block (l, r, 64, hz, 1.0, 1.0);
        right.insert (right.end(), r, r + 64);
    }
    const float mid = e->bank[b][1][0] + (float) (FLUX_MAX_SLICE / 2);
    std::vector<size_t> crossings;
    for (size_t i = 1; i < right.size(); ++i)
        if (right[i - 1] < mid && right[i] >= mid)
            crossings.push_back (i);
    ASSERT_GE (crossings.size(), 3u);
    for (size_t k = 1; k < crossings.size(); ++k)
        EXPECT_NEAR ((double) (crossings[k] - crossings[k - 1]), 2.0 * rate / hz, 2.0);
}

TEST (FluxEngine, NormalisationGainIsCappedAtFortyDecibels)
{
    struct Case
    {
        float amplitude, amount, gain;
    };
    // g = (1 - v) + v / peak, at most 100.
    const Case cases[] = { { 0.5f, 1.0f, 2.0f },     { 0.5f, 0.0f, 1.0f },    { 0.5f, 0.5f, 1.5f },
                           { 0.1f, 1.0f, 10.0f },    { 0.01f, 1.0f, 100.0f }, { 0.001f, 1.0f, 100.0f },
                           { 1e-6f, 1.0f, 100.0f },  { 1e-8f, 1.0f, 1.0f },   { 0.0f, 1.0f, 1.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.amplitude << " at " << c.amount);
        auto e = make_engine<FLUX_for_flux> (44100.0);
        float l[64], r[64];
        for (int b = 0; b < 20; ++b)
        {
            std::fill (l, l + 64, c.amplitude);
            std::fill (r, r + 64, -c.amplitude);
            e->write_block (l, r, 64);
        }
        e->FLUX_Trig (441.0, 0, 1.0f);
        EXPECT_FLOAT_EQ (e->peak[e->current_bank], c.amplitude);
        e->normalisation_amount = c.amount;
        EXPECT_NEAR (e->normalise_gain(), c.gain, c.gain * 1e-5f);
        std::fill (l, l + 64, 0.25f);
        std::fill (r, r + 64, -0.25f);
        e->normalise_block (l, r, 64);
        EXPECT_NEAR (l[10], 0.25f * c.gain, c.gain * 1e-5f);
        EXPECT_NEAR (r[63], -0.25f * c.gain, c.gain * 1e-5f);
    }
}

TEST (FluxEngine, RateChangeEmptiesTheBanksByVariant)
{
    auto f = make_engine<FLUX_for_flux> (44100.0);
    auto g = make_engine<FLUX_for_ring> (44100.0);
    for (FLUX_Slice_Engine* e : { (FLUX_Slice_Engine*) f.get(), (FLUX_Slice_Engine*) g.get() })
    {
        write_sine (*e, 300.0, 44100.0, 100, 0.5f);
        e->FLUX_Trig (440.0, 0, 1.0f);
        render_left (*e, 2, 440.0);
        e->normalisation_amount = 0.3f;
        const float kept = e->ring[0][100];
        e->set_Samplerate (96000.0);
        EXPECT_EQ (e->sample_rate, 96000.0);
        EXPECT_FALSE (e->has_slice[0] || e->has_slice[1]);
        EXPECT_EQ (e->slice_length[1], 0);
        EXPECT_EQ (e->capture_ratio[1], 0.0);
        EXPECT_EQ (e->play_position[1][0], 0.0);
        EXPECT_EQ (e->write_position, 0);
        EXPECT_EQ (e->crossfade, 0.0f);
        EXPECT_EQ (e->ring[0][100], kept); // ring contents stay
        EXPECT_NE (e->bank[1][0][10], 0.0f); // and bank samples
    }
    // The Flux variant keeps its current bank and takes normalisation 1; the aligned one goes back to bank 0.
    EXPECT_EQ (f->current_bank, 1);
    EXPECT_EQ (f->normalisation_amount, 1.0f);
    EXPECT_EQ (f->peak[1], 0.0f);
    EXPECT_EQ (g->current_bank, 0);
    // A rate that is not a positive number counts as 44100 Hz.
    f->set_Samplerate (NAN);
    EXPECT_EQ (f->sample_rate, 44100.0);
}

TEST (FluxEngine, EmptyBanksRenderSilence)
{
    auto e = make_engine<FLUX_for_flux> (44100.0);
    write_sine (*e, 300.0, 44100.0, 10);
    float l[64], r[64];
    std::fill (l, l + 64, 1.0f);
    std::fill (r, r + 64, 1.0f);
    e->render_block (l, r, 64, 440.0, 1.0, 1.0);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (l[i] == 0.0f && r[i] == 0.0f);
}

TEST (FluxEngine, RingWriteWrapsAtItsEnd)
{
    auto e = make_engine<FLUX_for_flux> (44100.0);
    e->write_position = FLUX_RING_SIZE - 10;
    float l[64], r[64];
    for (int i = 0; i < 64; ++i)
    {
        l[i] = (float) i;
        r[i] = (float) -i;
    }
    e->write_block (l, r, 64);
    EXPECT_EQ (e->write_position, 54);
    EXPECT_EQ (e->ring[0][FLUX_RING_SIZE - 1], 9.0f);
    EXPECT_EQ (e->ring[0][0], 10.0f);
    EXPECT_EQ (e->ring[1][53], -63.0f);
}
