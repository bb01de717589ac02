// Cost of the ZOR2 recorder: the audio thread per stereo sample in 64-sample blocks while it
// detects and records tone bursts, without and with the spectral-flux onset measure (the worst
// block, action blocks included, as a counter), and the worker's jobs on a full store: compacting
// after a delete, a 16-bit stereo AIFF export and the note detection of "Reorder Note".

#include "effects/Didadu_FX_ZOR2.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace
{
// A tone burst of 0.5 s every 2 s, so that slots keep being detected, written and finished.
struct ZorBenchSignal
{
    double rate;
    int64_t frame = 0;
    float left[64];
    float right[64];
    explicit ZorBenchSignal (double r) : rate (r) { _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON); }
    void next()
    {
        const int64_t period = (int64_t) (2.0 * rate);
        for (int i = 0; i < 64; ++i, ++frame)
        {
            const bool on = frame % period < period / 4;
            const float v = on ? 0.6f * (float) std::sin (2.0 * M_PI * 330.0 * (double) frame / rate) : 0.0f;
            left[i] = v;
            right[i] = -0.8f * v;
        }
    }
};

void zorBenchBlock (Didadu_FX_ZOR2& u, ZorBenchSignal& s, bool magic, int action)
{
    static const float mix[64] = { 1.0f };
    bool a[17] = {};
    if (action >= 5)
        a[action] = true;
    u.filter (s.left, s.right, true, magic, 0.1f, 0.2f, 0.3f, a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13],
              a[14], a[15], a[16], false, false, true, false, true, false, false, false, mix, 0, true, 64);
}

// range(0): rate; range(1): Magic Sens. Every 512th block presses Select All, Select None or
// Select Inv (run inline), every 4096th hands a Normalize to the worker.
void BM_ZOR2AudioThread (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const bool magic = state.range (1) != 0;
    ZOR_Environment env;
    env.export_base = [] { return juce::File::getSpecialLocation (juce::File::tempDirectory); };
    Didadu_FX_ZOR2 u (rate, env);
    ZorBenchSignal s (rate);
    double worst = 0.0;
    int64_t block = 0;
    for (auto _ : state)
    {
        s.next();
        int action = 0;
        if (block % 4096 == 4095)
            action = 9;
        else if (block % 512 == 511)
            action = 6 + (int) ((block / 512) % 3);
        else if (block % 512 == 0 || block % 4096 == 0)
            action = 0;
        const auto t0 = std::chrono::steady_clock::now();
        zorBenchBlock (u, s, magic, action);
        const double us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count();
        worst = std::max (worst, us);
        benchmark::DoNotOptimize (s.left);
        ++block;
    }
    state.SetItemsProcessed (state.iterations() * 64);
    state.counters["worst_block_us"] = worst;
    state.counters["slots"] = (double) u.creation_counter;
}
BENCHMARK (BM_ZOR2AudioThread)
    ->ArgsProduct ({ { 44100, 96000, 192000 }, { 0, 1 } })
    ->Iterations (200000)
    ->Unit (benchmark::kMicrosecond);

// A full store (26,460,000 frames) in 128 slots; slot 0 deleted: every other frame moves down.
void BM_ZOR2CompactFullStore (benchmark::State& state)
{
    const int64_t frames = 26460000;
    std::unique_ptr<float[]> store (new float[2 * (size_t) frames]);
    for (int64_t k = 0; k < 2 * frames; ++k)
        store[(size_t) k] = (float) (k % 1000) * 0.001f;
    ZOR_Slot slots[zor2::kSlotCount];
    for (auto _ : state)
    {
        state.PauseTiming();
        zor2::make_fresh (slots);
        const int64_t per = (frames - 256) / zor2::kSlotCount;
        for (int i = 0; i < zor2::kSlotCount; ++i)
        {
            slots[i].filled = true;
            slots[i].start = i * per;
            slots[i].end = (i + 1) * per;
        }
        slots[0].selected = true;
        state.ResumeTiming();
        zor2::mark_kept_unselected (slots);
        benchmark::DoNotOptimize (zor2::rebuild_on_new_index (store.get(), slots));
    }
}
BENCHMARK (BM_ZOR2CompactFullStore)->Iterations (3)->Unit (benchmark::kMillisecond);

// One slot holding the whole store exported as a 16-bit stereo AIFF (106 MB) by the worker's code
// path, run inline.
void BM_ZOR2ExportFullStoreAiff16 (benchmark::State& state)
{
    const juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zor2bench", "");
    base.createDirectory();
    ZOR_Environment env;
    env.inline_jobs = true;
    env.export_base = [base] { return base; };
    env.clock = [] { return ZOR_LocalTime { 2026, 1, 5, 9, 7, 3 }; };
    Didadu_FX_ZOR2 u (44100.0, env);
    const int64_t frames = u.store_frames - 256;
    for (int64_t i = 0; i < frames; ++i)
    {
        u.store[2 * i] = 0.5f * (float) std::sin (0.01 * (double) i) + 0.01f;
        u.store[2 * i + 1] = u.store[2 * i] * -0.7f;
    }
    ZorBenchSignal s (44100.0);
    std::fill (s.left, s.left + 64, 0.0f);
    std::fill (s.right, s.right + 64, 0.0f);
    for (auto _ : state)
    {
        state.PauseTiming();
        zor2::make_fresh (u.slots);
        u.slots[0].filled = true;
        u.slots[0].start = 0;
        u.slots[0].end = frames;
        u.slots[0].selected = true;
        u.current_slot = 1;
        u.slots[1].current = true;
        u.export_timer = 0.0;
        zorBenchBlock (u, s, false, 0); // releases the switch
        state.ResumeTiming();
        zorBenchBlock (u, s, false, 11);
        state.PauseTiming();
        base.deleteRecursively();
        base.createDirectory();
        state.ResumeTiming();
    }
    base.deleteRecursively();
}
BENCHMARK (BM_ZOR2ExportFullStoreAiff16)->Iterations (2)->Unit (benchmark::kMillisecond);

// "Reorder Note" over 8 slots of 1 s tones, from 55 Hz (long periods) to 880 Hz.
void BM_ZOR2ReorderNote (benchmark::State& state)
{
    const double rate = 44100.0;
    const int per = 44100;
    std::vector<float> store (2 * (size_t) per * 8);
    const double notes[8] = { 55.0, 880.0, 110.0, 440.0, 73.4, 220.0, 146.8, 293.7 };
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < per; ++i)
        {
            const double t = (double) i / rate;
            const float v = (float) (0.5 * std::sin (2.0 * M_PI * notes[k] * t) + 0.2 * std::sin (4.0 * M_PI * notes[k] * t));
            store[2 * (size_t) (k * per + i)] = v;
            store[2 * (size_t) (k * per + i) + 1] = v;
        }
    zor2::NoteWork work;
    std::atomic<bool> stop { false };
    ZOR_Slot slots[zor2::kSlotCount];
    for (auto _ : state)
    {
        state.PauseTiming();
        zor2::make_fresh (slots);
        for (int k = 0; k < 8; ++k)
        {
            slots[k].filled = true;
            slots[k].start = (int64_t) k * per;
            slots[k].end = (int64_t) (k + 1) * per;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize (zor2::compute_reorder (store.data(), slots, zor2::kReorderNote, false, rate, work, stop));
    }
}
BENCHMARK (BM_ZOR2ReorderNote)->Iterations (2)->Unit (benchmark::kMillisecond);
} // namespace
