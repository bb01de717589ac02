// Loads the built plug-in through JUCE's own VST2 and VST3 hosts, as a DAW would, and checks in
// both formats what a host relies on: identity and buses, processing at the usual rates and block
// sizes, the published parameters with their texts, automation, and state that a project restores
// exactly, whatever ran before.

#include "HostCheckSupport.h"
#include "StateCallOrders.h"
#include "realtime/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using ostrel_host::Format;

class PluginHost : public ::testing::TestWithParam<Format>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load (double rate, int block)
    {
        return ostrel_host::load_plugin (GetParam(), rate, block);
    }
};

std::string format_test_name (const ::testing::TestParamInfo<Format>& info)
{
    return ostrel_host::format_name (info.param);
}

// "Rate" follows the LFO Rate knob (a link of the built-in structure); the plug-in tells a VST2
// host from its message thread. Waits until the host reads the same choice in both; false if it never
// does within the limit (the plug-in's timer runs 25 times a second, so 10 s is hundreds of
// rounds).
bool host_hears_rate_follow (juce::AudioPluginInstance& plugin)
{
    auto* rate = ostrel_host::find_parameter (plugin, "Rate");
    auto* lfoRate = ostrel_host::find_parameter (plugin, "Lfo Rate");
    if (rate == nullptr || lfoRate == nullptr)
        return false;
    const auto limit = juce::Time::getMillisecondCounter() + 10000;
    while (rate->getText (rate->getValue(), 64) != lfoRate->getText (lfoRate->getValue(), 64))
    {
        if (juce::Time::getMillisecondCounter() > limit)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

TEST_P (PluginHost, IsFoundWithItsIdentityAndBuses)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    const auto description = plugin->getPluginDescription();
    EXPECT_TRUE (description.name.contains ("VEXO Ostrel 15")) << description.name;
    EXPECT_EQ (description.manufacturerName, "VEXO Audio");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
}

TEST_P (PluginHost, ProcessesNoiseToFiniteOutputAtEveryRateAndBlockSize)
{
    juce::Random random (1234);
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int block : { 1, 64, 100, 256, 441, 1024 })
        {
            SCOPED_TRACE ("rate " + std::to_string (rate) + ", block " + std::to_string (block));
            auto plugin = load (rate, block);
            ASSERT_NE (plugin, nullptr);
            plugin->setRateAndBufferSizeDetails (rate, block);
            plugin->prepareToPlay (rate, block);

            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            const int blocks = juce::jmax (4, (int) (rate * 0.1) / block);
            bool heard = false;
            for (int b = 0; b < blocks; ++b)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
                plugin->processBlock (buffer, midi);
                ASSERT_TRUE (ostrel_host::all_finite (buffer)) << "block " << b;
                heard = heard || buffer.getMagnitude (0, block) > 0.0f;
            }
            EXPECT_TRUE (heard) << "the template chain passes sound";
            plugin->releaseResources();
        }
    }
}

// The host's audio thread after the start (the first blocks build fades and captures, and the
// chain's first periodic preparation comes after 500 evaluations): neither the plug-in nor its
// format wrapper allocates in a block.
TEST_P (PluginHost, SteadyBlocksAllocateNothingOnTheAudioThread)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    auto plugin = load (rate, block);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (7);
    const auto run = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
            plugin->processBlock (buffer, midi);
        }
    };
    run (400);
    ostrel_test::start_counting_allocations();
    run (400);
    EXPECT_EQ (ostrel_test::stop_counting_allocations(), 0);
    EXPECT_TRUE (ostrel_host::all_finite (buffer));
}

TEST_P (PluginHost, AcceptsMonoAndStereoLayouts)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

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
        { Set::stereo(), Set::mono(), false },
        { Set::stereo(), Set::stereo(), true },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        const bool accepted = plugin->setBusesLayout (layout);
        if (c.accepted)
        {
            EXPECT_TRUE (accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
            EXPECT_EQ (plugin->getMainBusNumInputChannels(), c.in.size());
            EXPECT_EQ (plugin->getMainBusNumOutputChannels(), c.out.size());
        }
        else if (GetParam() == Format::vst3)
        {
            // JUCE's VST2 host takes any layout without asking; the VST3 one asks the plug-in.
            EXPECT_FALSE (accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
        }

        plugin->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 256);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        EXPECT_TRUE (ostrel_host::all_finite (buffer));
        plugin->releaseResources();
    }
}

#if OSTREL_HOST_PARAM_CHECKS
bool is_title_case (const juce::String& name)
{
    for (const auto& word : juce::StringArray::fromTokens (name, " ", ""))
        for (int i = 0; i < word.length(); ++i)
            if ((i == 0 && juce::CharacterFunctions::isLowerCase (word[i])) || (i > 0 && juce::CharacterFunctions::isUpperCase (word[i])))
                return false;
    return true;
}

TEST_P (PluginHost, PublishesTheMasterKnobsWithTitleCaseNamesAndShortTexts)
{
    auto plugin = load (44100.0, 256);
    ASSERT_NE (plugin, nullptr);
    const auto parameters = ostrel_host::published_parameters (*plugin);
    EXPECT_EQ (parameters.size(), 17);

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

TEST_P (PluginHost, AutomationOfAKnobReachesThePluginAndShowsItsText)
{
    auto plugin = load (48000.0, 256);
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
        auto* parameter = ostrel_host::find_parameter (*plugin, c.name);
        ASSERT_NE (parameter, nullptr) << c.name;
        parameter->setValueNotifyingHost (c.value);
        buffer.clear();
        plugin->processBlock (buffer, midi);
        EXPECT_NEAR (parameter->getValue(), c.value, 1e-4f) << c.name;
        EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (c.text)) << c.name << " at " << c.value;
    }
    plugin->releaseResources();
}

// A project reload after automation: every parameter, choices included, takes the saved value.
TEST_P (PluginHost, StateRestoredAfterAutomationGivesBackEveryParameter)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    const auto parameters = ostrel_host::published_parameters (*plugin);
    ASSERT_FALSE (parameters.isEmpty());

    juce::Random random (99);
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (random.nextFloat());
    ostrel_host::run_blocks (*plugin, 8, 256);
    // Rate took the LFO Rate knob's value in the blocks: a VST2 host hears of it before the save;
    // a VST3 host is told nothing, and Rate keeps what the host set, in the state too.
    if (GetParam() == Format::vst2)
        EXPECT_TRUE (host_hears_rate_follow (*plugin)) << "the host was never told where Rate went";

    const auto saved = ostrel_host::plugin_state (*plugin, GetParam());
    ASSERT_GT (saved.getSize(), 0u);
    std::vector<float> savedValues;
    for (auto* parameter : parameters)
        savedValues.push_back (parameter->getValue());

    // The host automates every parameter while playing, then reloads the project.
    for (int round = 0; round < 4; ++round)
    {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (random.nextFloat());
        ostrel_host::run_blocks (*plugin, 2, 256);
    }
    ostrel_host::set_plugin_state (*plugin, GetParam(), saved);
    ostrel_host::run_blocks (*plugin, 8, 256);
    EXPECT_TRUE (ostrel_host::plugin_state (*plugin, GetParam()) == saved) << "the restored state differs from the saved one";

    // A choice is compared by the choice it shows (a VST3 host keeps the unquantised value it set
    // until the plug-in reports the step).
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        if (parameter->getNumSteps() < 1000)
            EXPECT_EQ (parameter->getText (parameter->getValue(), 64), parameter->getText (savedValues[(size_t) i], 64))
                << parameter->getName (64) << " not restored";
        else
            EXPECT_NEAR (parameter->getValue(), savedValues[(size_t) i], 1e-4f) << parameter->getName (64) << " not restored";
    }
    plugin->releaseResources();
}
#endif

// The orders a validator calls in: values set and saved with no block between, set again and
// restored; blocks before the save or before the restore; and one state restored after each
// parameter in turn was set. Every parameter reads back what it read when the state was taken
// (blocks move "Rate" after the LFO Rate knob; told or not yet, the state holds what it reads).
TEST_P (PluginHost, StateHoldsWhatTheHostSetLastInAnyCallOrder)
{
    juce::Random random (31);
    for (const auto& c : state_call_orders)
    {
        SCOPED_TRACE (c.name);
        auto plugin = load (44100.0, 256);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (44100.0, 256);
        const auto parameters = ostrel_host::published_parameters (*plugin);
        ASSERT_EQ (parameters.size(), 17);

        for (auto* parameter : parameters)
            parameter->setValue (random.nextFloat());
        ostrel_host::run_blocks (*plugin, c.blocks_before_save, 256);
        const auto saved = ostrel_host::plugin_state (*plugin, GetParam());
        ASSERT_GT (saved.getSize(), 0u);
        std::vector<juce::String> read;
        for (auto* parameter : parameters)
            read.push_back (parameter->getText (parameter->getValue(), 64));

        for (auto* parameter : parameters)
            parameter->setValue (random.nextFloat());
        ostrel_host::run_blocks (*plugin, c.blocks_before_restore, 256);
        ostrel_host::set_plugin_state (*plugin, GetParam(), saved);
        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_EQ (parameters[i]->getText (parameters[i]->getValue(), 64), read[(size_t) i])
                << parameters[i]->getName (64) << " not restored";
        EXPECT_TRUE (ostrel_host::plugin_state (*plugin, GetParam()) == saved) << "the state read back differs";
        plugin->releaseResources();
    }

    // One state, then for each parameter a new value and the restore of that state.
    auto plugin = load (44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);
    const auto parameters = ostrel_host::published_parameters (*plugin);
    ostrel_host::run_blocks (*plugin, 3, 512);
    for (auto* parameter : parameters)
        parameter->setValue (random.nextFloat());
    const auto first = ostrel_host::plugin_state (*plugin, GetParam());
    for (auto* parameter : parameters)
    {
        const auto before = parameter->getText (parameter->getValue(), 64);
        parameter->setValue (random.nextFloat());
        ostrel_host::set_plugin_state (*plugin, GetParam(), first);
        EXPECT_EQ (parameter->getText (parameter->getValue(), 64), before) << parameter->getName (64) << " not restored";
    }
    EXPECT_TRUE (ostrel_host::plugin_state (*plugin, GetParam()) == first) << "the state read back differs";
    plugin->releaseResources();
}

TEST_P (PluginHost, StateSavedInOneInstanceRestoresInAnother)
{
    auto first = load (44100.0, 512);
    auto second = load (44100.0, 512);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    ostrel_host::set_plugin_state (*first, GetParam(), ostrel_host::state_with_height_and_name (777, "*Warm Pad"));
    const auto saved = ostrel_host::plugin_state (*first, GetParam());
    ASSERT_GT (saved.getSize(), 0u);
    ostrel_host::set_plugin_state (*second, GetParam(), saved);

    const auto again = ostrel_host::plugin_state (*second, GetParam());
    const auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PRESET"));
    auto* data = xml->getFirstChildElement();
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getIntAttribute ("GUIH"), 777);
    EXPECT_EQ (data->getStringAttribute ("LP"), juce::String ("*Warm Pad"));
    EXPECT_EQ (again, saved);
}

namespace
{
// The "Rate" tile's curve (level 27, generator 1) as a drawing session leaves it: five segments
// on a grid of 24, in the element the plug-in writes for a panel curve without a preset index.
void put_drawn_rate_curve (juce::XmlElement& data)
{
    auto* curve = data.createNewChildElement ("CURVE");
    for (const char* id : { "RK", "FX" })
        curve->setAttribute (id, 0);
    curve->setAttribute ("LV", 27);
    curve->setAttribute ("SG", 1);
    curve->setAttribute ("HS", 1);
    curve->setAttribute ("PJ", 24);
    curve->setAttribute ("PK", 24);
    auto* shapes = curve->createNewChildElement ("all_shapes");
    shapes->setAttribute ("HS", 1);
    auto* shape = shapes->createNewChildElement ("SH0");
    shape->setAttribute ("nos", 5);
    for (int j = 0; j < 5; ++j)
    {
        auto* s = shape->createNewChildElement ("S" + juce::String (j));
        s->setAttribute ("a", 64 * j / 5.0);
        s->setAttribute ("b", (j % 2) * 75000);
        s->setAttribute ("e", 64 * (j + 1) / 5.0);
        s->setAttribute ("f", ((j + 1) % 2) * 75000);
    }
}

const juce::XmlElement* rate_curve_of (const juce::XmlElement& data)
{
    for (auto* child : data.getChildWithTagNameIterator ("CURVE"))
        if (child->getIntAttribute ("LV") == 27 && child->getIntAttribute ("SG") == 1)
            return child;
    return nullptr;
}
} // namespace

// A project saved with a drawing on a tile opens with it: the state a host saved from one instance
// gives another instance the same curve, and that instance saves it again.
TEST_P (PluginHost, DrawnCurveTravelsWithTheProject)
{
    auto first = load (44100.0, 512);
    auto second = load (44100.0, 512);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    first->prepareToPlay (44100.0, 512);
    second->prepareToPlay (44100.0, 512);

    juce::XmlElement drawn ("PRESET");
    put_drawn_rate_curve (*drawn.createNewChildElement ("Preset_Data"));
    drawn.getFirstChildElement()->setAttribute ("SHO", "1");
    juce::MemoryBlock drawnState;
    juce::AudioProcessor::copyXmlToBinary (drawn, drawnState);
    ostrel_host::set_plugin_state (*first, GetParam(), drawnState);
    ostrel_host::run_blocks (*first, 2, 512);
    const auto saved = ostrel_host::plugin_state (*first, GetParam());
    ostrel_host::set_plugin_state (*second, GetParam(), saved);
    ostrel_host::run_blocks (*second, 2, 512);

    const auto again = ostrel_host::plugin_state (*second, GetParam());
    const auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getFirstChildElement(), nullptr);
    const auto* curve = rate_curve_of (*xml->getFirstChildElement());
    ASSERT_NE (curve, nullptr) << "the drawing is not in the reopened project";
    EXPECT_EQ (curve->getIntAttribute ("PJ"), 24);
    EXPECT_EQ (curve->getIntAttribute ("PK"), 24);
    const auto* shape = curve->getChildByName ("all_shapes") != nullptr
                            ? curve->getChildByName ("all_shapes")->getChildByName ("SH0")
                            : nullptr;
    ASSERT_NE (shape, nullptr);
    ASSERT_EQ (shape->getIntAttribute ("nos"), 5);
    for (int j = 0; j < 5; ++j)
    {
        const auto* s = shape->getChildByName ("S" + juce::String (j));
        ASSERT_NE (s, nullptr) << j;
        EXPECT_NEAR (s->getDoubleAttribute ("a"), 64 * j / 5.0, 1.0e-3) << j;
        EXPECT_NEAR (s->getDoubleAttribute ("b"), (j % 2) * 75000, 1.0) << j;
        EXPECT_NEAR (s->getDoubleAttribute ("e"), 64 * (j + 1) / 5.0, 1.0e-3) << j;
        EXPECT_NEAR (s->getDoubleAttribute ("f"), ((j + 1) % 2) * 75000, 1.0) << j;
    }
    first->releaseResources();
    second->releaseResources();
}

// Outside data that is not this plug-in's state is ignored and the current preset stays; hosts
// that restore before preparing or send empty blocks get no crash.
TEST_P (PluginHost, BadStateIsIgnoredAndOddCallOrdersAreSafe)
{
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    const auto before = ostrel_host::plugin_state (*plugin, GetParam());
    ASSERT_GT (before.getSize(), 0u);

    juce::Random random (5);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    juce::MemoryBlock truncated (before.getData(), before.getSize() / 2);
    juce::XmlElement foreign ("OTHERPLUGIN");
    foreign.setAttribute ("gain", 0.5);
    juce::MemoryBlock other;
    juce::AudioProcessor::copyXmlToBinary (foreign, other);

    for (const auto* bad : { &noise, &truncated, &other })
    {
        ostrel_host::set_plugin_state (*plugin, GetParam(), *bad);
        EXPECT_EQ (ostrel_host::plugin_state (*plugin, GetParam()), before);
    }
    ostrel_host::set_plugin_state (*plugin, GetParam(), juce::MemoryBlock());
    EXPECT_EQ (ostrel_host::plugin_state (*plugin, GetParam()), before);

    plugin->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    plugin->processBlock (empty, midi);
    ostrel_host::run_blocks (*plugin, 4, 256);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHost, ::testing::Values (Format::vst2, Format::vst3), format_test_name);
} // namespace
