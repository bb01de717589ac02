/*
 * Checks how the plugin processor presents itself to a host and how its state survives a save and
 * a restore. The HostSettings tests query fixed answers and channel layouts, and read the rates
 * and fade steps that prepareToPlay leaves in public fields. The HostState tests pass XML through
 * JUCE's binary form: getStateInformation writes it, setStateInformation reads it back into
 * root_chain, and a later processBlock tells an open editor. Preset changes are driven block by
 * block, with a wait for the loader after each block, so a state can be requested at a known point
 * of the fade.
 */
#include "ShellTestSupport.h"
#include "TestWait.h"

#include <gtest/gtest.h>

using namespace shell_test;

namespace
{
// Builds state blocks by hand in the format setStateInformation reads, so a test can choose tags
// and attributes that getStateInformation itself would not write.
juce::MemoryBlock binary_of (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (element, block);
    return block;
}
} // namespace

TEST (HostSettings, AnswersTheHostsQuestions)
{
    // Declared before the processor, so it is destroyed after it: the processor's whole life,
    // destructor included, falls inside the test home. The other tests keep the same order.
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    EXPECT_EQ (p.getName(), "VEXO Ostrel 15");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // With a single program the index has nowhere to go, so selecting program 3 must leave it at
    // 0.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String ("INIT")) << "the program carries the current preset's name";
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (HostSettings, AcceptsMonoToMonoMonoToStereoAndStereoToStereoOnly)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // The decision is about the pair, not each side alone: stereo is a valid input and mono a
    // valid output, yet stereo to mono is refused. A disabled bus on either side is refused as
    // well.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },         { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },     { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },  { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::mono(), Set::quadraphonic(), false },
    };
    for (const auto& c : cases)
    {
        // JUCE compares the number of buses before it asks the processor about their channel sets,
        // so each layout needs exactly one input and one output bus for the accepted cases to
        // pass.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (HostSettings, MonoLayoutsFeedBothEngineChannels)
{
    ostrel_test::ScopedTestHome home;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set out;
        int outputs;
    };
    for (const auto& c : { Case { Set::mono(), 1 }, Case { Set::stereo(), 2 } })
    {
        // A new processor for each layout, so nothing from the mono run carries over into the
        // stereo one.
        KALBAudioProcessor p;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (Set::mono());
        layout.outputBuses.add (c.out);
        ASSERT_TRUE (p.setBusesLayout (layout));
        empty_root_chain (p); // the channel road alone: the template's units fade in and filter
        p.prepareToPlay (44100.0, 128);
        // Both levels are put at full after prepareToPlay and before the first block, because the
        // test expects output equal to input from sample 0; a level still rising would scale the
        // early samples.
        p.startup_level = 1.0f;
        p.transport_wet = 1.0f;
        juce::AudioBuffer<float> buffer (c.outputs, 128);
        // Only channel 0 gets the ramp. In the stereo case channel 1 enters silent, so finding the
        // ramp there shows that the mono input reached it. Every sample has its own value, so a
        // shift by one sample would show, and the peak of 0.01 x 127 = 1.27 also shows that
        // nothing clips at 1.0.
        buffer.clear();
        for (int i = 0; i < 128; ++i)
            buffer.setSample (0, i, 0.01f * (float) i);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < c.outputs; ++ch)
            for (int i = 0; i < 128; ++i)
                ASSERT_FLOAT_EQ (buffer.getSample (ch, i), 0.01f * (float) i) << "out " << c.outputs << " ch " << ch;
    }
}

TEST (HostSettings, PreparationBelow44100RunsTheEngineAt44100)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (22050.0, 512);
    EXPECT_EQ (p.sample_rate, 44100.0);
    EXPECT_EQ (p.root_chain->sample_rate, 44100.0);
    // Only the rate is raised; the block size stays as the host gave it.
    EXPECT_EQ (p.block_size, 512);
    EXPECT_DOUBLE_EQ (p.ms_per_sample, 1000.0 / 44100.0);
    // The step must come from the raised rate: 0.023 x 0.022676 ms is about 0.00052 per sample.
    // Taken from 22050 Hz it would be twice that, and the fade would last half as many samples.
    EXPECT_FLOAT_EQ (p.preset_gain_step, 0.023f * (float) (1000.0 / 44100.0));
    EXPECT_TRUE (p.resync_pending);
}

TEST (HostSettings, FadeStepsFollowTheRate)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    // One processor is prepared again at each rate, so the steps have to be recalculated every
    // time and not kept from the first call.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        p.prepareToPlay (rate, 64);
        const float ms = (float) (1000.0 / rate);
        EXPECT_FLOAT_EQ (p.transport_wet_up_step, 0.2f * ms);
        // Falling is twenty times slower than rising: a full swing takes 1 / 0.01 = 100 ms against
        // 1 / 0.2 = 5 ms, at 96 kHz 9600 samples against 480.
        EXPECT_FLOAT_EQ (p.transport_wet_down_step, 0.01f * ms);
        EXPECT_FLOAT_EQ (p.preset_gain_step, 0.023f * ms);
        EXPECT_NEAR (1.0 / p.transport_wet_up_step, rate * 0.005, 0.01) << rate; // 480 samples at 96 kHz
        EXPECT_NEAR (1.0 / p.preset_gain_step, rate / 23.0, 0.05) << rate;       // ~4174 samples at 96 kHz
    }
}

TEST (HostState, SaveAndRestoreCarryHeightAndPresetName)
{
    ostrel_test::ScopedTestHome home;
    juce::MemoryBlock saved;
    {
        // The inner scope destroys this processor before the restore, so the second one can learn
        // the values only from the saved block.
        KALBAudioProcessor first;
        first.root_chain->preset_name = "Warm Pad";
        first.root_chain->preset_modified = true;
        first.root_chain->preset_favourite = true;
        first.editor_height = 700;
        first.getStateInformation (saved);
    }
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PRESET");
    const auto* data = xml->getChildByName ("Preset_Data");
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getIntAttribute ("GUIH"), 700);
    // The modified flag travels as a leading asterisk on the name. Restoring takes it off again:
    // "*Warm Pad" becomes the name "Warm Pad" with preset_modified true.
    EXPECT_EQ (data->getStringAttribute ("LP"), "*Warm Pad");
    EXPECT_TRUE (data->getBoolAttribute ("FV"));

    KALBAudioProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (second.root_chain->preset_name, "Warm Pad");
    EXPECT_TRUE (second.root_chain->preset_modified);
    EXPECT_TRUE (second.root_chain->preset_favourite);
    EXPECT_TRUE (second.root_chain->host_state_name_set);
    // The height is saved from editor_height but comes back in the chain's host_state_height.
    EXPECT_EQ (second.root_chain->host_state_height, 700);
    EXPECT_TRUE (second.preset_info_pending);

    // Saved again without an editor in between, the state is the same.
    juce::MemoryBlock again;
    second.getStateInformation (again);
    // Compares size and bytes, so the height, the asterisk and the favourite flag must all be
    // written back from the restored fields exactly as they were read.
    EXPECT_EQ (again, saved);

    // A later preparation keeps the restored state.
    second.prepareToPlay (48000.0, 256);
    EXPECT_EQ (second.root_chain->preset_name, "Warm Pad");
}

TEST (HostState, RootTagIsMatchedIgnoringCase)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    // Only the root tag differs in case from the "PRESET" that a save writes; the child tag and
    // attributes keep their usual spelling.
    juce::XmlElement preset ("preset");
    auto* data = preset.createNewChildElement ("Preset_Data");
    data->setAttribute ("GUIH", 640);
    data->setAttribute ("LP", "Lower Case");
    const auto block = binary_of (preset);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.root_chain->preset_name, "Lower Case");
}

TEST (HostState, UnusableStateChangesNothing)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.root_chain->preset_name = "Kept";
    // Well formed and with a usable child, so the root tag alone has to cause the refusal.
    juce::XmlElement other ("SOMETHING");
    other.createNewChildElement ("Preset_Data")->setAttribute ("LP", "Intruder");
    other.getChildElement (0)->setAttribute ("GUIH", 500);
    const auto otherBlock = binary_of (other);
    juce::MemoryBlock truncated (otherBlock.getData(), otherBlock.getSize() / 2);
    // Opens with the marker JUCE puts at the head of binary XML, so the refusal cannot rest on the
    // marker alone; the length after it claims far more than the string holds.
    const std::string junk = "VC2!\xff\xff\xff\x7f not xml at all";
    juce::MemoryBlock huge (1 << 20);
    huge.fillWith (0xAB);

    struct Case
    {
        const char* label;
        const void* data;
        int size;
    };
    // The cases hold bare pointers into the blocks and the string above, which must therefore stay
    // alive and unchanged until the loop ends.
    const Case cases[] = {
        { "other tag", otherBlock.getData(), (int) otherBlock.getSize() },
        { "truncated", truncated.getData(), (int) truncated.getSize() },
        { "junk", junk.data(), (int) junk.size() },
        { "huge junk", huge.getData(), (int) huge.getSize() },
        { "empty", junk.data(), 0 },
        { "null", nullptr, 16 },
        { "negative size", junk.data(), -5 },
    };
    for (const auto& c : cases)
    {
        // Cleared before each case so that a flag raised by one input cannot be blamed on the
        // next. The name is not reset: "Kept" has to outlast all the inputs in turn.
        p.preset_info_pending = false;
        p.setStateInformation (c.data, c.size);
        EXPECT_EQ (p.root_chain->preset_name, "Kept") << c.label;
        EXPECT_FALSE (p.root_chain->host_state_name_set) << c.label;
        EXPECT_FALSE (p.preset_info_pending) << c.label;
    }
}

// Returns the LP attribute as stored, so a modified preset's name would keep its asterisk. A block
// that does not parse, or has no Preset_Data, gives "<no state>", which tells a missing state from
// an empty name.
juce::String preset_name_in (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    const auto* data = xml != nullptr ? xml->getChildByName ("Preset_Data") : nullptr;
    return data != nullptr ? data->getStringAttribute ("LP") : juce::String ("<no state>");
}

// A host saving while a preset change fades gets the preset being left, whole: never an empty or
// half-changed state. Once the change is over it gets the new preset.
TEST (HostState, APresetChangeFadingSavesThePresetBeingLeft)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    p.root_chain->preset_name = "Being Left";
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    auto block = [&] {
        buffer.clear();
        p.processBlock (buffer, midi);
        p.wait_for_preset_loader (ostrel_test::kSafetyLimitMs); // the loader keeps up with a host in real time
    };
    for (int i = 0; i < 10; ++i)
        block();
    // The reference is taken before the change is armed; every state saved during the fade is
    // compared with it.
    juce::MemoryBlock left;
    p.getStateInformation (left);
    ASSERT_EQ (preset_name_in (left), "Being Left");

    const auto init = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("VEXO Audio/VEXO Ostrel 15/Presets/INIT.txt");
    ASSERT_TRUE (init.existsAsFile());
    p.arm_preset_change (init.getFullPathName());

    bool sawFadeOut = false, sawFadeIn = false;
    // The sawFadeIn term keeps the loop going while neither flag is up but the fade-in is still to
    // come, as before the change starts. The cap of 400 blocks x 64 samples is about 580 ms of
    // audio and stops a change that never finishes.
    for (int i = 0; i < 400 && (p.preset_fade_out || p.preset_fade_in || ! sawFadeIn); ++i)
    {
        block();
        const bool fading = p.preset_fade_out || p.preset_fade_in;
        sawFadeOut = sawFadeOut || p.preset_fade_out;
        sawFadeIn = sawFadeIn || p.preset_fade_in;
        // Outside the fades the state is not compared, since after the last one it may rightly
        // belong to the new preset.
        if (! fading)
            continue;
        juce::MemoryBlock during;
        p.getStateInformation (during);
        ASSERT_EQ (during, left) << "block " << i << (p.preset_fade_out ? " fading out" : " fading in");
    }
    ASSERT_TRUE (sawFadeOut);
    ASSERT_TRUE (sawFadeIn);
    // Tells a finished change from a loop that merely ran into its cap.
    ASSERT_FALSE (p.preset_fade_out || p.preset_fade_in);

    // Afterwards the state is the loaded preset's, complete.
    juce::MemoryBlock after;
    p.getStateInformation (after);
    EXPECT_NE (preset_name_in (after), "<no state>");
    juce::MemoryBlock again;
    p.getStateInformation (again);
    EXPECT_EQ (after, again);
}

// A host that asks for the first time once the new preset is loaded gets a complete state too.
TEST (HostState, FirstAnswerDuringTheFadeInIsComplete)
{
    ostrel_test::ScopedTestHome home;
    // Unlike the test above, no state is requested before the change, so there is no earlier
    // answer the processor could repeat.
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    const auto init = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("VEXO Audio/VEXO Ostrel 15/Presets/INIT.txt");
    p.arm_preset_change (init.getFullPathName());
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < 400 && ! p.preset_fade_in; ++i)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        p.wait_for_preset_loader (ostrel_test::kSafetyLimitMs);
    }
    // The loop also ends at its cap, so this confirms that the state below really is requested
    // during the fade-in.
    ASSERT_TRUE (p.preset_fade_in);
    juce::MemoryBlock during;
    p.getStateInformation (during);
    EXPECT_NE (preset_name_in (during), "<no state>");
}

TEST (HostState, RestoreWithOpenEditorPostsPresetInfoAtTheNextBlock)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    // Setting the flag stands in for a real editor window, so the message can be checked without
    // opening one.
    p.editor_open = true;
    p.value_lock_mode = 2;
    juce::XmlElement preset ("PRESET");
    auto* data = preset.createNewChildElement ("Preset_Data");
    data->setAttribute ("GUIH", 600);
    data->setAttribute ("LP", "*Restored");
    data->setAttribute ("FV", "1");
    const auto block = binary_of (preset);
    p.setStateInformation (block.getData(), (int) block.getSize());

    run_block (p, 64); // posts 538
    run_block (p, 64); // its pump carries it to ring A
    RecordBatch batch;
    batch.take (p);
    const auto info = batch.with_code (538);
    // Stops the test here if the message is absent, because the checks below index the first
    // entry.
    ASSERT_EQ (info.size(), 1u);
    ASSERT_NE (info[0]->text, nullptr);
    EXPECT_STREQ (info[0]->text, "Restored");
    EXPECT_EQ (info[0]->i0, 1);  // modified
    EXPECT_EQ (info[0]->i3, 1);  // favourite
    // The mode of 2 set above arrives as 2 + 1 = 3, carried in a float field.
    EXPECT_EQ (info[0]->f1, 3.0f); // lock mode + 1
    // The restore raised this flag; posting the message has to lower it again.
    EXPECT_FALSE (p.preset_info_pending);
}
