// What only the VST2 build is asked: a host saves the whole program bank the way a project does,
// with the plug-in's chunk inside, and restores it in another instance.

#include "HostCheckSupport.h"

#include <gtest/gtest.h>

namespace
{
using ostrel_host::Format;

TEST (Vst2Host, ProgramBankSavedInOneInstanceRestoresInAnother)
{
    auto first = ostrel_host::load_plugin (Format::vst2, 44100.0, 512);
    auto second = ostrel_host::load_plugin (Format::vst2, 44100.0, 512);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto restored = ostrel_host::state_with_height_and_name (777, "*Warm Pad");
    ASSERT_TRUE (juce::VSTPluginFormat::setChunkData (first.get(), restored.getData(), (int) restored.getSize(), false));

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock chunk;
    ASSERT_TRUE (juce::VSTPluginFormat::getChunkData (second.get(), chunk, false));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PRESET"));
    auto* data = xml->getFirstChildElement();
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getIntAttribute ("GUIH"), 777);
    EXPECT_EQ (data->getStringAttribute ("LP"), juce::String ("*Warm Pad"));
    EXPECT_EQ (data->getStringAttribute ("FV"), juce::String ("1"));

    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    EXPECT_EQ (saved, savedAgain);
}
} // namespace
