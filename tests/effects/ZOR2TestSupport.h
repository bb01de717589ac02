#pragma once

// Drives a recorder block by block with named switches, and builds test signals of tone bursts.

#include "effects/own/zor2/Didadu_FX_ZOR2.h"
#include "TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace zor2_test
{
/// Switch indexes of the actions, as the slot numbers them.
enum Action
{
    ResetAll = 5,
    SelectAll,
    SelectNone,
    SelectInvert,
    Normalize,
    Delete,
    Export,
    ReorderPeak,
    ReorderRms,
    ReorderLength,
    ReorderDate,
    ReorderNote
};

/// The block's parameters.
struct Controls
{
    bool record = true;
    bool magic = false;
    float gate = 0.1f;
    float trig = 0.2f;
    float decay = 0.0f;  ///< fastest release, so that silences between bursts stay short
    bool actions[17] = {};
    bool invert = false;
    bool loop = false;
    bool aif = true;
    bool bits24 = false;
    bool stereo = true;
    float dry_wet = 1.0f;
    bool on = true;
};

inline void run_block (Didadu_FX_ZOR2& u, float* l, float* r, int n, const Controls& c)
{
    const float mix[64] = { c.dry_wet };
    const bool* a = c.actions;
    u.filter (l, r, c.record, c.magic, c.gate, c.trig, c.decay, a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
              a[13], a[14], a[15], a[16], c.invert, c.loop, c.aif, c.bits24, c.stereo, false, false, false, mix, 0,
              c.on, n);
}

/// Runs a stereo signal through in blocks of 64; returns the output (left, right interleaved).
inline std::vector<float> feed (Didadu_FX_ZOR2& u, const std::vector<float>& left, const std::vector<float>& right,
                                const Controls& c)
{
    std::vector<float> out (2 * left.size());
    float l[64];
    float r[64];
    for (size_t pos = 0; pos < left.size(); pos += 64)
    {
        const int n = (int) std::min<size_t> (64, left.size() - pos);
        for (int i = 0; i < n; ++i)
        {
            l[i] = left[pos + (size_t) i];
            r[i] = right[pos + (size_t) i];
        }
        run_block (u, l, r, n, c);
        for (int i = 0; i < n; ++i)
        {
            out[2 * (pos + (size_t) i)] = l[i];
            out[2 * (pos + (size_t) i) + 1] = r[i];
        }
    }
    return out;
}

/// Presses an action for one block of silence, releases it and runs silent blocks until the
/// worker's job is taken (within the tests' safety limit).
inline void press (Didadu_FX_ZOR2& u, int action, Controls c)
{
    c.record = false;
    float l[64] = {};
    float r[64] = {};
    c.actions[action] = true;
    run_block (u, l, r, 64, c);
    c.actions[action] = false;
    const auto until = std::chrono::steady_clock::now() + ostrel_test::kSafetyLimit;
    do
    {
        std::fill (l, l + 64, 0.0f);
        std::fill (r, r + 64, 0.0f);
        run_block (u, l, r, 64, c);
        if (! u.job_pending())
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    } while (std::chrono::steady_clock::now() < until);
    ASSERT_FALSE (u.job_pending());
}

/// One tone burst of a signal.
struct Burst
{
    int length;       ///< frames
    float amplitude;
    double frequency; ///< Hz
};

/// Bursts of sines separated by `gap` frames of silence, after a leading silence of `gap`; the
/// right channel is the left one times `rightGain`. `onsets` receives each burst's first frame.
inline void make_bursts (const std::vector<Burst>& bursts, int gap, double rate, float rightGain,
                         std::vector<float>& left, std::vector<float>& right, std::vector<int>& onsets)
{
    left.assign ((size_t) gap, 0.0f);
    onsets.clear();
    for (const Burst& b : bursts)
    {
        onsets.push_back ((int) left.size());
        for (int i = 0; i < b.length; ++i)
            left.push_back (b.amplitude * (float) std::sin (2.0 * M_PI * b.frequency * i / rate + 0.7));
        left.resize (left.size() + (size_t) gap, 0.0f);
    }
    right.resize (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = left[i] * rightGain;
}

/// A recorder with a small store whose jobs run on the worker (or inline).
inline std::unique_ptr<Didadu_FX_ZOR2> make_recorder (bool inlineJobs, int64_t frames = 1 << 19,
                                                      double rate = 44100.0)
{
    ZOR_Environment env;
    env.store_frames = frames;
    env.inline_jobs = inlineJobs;
    env.clock = [] { return ZOR_LocalTime { 2026, 1, 5, 9, 7, 3 }; };
    return std::make_unique<Didadu_FX_ZOR2> (rate, std::move (env));
}

/// Frames of the finished slots (filled, not current).
inline std::vector<int> finished_slots (const Didadu_FX_ZOR2& u)
{
    std::vector<int> out;
    for (int i = 0; i < zor2::kSlotCount; ++i)
        if (u.slots[i].filled && ! u.slots[i].current)
            out.push_back (i);
    return out;
}
} // namespace zor2_test
