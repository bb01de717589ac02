// The flanger, phaser and volume units run far faster than real time: each measures its cost per
// stereo sample over a second of 48 kHz audio in 64-sample blocks (reported as a test property)
// and must stay well inside the 20.8 us a sample lasts at that rate.

#include "FlangerPhaserTestSupport.h"

#include "effects/Didadu_FX_FlangerPhaser.h"
#include "effects/Didadu_FX_Volume_Pedal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace
{
constexpr int kSamples = 48000 * 4;
constexpr double kBudgetNs = 2000.0; // a tenth of a 48 kHz sample period

template <class Block>
double ns_per_sample (Block block)
{
    float l[64], r[64];
    for (int i = 0; i < 64; ++i)
    {
        l[i] = 0.3f * std::sin (0.01f * (float) i);
        r[i] = -l[i];
    }
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < kSamples; done += 64)
        block (l, r);
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano> (stop - start).count() / kSamples;
}

void report (const char* name, double ns)
{
    testing::Test::RecordProperty (name, std::to_string (ns));
    std::printf ("[ speed    ] %s: %.1f ns per stereo sample\n", name, ns);
}
} // namespace

TEST (UnitSpeed, FlangerPhaserAndVolumeStayFarInsideRealTime)
{
    fp_test::Constant position (0.3f), feedback (0.7f), dryWet (0.6f), spread (0.4f), level (0.8f), pan (0.3f),
        fine (0.5f);
    float ramp[65];
    for (int i = 0; i < 65; ++i)
        ramp[i] = (float) i / 64.0f;

    Didadu_FX_Flanger flanger (48000.0, 0.5f, 2.5f);
    const double f = ns_per_sample ([&] (float* l, float* r) {
        flanger.filter (l, r, ramp, 1, feedback.values, 0, dryWet.values, 0, spread.values, 0, -1.0f, true, 64);
    });
    Didadu_FX_Phaser phaser (48000.0, 50.0f, 5000.0f);
    const double p = ns_per_sample ([&] (float* l, float* r) {
        phaser.filter (l, r, ramp, 1, feedback.values, 0, spread.values, 0, dryWet.values, 0, 1.0f, true, 64);
    });
    Didadu_FX_Volume_Pedal volume (48000.0);
    juce::AudioPlayHead::CurrentPositionInfo info;
    info.resetToDefault();
    const double v = ns_per_sample ([&] (float* l, float* r) {
        // The full path: varying pan, short delay and a dry/wet below 1.
        volume.filter (l, r, nullptr, &info, level.values, 0, ramp, 1, dryWet.values, 0, false, false, false, nullptr,
                       nullptr, false, 0.2f, false, 2, fine.values, 0, 0, false, true, true, 64);
    });
    report ("flanger_ns_per_sample", f);
    report ("phaser_ns_per_sample", p);
    report ("volume_ns_per_sample", v);
    EXPECT_LT (f, kBudgetNs);
    EXPECT_LT (p, kBudgetNs);
    EXPECT_LT (v, kBudgetNs);
}
