#include "TestHome.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/PresetText.h"
#include "resources/FactoryPresetBundle.h"
#include "shell/CommandRing.h"
#include "shell/FactoryPresets.h"
#include "shell/KALBAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

// Every factory preset decodes, loads into the template chain without an error post, and turns a
// test signal into finite, audible output.
TEST (FactoryPresetSound, EveryPresetLoadsAndSoundsOnATestSignal)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto* root = processor.root_chain;
    ASSERT_NE (root, nullptr);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < PRESET_BUNDLE_COUNT; ++i)
    {
        const char* text = PRESET_BUNDLE_STRINGS[i];
        const auto name = factory_preset_name (text);
        std::unique_ptr<juce::XmlElement> xml;
        ASSERT_EQ (PresetText_decode (text, std::strlen (text), xml), PRESET_TEXT_OK) << name;
        ASSERT_NE (xml, nullptr) << name;
        EXPECT_EQ (xml->getNumChildElements(), 1) << name;
        EXPECT_EQ (xml->getFirstChildElement()->getNumChildElements(), 17) << name << ": the 17 preset knobs";

        root->Load_VEXO_Preset (nullptr, std::move (xml));
        std::vector<COMMAND_POST*> posts;
        processor.fill_all_posts (&posts);
        root->COMMAND_get_ENGINE_POST_To_GUI (&posts);
        for (auto* post : posts)
            EXPECT_FALSE (post->code >= 526 && post->code <= 535) << name << " posted error " << post->code;
        KALB_free_all (posts);

        // A 220 Hz saw at -12 dB through a quarter second of blocks.
        double energy = 0.0;
        bool finite = true;
        for (int block = 0; block < 48; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < 256; ++s)
                {
                    const double t = (block * 256 + s) / 48000.0;
                    buffer.setSample (c, s, (float) (0.25 * (2.0 * std::fmod (t * 220.0, 1.0) - 1.0)));
                }
            processor.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < 256; ++s)
                {
                    const float v = buffer.getSample (c, s);
                    finite = finite && std::isfinite (v);
                    if (block >= 24)
                        energy += (double) v * v;
                }
        }
        EXPECT_TRUE (finite) << name;
        const double rms = std::sqrt (energy / (24.0 * 256.0 * 2.0));
        EXPECT_GT (rms, 1e-3) << name << ": silent";
    }
}
