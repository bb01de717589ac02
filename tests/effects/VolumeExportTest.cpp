// A volume capture written as a WAV file: the name pattern "FREEZE #<clock> - BAR <bar>.wav" in
// the export folder, read back with the format, length and content the capture had.

#include "TestHome.h"
#include "VolumeCaptureDriver.h"

#include "effects/own/Didadu_FX_Volume_Pedal.h"
#include "effects/workers/WR_Export_Class.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include "files/DataFolders.h"
#include "files/Preferences.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace
{
/// True for "FREEZE #" + one to six digits + " - BAR " + bar + ".wav".
bool is_capture_name (const std::string& name, int bar)
{
    const std::string head = "FREEZE #";
    const std::string tail = " - BAR " + std::to_string (bar) + ".wav";
    if (name.size() <= head.size() + tail.size() || name.compare (0, head.size(), head) != 0
        || name.compare (name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string digits = name.substr (head.size(), name.size() - head.size() - tail.size());
    if (digits.empty() || digits.size() > 6 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    return true;
}
/// Waits until `folder` holds one capture file that reads back with `length` samples (the file is
/// complete); a safety limit of 60 s, where a fraction of a second is expected. Returns the file.
juce::File wait_for_capture (const juce::File& folder, juce::int64 length)
{
    juce::WavAudioFormat wav;
    for (int i = 0; i < 60000; ++i)
    {
        const auto files = folder.findChildFiles (juce::File::findFiles, false, "FREEZE #*.wav");
        if (files.size() == 1)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (new juce::FileInputStream (files[0]), true));
            if (reader != nullptr && reader->lengthInSamples == length)
                return files[0];
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return {};
}

/// "WET REC" on for one block of `run`, then waits for the worker's buffers (20 s safety limit).
template <class Unit, class Block>
void arm (Unit& unit, Block&& run)
{
    run (false);
    ASSERT_TRUE (unit.capture_worker->wait_until_idle (unit.sample_rate, 20000));
}
} // namespace

TEST (VolumeExport, CaptureNamePatternIsRecognised)
{
    EXPECT_TRUE (is_capture_name (WR_Export_Class::capture_file_name (123456, 3).toStdString(), 3));
    EXPECT_TRUE (is_capture_name (WR_Export_Class::capture_file_name (7, 1).toStdString(), 1));
    EXPECT_FALSE (is_capture_name ("FREEZE # - BAR 1.wav", 1));
    EXPECT_FALSE (is_capture_name ("FREEZE #1234567 - BAR 1.wav", 1));
    EXPECT_FALSE (is_capture_name ("FREEZE #12 - BAR 2.wav", 1));
}

TEST (VolumeExport, ReleasedCaptureIsWrittenAsAWavFileNamedByClockAndBar)
{
    ostrel_test::ScopedTestHome home;
    Didadu_FX_Volume_Pedal unit (48000.0);
    Volume_Capture_Driver drive (unit, 0.5f);
    drive.position.timeInSeconds = 4.0; // the start of bar 2 (0-based): the name says BAR 3

    int sample = 0;
    auto block = [&] (bool exportOn) {
        float l[64], r[64];
        for (int i = 0; i < 64; ++i, ++sample)
        {
            l[i] = 0.001f * (float) (sample % 500);
            r[i] = -l[i];
        }
        drive.block (exportOn, l, r);
    };
    arm (unit, block);
    sample = 0;
    for (int b = 0; b < 4; ++b)
        block (true);
    block (false); // written, then released: 320 samples
    ASSERT_TRUE (unit.export_pending);
    ASSERT_EQ (unit.recorded_length, 320);
    block (false); // hands the capture to the worker
    EXPECT_FALSE (unit.export_pending);
    EXPECT_EQ (unit.capture_left, nullptr);
    ASSERT_TRUE (unit.capture_worker->wait_until_idle (0.0, 60000)); // milliseconds expected

    const juce::File file = unit.capture_worker->last_file();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), WR_Export_Class::export_folder());
    EXPECT_TRUE (is_capture_name (file.getFileName().toStdString(), 3)) << file.getFileName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    ASSERT_EQ (reader->lengthInSamples, 320);
    juce::AudioBuffer<float> got (2, 320);
    reader->read (&got, 0, 320, 0, true, true);
    // Captured as the block reached the slot, times the dry/wet value 0.5.
    for (int i = 0; i < 320; ++i)
    {
        ASSERT_FLOAT_EQ (got.getSample (0, i), 0.5f * 0.001f * (float) (i % 500)) << i;
        ASSERT_FLOAT_EQ (got.getSample (1, i), -0.5f * 0.001f * (float) (i % 500)) << i;
    }
}

TEST (VolumeExport, ClosingDuringAnExportIsSafe)
{
    ostrel_test::ScopedTestHome home;
    auto unit = std::make_unique<Didadu_FX_Volume_Pedal> (44100.0);
    Volume_Capture_Driver drive (*unit);
    float l[64] = {}, r[64] = {};
    auto block = [&] (bool exportOn) {
        drive.block (exportOn, l, r);
    };
    arm (*unit, block);
    // Ten seconds of capture make a file large enough that the worker is still writing.
    for (int b = 0; b < 44100 * 10 / 64; ++b)
        block (true);
    block (false);
    block (false);
    EXPECT_FALSE (unit->export_pending);
    const juce::File folder = WR_Export_Class::export_folder();
    unit.reset(); // returns at once; the worker completes the file on its own

    // The file is complete: 6890 blocks while held and the releasing block.
    EXPECT_NE (wait_for_capture (folder, (44100 * 10 / 64 + 1) * 64), juce::File());
}

// Removing the unit while its worker is inside the writing of a file returns at once: the test
// holds the worker at its write until the unit is gone, then lets it complete the file.
TEST (VolumeExport, DestroyingTheUnitNeverWaitsForTheDisk)
{
    ostrel_test::ScopedTestHome home;
    struct Gate
    {
        std::atomic<bool> entered { false };
        std::promise<void> open;
        std::shared_future<void> opened { open.get_future().share() };
    };
    auto gate = std::make_shared<Gate>();
    Volume_Capture_Options options;
    options.before_write = [gate] {
        gate->entered = true;
        gate->opened.wait();
    };
    auto unit = std::make_unique<Didadu_FX_Volume_Pedal> (44100.0, options);
    Volume_Capture_Driver drive (*unit);
    float l[64], r[64];
    auto block = [&] (bool exportOn) {
        std::fill (l, l + 64, 0.25f);
        std::fill (r, r + 64, -0.25f);
        drive.block (exportOn, l, r);
    };
    arm (*unit, block);
    for (int b = 0; b < 10; ++b)
        block (true);
    block (false);
    block (false); // the export is posted
    for (int i = 0; i < 60000 && ! gate->entered; ++i) // a safety limit of 60 s
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (gate->entered);

    auto gone = std::async (std::launch::async, [&unit] { unit.reset(); });
    // The destructor does not wait for the held write (60 s is a safety limit, not a measure).
    const bool returned = gone.wait_for (std::chrono::seconds (60)) == std::future_status::ready;
    gate->open.set_value();
    gone.wait();
    EXPECT_TRUE (returned);
    const juce::File file = wait_for_capture (WR_Export_Class::export_folder(), 11 * 64);
    ASSERT_NE (file, juce::File());
}

// An export folder preference that names no usable folder (relative here) sends the capture to
// the desktop folder (the home folder where there is none) and tells once for that preference.
TEST (VolumeExport, UnusableExportFolderFallsBackAndTellsOnce)
{
    ostrel_test::ScopedTestHome home;
    juce::String prefs;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (prefs);
    ASSERT_TRUE (juce::File (prefs + "OSRexportpath.txt").replaceWithText ("captures/here"));
    const KALB_Export_Folder where = KALB_resolve_export_folder();
    EXPECT_TRUE (where.fell_back);
    EXPECT_EQ (where.asked, "captures/here");
    EXPECT_EQ (where.folder, KALB_get_desktop_folder());

    Didadu_FX_Volume_Pedal unit (44100.0);
    Volume_Capture_Driver drive (unit);
    float l[64] = {}, r[64] = {};
    auto block = [&] (bool exportOn) {
        drive.block (exportOn, l, r);
    };
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        arm (unit, block);
        for (int b = 0; b < 4; ++b)
            block (true);
        block (false);
        block (false);
        ASSERT_TRUE (unit.capture_worker->wait_until_idle (0.0, 60000)); // milliseconds expected
        EXPECT_EQ (unit.capture_worker->last_file().getParentDirectory(), KALB_get_desktop_folder());
        EXPECT_EQ (unit.take_folder_notice(), round == 0);
        EXPECT_FALSE (unit.take_folder_notice());
    }
    // A usable folder: no notice, the file goes there.
    const juce::File folder = juce::File (home.path()).getChildFile ("exports");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (juce::File (prefs + "OSRexportpath.txt").replaceWithText (folder.getFullPathName()));
    arm (unit, block);
    for (int b = 0; b < 4; ++b)
        block (true);
    block (false);
    block (false);
    ASSERT_TRUE (unit.capture_worker->wait_until_idle (0.0, 60000));
    EXPECT_EQ (unit.capture_worker->last_file().getParentDirectory(), folder);
    EXPECT_FALSE (unit.take_folder_notice());
}
