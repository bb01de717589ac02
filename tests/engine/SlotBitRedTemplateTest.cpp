// The template's Bit/Samplerate slot with WaveShaper Off passes its input bit-exact: its Bit,
// Sample, Level and Dry/Wet values at 1 quantise, hold and scale nothing, from the first block on.

#include "SlotProcessTestSupport.h"
#include "TemplateTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST (SlotBitRedTemplate, WaveShaperOffPassesTheAudioBitExact)
{
    template_test::RootChain c;
    ASSERT_TRUE (c.load_builtin());
    ASSERT_EQ (c.slot (1).unit_type, 8);

    slot_test::PreparedSlot slot (8, 48000.0);
    for (int k = 0; k < 12; ++k)
        slot.set (k, c.slot_param (1, k).SG_GUI_POS_CURRENT_IN);
    slot.set (2, 0.0f); // WaveShaper Off

    std::mt19937 rng (17);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    for (int block = 0; block < 40; ++block)
    {
        float left[64], right[64], inL[64], inR[64];
        for (int i = 0; i < 64; ++i)
            inL[i] = left[i] = d (rng), inR[i] = right[i] = d (rng);
        slot.process (left, right, 64);
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_EQ (left[i], inL[i]) << "block " << block << " sample " << i;
            ASSERT_EQ (right[i], inR[i]) << "block " << block << " sample " << i;
        }
    }
    // With a shaper selected the same slot changes the audio.
    slot.set (2, 0.5f);
    float left[64], right[64];
    for (int i = 0; i < 64; ++i)
        left[i] = right[i] = 0.3f;
    slot.process (left, right, 64);
    EXPECT_NE (left[10], 0.3f);
}
