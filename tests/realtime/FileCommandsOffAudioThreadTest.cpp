// The editor's save (1011) and preference (1005) commands inside running blocks: the audio thread
// only hands the record over; the loader's thread reads the state between two blocks, writes the
// file, rebuilds the MIDI preset table and posts the same answers as a save on the spot. Counted on
// the audio thread: heap allocations and calls that reach the file system.
#include "AllocationCounter.h"
#include "FileAccessCounter.h"
#include "TestHome.h"
#include "TestWait.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/PresetText.h"
#include "resources/FactoryPresetBundle.h"
#include "files/DataFolders.h"
#include "shell/KALBAudioProcessor.h"
#include "files/Preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace file_command_test
{
juce::File presets_folder()
{
    juce::String path, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (path, unused);
    return juce::File (path);
}

std::unique_ptr<juce::XmlElement> decode_file (const juce::File& file)
{
    juce::MemoryBlock text;
    std::unique_ptr<juce::XmlElement> xml;
    if (! file.loadFileAsData (text))
        return xml;
    PresetText_decode (static_cast<const char*> (text.getData()), text.getSize(), xml);
    return xml;
}

std::vector<float> host_values (KALBAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

struct ReceivedPost
{
    int code;
    int i0, i1;
    juce::String text;
};

/// A processor at 48 kHz in 256-sample blocks with an open editor whose posts are taken after every
/// block; blocks run on a thread other than the message thread and come 1 ms apart, so the loader
/// finds the gaps between them as in a host.
struct FileCommandRig
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<KALBAudioProcessor> owner;
    KALBAudioProcessor* processor = nullptr;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;
    juce::Random random { 3 };
    std::vector<COMMAND_POST*> taken = std::vector<COMMAND_POST*> (KALB_COMMAND_RING::capacity);
    std::vector<ReceivedPost> received;
    long allocations = 0;
    long file_calls = 0;

    FileCommandRig()
    {
        owner = std::make_unique<KALBAudioProcessor>();
        processor = owner.get();
        processor->editor_open = true;
        processor->prepareToPlay (48000.0, 256);
        processor->startup_level = 1.0f;
        midi.ensureSize (1024);
        for (int b = 0; b < 20; ++b)
            run_block();
        received.clear();
        allocations = file_calls = 0;
    }

    void run_block()
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        // The block runs on a thread of its own, as a host's audio thread: not the message thread.
        std::thread audio ([this]
                           {
                               ostrel_test::start_counting_file_access();
                               ostrel_test::start_counting_allocations();
                               processor->processBlock (buffer, midi);
                               allocations += ostrel_test::stop_counting_allocations();
                               file_calls += ostrel_test::stop_counting_file_access();
                           });
        audio.join();
        midi.clear();

        taken.clear();
        processor->ring_a.take_all (taken);
        for (auto*& r : taken)
        {
            received.push_back ({ r->code, r->i0, r->i1, r->text != nullptr ? juce::String::fromUTF8 (r->text) : juce::String() });
            COMMAND_POST_free (&r);
        }
        taken.clear();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    /// Runs blocks until a post with `code` came; true when it came. The file work runs on the
    /// loader's thread, so the blocks go on until its answer, within the tests' safety limit.
    bool run_until (int code)
    {
        return ostrel_test::wait_until ([&] {
            run_block();
            return count (code) > 0;
        }, ostrel_test::kSafetyLimit, std::chrono::microseconds (0));
    }

    int count (int code) const
    {
        return (int) std::count_if (received.begin(), received.end(), [code] (const ReceivedPost& r) { return r.code == code; });
    }

    const ReceivedPost* first (int code) const
    {
        for (const auto& r : received)
            if (r.code == code)
                return &r;
        return nullptr;
    }

    /// A save command; `capacity` bounds its text as the sender's buffer does.
    static COMMAND_POST* save_record (const juce::String& path, int i2, int capacity = 512)
    {
        auto* r = COMMAND_POST_new();
        r->sender = true;
        r->code = 1011;
        r->i0 = 1;
        r->i1 = 1;
        r->i2 = i2;
        r->text = COMMAND_POST_copy_text (path.toRawUTF8(), capacity);
        return r;
    }

    static COMMAND_POST* load_record (const juce::String& path)
    {
        auto* r = COMMAND_POST_new();
        r->sender = true;
        r->code = 1010;
        r->text = COMMAND_POST_copy_text (path.toRawUTF8(), 512);
        return r;
    }

    void send (std::vector<COMMAND_POST*> records) { processor->ring_b.push_all (records); }

    /// The text a save on the spot writes for the state the processor holds now.
    juce::String save_on_the_spot (const juce::String& path)
    {
        const std::lock_guard<std::recursive_mutex> lock (processor->get_engine_lock());
        char buffer[512] = {};
        std::strncpy (buffer, path.toRawUTF8(), sizeof (buffer) - 1);
        EXPECT_TRUE (processor->root_chain->Save_VEXO_Preset (buffer, true, "", true));
        return juce::File (path).loadFileAsString();
    }
};
} // namespace file_command_test

using file_command_test::FileCommandRig;

// A save with answers: the file a save on the spot would write, 507 with the name and then 508
// with the path, and the MIDI table knows the new "=" preset; nothing of it on the audio thread.
TEST (FileCommandsOffAudioThread, SaveWritesTheSameFileAndAnswersWithoutTouchingFilesOnTheAudioThread)
{
    FileCommandRig rig;
    const auto target = file_command_test::presets_folder().getChildFile ("=3 Saved Here.txt");
    ASSERT_FALSE (target.exists());
    rig.send ({ FileCommandRig::save_record (target.getFullPathName(), 0) });
    ASSERT_TRUE (rig.run_until (508));

    EXPECT_EQ (rig.allocations, 0);
    EXPECT_EQ (rig.file_calls, 0);
    ASSERT_TRUE (target.existsAsFile());
    const auto written = target.loadFileAsString();
    EXPECT_EQ (written, rig.save_on_the_spot (target.getFullPathName())) << "the same bytes as a save on the spot";

    ASSERT_EQ (rig.count (507), 1);
    ASSERT_EQ (rig.count (508), 1);
    EXPECT_EQ (rig.first (507)->text, "=3 Saved Here");
    EXPECT_EQ (rig.first (508)->text, target.getFullPathName());
    EXPECT_EQ (rig.first (508)->i0, 0);
    const auto nameAt = std::find_if (rig.received.begin(), rig.received.end(), [] (const auto& r) { return r.code == 507; });
    const auto pathAt = std::find_if (rig.received.begin(), rig.received.end(), [] (const auto& r) { return r.code == 508; });
    EXPECT_LT (nameAt, pathAt) << "the name comes before the path";

    const auto& table = rig.processor->midi_preset_table;
    bool listed = false;
    for (int i = 0; i < table.count; ++i)
        listed = listed || (juce::String::fromUTF8 (table.path[i]) == target.getFullPathName() && table.program[i] == 3);
    EXPECT_TRUE (listed) << "the MIDI preset table was read again";
}

// A save that cannot be written (a folder stands at the path, a path leaving its folder, one outside
// the data folder, one too long for the save's buffer) answers 508 with -1 alone, as on the spot,
// and writes nothing.
TEST (FileCommandsOffAudioThread, RefusedSaveAnswersOnlyTheFailure)
{
    FileCommandRig rig;
    const auto presets = file_command_test::presets_folder();
    const auto folderInTheWay = presets.getChildFile ("Taken.txt");
    ASSERT_TRUE (folderInTheWay.getChildFile ("inside").createDirectory());
    const auto home = juce::File (rig.home.path());
    ASSERT_TRUE (home.getChildFile ("Desktop").createDirectory()); // the home folder is no export folder
    const auto overLong = presets.getFullPathName() + "/" + juce::String::repeatedString ("abcdefghi/", 60) + "c.txt";
    for (const auto& path : { folderInTheWay.getFullPathName(), presets.getFullPathName() + "/../Escaped.txt",
                              home.getFullPathName() + "/Outside.txt", overLong })
    {
        rig.received.clear();
        rig.send ({ FileCommandRig::save_record (path, 0, 1024) });
        ASSERT_TRUE (rig.run_until (508)) << path;
        EXPECT_EQ (rig.first (508)->i0, -1) << path;
        EXPECT_EQ (rig.first (508)->text, path.substring (0, 511)) << "the reply's 512-byte text";
        EXPECT_EQ (rig.count (507), 0) << path;
    }
    EXPECT_TRUE (folderInTheWay.isDirectory());
    EXPECT_FALSE (presets.getParentDirectory().getChildFile ("Escaped.txt").exists());
    EXPECT_FALSE (home.getChildFile ("Outside.txt").exists());
    EXPECT_FALSE (presets.getChildFile ("abcdefghi").exists()) << "no cut path was written";
    EXPECT_EQ (rig.allocations, 0);
    EXPECT_EQ (rig.file_calls, 0);
}

// The editor's auto-save posts the save before the load of the next preset: the file holds the
// preset that was left, and the load then runs its fade and brings the next one.
TEST (FileCommandsOffAudioThread, SaveBeforeALoadHoldsThePresetLeft)
{
    FileCommandRig rig;
    const auto folder = file_command_test::presets_folder();
    const auto first = folder.getChildFile ("First.txt");
    const auto second = folder.getChildFile ("Second.txt");
    first.replaceWithText (PRESET_BUNDLE_STRINGS[7]);
    second.replaceWithText (PRESET_BUNDLE_STRINGS[21]);

    auto load = [&rig] (const juce::File& file)
    {
        rig.send ({ FileCommandRig::load_record (file.getFullPathName()) });
        // Blocks until the fade out, the loader's read and the fade in are over (the read is on
        // the loader's thread: awaited within the tests' safety limit).
        int b = 0;
        return ostrel_test::wait_until ([&] {
            rig.run_block();
            return b++ > 0 && ! rig.processor->preset_fade_out && ! rig.processor->preset_fade_in;
        }, ostrel_test::kSafetyLimit, std::chrono::microseconds (0));
    };
    ASSERT_TRUE (load (first));
    const auto firstValues = file_command_test::host_values (*rig.processor);
    const auto reference = folder.getChildFile ("Reference.txt");
    rig.save_on_the_spot (reference.getFullPathName());
    rig.allocations = rig.file_calls = 0;

    const auto autoSaved = folder.getChildFile ("Auto Saved.txt");
    rig.send ({ FileCommandRig::save_record (autoSaved.getFullPathName(), 1), FileCommandRig::load_record (second.getFullPathName()) });
    int b = 0;
    const bool done = ostrel_test::wait_until ([&] {
        rig.run_block();
        return b++ > 0 && ! rig.processor->preset_fade_out && ! rig.processor->preset_fade_in;
    }, ostrel_test::kSafetyLimit, std::chrono::microseconds (0));
    ASSERT_TRUE (done);
    EXPECT_NE (file_command_test::host_values (*rig.processor), firstValues) << "the next preset is in";
    EXPECT_EQ (rig.count (507) + rig.count (508), 0) << "a save without answers";

    const auto saved = file_command_test::decode_file (autoSaved);
    const auto expected = file_command_test::decode_file (reference);
    ASSERT_NE (saved, nullptr);
    ASSERT_NE (expected, nullptr);
    EXPECT_TRUE (saved->isEquivalentTo (expected.get(), false)) << "the state of the preset left";
    EXPECT_EQ (rig.allocations, 0);
    EXPECT_EQ (rig.file_calls, 0);
}

namespace file_command_test
{
struct PreferenceCase
{
    const char* what;
    int index;
    int value;
    bool folderText;       // the command carries an existing folder as its text
    const char* fileText;  // null: the folder's path
    int answered;          // the second integer of the answer 566
};
} // namespace file_command_test

// Preferences set from the editor: the file holds the value, the answer 566 carries it, the flag
// follows, and the audio thread touched no file.
TEST (FileCommandsOffAudioThread, PreferenceIsWrittenAndAnsweredWithoutTouchingFilesOnTheAudioThread)
{
    const file_command_test::PreferenceCase cases[] = {
        { "MIDI preset switch on", 4, 1, false, "ON", 1 },
        { "MIDI preset switch off", 4, 0, false, "OFF", 0 },
        { "export folder given", KALB_PREFERENCE_EXPORT_PATH, 1, true, nullptr, 1 },
    };
    FileCommandRig rig;
    const auto exportFolder = juce::File (rig.home.path()).getChildFile ("Exports");
    ASSERT_TRUE (exportFolder.createDirectory());
    for (const auto& c : cases)
    {
        rig.received.clear();
        auto* r = COMMAND_POST_new();
        r->sender = true;
        r->code = 1005;
        r->i0 = c.index;
        r->i1 = c.value;
        if (c.folderText)
            r->text = COMMAND_POST_copy_text (exportFolder.getFullPathName().toRawUTF8(), 512);
        rig.send ({ r });
        ASSERT_TRUE (rig.run_until (566)) << c.what;
        EXPECT_EQ (rig.first (566)->i0, c.index) << c.what;
        EXPECT_EQ (rig.first (566)->i1, c.answered) << c.what;
        const auto file = juce::File (rig.processor->preferences_path + KALB_PREFERENCES[c.index].file_name);
        EXPECT_EQ (file.loadFileAsString(), c.fileText != nullptr ? juce::String (c.fileText) : exportFolder.getFullPathName())
            << c.what;
        if (c.index == 4)
        {
            EXPECT_EQ (rig.processor->preference_midi_preset_load, c.value == 1) << c.what;
        }
    }
    EXPECT_EQ (rig.allocations, 0);
    EXPECT_EQ (rig.file_calls, 0);
}

// The counter itself sees the calls a preset save makes on the counting thread.
TEST (FileCommandsOffAudioThread, CounterSeesTheCallsOfASaveOnTheSpot)
{
    FileCommandRig rig;
    ostrel_test::start_counting_file_access();
    rig.save_on_the_spot (file_command_test::presets_folder().getChildFile ("Counted.txt").getFullPathName());
    EXPECT_GT (ostrel_test::stop_counting_file_access(), 0);
}
