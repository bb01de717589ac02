// Preset loads prepared off the audio thread: MIDI switches, the editor's load command (1010) with
// its fade, and loads that fail. The audio thread only hands the path over and later starts the
// fade-in; the file read, the decoding, the XML and the new values happen on the loader's thread.
#include "AllocationCounter.h"
#include "TestHome.h"
#include "TestWait.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/PresetText.h"
#include "modulation/PayloadPool.h"
#include "resources/FactoryPresetBundle.h"
#include "messages/CommandPool.h"
#include "files/DataFolders.h"
#include "shell/KALBAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace preset_load_test
{
juce::File presets_folder()
{
    juce::String path, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused);
    return juce::File (path);
}

/// The host values of every parameter.
std::vector<float> host_values (KALBAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/// A processor at 48 kHz in 256-sample blocks, with four factory presets on MIDI programs 1..4
/// ("=1 ....txt" and so on) and the MIDI preset switch on, its posts drained after every block.
struct PresetLoadRig
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<KALBAudioProcessor> owner;
    KALBAudioProcessor* processor = nullptr;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;
    juce::Random random { 7 };
    std::vector<juce::String> names;        // preset k + 1's file name without ".txt"
    std::vector<std::vector<float>> values; // host values after loading preset k + 1
    std::vector<COMMAND_POST*> posts = std::vector<COMMAND_POST*> (KALB_COMMAND_RING::capacity);
    std::vector<int> codes;                 // codes the engine posted, in order

    PresetLoadRig()
    {
        for (int k = 1; k <= 4; ++k)
        {
            const juce::String name = "=" + juce::String (k) + " Switch " + juce::String (k);
            presets_folder().getChildFile (name + ".txt").replaceWithText (PRESET_BUNDLE_STRINGS[k * 7]);
            names.push_back (name);
        }
        owner = std::make_unique<KALBAudioProcessor>();
        processor = owner.get();
        processor->set_VEXO_Preference (4, true, nullptr);
        processor->ACTIVATOR_STORE_ALL_TEXTS();
        processor->editor_open = true;
        processor->prepareToPlay (48000.0, 256);
        processor->startup_level = 1.0f; // past the start-up fade, which mixes in the dry input
        midi.ensureSize (1024);
        codes.reserve (100000);
        for (int b = 0; b < 40; ++b)
            run_block();

        // Each preset's host values, as a load leaves them.
        for (int k = 1; k <= 4; ++k)
        {
            switch_by_midi (k);
            run_block();
            processor->wait_for_preset_loader (ostrel_test::kSafetyLimitMs);
            run_block();
            values.push_back (host_values (*processor));
        }
    }

    void switch_by_midi (int program) { midi.addEvent (juce::MidiMessage::programChange (2, program), 0); }

    void fill_noise()
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
    }

    /// One block, then the editor's side: every post taken and freed, its code kept.
    void run_block()
    {
        fill_noise();
        processor->processBlock (buffer, midi);
        midi.clear();
        drain();
    }

    long run_counted_block()
    {
        fill_noise();
        ostrel_test::start_counting_allocations();
        processor->processBlock (buffer, midi);
        const long allocations = ostrel_test::stop_counting_allocations();
        midi.clear();
        drain();
        return allocations;
    }

    void drain()
    {
        posts.clear();
        processor->ring_a.take_all (posts);
        for (auto*& r : posts)
        {
            codes.push_back (r->code);
            COMMAND_POST_free (&r);
        }
        posts.clear();
    }

    /// The editor asks for a load of `path` (code 1010), as the preset bar does.
    void post_load (const juce::String& path)
    {
        std::vector<COMMAND_POST*> out;
        auto* r = COMMAND_POST_new();
        r->sender = true;
        r->code = 1010;
        r->text = COMMAND_POST_copy_text (path.toRawUTF8(), 2048);
        out.push_back (r);
        processor->ring_b.push_all (out);
    }

    /// The full path of preset k + 1's file.
    juce::String path_of (int k) const
    {
        return preset_load_test::presets_folder().getChildFile (names[(size_t) k] + ".txt").getFullPathName();
    }

    bool saw_code (int code) const { return std::find (codes.begin(), codes.end(), code) != codes.end(); }

    /// Index of the preset whose host values the processor holds now, or -1.
    int preset_now()
    {
        const auto now = host_values (*processor);
        for (size_t k = 0; k < values.size(); ++k)
            if (now == values[k])
                return (int) k;
        return -1;
    }
};
} // namespace preset_load_test

using preset_load_test::PresetLoadRig;

// The presets on the four programs differ in their host values: the checks below can tell them apart.
TEST (PresetLoad, TheFourSwitchedPresetsDifferInTheirHostValues)
{
    PresetLoadRig rig;
    for (size_t a = 0; a < rig.values.size(); ++a)
        for (size_t b = a + 1; b < rig.values.size(); ++b)
            EXPECT_NE (rig.values[a], rig.values[b]) << a << " " << b;
}

// A program change every 100 ms (19 blocks) for 4 s: no allocation on the audio thread, and after
// each switch the processor holds the preset the program named and the editor got its name (511).
TEST (PresetLoad, MidiSwitchEveryHundredMillisecondsAllocatesNothingAndLoadsThePresetNamed)
{
    PresetLoadRig rig;
    const auto fallbacks = KALB_COMMAND_POOL::instance().get_heap_fallback_count();
    const auto payloadFallbacks = KALB_PAYLOAD_POOL::get_heap_fallback_count();
    juce::Random order (5);
    long allocations = 0;
    int wrong = 0, switches = 0;
    const auto namesBefore = std::count (rig.codes.begin(), rig.codes.end(), 511);
    for (int b = 0; b < 750; ++b)
    {
        int program = 0;
        if (b % 19 == 0)
        {
            program = 1 + order.nextInt (4);
            rig.switch_by_midi (program);
            ++switches;
        }
        allocations += rig.run_counted_block();
        if (program > 0)
        {
            // The blocks of a real host are 5.3 ms apart: the loader is done long before the next one
            // (the test waits for it, however slow the machine).
            ASSERT_TRUE (rig.processor->wait_for_preset_loader (ostrel_test::kSafetyLimitMs));
            allocations += rig.run_counted_block();
            wrong += rig.preset_now() == program - 1 ? 0 : 1;
            EXPECT_EQ (rig.processor->root_chain->preset_name, rig.names[(size_t) program - 1]);
        }
    }
    EXPECT_EQ (switches, 40);
    EXPECT_EQ (std::count (rig.codes.begin(), rig.codes.end(), 511) - namesBefore, switches) << "one name post a switch";
    EXPECT_EQ (wrong, 0);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (KALB_COMMAND_POOL::instance().get_heap_fallback_count(), fallbacks);
    EXPECT_EQ (KALB_PAYLOAD_POOL::get_heap_fallback_count(), payloadFallbacks);
}

// The editor's load command fades out, holds, has the loader apply the preset at the silent point
// and fades in: every block of it allocates nothing, the output stays silent until the preset is
// in, and the preset is the one asked for.
TEST (PresetLoad, LoadCommandFadesAndAppliesThePreparedPresetWithoutAllocating)
{
    PresetLoadRig rig;
    rig.switch_by_midi (1);
    rig.run_block();
    rig.processor->wait_for_preset_loader (ostrel_test::kSafetyLimitMs);
    rig.run_block();
    ASSERT_EQ (rig.preset_now(), 0);

    rig.post_load (rig.path_of (3));
    long allocations = 0;
    bool faded = false, loaded = false, silentUntilLoaded = true;
    for (int b = 0; b < 400 && ! (faded && ! rig.processor->preset_fade_out && ! rig.processor->preset_fade_in); ++b)
    {
        const bool silentBefore = rig.processor->preset_fade_out && rig.processor->preset_gain <= 0.0f;
        allocations += rig.run_counted_block();
        faded = faded || rig.processor->preset_fade_out;
        if (silentBefore && rig.processor->preset_fade_out && rig.buffer.getMagnitude (0, 256) != 0.0f)
            silentUntilLoaded = false;
        if (rig.processor->preset_waiting_for_loader)
            rig.processor->wait_for_preset_loader (ostrel_test::kSafetyLimitMs);
        loaded = loaded || rig.preset_now() == 3;
    }
    EXPECT_TRUE (faded);
    EXPECT_TRUE (loaded);
    EXPECT_TRUE (silentUntilLoaded);
    EXPECT_FALSE (rig.processor->preset_fade_out);
    EXPECT_EQ (allocations, 0);
}

namespace preset_load_test
{
struct BrokenFileCase
{
    const char* what;
    int keptBytes;   // bytes of the file left before the load; -1 deletes it
    int error;       // the code the editor is told
};
} // namespace preset_load_test

// A preset file that is deleted or cut short after it was chosen: the load posts its error, the
// current preset stays, the fade comes back, and the audio thread allocates nothing meanwhile.
TEST (PresetLoad, BrokenFileKeepsTheCurrentPresetAndPostsTheError)
{
    const preset_load_test::BrokenFileCase cases[] = {
        { "deleted", -1, PRESET_TEXT_NO_FILE },
        { "cut to 5 bytes", 5, PRESET_TEXT_UNREADABLE },
        { "cut in its archive", 400, PRESET_TEXT_NO_END },
    };
    PresetLoadRig rig;
    rig.switch_by_midi (2);
    rig.run_block();
    rig.processor->wait_for_preset_loader (ostrel_test::kSafetyLimitMs);
    rig.run_block();
    ASSERT_EQ (rig.preset_now(), 1);

    for (const auto& c : cases)
    {
        const auto file = juce::File (rig.path_of (3));
        const auto text = file.loadFileAsString();
        if (c.keptBytes < 0)
            file.deleteFile();
        else
            file.replaceWithText (text.substring (0, c.keptBytes));
        rig.codes.clear();
        rig.post_load (file.getFullPathName());
        long allocations = 0;
        int blocks = 0;
        do
        {
            allocations += rig.run_counted_block();
            if (rig.processor->preset_waiting_for_loader)
                rig.processor->wait_for_preset_loader (ostrel_test::kSafetyLimitMs);
        } while ((rig.processor->preset_fade_out || rig.processor->preset_fade_in) && ++blocks < 300);

        EXPECT_TRUE (rig.saw_code (c.error)) << c.what;
        EXPECT_EQ (rig.preset_now(), 1) << c.what << ": the current preset stays";
        EXPECT_EQ (rig.processor->preset_gain, 1.0f) << c.what;
        EXPECT_EQ (allocations, 0) << c.what;
        file.replaceWithText (text);
    }

    // A path longer than the loader's slot is not cut into another file's name: it fails as "no file".
    rig.codes.clear();
    rig.post_load (preset_load_test::presets_folder().getFullPathName() + "/" + juce::String::repeatedString ("p", 1100));
    for (int b = 0; b < 300 && (b == 0 || rig.processor->preset_fade_out || rig.processor->preset_fade_in); ++b)
    {
        rig.run_block();
        if (rig.processor->preset_waiting_for_loader)
            rig.processor->wait_for_preset_loader (ostrel_test::kSafetyLimitMs);
    }
    EXPECT_TRUE (rig.saw_code (PRESET_TEXT_NO_FILE));
    EXPECT_EQ (rig.preset_now(), 1);
}

// A program change in every block for 100 blocks: nothing allocates on the audio thread, nothing
// breaks, the loader works through every switch in order and the last program's preset stays.
TEST (PresetLoad, SwitchInEveryBlockAllocatesNothingAndEndsOnTheLastOne)
{
    PresetLoadRig rig;
    long allocations = 0;
    int last = 0;
    for (int b = 0; b < 100; ++b)
    {
        last = 1 + (b * 3) % 4;
        rig.switch_by_midi (last);
        allocations += rig.run_counted_block();
    }
    // Requests that found the loader's slots full wait on the audio side for the next blocks.
    // A counted block every 50 ms of waiting (they pass the deferred requests on), until the last
    // switch is in: at most the safety limit's worth.
    bool settled = false;
    for (int b = 0; b < ostrel_test::kSafetyLimitMs / 50 && ! settled; ++b)
    {
        allocations += rig.run_counted_block();
        settled = rig.processor->wait_for_preset_loader (50);
    }
    ASSERT_TRUE (settled);
    allocations += rig.run_counted_block();
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (rig.processor->root_chain->preset_name, rig.names[(size_t) last - 1]);
    EXPECT_EQ (rig.preset_now(), last - 1);
    for (int i = 0; i < 2; ++i)
        for (int s = 0; s < 256; ++s)
            ASSERT_TRUE (std::isfinite (rig.buffer.getSample (i, s)));
}
