// Loads the built VST2 plug-in through JUCE's own VST host, as a DAW would, and checks that it
// prepares at the usual rates and block sizes, processes noise to finite output, negotiates its
// speaker arrangements and carries its state from one instance into another.

#include "TestHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <set>
#include <thread>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> load_plugin (double rate, int block)
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, OSTREL_VST2_BINARY);
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

bool all_finite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

juce::MemoryBlock state_with_height_and_name (int height, const juce::String& name)
{
    juce::XmlElement preset ("PRESET");
    auto* data = preset.createNewChildElement ("Preset_Data");
    data->setAttribute ("SHO", "1");
    data->setAttribute ("GUIH", height);
    data->setAttribute ("LP", name);
    data->setAttribute ("FV", "1");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (preset, block);
    return block;
}

#if OSTREL_HOST_PARAM_CHECKS
// The master knobs that the built-in structure publishes. VST2 hosts read a parameter's name in at
// most 32 characters and its value text in at most 24 bytes.
juce::AudioProcessorParameter* find_parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;
    return nullptr;
}

bool is_title_case (const juce::String& name)
{
    for (const auto& word : juce::StringArray::fromTokens (name, " ", ""))
    {
        for (int i = 0; i < word.length(); ++i)
        {
            const auto c = word[i];
            if (i == 0 && juce::CharacterFunctions::isLowerCase (c))
                return false;
            if (i > 0 && juce::CharacterFunctions::isUpperCase (c))
                return false;
        }
    }
    return true;
}

TEST (Vst2Host, PublishesTheMasterKnobsWithTitleCaseNamesAndShortTexts)
{
    auto plugin = load_plugin (44100.0, 256);
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), 1);

    std::set<juce::String> names;
    for (auto* parameter : parameters)
    {
        const auto name = parameter->getName (1024);
        EXPECT_FALSE (name.isEmpty()) << parameter->getParameterIndex();
        EXPECT_LE (name.length(), 32) << name;
        EXPECT_TRUE (is_title_case (name)) << name;
        EXPECT_TRUE (parameter->getLabel().isEmpty()) << name;
        EXPECT_LE (parameter->getCurrentValueAsText().getNumBytesAsUTF8(), (size_t) 24) << name;
        names.insert (name);
    }
    EXPECT_EQ ((int) names.size(), parameters.size()) << "every knob has a name of its own";
}

TEST (Vst2Host, AutomationOfAKnobReachesThePluginAndShowsItsText)
{
    auto plugin = load_plugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // "+Flux Chaos:..." is a percentage knob; "*Flux Center Note:..." chooses one of 128 notes.
    struct Case
    {
        const char* name;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "Flux Chaos", 0.375f, "37.5 %" },
        { "Flux Chaos", 1.0f, "100.0 %" },
        { "Flux Chaos", 0.0f, "0.0 %" },
        { "Flux Center Note", 60.0f / 127.0f, "C3" },
        { "Flux Center Note", 1.0f, "G8" },
    };
    for (const auto& c : cases)
    {
        auto* parameter = find_parameter (*plugin, c.name);
        ASSERT_NE (parameter, nullptr) << c.name;
        parameter->setValue (c.value);
        buffer.clear();
        plugin->processBlock (buffer, midi);
        EXPECT_NEAR (parameter->getValue(), c.value, 1e-4f) << c.name;
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (c.text)) << c.name << " at " << c.value;
    }
    plugin->releaseResources();
}
#endif
} // namespace

TEST (Vst2Host, PluginIsFoundWithItsIdentity)
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, OSTREL_VST2_BINARY);
    ASSERT_EQ (types.size(), 1);
    EXPECT_TRUE (types[0]->name.contains ("VEXO Ostrel 15")) << types[0]->name;
    EXPECT_EQ (types[0]->manufacturerName, "VEXO Audio");
    EXPECT_FALSE (types[0]->isInstrument);
}

TEST (Vst2Host, ProcessesNoiseToFiniteOutputAtEveryRateAndBlockSize)
{
    juce::Random random (1234);
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int block : { 1, 64, 100, 256, 441, 1024 })
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + ", block " + std::to_string (block));
            auto plugin = load_plugin (rate, block);
            ASSERT_NE (plugin, nullptr);
            plugin->setRateAndBufferSizeDetails (rate, block);
            plugin->prepareToPlay (rate, block);

            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            const int blocks = juce::jmax (4, (int) (rate * 0.1) / block);
            for (int b = 0; b < blocks; ++b)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
                plugin->processBlock (buffer, midi);
                ASSERT_TRUE (all_finite (buffer)) << "block " << b;
            }
            plugin->releaseResources();
        }
    }
}

TEST (Vst2Host, SpeakerArrangementsAreSetAndReadWithoutCorruption)
{
    auto plugin = load_plugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    // Every layout change goes through the plug-in's set and get speaker-arrangement calls;
    // the sanitizers watch the structures both sides fill in.
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->setBusesLayout (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
        if (c.accepted)
        {
            EXPECT_EQ (plugin->getMainBusNumInputChannels(), c.in.size());
            EXPECT_EQ (plugin->getMainBusNumOutputChannels(), c.out.size());
        }
    }

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    EXPECT_TRUE (all_finite (buffer));
}

TEST (Vst2Host, StateSavedInOneInstanceRestoresInAnother)
{
    auto first = load_plugin (44100.0, 512);
    auto second = load_plugin (44100.0, 512);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // The plug-in's own state goes in as its chunk; the host then saves and restores the whole
    // program bank the way a project does.
    const auto restored = state_with_height_and_name (777, "*Warm Pad");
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

namespace
{
// A bare Xvfb has no window manager, so atoms JUCE only looks up (WM_STATE and others) do not exist,
// and outside a standalone application no X error handler is installed: both are made here, as a
// window manager and a host would provide them.
void prepare_bare_x_server()
{
    void* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    auto open_display = (OpenDisplay) ::dlsym (x11, "XOpenDisplay");
    auto intern_atom = (InternAtom) ::dlsym (x11, "XInternAtom");
    auto set_error_handler = (SetErrorHandler) ::dlsym (x11, "XSetErrorHandler");
    if (open_display == nullptr || intern_atom == nullptr || set_error_handler == nullptr)
        return;
    set_error_handler ([] (void*, void*) { return 0; });
    static void* display = open_display (nullptr); // kept open (and reachable) for the process
    if (display != nullptr)
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                            "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                            "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR" })
            intern_atom (display, name, 0);
}
} // namespace

// What a validator's editor tests do: show the editor, let it idle, resize it, close and reopen it
// ten times, while a thread keeps calling processBlock. Needs an X display (run under xvfb-run).
TEST (Vst2Host, DisplayEditorOpensIdlesResizesAndReopensWhileProcessing)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";
    prepare_bare_x_server();
    auto plugin = load_plugin (48000.0, 256);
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
            finite = finite && all_finite (buffer);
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

int main (int argc, char** argv)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
