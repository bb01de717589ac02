// A volume capture written as a WAV file: the name pattern "FREEZE #<clock> - BAR <bar>.wav" in
// the export folder, read back with the format, length and content the capture had.

#include "FlangerPhaserTestSupport.h"
#include "TestHome.h"

#include "effects/Didadu_FX_Volume_Pedal.h"
#include "effects/WR_Export_Class.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>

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
    EXPECT_TRUE (std::regex_match (file.getFileName().toStdString(), std::regex ("FREEZE #[0-9]{1,6} - BAR 3\\.wav")))
        << file.getFileName();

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
