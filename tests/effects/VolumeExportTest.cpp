// A volume capture written as a WAV file: the name pattern "FREEZE #<clock> - BAR <bar>.wav" in
// the export folder, read back with the format, length and content the capture had.

#include "FlangerPhaserTestSupport.h"
#include "TestHome.h"

#include "effects/Didadu_FX_Volume_Pedal.h"
#include "effects/WR_Export_Class.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
    unit.on_off_level = 1.0f;
    juce::AudioPlayHead::CurrentPositionInfo position;
    position.resetToDefault();
    position.bpm = 120.0;
    position.timeSigNumerator = 4;
    position.timeInSeconds = 4.0; // the start of bar 2 (0-based): the name says BAR 3
    fp_test::Constant level (1.0f), pan (0.5f), dryWet (0.5f), fine (0.5f);

    int sample = 0;
    auto block = [&] (bool exportOn) {
        float l[64], r[64];
        for (int i = 0; i < 64; ++i, ++sample)
        {
            l[i] = 0.001f * (float) (sample % 500);
            r[i] = -l[i];
        }
        unit.filter (l, r, nullptr, &position, level.values, 0, pan.values, 0, dryWet.values, 0, true, exportOn, false,
                     nullptr, nullptr, false, 0.0f, false, 0, fine.values, 0, 0, false, false, true, 64);
    };
    for (int b = 0; b < 4; ++b)
        block (true);
    block (false); // written, then released: 320 samples
    ASSERT_TRUE (unit.export_pending);
    ASSERT_EQ (unit.recorded_length, 320);
    block (false); // hands the capture to the thread
    ASSERT_NE (unit.export_thread, nullptr);
    EXPECT_FALSE (unit.export_pending);
    EXPECT_EQ (unit.capture_left, nullptr);
    unit.export_thread->waitForThreadToExit (-1);

    const juce::File file = unit.export_thread->last_file;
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
    unit->on_off_level = 1.0f;
    juce::AudioPlayHead::CurrentPositionInfo position;
    position.resetToDefault();
    position.bpm = 120.0;
    position.timeSigNumerator = 4;
    fp_test::Constant level (1.0f), pan (0.5f), dryWet (1.0f), fine (0.5f);
    float l[64] = {}, r[64] = {};
    auto block = [&] (bool exportOn) {
        unit->filter (l, r, nullptr, &position, level.values, 0, pan.values, 0, dryWet.values, 0, true, exportOn,
                      false, nullptr, nullptr, false, 0.0f, false, 0, fine.values, 0, 0, false, false, true, 64);
    };
    // Ten seconds of capture make a file large enough that the thread is still writing.
    for (int b = 0; b < 44100 * 10 / 64; ++b)
        block (true);
    block (false);
    block (false);
    ASSERT_NE (unit->export_thread, nullptr);
    const juce::File folder = WR_Export_Class::export_folder();
    unit.reset(); // joins the export thread before its fields go

    // The file is complete: 6890 blocks while held and the releasing block.
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "FREEZE #*.wav");
    ASSERT_EQ (files.size(), 1);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (files[0]), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, (44100 * 10 / 64 + 1) * 64);
}
