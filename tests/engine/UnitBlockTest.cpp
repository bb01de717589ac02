// The units' block calls, each with the argument list the slot passes: a unit with nothing to do
// (no shape, nothing to play, nothing recorded) passes its audio unchanged, the on/off level
// follows the switch by 0.005 per sample, raised from exactly 0 to 0.005 in the first block
// switched on, and a wrapper built with a spy keeps its unit's parameter count and id.

#include "effects/own/Didadu_FX_Delay.h"
#include "effects/own/Didadu_FX_Distortion.h"
#include "effects/own/Didadu_FX_Filter.h"
#include "effects/own/Didadu_FX_Reverbs.h"
#include "effects/own/slice/Didadu_FX_SliceUnits.h"
#include "effects/own/Didadu_FX_Utility.h"
#include "effects/own/Didadu_FX_FlangerPhaser.h"
#include "effects/own/live_control/Didadu_FX_LiveControl.h"
#include "effects/own/zor2/Didadu_FX_ZOR2.h"
#include "effects/own/Seed_Units.h"
#include "effects/library/MR_DelayReverbFreeze.h"
#include "effects/library/MR_Distortions.h"
#include "effects/library/MR_FilterDynamics.h"
#include "LibraryUnitSpy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
struct Block
{
    std::vector<float> left, right, values;
    Block()
    {
        for (int i = 0; i < 64; ++i)
        {
            left.push_back (0.01f * (float) i - 0.3f);
            right.push_back (-0.02f * (float) i + 0.5f);
            values.push_back (0.5f);
        }
    }
};

/// An input block and the copy a unit works on in place, with the pointers its block call takes.
struct InPlace
{
    Block in;
    Block out;
    const float* v = in.values.data();
    float* l = out.left.data();
    float* r = out.right.data();
    void expect_unchanged() const
    {
        EXPECT_EQ (out.left, in.left);
        EXPECT_EQ (out.right, in.right);
    }
};
} // namespace

TEST (UnitBlocks, BlocksPassTheAudioAndMoveTheOnOffLevel)
{
    struct Step { bool on; int n; float level; };
    // On from 0: 0.005 first, then 64 steps of 0.005; off steps back down.
    const Step steps[] = { { true, 64, 0.325f }, { true, 0, 0.325f }, { false, 10, 0.275f }, { true, 64, 0.595f } };

    Block in;
    Block out;
    // The recorder passes its input in stereo ("Export Stereo" on) at a dry/wet of 1, with the on/off
    // level of every unit.
    Didadu_FX_ZOR2 zor (44100.0);
    const std::vector<float> fullWet (64, 1.0f);
    for (const auto& s : steps)
    {
        zor.filter (out.left.data(), out.right.data(), false, false, 0.1f, 0.2f, 0.5f, false, false, false, false,
                    false, false, false, false, false, false, false, false, false, false, true, false, true, false,
                    false, false, fullWet.data(), 0, s.on, s.n);
        EXPECT_NEAR (zor.on_off_level, s.level, 1e-5f);
        EXPECT_EQ (out.left, in.left);
        EXPECT_EQ (out.right, in.right);
    }
}

TEST (UnitBlocks, OnOffLevelStaysWithin0And1)
{
    Block b;
    MR_Wah wah (48000.0, 64);
    float* v = b.values.data();
    for (int i = 0; i < 10; ++i)
        wah.filter_Wah (b.left.data(), b.right.data(), v, 0, v, 0, v, 0, true, 64);
    EXPECT_EQ (wah.on_off_level, 1.0f);
    for (int i = 0; i < 10; ++i)
        wah.filter_Wah (b.left.data(), b.right.data(), v, 0, v, 0, v, 0, false, 64);
    EXPECT_EQ (wah.on_off_level, 0.0f);
}

TEST (UnitBlocks, WrappersKeepTheirUnitsParameterCountAndId)
{
    // Each type's wrapper with a spy in its unit's place.
    MR_HyperCombWith<LibraryUnitSpy> comb (44100.0, 64);
    EXPECT_EQ (comb.unit->param_count, 46);
    EXPECT_STREQ (comb.unit->unit_id, "hypercomb");
    MR_DistoPwm2With<LibraryUnitSpy> pwm2 (44100.0, 64);
    EXPECT_EQ (pwm2.unit->param_count, 18);
    MR_SpectralFreezeWith<LibraryUnitSpy> freeze (44100.0, 64);
    EXPECT_STREQ (freeze.unit->unit_id, "specfreeze");
    EXPECT_EQ (freeze.unit->reset_count, 1);
    EXPECT_EQ (freeze.unit->get_state(), vad::piapi::PluginInterface::State_ACTIVE);
}

TEST (UnitBlocks, PhaserTakes44100BelowTwoKilohertz)
{
    Didadu_FX_Phaser phaser (1000.0, 50.0f, 5000.0f);
    EXPECT_EQ (phaser.sample_rate, 44100.0);
    EXPECT_FLOAT_EQ (phaser.low, 50.0f / 22050.0f);
    Didadu_FX_Flanger flanger (44100.0, 0.5f, 2.5f);
    EXPECT_FLOAT_EQ (flanger.longest_samples, 110.25f);
}

// A delay line that cannot be had leaves the unit without lines, passing its input through; the
// next rate change allocates again. (The sanitizers abort on such a request instead of failing
// it, so this runs in the plain build only.)
TEST (UnitBlocks, FailedLineAllocationLeavesTheDelayPassingAudio)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators abort on impossible sizes";
#else
    Didadu_FX_Delay delay (44100.0, 8.0, 0.3);
    EXPECT_FALSE (delay.allocate_lines ((int64_t) 1 << 60));
    EXPECT_EQ (delay.line_left, nullptr);
    EXPECT_EQ (delay.line_right, nullptr);
    EXPECT_EQ (delay.line_length, 0);
    delay.Clear_Buffers();
    Block in;
    Block out;
    const float* v = in.values.data();
    delay.filter (out.left.data(), out.right.data(), v, 0, v, 0, v, 0, v, 0, v, true, 64);
    EXPECT_EQ (out.left, in.left);
    EXPECT_TRUE (delay.allocate_lines (1000));
    EXPECT_EQ (delay.line_length, 1000);
#endif
}

// The distortion unit takes its real argument list; without a source shape it leaves the block
// unchanged and does not even start its fade-in (the own units sound for real and have their own
// behaviour tests).
TEST (UnitBlocks, OwnUnitBlocksTakeTheirArgumentListsAndPassTheAudio)
{
    InPlace b;

    Didadu_FX_Distortion distortion (48000.0, nullptr);
    EXPECT_EQ (distortion.filter (b.l, b.r, nullptr, 0.5f, false, 1.0, b.v, 0, false, 1.0f, b.v, 0, true, 64), nullptr);

    b.expect_unchanged();
    EXPECT_EQ (distortion.on_off_level, 0.0f);
}

// Live Control and recorder blocks, with their argument lists, leave the audio unchanged; Live
// Control writes no MIDI.
TEST (UnitBlocks, UtilityAndSliceUnitBlocksPassTheAudio)
{
    InPlace b;
    juce::MidiBuffer midi;

    Didadu_FX_oldFilter live (44100.0);
    live.filter (b.l, b.r, midi, 0, 1, 2, true, false, false, true, false, false, 0.5f, true, 64);
    // The recorder passes its input in stereo ("Export Stereo" on) at a dry/wet of 1.
    Didadu_FX_ZOR2 zor (44100.0);
    const std::vector<float> fullWet (64, 1.0f);
    zor.filter (b.l, b.r, false, false, 0.1f, 0.2f, 0.5f, false, false, false, false, false, false, false, false, false,
                false, false, false, false, false, true, false, true, false, false, false, fullWet.data(), 0, true, 64);

    b.expect_unchanged();
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_NEAR (zor.on_off_level, 0.325f, 1e-5f);
}

// The ZERI RI block, with its argument list, leaves the audio unchanged.
TEST (UnitBlocks, VoiceBlockPassesTheAudio)
{
    InPlace b;

    Seed_VOICE voice (44100.0, 64, nullptr);
    const float half = 0.5f;
    voice.filter (b.l, b.r, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0,
                  b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0,
                  b.v, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0,
                  b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, b.v, 0, 0.5f, &half, 0, 60, 64);

    b.expect_unchanged();
    EXPECT_EQ (voice.on_off_level, 0.0f); // the voice has nothing to play
}
