// The ZIRO ZA (type 17) and ZERI RI (type 18) slots in the real slot processing: their audio passes
// bit-exactly whatever their parameters, they never report themselves active, and a rate change
// resets the voice's four spectral-freeze units and its crossfade length.

#include "SlotProcessTestSupport.h"

#include "effects/own/Seed_Units.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using slot_test::PreparedSlot;

TEST (SeedSlots, AudioPassesBitExactAndNeverActive)
{
    // The seed is fixed, so the same build meets the same samples and parameters on each run and a
    // failing block can be reproduced.
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> audio (-1.5f, 1.5f);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    struct Case
    {
        int type;
        int params;
    };
    for (const Case& c : { Case { 17, 42 }, Case { 18, 120 } })
    {
        for (double rate : { 44100.0, 96000.0 })
        {
            PreparedSlot slot (c.type, rate);
            for (int block = 0; block < 40; ++block)
            {
                // Even blocks give each parameter a constant and odd blocks a ramp, so both ways
                // of feeding a parameter are covered.
                for (int k = 0; k < c.params; ++k)
                {
                    if (block % 2 == 0)
                        slot.set (k, unit (rng));
                    else
                        slot.ramp (k, unit (rng), unit (rng));
                }
                // Block lengths run from 1 to 40, while the buffers hold 64 samples. Comparing
                // whole buffers therefore also catches a write past the end of the block.
                const int n = 1 + block % 64;
                std::vector<float> l (64);
                std::vector<float> r (64);
                for (int i = 0; i < 64; ++i)
                {
                    l[(size_t) i] = audio (rng);
                    r[(size_t) i] = audio (rng);
                }
                const auto inL = l;
                const auto inR = r;
                slot.process (l.data(), r.data(), n);
                ASSERT_EQ (l, inL) << c.type << " block " << block;
                ASSERT_EQ (r, inR) << c.type << " block " << block;
                EXPECT_FALSE (slot.fx->get_is_active()) << c.type;
            }
            // A slot holds only the unit of its own type, so the level has to be read through the
            // matching pointer.
            if (c.type == 18)
                EXPECT_EQ (slot.fx->unit_SeedVoice->on_off_level, 0.0f);
            else
                EXPECT_EQ (slot.fx->unit_SeedFX->on_off_level, 0.0f);
        }
    }
}

// 0.015 in single precision lies just below 0.015: 661 samples at 44.1 kHz, 719 at 48 kHz.
TEST (SeedSlots, RateChangeResetsTheVoiceUnits)
{
    struct Case
    {
        double rate;
        int window;
    };
    PreparedSlot slot (18, 44100.0);
    // Bound once and read after each rate change, so the slot must update this voice in place and
    // not replace it.
    const auto& voice = *slot.fx->unit_SeedVoice;
    EXPECT_EQ (voice.current_note, -1);
    for (float v : voice.last_sent)
        EXPECT_EQ (v, -1.0f);
    for (const auto& w : voice.work)
    {
        EXPECT_EQ (w.size(), 1024u);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (w.data()) % 16, 0u);
    }
    // The product is cut to a whole number: 192000 times the single-precision 0.015 is about
    // 2879.9999, which gives 2879. Rounding the product to single precision would yield 2880.
    // Going back to 44100 at the end shows that the length can shrink again.
    for (const Case& c : { Case { 48000.0, 719 }, Case { 192000.0, 2879 }, Case { 44100.0, 661 } })
    {
        slot.fx->set_Samplerate (c.rate, 0);
        EXPECT_EQ (voice.window_length, c.window) << c.rate;
        EXPECT_DOUBLE_EQ (voice.sample_rate, c.rate);
        for (const auto& u : voice.freezes)
        {
            ASSERT_NE (u, nullptr);
            EXPECT_EQ (u->get_sample_freq(), (float) c.rate);
        }
    }
}
