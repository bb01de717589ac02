// Cost of the ZOR2 recorder: the audio thread per stereo sample in 64-sample blocks while it
// detects and records tone bursts, without and with the spectral-flux onset measure (the worst
// block, action blocks included, as a counter), and the worker's jobs on a full store: compacting
// after a delete, a 16-bit stereo AIFF export and the note detection of "Reorder Note".

#include "effects/own/zor2/Didadu_FX_ZOR2.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
// A tone burst of 0.5 s every 2 s, so that slots keep being detected, written and finished;
// the 2 s are computed once, the blocks only copy them.
struct ZorBenchSignal
{
    std::vector<float> cycle_left;
    std::vector<float> cycle_right;
    size_t frame = 0;
    float left[64];
    float right[64];
    explicit ZorBenchSignal (double rate)
    {
        _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
        const size_t period = (size_t) (2.0 * rate) / 64 * 64;
        cycle_left.resize (period);
        cycle_right.resize (period);
        for (size_t i = 0; i < period; ++i)
        {
            const bool on = i < period / 4;
            const float v = on ? 0.6f * (float) std::sin (2.0 * M_PI * 330.0 * (double) i / rate) : 0.0f;
            cycle_left[i] = v;
            cycle_right[i] = 0.8f * v;
        }
    }
    void next()
    {
        std::memcpy (left, cycle_left.data() + frame, sizeof left);
        std::memcpy (right, cycle_right.data() + frame, sizeof right);
        frame = (frame + 64) % cycle_left.size();
    }
};

double zorBenchThreadMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1e6 + (double) t.tv_nsec * 1e-3;
}

void zorBenchBlock (Didadu_FX_ZOR2& u, ZorBenchSignal& s, bool magic, int action)
{
    static const float mix[64] = { 1.0f };
    bool a[17] = {};
    if (action >= 5)
        a[action] = true;
    u.filter (s.left, s.right, true, magic, 0.1f, 0.2f, 0.3f, a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13],
              a[14], a[15], a[16], false, false, true, false, true, false, false, false, mix, 0, true, 64);
}

// range(0): rate; range(1): Magic Sens; range(2): actions. With actions, every 512th block
// presses Select All, Select None or Select Inv (run inline), every 4096th hands a Normalize to
// the worker. range(3): time every block for the worst one, in thread CPU time (wall time on a
// loaded machine includes preemption) and in wall time; the clock reads themselves cost about a
// microsecond here, so the mean comes from the untimed run.
void zorBenchAudioThread (benchmark::State& state, bool magic, bool actions, bool timed, bool paced)
{
    const double rate = (double) state.range (0);
    ZOR_Environment env;
    env.export_base = [] { return juce::File::getSpecialLocation (juce::File::tempDirectory); };
    Didadu_FX_ZOR2 u (rate, env);
    ZorBenchSignal s (rate);
    double worstCpu = 0.0;
    double worstWall = 0.0;
    int64_t block = 0;
    for (auto _ : state)
    {
        s.next();
        int action = 0;
        if (actions && block % 4096 == 4095)
            action = 9;
        else if (actions && block % 512 == 511)
            action = 6 + (int) ((block / 512) % 3);
        if (timed)
        {
            const double c0 = zorBenchThreadMicroseconds();
            const auto t0 = std::chrono::steady_clock::now();
            zorBenchBlock (u, s, magic, action);
            const auto t1 = std::chrono::steady_clock::now();
            worstCpu = std::max (worstCpu, zorBenchThreadMicroseconds() - c0);
            worstWall = std::max (worstWall, std::chrono::duration<double, std::micro> (t1 - t0).count());
        }
        else
        {
            zorBenchBlock (u, s, magic, action);
        }
        benchmark::DoNotOptimize (s.left);
        ++block;
        if (paced && block % 512 == 0)
        {
            // The blocks come about a thousand times faster than in real time: give the worker
            // the time it has in a real run to commit the store's next pages.
            state.PauseTiming();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed (state.iterations() * 64);
    if (timed)
    {
        state.counters["worst_cpu_us"] = worstCpu;
        state.counters["worst_wall_us"] = worstWall;
    }
    state.counters["slots"] = (double) u.creation_counter;
}
void BM_ZOR2AudioThread (benchmark::State& state)
{
    zorBenchAudioThread (state, state.range (1) != 0, state.range (2) != 0, state.range (3) != 0, false);
}
BENCHMARK (BM_ZOR2AudioThread)
    ->ArgsProduct ({ { 44100, 96000, 192000 }, { 0, 1 }, { 0, 1 }, { 0, 1 } })
    ->Iterations (200000)
    ->Unit (benchmark::kMicrosecond);

// The same at the pace of a real run as far as the worker is concerned: it commits the store's
// pages ahead of the write position, so that the audio thread's first writes do not fault (the
// other runs write far faster than the worker is woken for). range(1): Magic Sens. Run it with a
// second core for the worker; the CPU time is the audio thread's own.
void BM_ZOR2AudioThreadPaced (benchmark::State& state)
{
    zorBenchAudioThread (state, state.range (1) != 0, false, false, true);
}
BENCHMARK (BM_ZOR2AudioThreadPaced)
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
