// The Flux unit (type 11): its pitch front end and scale table, the trigger masks and the bit-256
// update rule, rate factors, noise, dry/wet, the first-block rise, the on/off law and bad input.

#include "FluxTestSupport.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using flux_test::FluxArgs;
using flux_test::Values;
using flux_test::Words;

namespace
{
// Each case starts from a unit of its own because the ring, the held slices, the on/off level, the
// start state and the noise generator all carry over from one run to the next.
std::unique_ptr<Didadu_FX_Flux> make_unit (double rate = 44100.0)
{
    return std::make_unique<Didadu_FX_Flux> (rate, nullptr);
}

// One block for both channels. The unit works in place, so after a run these arrays hold its
// output, and a test that needs a known input must refill them before the next block. They hold
// nothing defined until sine or fill has run.
struct Stereo
{
    float l[64], r[64];
    // The counter k is taken by reference and moves on by 64 per call, so successive blocks join
    // without a phase jump. At 300 Hz and 44100 Hz a cycle lasts 147 samples, so starting each
    // block at phase 0 would put a step at every block edge.
    void sine (int64_t& k, double hz, double rate, float amplitude = 0.5f)
    {
        for (int i = 0; i < 64; ++i, ++k)
            l[i] = r[i] = amplitude * (float) std::sin (2.0 * M_PI * hz * (double) k / rate);
    }
    void fill (float x)
    {
        std::fill (l, l + 64, x);
        std::fill (r, r + 64, x);
    }
};

// A Note value that lands on note k.
float note_value (int k)
{
    return ((float) k + 0.5f) / 127.0f;
}

// The degrees of the 36 scale entries, semitones above the root.
const std::vector<std::vector<int>> kScaleTable = {
    { 0 },          { 0, 7 },          { 0, 5 },          { 0, 5, 7 },       { 0, 5, 7, 9 },    { 0, 3, 6, 9 },
    { 0, 5, 7, 9 }, { 0, 2, 4, 7, 9 }, { 0, 2, 5, 7, 10 }, { 0, 3, 5, 8, 10 }, { 0, 2, 5, 7, 9 }, { 0, 3, 5, 7, 10 },
    { 0, 1, 5, 7, 8 }, { 0, 1, 5, 6, 9 }, { 0, 4, 6, 7, 10 }, { 0, 1, 5, 7, 9 }, { 0, 2, 4, 6, 8, 10 },
    { 0, 3, 5, 6, 7, 10 }, { 0, 1, 4, 6, 7, 10 }, { 0, 1, 4, 5, 6, 8, 10 }, { 0, 2, 4, 5, 7, 9, 11 },
    { 0, 2, 3, 5, 7, 9, 10 }, { 0, 1, 3, 5, 7, 8, 10 }, { 0, 2, 4, 6, 7, 9, 11 }, { 0, 2, 4, 5, 7, 9, 10 },
    { 0, 2, 3, 5, 7, 8, 10 }, { 0, 1, 3, 5, 6, 8, 10 }, { 0, 2, 3, 5, 7, 8, 11 }, { 0, 2, 3, 5, 7, 9, 11 },
    { 0, 1, 3, 5, 7, 9, 10 }, { 0, 2, 4, 6, 8, 9, 11 }, { 0, 2, 4, 6, 7, 9, 10 }, { 0, 2, 4, 5, 7, 8, 10 },
    { 0, 2, 3, 5, 6, 8, 10 }, { 0, 1, 3, 4, 6, 8, 10 }, { 0, 2, 4, 5, 7, 8, 11 },
};
} // namespace

// ------------------------------------------------------------------ pitch front end

TEST (FluxUnit, ScaleEntriesQuantiseByTheirTableWithTiesToTheLowerDegree)
{
    // Compares quantise with an independent model over all 38 entries: 0 leaves the pitch alone,
    // 37 rounds to the nearest semitone, and 1 to 36 pick the nearest degree of the table row one
    // below the entry number.
    FLUX_Pitch_Front front;
    ASSERT_EQ (kScaleTable.size(), 36u);
    for (int k = 0; k <= 37; ++k)
    {
        SCOPED_TRACE (k);
        // Steps of an eighth of a semitone are exact in binary, so the sweep over 0 to 96 lands
        // exactly on the half-way points and the results can be compared for equality instead of
        // within a tolerance.
        for (int q = 0; q <= 96 * 8; ++q)
        {
            const double p = q / 8.0;
            double expected = p;
            if (k == 37)
                expected = std::floor (p + 0.5);
            else if (k >= 1)
            {
                // Splits the pitch into the root at or below it and a remainder of 0 up to, but
                // not including, 12. A pitch of 22 gives o = 12 and r = 10.
                const double o = std::floor (p / 12.0) * 12.0;
                const double r = p - o;
                // Candidates from the lowest degree up, then the next root; the first nearest wins.
                std::vector<int> candidates = kScaleTable[(size_t) k - 1];
                // Without the next root, a pitch near the top of an octave could not round up into
                // the next one. For the degrees 0 and 7, r = 10 lies 3 from 7 but 2 from 12, so
                // pitch 22 becomes 24.
                candidates.push_back (12);
                double best = candidates[0];
                for (int d : candidates)
                    if (std::fabs (r - d) < std::fabs (r - best))
                        best = d;
                expected = o + best;
            }
            ASSERT_EQ (front.quantise (p, k), expected) << p;
        }
    }
    // Ties, spelled out: halfway between 0 and 7 goes to 0, halfway between 7 and 12 to 7, and a
    // root-only scale sends 6 semitones down, not up.
    EXPECT_EQ (front.quantise (3.5, 2), 0.0);
    EXPECT_EQ (front.quantise (9.5, 2), 7.0);
    EXPECT_EQ (front.quantise (6.0, 1), 0.0);
    // The same tie two octaves up: 30 splits into root 24 and remainder 6, equally far from 0 and
    // 12, so it falls to 24.
    EXPECT_EQ (front.quantise (30.0, 1), 24.0);
    EXPECT_EQ (front.quantise (6.5, 1), 12.0);
    // Entry 37 breaks ties the other way from the table scales: a half rounds up, so 47.5 gives
    // 48.
    EXPECT_EQ (front.quantise (47.5, 37), 48.0);
    // Entries 5 and 7 are the same scale.
    for (int d = 0; d < 13; ++d)
        EXPECT_EQ (front.scale_degrees[5][d], front.scale_degrees[7][d]);
    // Entry 0 returns the pitch as it is, here at the top end of the range.
    EXPECT_EQ (front.quantise (96.0, 0), 96.0);
}

// Checks the note table against equal temperament with note 69 at 440 Hz, then the lookup between
// table entries and the two conversions from a 0..1 value.
TEST (FluxUnit, NoteTableAndLinearFrequencyBlend)
{
    FLUX_Pitch_Front front;
    EXPECT_DOUBLE_EQ (front.note_frequency[69], 440.0);
    EXPECT_DOUBLE_EQ (front.note_frequency[57], 220.0);
    EXPECT_NEAR (front.note_frequency[0], 8.1757989156, 1e-9);
    EXPECT_NEAR (front.note_frequency[127], 12543.8539514, 1e-6);
    // Pitch 48 is the neutral setting: the table is read at note + pitch - 48. Below, 57 + 60 - 48
    // = 69 gives 440 Hz again, and a pitch of 48.5 reads half-way between two entries.
    EXPECT_DOUBLE_EQ (front.frequency (69, 48.0), 440.0);
    EXPECT_DOUBLE_EQ (front.frequency (57, 60.0), 440.0);
    // Halfway between notes 69 and 70 in Hz, not in cents.
    EXPECT_DOUBLE_EQ (front.frequency (69, 48.5), 0.5 * (440.0 + front.note_frequency[70]));
    // Beyond the table the ends hold.
    EXPECT_DOUBLE_EQ (front.frequency (0, 0.0), front.note_frequency[0]);
    // Here the index would be 127 + 96 - 48 = 175, far past the last entry, and in the line above
    // it would be -48. Both must stop at the end of the table.
    EXPECT_DOUBLE_EQ (front.frequency (127, 96.0), front.note_frequency[127]);
    struct Case
    {
        float x;
        int note;
    };
    // floor((x + 1/254) x 127), kept within 0..127.
    for (const Case c : { Case { 0.0f, 0 }, Case { 0.1f, 13 }, Case { 0.5f, 64 }, Case { 1.0f, 127 },
                          Case { -3.0f, 0 }, Case { 7.0f, 127 }, Case { 0.9961f, 127 }, Case { 0.9881f, 125 } })
        EXPECT_EQ (FLUX_Pitch_Front::note_from_value (c.x), c.note) << c.x;
    // The pitch value is scaled by 96, so the middle of the control is the neutral 48 and its ends
    // lie four octaves either side.
    EXPECT_DOUBLE_EQ (FLUX_Pitch_Front::pitch_from_value (0.5f), 48.0);
    EXPECT_DOUBLE_EQ (FLUX_Pitch_Front::pitch_from_value (1.0f), 96.0);
}

// The trigger choice stays at its default of 0, whose mask is empty, so the update on bit 256
// shown here does not depend on which trigger the unit captures on.
TEST (FluxUnit, WithAScaleThePitchMovesOnlyOnBit256Ticks)
{
    auto u = make_unit();
    FluxArgs a;
    a.dryWet = Values (1.0f);
    a.scale = 37;
    a.note = Values (note_value (69));
    Stereo s;
    s.fill (0.0f);
    Words none;
    a.run (*u, s.l, s.r, none.data(), 64);
    EXPECT_DOUBLE_EQ (u->kept_frequency, 440.0); // the first block computes it (kept < 0)
    a.note = Values (note_value (57));
    // The note has already changed, so each of these blocks would move the frequency if its bits
    // counted. The 0 stands for a block without any trigger.
    for (int bits : { 0, 1, 4, 128, 512, 8192 })
    {
        Words w;
        if (bits != 0)
            w.set (5, bits);
        a.run (*u, s.l, s.r, w.data(), 64);
        EXPECT_DOUBLE_EQ (u->kept_frequency, 440.0) << bits;
    }
    Words tick;
    tick.set (20, 256);
    a.run (*u, s.l, s.r, tick.data(), 64);
    EXPECT_DOUBLE_EQ (u->kept_frequency, 220.0);
    // Without a scale the frequency follows every block.
    a.scale = 0;
    a.note = Values (note_value (81));
    a.run (*u, s.l, s.r, none.data(), 64);
    EXPECT_DOUBLE_EQ (u->kept_frequency, 880.0);
}

// With a varying pitch the block still gets one frequency, so the test pins down which sample
// supplies it. Scale 0 is kept, because with a scale the second block, which has no bit 256, would
// hold the old value.
TEST (FluxUnit, VaryingPitchIsReadAtTheFirstTriggerElseAtTheBlockEnd)
{
    auto u = make_unit();
    FluxArgs a;
    a.dryWet = Values (1.0f);
    a.note = Values (note_value (69));
    a.pitchVaries = 1;
    for (int i = 0; i < 65; ++i)
        a.pitch.v[(size_t) i] = 0.5f + (float) i / 192.0f; // half a semitone up per sample
    a.trigger = 13;                                        // "Points"
    Stereo s;
    s.fill (0.0f);
    Words w;
    // At sample 12 the ramp stands at 0.5625, which is pitch 54, so the expected frequency is that
    // of note 69 + 54 - 48 = 75.
    w.set (12, 1);
    a.run (*u, s.l, s.r, w.data(), 64);
    FLUX_Pitch_Front front;
    EXPECT_DOUBLE_EQ (u->kept_frequency, front.frequency (69, 96.0 * (double) a.pitch.v[12]));
    Words none;
    a.run (*u, s.l, s.r, none.data(), 64);
    // Without a trigger the last sample of the block counts, index 63, and not the buffer's 65th
    // value. There the ramp gives pitch 79.5, half-way between notes 100 and 101.
    EXPECT_DOUBLE_EQ (u->kept_frequency, front.frequency (69, 96.0 * (double) a.pitch.v[63]));
}

// ------------------------------------------------------------------ triggers

TEST (FluxUnit, EveryTrigsMaskCapturesOnItsOwnBitAtItsFirstSample)
{
    // Choice 0 has no bit, choices 1 to 12 take the powers of two from 4 to 8192, and choice 13
    // takes bit 1. Bit 2 belongs to no choice.
    const int masks[14] = { 0, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 1 };
    for (int k = 0; k < 14; ++k)
    {
        EXPECT_EQ (FLUX_trigger_mask (k), masks[k]);
        // Each choice meets each bit with a fresh unit, so a capture from one pair cannot be
        // mistaken for one in the next.
        for (int bit : { 1, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192 })
        {
            SCOPED_TRACE (::testing::Message() << "choice " << k << ", bit " << bit);
            auto u = make_unit();
            FluxArgs a;
            a.dryWet = Values (1.0f);
            a.trigger = k;
            a.note = Values (note_value (69));
            Stereo s;
            int64_t t = 0;
            Words none;
            // Twenty blocks put 1280 samples into the ring, well over the 410 samples that the
            // capture below reaches back, so the slice is cut from the sine and not from the empty
            // part of the ring.
            for (int b = 0; b < 20; ++b)
            {
                s.sine (t, 300.0, 44100.0);
                a.run (*u, s.l, s.r, none.data(), 64);
            }
            ASSERT_FALSE (u->flux->has_slice[0] || u->flux->has_slice[1]);
            Words w;
            // The same bit is set twice to show that the first one decides. Sample 30 would move
            // the start of the source by 20 samples, and in a cycle of 147 samples that gives
            // other values.
            w.set (10, bit);
            w.set (30, bit);
            s.sine (t, 300.0, 44100.0);
            a.run (*u, s.l, s.r, w.data(), 64);
            const bool expected = (bit & masks[k]) != 0;
            const FLUX_for_flux& e = *u->flux;
            // A new unit puts its first capture into bank 1, which is why that flag is tested.
            EXPECT_EQ (e.has_slice[1], expected);
            if (expected)
            {
                // The source ends 10 samples before the write point: s = w - 10 - 2n.
                const int64_t n = e.slice_length[1];
                // After 21 blocks the write point is 1344, so the source starts at 1344 - 10 - 400
                // = 934. The mask wraps the index should it fall below 0 or run past the end of
                // the ring.
                const int64_t start = (e.write_position - 10 - 2 * n) & FLUX_RING_MASK;
                // Two periods of 440 Hz at 44100 Hz are 200.45 samples, and the slice length is
                // the whole number 200.
                EXPECT_EQ (n, 200);
                EXPECT_EQ (e.bank[1][0][0], e.ring[0][start]);
                EXPECT_EQ (e.bank[1][0][100], e.ring[0][(start + 100) & FLUX_RING_MASK]);
            }
        }
    }
}

// The result is a sample index, or -1 for no match. Null words and an empty mask count as no match
// too.
TEST (FluxUnit, FirstTriggerSearch)
{
    Words w;
    EXPECT_EQ (FLUX_first_trigger (w.data(), 1, 64), -1);
    EXPECT_EQ (FLUX_first_trigger (nullptr, 1, 64), -1);
    // The later sample is set first, so the results below depend on position in the block and not
    // on the order of the calls.
    w.set (40, 4);
    w.set (10, 1);
    EXPECT_EQ (FLUX_first_trigger (w.data(), 1, 64), 10);
    EXPECT_EQ (FLUX_first_trigger (w.data(), 4, 64), 40);
    // Mask 5 joins bits 1 and 4, and the earlier of their two samples wins.
    EXPECT_EQ (FLUX_first_trigger (w.data(), 5, 64), 10);
    EXPECT_EQ (FLUX_first_trigger (w.data(), 0, 64), -1);
    EXPECT_EQ (FLUX_first_trigger (w.data(), 4, 20), 0); // only the summary holds it: block start
}

// With trigger choice 0 and Flux 0 neither a capture nor a blend may fill a bank. Noise is 0 as
// well, so the wet signal has to be exactly zero.
TEST (FluxUnit, OffWithoutFluxNeverCapturesAndSoundsOnlyNoise)
{
    auto u = make_unit();
    FluxArgs a;
    a.dryWet = Values (1.0f);
    Stereo s;
    int64_t t = 0;
    Words w;
    // 0x3FFF sets bits 1 to 8192 at every sample, which covers the mask of each trigger choice.
    for (int i = 0; i < 64; ++i)
        w.set (i, 0x3FFF);
    float loudest = 0.0f;
    for (int b = 0; b < 100; ++b)
    {
        s.sine (t, 300.0, 44100.0);
        a.run (*u, s.l, s.r, w.data(), 64);
        // The on/off level needs 200 samples to reach 1, and until then the dry sine is still
        // heard. The first six blocks, 384 samples, are left out for that reason.
        if (b > 5)
            for (int i = 0; i < 64; ++i)
                loudest = std::max (loudest, std::fabs (s.l[i]));
    }
    EXPECT_FALSE (u->flux->has_slice[0] || u->flux->has_slice[1]);
    EXPECT_EQ (loudest, 0.0f);
}

// Watches the bank itself instead of the output: with silent input a blend only scales the held
// samples down, so the kept share can be read off directly.
TEST (FluxUnit, FluxBlendsAQuarterAtMost)
{
    auto u = make_unit();
    FluxArgs a;
    a.dryWet = Values (1.0f);
    a.trigger = 13;
    a.note = Values (note_value (69));
    Stereo s;
    int64_t t = 0;
    for (int b = 0; b < 20; ++b)
    {
        s.sine (t, 300.0, 44100.0);
        a.run (*u, s.l, s.r, nullptr, 64);
    }
    Words w;
    w.set (0, 1);
    s.sine (t, 300.0, 44100.0);
    a.run (*u, s.l, s.r, w.data(), 64); // one capture into bank 1
    // Silence past the 425 samples a blend reaches back, with Flux 0: nothing is blended.
    for (int b = 0; b < 8; ++b)
    {
        s.fill (0.0f);
        a.run (*u, s.l, s.r, nullptr, 64);
    }
    // A copy is needed because the blends change the bank in place.
    const std::vector<float> held (u->flux->bank[1][0], u->flux->bank[1][0] + 200);
    struct Step
    {
        float y, keep;
    };
    // y^4 / 4 of the (silent) input per block: Flux 1 keeps 0.75 of the bank, Flux 0.5 keeps 63/64.
    float expected = 1.0f;
    for (const Step st : { Step { 1.0f, 0.75f }, Step { 0.5f, 1.0f - 0.015625f }, Step { 0.0f, 1.0f } })
    {
        a.flux = Values (st.y);
        s.fill (0.0f);
        a.run (*u, s.l, s.r, nullptr, 64);
        // The shares multiply, since each step works on what the last one left: 0.75 after Flux 1,
        // 0.75 x 63/64 = 0.73828125 after Flux 0.5, and the same after Flux 0.
        expected *= st.keep;
        for (int i = 0; i < 200; i += 7)
            ASSERT_FLOAT_EQ (u->flux->bank[1][0][i], held[(size_t) i] * expected) << st.y << " " << i;
    }
    // A blend changes the contents of the slice but not its length.
    EXPECT_EQ (u->flux->slice_length[1], 200);
}

// ------------------------------------------------------------------ rate factors, noise

TEST (FluxUnit, RateFactorsReachOneEighthEitherWay)
{
    // From 0.5 upwards the tested points follow 1 + (x - 0.5) / 4. Below it they are the
    // reciprocal of the mirrored point, so 0.25 undoes 0.75 and both directions detune by the same
    // interval.
    EXPECT_DOUBLE_EQ (Didadu_FX_Flux::rate_factor (1.0), 1.125);
    EXPECT_DOUBLE_EQ (Didadu_FX_Flux::rate_factor (0.0), 1.0 / 1.125);
    EXPECT_DOUBLE_EQ (Didadu_FX_Flux::rate_factor (0.5), 1.0);
    EXPECT_DOUBLE_EQ (Didadu_FX_Flux::rate_factor (0.75), 1.0625);
    EXPECT_DOUBLE_EQ (Didadu_FX_Flux::rate_factor (0.25), 1.0 / 1.0625);

    struct Case
    {
        float fine, spread;
        double left, right;
    };
    // a = clamp(1 - S + F - 0.5), b = clamp(S + F - 0.5).
    const Case cases[] = { { 0.5f, 0.5f, 1.0, 1.0 },           { 1.0f, 0.5f, 1.125, 1.125 },
                           { 0.0f, 0.5f, 1 / 1.125, 1 / 1.125 }, { 0.5f, 1.0f, 1 / 1.125, 1.125 },
                           { 0.5f, 0.0f, 1.125, 1 / 1.125 },   { 1.0f, 1.0f, 1.0, 1.125 },
                           { 0.0f, 0.0f, 1.0, 1 / 1.125 },     { 1.0f, 0.0f, 1.125, 1.0 } };
    // The clamp shows where both controls are at an end. Fine 1 with Spread 1 gives a = 0.5 and b
    // = 1.5, which is cut to 1, so the left channel keeps factor 1 and the right one gets 1.125.
    for (const Case& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.fine << " " << c.spread);
        auto u = make_unit();
        FluxArgs a;
        a.dryWet = Values (1.0f);
        a.trigger = 13;
        a.note = Values (note_value (69));
        a.fine = Values (c.fine);
        a.spread = Values (c.spread);
        Stereo s;
        int64_t t = 0;
        for (int b = 0; b < 20; ++b)
        {
            s.sine (t, 300.0, 44100.0);
            a.run (*u, s.l, s.r, nullptr, 64);
        }
        Words w;
        w.set (0, 1);
        a.run (*u, s.l, s.r, w.data(), 64);
        const auto& e = *u->flux;
        const double n = (double) e.slice_length[1];
        // The positions are taken after the capture block, so the difference covers exactly one
        // block of 64 samples at a settled rate.
        const double before[2] = { e.play_position[1][0], e.play_position[1][1] };
        a.run (*u, s.l, s.r, nullptr, 64);
        // 440 Hz captured at 440 Hz into 200 samples: (f / 2) / (44100 / 200) slice samples per
        // output sample, times the factor.
        const double step = 220.0 / (44100.0 / 200.0);
        // The play position wraps at the slice length, so n is added before the remainder is
        // taken. One block moves it by about 63.9 slice samples, or 71.8 at factor 1.125, which is
        // less than 200, so it wraps at most once.
        EXPECT_NEAR (std::fmod (e.play_position[1][0] - before[0] + n, n), 64.0 * step * c.left, 1e-9);
        EXPECT_NEAR (std::fmod (e.play_position[1][1] - before[1] + n, n), 64.0 * step * c.right, 1e-9);
    }
}

namespace
{
// Pure noise (Noise 1, fully wet, on) from a unit, `blocks` blocks of the left and right channel.
std::vector<float> noise_blocks (Didadu_FX_Flux& u, int blocks, Didadu_FX_Flux* other = nullptr)
{
    // The result holds 128 values per block, the 64 left ones followed by the 64 right ones, and
    // readers must index it that way. If `other` is given, it runs one block after each block of
    // u, and its output is dropped.
    FluxArgs a;
    a.dryWet = Values (1.0f);
    a.noise = Values (1.0f);
    std::vector<float> out;
    Stereo s;
    for (int b = 0; b < blocks; ++b)
    {
        // The unit has overwritten the buffers with noise, so they are filled again to give every
        // block the same input.
        s.fill (0.25f);
        a.run (u, s.l, s.r, nullptr, 64);
        out.insert (out.end(), s.l, s.l + 64);
        out.insert (out.end(), s.r, s.r + 64);
        if (other != nullptr)
        {
            Stereo t;
            t.fill (0.25f);
            a.run (*other, t.l, t.r, nullptr, 64);
        }
    }
    return out;
}
} // namespace

TEST (FluxUnit, NoiseIsRepeatableAndEachUnitKeepsItsOwnGenerator)
{
    auto a = make_unit();
    auto b = make_unit();
    auto c = make_unit();
    // Starting at full level skips the 200-sample fade, which would otherwise mix the constant
    // input into the noise.
    a->on_off_level = b->on_off_level = c->on_off_level = 1.0f;
    const std::vector<float> alone = noise_blocks (*a, 50);
    // Another unit drawing between the blocks, and the C library generator in use, change nothing.
    std::srand (7);
    (void) std::rand();
    const std::vector<float> interleaved = noise_blocks (*b, 50, c.get());
    EXPECT_EQ (alone, interleaved);
    // A rate change seeds the generator anew: the same noise again (past the first block's rise).
    a->set_Samplerate (44100.0);
    // Puts the unit back before its first block, so that the start rise happens again and the
    // whole output, first block included, can equal `alone`.
    a->start_state = -1;
    EXPECT_EQ (noise_blocks (*a, 50), alone);

    // White: mean near 0, within -1..1, the two channels uncorrelated, every draw a multiple of 1/16384.
    double sum = 0.0, sumLR = 0.0, sumL2 = 0.0;
    // c has already drawn 50 blocks above, so this is a later stretch of its sequence. The seed is
    // fixed, so the statistics come out the same on every run.
    const std::vector<float> longer = noise_blocks (*c, 400);
    for (size_t blk = 1; blk < 400; ++blk)
        for (size_t i = 0; i < 64; ++i)
        {
            const float l = longer[blk * 128 + i], r = longer[blk * 128 + 64 + i];
            ASSERT_GE (l, -1.0f);
            ASSERT_LT (l, 1.0f);
            // Scaling by a power of two is exact in float, so a draw on the grid of 1/16384 gives
            // a whole number here without rounding error.
            ASSERT_EQ (l * 16384.0f, std::floor (l * 16384.0f));
            sum += l;
            sumLR += (double) l * r;
            sumL2 += (double) l * l;
        }
    const double count = 399.0 * 64.0;
    EXPECT_NEAR (sum / count, 0.0, 0.02);
    // A uniform value between -1 and 1 has a mean square of 1/3. Over the 25,536 samples the mean
    // strays by about 0.004, so the limit of 0.02 leaves ample room.
    EXPECT_NEAR (sumL2 / count, 1.0 / 3.0, 0.02);
    // The sum of the products divided by the power of the left channel estimates the correlation.
    // Two channels fed from the same draw would give 1.
    EXPECT_LT (std::fabs (sumLR / sumL2), 0.03);
}

TEST (FluxUnit, NoiseMixLaw)
{
    // N: signal gain min(1, 2 (1 - N)), noise gain min(1, 2 N). A held slice of constant 0.5 with
    // Volume 0 gives the signal; the noise is the unit's own draws, replayed by a twin.
    for (float N : { 0.25f, 0.5f, 0.75f })
    {
        SCOPED_TRACE (N);
        auto u = make_unit();
        u->on_off_level = 1.0f;
        FluxArgs a;
        // Fully wet and with Volume 0, the held slice plays at its own 0.5, neither mixed with the
        // input nor normalised, which makes the signal part a known constant.
        a.dryWet = Values (1.0f);
        a.volume = Values (0.0f);
        a.trigger = 13;
        a.note = Values (note_value (69));
        Stereo s;
        for (int b = 0; b < 20; ++b)
        {
            s.fill (0.5f);
            a.run (*u, s.l, s.r, nullptr, 64);
        }
        Words w;
        w.set (0, 1);
        s.fill (0.5f);
        a.run (*u, s.l, s.r, w.data(), 64);
        for (int b = 0; b < 20; ++b) // past the bank crossfade
        {
            s.fill (0.5f);
            a.run (*u, s.l, s.r, nullptr, 64);
        }
        Didadu_FX_Flux twin (44100.0, nullptr);
        // Copied just before the measured block, so it does not matter how many draws the unit
        // made during the blocks before.
        twin.noise_state = u->noise_state;
        a.noise = Values (N);
        s.fill (0.5f);
        a.run (*u, s.l, s.r, nullptr, 64);
        // N = 0.25 gives gains 1 and 0.5, N = 0.75 gives 0.5 and 1, and at 0.5 both are 1. In that
        // last case 0.5 plus a draw of 0.8 makes 1.3, which is why the expected value is clamped.
        const float sg = std::min (1.0f, 2.0f * (1.0f - N)), ng = std::min (1.0f, 2.0f * N);
        for (int i = 0; i < 64; ++i)
        {
            // Each sample takes two draws, left before right. The twin must keep that order or all
            // later values shift.
            const float wl = twin.next_noise();
            const float wr = twin.next_noise();
            ASSERT_NEAR (s.l[i], std::clamp (0.5f * sg + wl * ng, -1.0f, 1.0f), 1e-5f) << i;
            ASSERT_NEAR (s.r[i], std::clamp (0.5f * sg + wr * ng, -1.0f, 1.0f), 1e-5f) << i;
        }
    }
}

// ------------------------------------------------------------------ dry/wet, start, on/off

TEST (FluxUnit, DryWetZeroPassesTheSignalAndLeavesTheRingUnfed)
{
    // At Dry/Wet 0 the unit is at rest: output equal bit for bit, no ring feed, no capture in
    // spite of a trigger in every block, and an on/off level that stays at 0.
    auto u = make_unit();
    FluxArgs a;
    a.dryWet = Values (0.0f);
    a.trigger = 13;
    Stereo s;
    int64_t t = 0;
    Words w;
    w.set (3, 1);
    for (int b = 0; b < 200; ++b)
    {
        s.sine (t, 300.0, 44100.0);
        // The run works in place, so the input has to be kept for the comparison.
        Stereo in = s;
        a.run (*u, s.l, s.r, w.data(), 64);
        ASSERT_TRUE (std::equal (s.l, s.l + 64, in.l));
        ASSERT_TRUE (std::equal (s.r, s.r + 64, in.r));
    }
    EXPECT_EQ (u->flux->write_position, 0);
    EXPECT_FALSE (u->flux->has_slice[0] || u->flux->has_slice[1]);
    EXPECT_EQ (u->on_off_level, 0.0f);
    // Once wet, a capture finds only silence from that period.
    a.dryWet = Values (1.0f);
    s.fill (0.0f);
    // The first wet block is silent itself, so a single non-zero value in the ring would have to
    // come from the 200 sine blocks before it.
    a.run (*u, s.l, s.r, w.data(), 64);
    for (int64_t i = 0; i < FLUX_RING_SIZE; ++i)
        ASSERT_EQ (u->flux->ring[0][i], 0.0f);
}

TEST (FluxUnit, DryWetLaw)
{
    // With nothing captured and no noise the wet signal is silence: out = dry x min(1, 2 - 2x).
    for (float x : { 0.1f, 0.3f, 0.5f, 0.75f, 1.0f })
    {
        auto u = make_unit();
        // Full level and a finished start rise take both fades out of the result, which leaves the
        // dry gain alone. At x = 0.75 it is 0.5, so 0.8 becomes 0.4, while up to x = 0.5 the dry
        // signal stays whole.
        u->on_off_level = 1.0f;
        u->start_state = 3;
        FluxArgs a;
        a.dryWet = Values (x);
        Stereo s;
        s.fill (0.8f);
        a.run (*u, s.l, s.r, nullptr, 64);
        EXPECT_FLOAT_EQ (s.l[30], 0.8f * std::min (1.0f, 2.0f - 2.0f * x)) << x;
    }
}

TEST (FluxUnit, FirstBlockRisesLinearly)
{
    // The rise is fitted to the block length and not to a fixed time: sample k gets (k + 1) / n,
    // so 17 samples run from 1/17 to 1, and a block of one sample is at full level at once.
    for (int n : { 64, 17, 1 })
    {
        SCOPED_TRACE (n);
        auto u = make_unit();
        // A new unit at the same rate starts with the same noise state, so the twin supplies the
        // draws before the rise is applied.
        Didadu_FX_Flux twin (44100.0, nullptr);
        u->on_off_level = 1.0f;
        FluxArgs a;
        a.dryWet = Values (1.0f);
        a.noise = Values (1.0f);
        Stereo s;
        s.fill (0.0f);
        a.run (*u, s.l, s.r, nullptr, n);
        for (int k = 0; k < n; ++k)
        {
            const float wl = twin.next_noise();
            const float wr = twin.next_noise();
            ASSERT_FLOAT_EQ (s.l[k], wl * (float) (k + 1) / (float) n) << k;
            ASSERT_FLOAT_EQ (s.r[k], wr * (float) (k + 1) / (float) n) << k;
        }
        // Only the first block.
        a.run (*u, s.l, s.r, nullptr, n);
        // The twin has used n pairs of draws, so its next one belongs to the left channel of the
        // second block, now at full gain.
        EXPECT_FLOAT_EQ (s.l[0], twin.next_noise());
        EXPECT_EQ (u->start_state, 3);
        EXPECT_FALSE (u->start_toggle);
    }
}

TEST (FluxUnit, OnOffFadesOverTwoHundredSamples)
{
    // Fully wet with nothing captured: out = (1 - g) x input, g rising by 0.005 per sample from 0.005.
    auto u = make_unit();
    FluxArgs a;
    a.dryWet = Values (1.0f);
    Stereo s;
    std::vector<float> out;
    for (int b = 0; b < 5; ++b)
    {
        s.fill (1.0f);
        a.run (*u, s.l, s.r, nullptr, 64);
        out.insert (out.end(), s.l, s.l + 64);
    }
    // Five blocks are 320 samples, so the data covers the 200-sample ramp and the level at its
    // end. The tolerance allows for rounding in repeated additions of 0.005.
    for (size_t i = 0; i < out.size(); ++i)
    {
        const float g = std::min (1.0f, 0.005f * (float) (i + 1));
        ASSERT_NEAR (out[i], 1.0f - g, 1e-4f) << i;
    }
    EXPECT_EQ (u->on_off_level, 1.0f);
    // Off: the level falls by 0.005 per sample, then the unit passes its input untouched.
    a.on = false;
    out.clear();
    for (int b = 0; b < 5; ++b)
    {
        s.fill (1.0f);
        a.run (*u, s.l, s.r, nullptr, 64);
        out.insert (out.end(), s.l, s.l + 64);
    }
    for (size_t i = 0; i < out.size(); ++i)
    {
        // The fall is counted from i and not i + 1: the first sample after switching off still has
        // level 1, and sample 200 reaches 0.
        const float g = std::max (0.0f, 1.0f - 0.005f * (float) i);
        ASSERT_NEAR (out[i], 1.0f - g, 1e-4f) << i;
    }
    EXPECT_EQ (u->on_off_level, 0.0f);
    // Taken once the level has reached 0. While it was falling the unit was still running, so the
    // position is only expected to stand still from here on.
    const int64_t written = u->flux->write_position;
    s.fill (0.3f);
    a.run (*u, s.l, s.r, nullptr, 64);
    EXPECT_EQ (s.l[5], 0.3f);
    EXPECT_EQ (u->flux->write_position, written); // stopped: no ring feed
}

TEST (FluxUnit, VolumeNormalisesTheHeldSlice)
{
    // A slice of peak 0.5: Volume 1 doubles the wet level, Volume 0 leaves it.
    for (float volume : { 1.0f, 0.0f })
    {
        auto u = make_unit();
        u->on_off_level = 1.0f;
        FluxArgs a;
        a.dryWet = Values (1.0f);
        a.volume = Values (volume);
        a.trigger = 13;
        a.note = Values (note_value (69));
        Stereo s;
        int64_t t = 0;
        for (int b = 0; b < 20; ++b)
        {
            s.sine (t, 440.0, 44100.0, 0.5f);
            a.run (*u, s.l, s.r, nullptr, 64);
        }
        // One trigger captures one slice. The sine goes on afterwards, but fully wet and with Flux
        // 0 it reaches neither the output nor the held slice.
        Words w;
        w.set (0, 1);
        s.sine (t, 440.0, 44100.0, 0.5f);
        a.run (*u, s.l, s.r, w.data(), 64);
        float peak = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            s.sine (t, 440.0, 44100.0, 0.5f);
            a.run (*u, s.l, s.r, nullptr, 64);
            // The first blocks are left out so that the crossfade to the new bank does not count.
            // The 19 blocks measured hold about 12 periods of the tone, enough to meet its peak.
            if (b > 20)
                for (int i = 0; i < 64; ++i)
                    peak = std::max (peak, std::fabs (s.l[i]));
        }
        EXPECT_NEAR (peak, volume == 1.0f ? 1.0f : 0.5f, 0.01f) << volume;
    }
}

// ------------------------------------------------------------------ bad input

TEST (FluxUnit, ValuesOutsideTheRangeClampAndNotANumberTakesTheDefault)
{
    // Each case gives one parameter a bad value and the value it must act as.
    struct Case
    {
        // A pointer to a member lets one loop set any parameter in both argument sets.
        Values FluxArgs::*param;
        float bad, acts_as;
    };
    const Case cases[] = {
        { &FluxArgs::note, NAN, 0.1f },    { &FluxArgs::note, 3.0f, 1.0f },    { &FluxArgs::pitch, NAN, 0.5f },
        { &FluxArgs::pitch, -2.0f, 0.0f }, { &FluxArgs::fine, NAN, 0.5f },     { &FluxArgs::fine, 9.0f, 1.0f },
        { &FluxArgs::spread, NAN, 0.5f },  { &FluxArgs::noise, NAN, 0.0f },    { &FluxArgs::noise, 5.0f, 1.0f },
        { &FluxArgs::flux, NAN, 0.0f },    { &FluxArgs::flux, 4.0f, 1.0f },    { &FluxArgs::volume, NAN, 1.0f },
        { &FluxArgs::volume, -1.0f, 0.0f }, { &FluxArgs::dryWet, NAN, 0.3f },  { &FluxArgs::dryWet, 2.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        // The index is printed as well, because several cases share the same bad value and NAN
        // alone would not tell them apart.
        SCOPED_TRACE (::testing::Message() << (&c - cases) << ": " << c.bad);
        auto bad = make_unit();
        auto good = make_unit();
        FluxArgs a;
        // Capture, blend, noise and a partly dry mix are all active, so that a wrongly handled
        // parameter has a path to the output.
        a.trigger = 7; // "16"
        a.dryWet = Values (0.8f);
        a.flux = Values (0.6f);
        a.noise = Values (0.1f);
        a.note = Values (note_value (60));
        // Copied after the common settings, so the two sets differ in the tested parameter only.
        FluxArgs b = a;
        a.*c.param = Values (c.bad);
        b.*c.param = Values (c.acts_as);
        Stereo x, y;
        int64_t t = 0;
        for (int blk = 0; blk < 60; ++blk)
        {
            Words w;
            // Triggers fall in blocks 3, 10, 17 and so on up to 59, each at the sample of the same
            // number, so captures happen at changing places in the block.
            if (blk % 7 == 3)
                w.set (blk % 64, 256);
            x.sine (t, 250.0, 44100.0);
            y = x;
            a.run (*bad, x.l, x.r, w.data(), 64);
            b.run (*good, y.l, y.r, w.data(), 64);
            for (int i = 0; i < 64; ++i)
            {
                // Exact equality is possible because both units are built alike and make the same
                // noise draws. It also fails on a NaN in the output, since that never equals
                // anything.
                ASSERT_EQ (x.l[i], y.l[i]) << blk << " " << i;
                ASSERT_EQ (x.r[i], y.r[i]) << blk << " " << i;
            }
        }
    }
    // Choices outside their ranges are clamped.
    auto u = make_unit();
    FluxArgs a;
    a.trigger = 99;
    a.scale = -4;
    Stereo s;
    s.fill (0.1f);
    Words w;
    w.set (0, 1);
    a.run (*u, s.l, s.r, w.data(), 64);
    EXPECT_TRUE (u->flux->has_slice[1]); // 99 acts as 13, "Points"
}

TEST (FluxUnit, NullTriggerWordsMeanNoTrigger)
{
    auto u = make_unit();
    FluxArgs a;
    a.trigger = 13;
    // A scale makes the unit look for bit 256 as well, so null words have to be handled both for
    // the capture and for the pitch update.
    a.scale = 3;
    Stereo s;
    for (int b = 0; b < 50; ++b)
    {
        s.fill (0.2f);
        a.run (*u, s.l, s.r, nullptr, 64);
    }
    EXPECT_FALSE (u->flux->has_slice[0] || u->flux->has_slice[1]);
}

TEST (FluxUnit, ShortAndEmptyBlocks)
{
    auto u = make_unit();
    FluxArgs a;
    a.dryWet = Values (1.0f);
    Stereo s;
    s.fill (0.5f);
    // A length of zero must leave everything alone: the buffer keeps 0.5 and the on/off level does
    // not start to rise.
    a.run (*u, s.l, s.r, nullptr, 0);
    EXPECT_EQ (s.l[0], 0.5f);
    EXPECT_EQ (u->on_off_level, 0.0f);
    a.run (*u, s.l, s.r, nullptr, -5);
    a.run (*u, s.l, s.r, nullptr, 1);
    // Only the single sample of the last run counts. The runs of 0 and -5 samples did not move the
    // write point.
    EXPECT_EQ (u->flux->write_position, 1);
}

namespace
{
bool subnormal (float x)
{
    return x != 0.0f && std::fabs (x) < 1.17549435e-38f;
}
} // namespace

TEST (FluxUnit, LoudRandomAndSilentInputStayFiniteAndBounded)
{
    // Every rate up to 384 kHz; audio of 0, +-1e5, random, then silence after loud input, with
    // captures, blends, noise and detune all moving. The wet level is at most the normalisation
    // cap times the largest input, the dry part adds at most max|x| and the noise 1, so
    // |y| <= 101 max|x| + 1 bounds everything.
    const unsigned int oldCsr = _mm_getcsr();
    _mm_setcsr (oldCsr | 0x8040); // flush to zero and denormals are zero, as the shell runs
    // The fixed seed makes the run repeatable. The generator is not restarted between the rates,
    // so each rate gets different values.
    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    for (double rate : { 44100.0, 96000.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        auto u = make_unit (rate);
        FluxArgs a;
        a.dryWet = Values (0.7f);
        a.flux = Values (1.0f);
        a.trigger = 13;
        // These three are read per sample from the buffers filled below, and the other parameters
        // are constant over a block.
        a.noiseVaries = a.spreadVaries = a.pitchVaries = 1;
        float largestIn = 0.0f;
        for (int blk = 0; blk < 1200; ++blk)
        {
            Stereo s;
            // The 1200 blocks form four phases of 300: silence, alternating 1e5, random values and
            // silence again. The last one comes after loud input, so old slices and ring contents
            // have to die away in it.
            const int phase = blk / 300;
            for (int i = 0; i < 64; ++i)
            {
                const float x = phase == 0 ? 0.0f : phase == 1 ? ((blk + i) % 2 == 0 ? 1e5f : -1e5f)
                                                  : phase == 2 ? unit (random) : 0.0f;
                s.l[i] = x;
                s.r[i] = -x;
                // The maximum covers all input so far, not just this block, because a held slice
                // can sound long after its input has ended. During the opening silence it is 0 and
                // the bound is 1, the noise alone.
                largestIn = std::max (largestIn, std::fabs (x));
                a.noise.v[(size_t) i] = 0.5f + 0.5f * unit (random);
                a.spread.v[(size_t) i] = 0.5f + 0.5f * unit (random);
                a.pitch.v[(size_t) i] = 0.5f + 0.5f * unit (random);
            }
            a.note = Values (0.5f + 0.5f * unit (random));
            // Volume steps through 0, 0.5 and 1, so blocks with and without normalisation follow
            // each other.
            a.volume = Values ((blk % 3) * 0.5f);
            Words w;
            if (blk % 5 == 0)
                w.set (blk % 64, 1);
            a.run (*u, s.l, s.r, w.data(), 64);
            for (int i = 0; i < 64; ++i)
            {
                ASSERT_TRUE (std::isfinite (s.l[i]) && std::isfinite (s.r[i])) << blk;
                ASSERT_LE (std::fabs (s.l[i]), 101.0f * largestIn + 1.0f) << blk;
                ASSERT_FALSE (subnormal (s.l[i]) || subnormal (s.r[i])) << blk;
            }
        }
        for (int64_t i = 0; i < u->flux->slice_length[1]; ++i)
            ASSERT_FALSE (subnormal (u->flux->bank[1][0][i]));
    }
    _mm_setcsr (oldCsr);
}

TEST (FluxUnit, SilenceAfterLoudInputFadesOutWithFlux)
{
    // Flux blends a quarter of new input per block, so a held loud slice dies away in silence.
    auto u = make_unit (48000.0);
    u->on_off_level = 1.0f;
    FluxArgs a;
    a.dryWet = Values (1.0f);
    // Volume 0 is essential, because normalisation would raise the level of the slice again while
    // it dies away.
    a.volume = Values (0.0f);
    a.flux = Values (1.0f);
    a.trigger = 13;
    Stereo s;
    for (int b = 0; b < 50; ++b)
    {
        s.fill (b % 2 == 0 ? 1e5f : -1e5f);
        Words w;
        // Only block 40 triggers, since setting zero bits changes nothing. The nine loud blocks
        // after it keep blending into the slice.
        w.set (0, b == 40 ? 1 : 0);
        a.run (*u, s.l, s.r, w.data(), 64);
    }
    float last = 0.0f;
    // At 0.75 per block, a fall from 1e5 to 1e-3 takes about 64 blocks once the input reached by
    // the blends is silent, so 400 leave a wide margin.
    for (int b = 0; b < 400; ++b)
    {
        s.fill (0.0f);
        a.run (*u, s.l, s.r, nullptr, 64);
        // Cleared for every block, so that the final check sees the peak of the last block only.
        last = 0.0f;
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_TRUE (std::isfinite (s.l[i]));
            last = std::max (last, std::fabs (s.l[i]));
        }
    }
    EXPECT_LT (last, 1e-3f);
}

namespace
{
// Frequency of the strongest component between 100 and 1500 Hz in 0.5 Hz steps: Goertzel filters
// over the Hann-windowed signal.
double strongest_frequency (const std::vector<float>& x, double rate)
{
    // The input needs at least two samples, because the window divides by the size less one. The
    // window lowers the side lobes that the cut ends of the tone would otherwise spread over other
    // frequencies.
    std::vector<double> windowed (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        windowed[i] = x[i] * (0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) (x.size() - 1)));
    double best = 0.0, bestPower = -1.0;
    for (double f = 100.0; f <= 1500.0; f += 0.5)
    {
        const double k = 2.0 * std::cos (2.0 * M_PI * f / rate);
        double s1 = 0.0, s2 = 0.0;
        for (double v : windowed)
        {
            // The recursion resonates at f, so its state grows when the signal holds that
            // frequency. It starts from zero for each f, which costs one pass over the signal for
            // each of the 2801 steps.
            const double s0 = v + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // The squared magnitude at f comes from the last two states alone and does not depend on
        // the phase of the tone.
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        // On equal power the lower frequency stays. An all-zero signal gives 100, because its
        // power of 0 still beats the starting -1, so a silent output fails a test that expects
        // another tone.
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    return best;
}
} // namespace

TEST (FluxUnit, HeldLoopSoundsAtTheTargetPitch)
{
    // A 440 Hz sine is captured at note 69 and then held while the input turns silent; Pitch
    // transposes the held loop without a recapture (Trigs "Points", no further trigger).
    struct Case
    {
        float pitch;  // Pitch value
        // A value of 0 means that the expected tone is taken from the pitch table.
        double hz;    // expected tone
    };
    FLUX_Pitch_Front front;
    // 0.625 x 96 = 60 is 12 semitones above the neutral 48, hence 880 Hz. The third value gives
    // 55, which is 7 semitones up, or note 76 at about 659.3 Hz.
    for (const Case c : { Case { 0.5f, 440.0 }, Case { 0.625f, 880.0 }, Case { 0.5f + 7.0f / 96.0f, 0.0 } })
    {
        SCOPED_TRACE (c.pitch);
        auto u = make_unit (48000.0);
        u->on_off_level = 1.0f;
        FluxArgs a;
        a.dryWet = Values (1.0f);
        a.volume = Values (0.0f);
        a.trigger = 13;
        a.note = Values (note_value (69));
        Stereo s;
        int64_t t = 0;
        for (int b = 0; b < 20; ++b)
        {
            s.sine (t, 440.0, 48000.0);
            a.run (*u, s.l, s.r, nullptr, 64);
        }
        Words w;
        w.set (0, 1);
        s.sine (t, 440.0, 48000.0);
        a.run (*u, s.l, s.r, w.data(), 64);
        // Changed only after the capture, so the slice is cut for 440 Hz in every case and the new
        // pitch can act only through the playback speed.
        a.pitch = Values (c.pitch);
        std::vector<float> out;
        for (int b = 0; b < 300; ++b)
        {
            // Silent input leaves the held loop as the only source of sound, and with Flux at 0 no
            // silence is blended into it.
            s.fill (0.0f);
            a.run (*u, s.l, s.r, nullptr, 64);
            // The first 20 blocks are dropped to keep the bank crossfade out. The remaining 280
            // give 17,920 samples, about 0.37 s.
            if (b >= 20)
                out.insert (out.end(), s.l, s.l + 64);
        }
        const double expected = c.hz > 0.0 ? c.hz : front.frequency (69, 48.0 + 7.0);
        // The search has a grid of 0.5 Hz, so a limit of 1 Hz allows for that step and a small
        // shift of the peak.
        EXPECT_NEAR (strongest_frequency (out, 48000.0), expected, 1.0);
    }
}
