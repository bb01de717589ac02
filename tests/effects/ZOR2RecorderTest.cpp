// The recorder on fixtures of tone bursts and silences: slot bounds from the level detection, the
// fades, mono recording, normalising, deleting, every reorder, the note detection, and the rules
// when the store or the slots run out.

#include "TestWait.h"
#include "ZOR2TestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace zor2_test;

namespace
{
// First frame of a burst at which either channel's level exceeds the threshold.
int zorRecOnset (const std::vector<float>& left, const std::vector<float>& right, int from, float threshold)
{
    int i = from;
    while (std::fabs (left[(size_t) i]) <= threshold && std::fabs (right[(size_t) i]) <= threshold)
        ++i;
    return i;
}

float zorRecPeak (const Didadu_FX_ZOR2& u, const ZOR_Slot& s)
{
    float p = 0.0f;
    for (int64_t k = 2 * s.start; k < 2 * s.end; ++k)
        p = std::max (p, std::fabs (u.store[k]));
    return p;
}

std::vector<float> zorRecFrames (const Didadu_FX_ZOR2& u, const ZOR_Slot& s)
{
    return std::vector<float> (u.store + 2 * s.start, u.store + 2 * s.end);
}

const std::vector<Burst> kZorRecBursts = { { 3000, 0.5f, 441.0 }, { 6000, 0.8f, 300.0 }, { 1500, 0.3f, 600.0 } };
} // namespace

// Each burst becomes one slot that starts at its onset frame, fades in over 50 frames, holds the
// input exactly and ends after the level has fallen below the gate; the audio passes unchanged.
TEST (ZOR2Recorder, BurstsBecomeSlotsWithFades)
{
    auto u = make_recorder (true);
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> onsets;
    make_bursts (kZorRecBursts, 20000, 44100.0, 0.9f, left, right, onsets);
    Controls c;
    const auto out = feed (*u, left, right, c);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (out[2 * i], left[i]) << i;
        ASSERT_EQ (out[2 * i + 1], right[i]) << i;
    }

    ASSERT_EQ (finished_slots (*u), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (u->current_slot, 3);
    EXPECT_TRUE (u->slots[3].current);
    const float threshold = (c.gate + c.trig) * 0.5f;
    for (int k = 0; k < 3; ++k)
    {
        const ZOR_Slot& s = u->slots[k];
        const int onset = zorRecOnset (left, right, onsets[(size_t) k], threshold);
        const int held = onsets[(size_t) k] + kZorRecBursts[(size_t) k].length - onset;
        EXPECT_GT (s.end - s.start, held) << k;
        EXPECT_LT (s.end - s.start, held + 20000) << k;
        EXPECT_EQ (s.creation, (float) k);
        EXPECT_FALSE (s.clipped);
        for (int j = 0; j < held; ++j)
        {
            const float g = j < 50 ? 0.02f * (float) j : 1.0f;
            ASSERT_EQ (u->store[2 * (s.start + j)], left[(size_t) (onset + j)] * g) << k << " " << j;
            ASSERT_EQ (u->store[2 * (s.start + j) + 1], right[(size_t) (onset + j)] * g) << k << " " << j;
        }
        if (k > 0)
        {
            EXPECT_GE (s.start, u->slots[k - 1].end);
        }
    }
}

// With "Export Stereo" off both outputs carry the left input, the store holds the left channel
// twice, and a slot starts on the zero crossing before its onset (that frame set to 0, no fade-in).
TEST (ZOR2Recorder, MonoRecordingStartsOnAZeroCrossing)
{
    auto u = make_recorder (true);
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> onsets;
    make_bursts (kZorRecBursts, 20000, 44100.0, -0.25f, left, right, onsets);
    Controls c;
    c.stereo = false;
    const auto out = feed (*u, left, right, c);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (out[2 * i], left[i]);
        ASSERT_EQ (out[2 * i + 1], left[i]);
    }
    ASSERT_EQ (finished_slots (*u).size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        const ZOR_Slot& s = u->slots[k];
        // The bursts start abruptly after silence: the crossing is the onset frame itself.
        ASSERT_GE (onsets[(size_t) k] % 256, 2);
        EXPECT_EQ (u->store[2 * s.start], 0.0f);
        EXPECT_EQ (u->store[2 * s.start + 1], 0.0f);
        for (int j = 1; j < kZorRecBursts[(size_t) k].length; ++j)
        {
            ASSERT_EQ (u->store[2 * (s.start + j)], left[(size_t) (onsets[(size_t) k] + j)]) << k << " " << j;
            ASSERT_EQ (u->store[2 * (s.start + j) + 1], u->store[2 * (s.start + j)]);
        }
    }
}

// Normalize scales every selected slot to a peak of 1 (measured) and clears the clipped mark;
// unselected slots keep their frames.
TEST (ZOR2Recorder, NormaliseByMeasuredPeak)
{
    auto u = make_recorder (false);
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> onsets;
    make_bursts ({ { 3000, 0.5f, 441.0 }, { 3000, 1.6f, 300.0 }, { 3000, 0.25f, 500.0 } }, 20000, 44100.0, 0.9f, left,
                 right, onsets);
    Controls c;
    feed (*u, left, right, c);
    ASSERT_EQ (finished_slots (*u).size(), 3u);
    EXPECT_TRUE (u->slots[1].clipped);
    const std::vector<float> before[3] = { zorRecFrames (*u, u->slots[0]), zorRecFrames (*u, u->slots[1]),
                                           zorRecFrames (*u, u->slots[2]) };
    const float peaks[3] = { zorRecPeak (*u, u->slots[0]), zorRecPeak (*u, u->slots[1]), zorRecPeak (*u, u->slots[2]) };

    u->slots[0].selected = true;
    u->slots[1].selected = true;
    press (*u, Normalize, c);
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_NEAR (zorRecPeak (*u, u->slots[k]), 1.0f, 1e-6f) << k;
        const auto after = zorRecFrames (*u, u->slots[k]);
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_NEAR (after[i], before[k][i] / peaks[k], 1e-6f);
    }
    EXPECT_FALSE (u->slots[1].clipped);
    EXPECT_EQ (zorRecFrames (*u, u->slots[2]), before[2]);
}

// Delete keeps the unselected slots under their numbers with their frames, closes the gaps in the
// store and makes the first free slot current; with nothing selected it changes nothing.
TEST (ZOR2Recorder, DeleteCompactsTheStore)
{
    auto u = make_recorder (false);
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> onsets;
    make_bursts (kZorRecBursts, 20000, 44100.0, 0.9f, left, right, onsets);
    Controls c;
    feed (*u, left, right, c);
    ASSERT_EQ (finished_slots (*u).size(), 3u);
    const auto frames0 = zorRecFrames (*u, u->slots[0]);
    const auto frames2 = zorRecFrames (*u, u->slots[2]);
    const int64_t position = u->write_position;

    press (*u, Delete, c); // nothing selected
    EXPECT_EQ (u->write_position, position);
    EXPECT_EQ (finished_slots (*u).size(), 3u);

    u->slots[1].selected = true;
    press (*u, Delete, c);
    EXPECT_EQ (finished_slots (*u), (std::vector<int> { 0, 2 }));
    EXPECT_EQ (u->current_slot, 1);
    EXPECT_TRUE (u->slots[1].current);
    EXPECT_FALSE (u->slots[1].filled);
    EXPECT_FALSE (u->slots[3].filled);
    EXPECT_EQ (zorRecFrames (*u, u->slots[0]), frames0);
    EXPECT_EQ (zorRecFrames (*u, u->slots[2]), frames2);
    EXPECT_EQ (u->write_position, (int64_t) (frames0.size() + frames2.size()) / 2);
    EXPECT_EQ (std::min (u->slots[0].start, u->slots[2].start), 0);

    // Recording goes on into the freed slot.
    feed (*u, left, right, c);
    EXPECT_TRUE (u->slots[1].filled);
    EXPECT_FALSE (u->slots[1].current);
}

// Every reorder, with and without invert: the slots come out ordered by the measured metric in
// the direction of the mode, each slot keeping its own frames, the store without gaps.
TEST (ZOR2Recorder, ReordersSortByMeasuredMetric)
{
    struct Case
    {
        int action;
        bool invert;
        bool descending;
    };
    const Case cases[] = { { ReorderPeak, false, true },    { ReorderPeak, true, false },
                           { ReorderRms, false, true },     { ReorderRms, true, false },
                           { ReorderLength, false, true },  { ReorderLength, true, false },
                           { ReorderDate, false, false },   { ReorderDate, true, true } };
    // Peak, loudness and length disagree with the recording order.
    const std::vector<Burst> bursts = { { 2000, 0.6f, 441.0 }, { 9000, 0.3f, 300.0 }, { 5000, 0.9f, 600.0 },
                                        { 3500, 0.45f, 500.0 } };
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> onsets;
    make_bursts (bursts, 20000, 44100.0, 0.9f, left, right, onsets);

    for (const Case& cs : cases)
    {
        auto u = make_recorder (false);
        Controls c;
        feed (*u, left, right, c);
        ASSERT_EQ (finished_slots (*u).size(), 4u);
        std::vector<std::vector<float>> before;
        for (int k = 0; k < 4; ++k)
            before.push_back (zorRecFrames (*u, u->slots[k]));

        c.invert = cs.invert;
        press (*u, cs.action, c);
        ASSERT_EQ (finished_slots (*u), (std::vector<int> { 0, 1, 2, 3 })) << cs.action;
        EXPECT_EQ (u->current_slot, 4);

        auto metric = [&] (const ZOR_Slot& s) -> double {
            switch (cs.action)
            {
                case ReorderPeak: return zorRecPeak (*u, s);
                case ReorderRms:
                {
                    double sum = 0.0;
                    int count = 0;
                    for (int64_t a = s.start; a < s.end - 50; a += 5, ++count)
                    {
                        float p = 0.0f;
                        for (int64_t f = a + 1; f <= a + 49; ++f)
                            p = std::max ({ p, std::fabs (u->store[2 * f]), std::fabs (u->store[2 * f + 1]) });
                        sum += p;
                    }
                    return count > 0 ? sum / count : 0.0;
                }
                case ReorderLength: return (double) (s.end - s.start);
                default: return s.creation;
            }
        };
        int64_t total = 0;
        std::vector<bool> matched (4, false);
        for (int k = 0; k < 4; ++k)
        {
            const ZOR_Slot& s = u->slots[k];
            total += s.end - s.start;
            if (k > 0)
            {
                const double a = metric (u->slots[k - 1]);
                const double b = metric (s);
                EXPECT_TRUE (cs.descending ? a >= b : a <= b) << cs.action << " inv " << cs.invert << " slot " << k;
                EXPECT_NE (a, b);
            }
            const auto frames = zorRecFrames (*u, s);
            for (int o = 0; o < 4; ++o)
                if (! matched[(size_t) o] && frames == before[(size_t) o])
                {
                    matched[(size_t) o] = true;
                    break;
                }
        }
        EXPECT_EQ (std::count (matched.begin(), matched.end(), true), 4) << cs.action;
        EXPECT_EQ (u->write_position, total);
        // No gaps and no overlap: the slots tile [0, total).
        std::vector<std::pair<int64_t, int64_t>> spans;
        for (int k = 0; k < 4; ++k)
            spans.emplace_back (u->slots[k].start, u->slots[k].end);
        std::sort (spans.begin(), spans.end());
        EXPECT_EQ (spans.front().first, 0);
        for (size_t k = 1; k < spans.size(); ++k)
            EXPECT_EQ (spans[k].first, spans[k - 1].second);
    }
}

// Note detection on harmonic tones: the note whose table frequency is nearest the fundamental,
// also when the second harmonic is the strongest partial (the octave correction). The period test
// compares over whole-sample periods, so the tones have periods of whole samples (100, 200, 400
// and 450 at 44.1 kHz); with a fractional period the octave below can fit better.
TEST (ZOR2Recorder, DetectsTheNoteOfHarmonicTones)
{
    struct Case
    {
        double f0;
        float partials[4]; // amplitudes of harmonics 1..4
        int note;
    };
    const Case cases[] = {
        { 441.0, { 1.0f, 0.5f, 0.25f, 0.125f }, 69 },
        { 220.5, { 1.0f, 0.3f, 0.2f, 0.0f }, 57 },
        { 110.25, { 0.15f, 1.0f, 0.3f, 0.2f }, 45 }, // strongest partial an octave up
        { 98.0, { 1.0f, 0.6f, 0.0f, 0.0f }, 43 },
    };
    const double rate = 44100.0;
    const int frames = 30000;
    std::vector<float> store (2 * (size_t) frames);
    std::atomic<bool> stop { false };
    zor2::NoteWork work;
    for (const Case& c : cases)
    {
        for (int i = 0; i < frames; ++i)
        {
            double v = 0.0;
            for (int h = 0; h < 4; ++h)
                v += c.partials[h] * std::sin (2.0 * M_PI * c.f0 * (h + 1) * i / rate);
            store[2 * (size_t) i] = (float) (0.4 * v);
            store[2 * (size_t) i + 1] = (float) (0.3 * v);
        }
        ZOR_Slot slot;
        slot.index = 5;
        slot.note = 5;
        slot.start = 0;
        slot.end = frames;
        ASSERT_TRUE (zor2::detect_note (store.data(), slot, rate, work, stop));
        EXPECT_EQ (slot.note, c.note) << c.f0;
        EXPECT_FLOAT_EQ (slot.frequency, (float) (440.0 * std::pow (2.0, (c.note - 69) / 12.0))) << c.f0;
    }
}

TEST (ZOR2Recorder, NoteNamesWriteTheOctaveInDecimal)
{
    struct Case
    {
        int note;
        const char* name;
    };
    for (const Case& c : { Case { 69, "A5" }, Case { 61, "C#5" }, Case { 0, "C0" }, Case { 60, "C5" },
                           Case { 120, "C10" }, Case { 127, "G10" } })
        EXPECT_EQ (zor2::note_name (c.note), c.name);
}

// "Reorder Note" puts the lowest detected note first (the highest with invert).
TEST (ZOR2Recorder, ReorderNoteOrdersByDetectedPitch)
{
    const std::vector<Burst> bursts = { { 6000, 0.5f, 440.0 }, { 6000, 0.5f, 220.0 }, { 6000, 0.5f, 880.0 } };
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> onsets;
    make_bursts (bursts, 20000, 44100.0, 0.9f, left, right, onsets);
    for (bool invert : { false, true })
    {
        auto u = make_recorder (false);
        Controls c;
        feed (*u, left, right, c);
        c.invert = invert;
        press (*u, ReorderNote, c);
        const int expected[3] = { invert ? 81 : 57, 69, invert ? 57 : 81 };
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_EQ (u->slots[k].note, expected[k]) << invert << " " << k;
            EXPECT_GT (u->slots[k].frequency, 0.0f);
        }
    }
}

// All 128 slots taken: the finished slot sets up no next one, the record state is cleared and a
// later burst overwrites nothing.
TEST (ZOR2Recorder, FullSlotSetOverwritesNothing)
{
    auto u = make_recorder (true);
    for (int i = 1; i < zor2::kSlotCount; ++i)
        u->slots[i].filled = true;
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> onsets;
    make_bursts ({ { 3000, 0.5f, 441.0 } }, 20000, 44100.0, 0.9f, left, right, onsets);
    Controls c;
    feed (*u, left, right, c);
    EXPECT_EQ (u->current_slot, -1);
    const auto frames0 = zorRecFrames (*u, u->slots[0]);
    const int64_t position = u->write_position;
    const auto out = feed (*u, left, right, c);
    EXPECT_EQ (u->write_position, position);
    EXPECT_EQ (zorRecFrames (*u, u->slots[0]), frames0);
    EXPECT_EQ (finished_slots (*u).size(), 128u);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ (out[2 * i], left[i]);
}

// A full store: the write position stops 256 frames before the end and every index stays inside.
TEST (ZOR2Recorder, FullStoreKeepsWritingAtTheLastPosition)
{
    const int64_t frames = 4096;
    auto u = make_recorder (true, frames);
    std::vector<float> left (20000);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.5f * (float) std::sin (0.05 * (double) i);
    std::vector<float> right = left;
    Controls c;
    feed (*u, left, right, c);
    EXPECT_EQ (u->write_position, frames - 256);
    EXPECT_TRUE (u->recording);
}

// A store that fills up mid-chunk: the frames up to the last position land in order, every later
// frame of the chunk on the last position, so that it holds the chunk's final frame.
TEST (ZOR2Recorder, FullStoreLastPositionHoldsTheFinalFrame)
{
    const int64_t frames = 4096;
    auto u = make_recorder (true, frames);
    std::vector<float> left (6000);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.5f * (float) std::sin (0.05 * (double) i) + 1.0e-4f * (float) i;
    std::vector<float> right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -0.5f * left[i];
    Controls c;
    feed (*u, left, right, c);
    const int64_t last = frames - 256;
    ASSERT_EQ (u->write_position, last);
    const ZOR_Slot& s = u->slots[0];
    ASSERT_TRUE (s.filled);
    // The store holds a contiguous copy of the input: find where its frame p0 (past the fade-in)
    // came from (the ramp makes every input value distinct), then check every frame up to the last
    // position against it.
    const int64_t p0 = s.start + 100;
    int64_t from = -1;
    for (size_t i = 0; i < left.size() && from < 0; ++i)
        if (left[i] == u->store[2 * p0])
            from = (int64_t) i;
    ASSERT_GE (from, 0);
    for (int64_t p = p0; p < last; ++p)
    {
        ASSERT_EQ (u->store[2 * p], left[(size_t) (from + p - p0)]) << p;
        ASSERT_EQ (u->store[2 * p + 1], right[(size_t) (from + p - p0)]) << p;
    }
    // Chunks are taken whole: the last full chunk of the input ends at a multiple of 256.
    const size_t lastChunkEnd = left.size() / 256 * 256;
    EXPECT_EQ (u->store[2 * last], left[lastChunkEnd - 1]);
    EXPECT_EQ (u->store[2 * last + 1], right[lastChunkEnd - 1]);
}

// While recording, the worker commits the store's pages ahead of the write position (so that the
// audio thread does not take their page faults) but not the whole store, and without changing
// what the store holds.
TEST (ZOR2Recorder, WorkerCommitsTheStoreAheadOfTheWritePosition)
{
    const int64_t frames = 1 << 20; // 8 MB
    const size_t bytes = (size_t) (2 * frames) * sizeof (float);
    ZOR_Environment env;
    env.store_frames = frames;
    env.allocate = [bytes] (int64_t) -> float* {
        void* p = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<float*> (p);
    };
    env.release = [bytes] (float* p) {
        if (p != nullptr)
            munmap (p, bytes);
    };
    Didadu_FX_ZOR2 u (44100.0, env);
    ASSERT_NE (u.store, nullptr);
    const long page = sysconf (_SC_PAGESIZE);
    auto resident = [&] (int64_t frame) {
        const uintptr_t a = (uintptr_t) (u.store + 2 * frame) & ~(uintptr_t) (page - 1);
        unsigned char in = 0;
        return mincore ((void*) a, (size_t) page, &in) == 0 && (in & 1) != 0;
    };
    EXPECT_FALSE (resident (100000)); // nothing recorded: nothing committed

    std::vector<float> left (20000);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.5f * (float) std::sin (0.05 * (double) i);
    std::vector<float> right = left;
    feed (u, left, right, Controls {});
    const int64_t w = u.write_position;
    ASSERT_GT (w, 10000);
    // The worker commits the pages on its own thread: awaited until they are resident.
    EXPECT_TRUE (ostrel_test::wait_until ([&] { return resident (w + 200000); }));
    EXPECT_FALSE (resident (w + 600000)); // a window ahead, not the whole store
    for (int64_t f = w; f < w + 200000; f += 1024)
        ASSERT_EQ (u.store[2 * f], 0.0f) << f;
}

// Without a store the unit passes its input; NaN levels keep the last finite ones.
TEST (ZOR2Recorder, MissingStoreAndNanLevels)
{
    ZOR_Environment env;
    env.allocate = [] (int64_t) -> float* { return nullptr; };
    env.inline_jobs = true;
    Didadu_FX_ZOR2 bare (44100.0, env);
    EXPECT_EQ (bare.store, nullptr);
    std::vector<float> left (4096);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.7f * (float) std::sin (0.01 * (double) i);
    std::vector<float> right = left;
    Controls c;
    c.stereo = false;
    const auto out = feed (bare, left, right, c);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ (out[2 * i + 1], right[i]);

    auto u = make_recorder (true);
    c.stereo = true;
    c.gate = std::nanf ("");
    c.trig = std::nanf ("");
    c.decay = std::nanf ("");
    feed (*u, left, right, c);
    EXPECT_TRUE (std::isfinite (u->envelope_left));
    EXPECT_EQ (u->gate_level, 0.05f);
    EXPECT_EQ (u->trigger_level, 0.1f);
    EXPECT_EQ (u->decay, 0.5f);
    EXPECT_TRUE (u->slots[0].filled);
}

// "Magic Sens": flux value k is the summed distance of the 64 bins between the 128-point spectra
// of the chunk's mono frames 8k.. and 8(k + 1).. (computed here by a direct transform).
TEST (ZOR2Recorder, SpectralFluxOfAChunk)
{
    auto u = make_recorder (true);
    std::vector<float> left (256, 0.0f);
    std::vector<float> right (256, 0.0f);
    for (int i = 100; i < 256; ++i)
    {
        left[(size_t) i] = 0.4f * (float) std::sin (2.0 * M_PI * 3000.0 * i / 44100.0);
        right[(size_t) i] = 0.2f * (float) std::sin (2.0 * M_PI * 1200.0 * i / 44100.0);
    }
    Controls c;
    c.record = false;
    c.magic = true;
    feed (*u, left, right, c);

    auto spectrum = [&] (int f, int b, double& re, double& im) {
        re = 0.0;
        im = 0.0;
        for (int t = 0; t < 128; ++t)
        {
            const double m = 0.5 * ((double) left[(size_t) (f + t)] + (double) right[(size_t) (f + t)]);
            if (b == 0)
            {
                re += m;
                im += (t % 2 == 0 ? m : -m); // the Nyquist term shares bin 0
            }
            else
            {
                re += m * std::cos (2.0 * M_PI * b * t / 128.0);
                im -= m * std::sin (2.0 * M_PI * b * t / 128.0);
            }
        }
    };
    double largest = 0.0;
    for (int k = 0; k < 15; ++k)
    {
        double expected = 0.0;
        for (int b = 0; b < 64; ++b)
        {
            double r0, i0, r1, i1;
            spectrum (8 * k, b, r0, i0);
            spectrum (8 * (k + 1), b, r1, i1);
            // The sign of the imaginary parts does not change a distance between two frames.
            expected += std::sqrt ((r1 - r0) * (r1 - r0) + (i1 - i0) * (i1 - i0));
        }
        largest = std::max (largest, expected);
        EXPECT_NEAR (u->flux[k], expected, 1e-3 * expected + 1e-4) << k;
    }
    EXPECT_GT (largest, 1.0); // the onset lies inside the analysed frames
}

// Loop record: "Record" alone opens and closes the slot; the next slot after the first loop is
// current but not taken.
TEST (ZOR2Recorder, LoopRecordFollowsTheRecordSwitch)
{
    auto u = make_recorder (true);
    std::vector<float> quiet (8192);
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = 0.01f * (float) std::sin (0.05 * (double) i);
    Controls c;
    c.loop = true;
    feed (*u, quiet, quiet, c);
    EXPECT_TRUE (u->recording);
    EXPECT_TRUE (u->slots[0].filled);
    c.record = false;
    feed (*u, quiet, quiet, c);
    EXPECT_FALSE (u->recording);
    EXPECT_EQ (finished_slots (*u), (std::vector<int> { 0 }));
    EXPECT_EQ (u->slots[0].end - u->slots[0].start, 8192);
    EXPECT_EQ (u->current_slot, 1);
    EXPECT_TRUE (u->slots[1].current);
    EXPECT_FALSE (u->slots[1].filled);
}

// The mix law min(1, 2 - 2w) x dry + min(1, 2w) x out, and "On" off: after the 200-sample fade the
// input passes untouched and nothing more is recorded.
TEST (ZOR2Recorder, DryWetAndOnSwitch)
{
    struct Case
    {
        bool stereo;
        float w;
    };
    std::vector<float> left (512);
    std::vector<float> right (512);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.3f * (float) std::sin (0.05 * (double) i);
        right[i] = -0.2f * (float) std::sin (0.03 * (double) i);
    }
    for (const Case& cs : { Case { false, 0.5f }, Case { true, 0.25f }, Case { false, 0.9f }, Case { false, 0.0f } })
    {
        auto u = make_recorder (true);
        Controls c;
        c.record = false;
        c.stereo = cs.stereo;
        feed (*u, left, right, c); // the on fade is over
        c.dry_wet = cs.w;
        const auto out = feed (*u, left, right, c);
        const float wet = std::min (1.0f, 2.0f * cs.w);
        const float dry = std::min (1.0f, 2.0f - 2.0f * cs.w);
        for (size_t i = 0; i < left.size(); ++i)
        {
            const float outRight = cs.stereo ? right[i] : left[i];
            ASSERT_FLOAT_EQ (out[2 * i], wet * left[i] + dry * left[i]);
            ASSERT_FLOAT_EQ (out[2 * i + 1], wet * outRight + dry * right[i]);
        }
    }
    auto u = make_recorder (true);
    Controls c;
    c.stereo = false;
    feed (*u, left, right, c);
    c.on = false;
    feed (*u, left, right, c);
    EXPECT_EQ (u->on_off_level, 0.0f);
    const int64_t position = u->write_position;
    const auto out = feed (*u, left, right, c);
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (out[2 * i], left[i]);
        ASSERT_EQ (out[2 * i + 1], right[i]);
    }
    EXPECT_EQ (u->write_position, position);
}

// At the lowest and highest slot rates the note detection keeps its indexes in range (the period
// of the top notes is below one sample at 2000 Hz).
TEST (ZOR2Recorder, ReorderNoteAtRateLimits)
{
    for (double rate : { 2000.0, 384000.0 })
    {
        auto u = make_recorder (true, 1 << 19, rate);
        std::vector<float> left;
        std::vector<float> right;
        std::vector<int> onsets;
        // The release takes about 30 chunks of 256 frames whatever the rate.
        make_bursts ({ { (int) (rate * 0.2), 0.5f, 220.0 } }, std::max ((int) (rate * 0.5), 12000), rate, 0.9f, left,
                     right, onsets);
        Controls c;
        feed (*u, left, right, c);
        ASSERT_EQ (finished_slots (*u), (std::vector<int> { 0 })) << rate;
        press (*u, ReorderNote, c);
        EXPECT_GE (u->slots[0].note, 0);
        EXPECT_LT (u->slots[0].note, 128);
        EXPECT_TRUE (std::isfinite (u->slots[0].frequency));
        EXPECT_GT (u->slots[0].frequency, 0.0f);
    }
}
