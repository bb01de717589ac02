// What only the VST2 build is asked: a host saves the whole program bank the way a project does,
// with the plug-in's chunk inside, and restores it in another instance.

#include "HostCheckSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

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
// What a validator's editor tests do: show the editor, let it idle, resize it, close and reopen it
// ten times, while a thread keeps calling processBlock. Needs an X display (run under xvfb-run).
TEST (Vst2HostDisplay, EditorOpensIdlesResizesAndReopensWhileProcessing)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    ostrel_host::prepare_bare_x_server();
    ostrel_host::keep_gl_driver_loaded();
    auto plugin = ostrel_host::load_plugin (Format::vst2, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    std::atomic<bool> run { true };
    std::atomic<int> blocks { 0 };
    bool finite = true;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (run)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
            plugin->processBlock (buffer, midi);
            finite = finite && ostrel_host::all_finite (buffer);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int round = 0; round < 10; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        if (round % 3 == 0)
        {
            editor->setSize (editor->getWidth() * 5 / 4, editor->getHeight() * 5 / 4);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        }
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }
    run = false;
    audio.join();
    EXPECT_GT (blocks.load(), 50);
    EXPECT_TRUE (finite);
    plugin->releaseResources();
}
} // namespace
