// The export thread writes 32-bit WAV files, replaces a file of the same name and frees its buffers.

#include "effects/UnitAllocation.h"
#include "effects/workers/WR_Export_Class.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct ReadBack
{
    int channels = 0, bits = 0;
    double rate = 0;
    juce::int64 length = 0;
    juce::AudioBuffer<float> samples;
};

// Returns the default ReadBack, with zero channels and length, when no reader can be made, so a
// missing or broken file fails the callers' comparisons instead of crashing the test.
ReadBack read_wav (const juce::File& file)
{
    ReadBack r;
    juce::WavAudioFormat wav;
    // The true flag makes JUCE delete the stream even when the header is rejected; on success the
    // reader owns it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return r;
    r.channels = (int) reader->numChannels;
    r.bits = (int) reader->bitsPerSample;
    r.rate = reader->sampleRate;
    r.length = reader->lengthInSamples;
    // The buffer must have its size before the read, which fills only the channels and samples
    // already there.
    r.samples.setSize (r.channels, (int) r.length);
    reader->read (&r.samples, 0, (int) r.length, 0, true, true);
    return r;
}

// Sample i holds step * i, so a shifted or cut file shows up as a wrong value. The buffer passes
// to the exporter, which frees it, so the tests never do.
float* ramp (int n, float step)
{
    float* p = unit_zeroed_floats (n);
    for (int i = 0; i < n; ++i)
        p[i] = step * (float) i;
    return p;
}
} // namespace

TEST (ExportThread, WritesStereoAndMonoFilesAndFreesTheBuffers)
{
    // createTempFile only picks an unused name and creates nothing, so the folder can then be made
    // under it.
    const juce::File dir = juce::File::createTempFile ("export");
    ASSERT_TRUE (dir.createDirectory());
    struct Case { bool stereo; int rate; int length; };
    for (const Case& c : { Case { true, 48000, 1000 }, Case { false, 44100, 300 } })
    {
        WR_Export_Class exporter;
        exporter.path = dir.getChildFile (c.stereo ? "stereo.wav" : "mono.wav").getFullPathName();
        exporter.sample_rate = c.rate;
        exporter.left = ramp (c.length, 0.001f);
        // A null right buffer is what asks for a mono file.
        exporter.right = c.stereo ? ramp (c.length, -0.0005f) : nullptr;
        exporter.length = c.length;
        // Calling run() directly does the export on the test's own thread, so the results can be
        // checked without a join.
        exporter.run();
        EXPECT_EQ (exporter.left, nullptr);
        EXPECT_EQ (exporter.right, nullptr);

        const ReadBack r = read_wav (juce::File (exporter.path));
        EXPECT_EQ (r.channels, c.stereo ? 2 : 1);
        EXPECT_EQ (r.bits, 32);
        EXPECT_EQ (r.rate, (double) c.rate);
        EXPECT_EQ (r.length, c.length);
        // The last sample is 0.999 in the stereo case and 0.299 in the mono one.
        EXPECT_FLOAT_EQ (r.samples.getSample (0, c.length - 1), 0.001f * (float) (c.length - 1));
        if (c.stereo)
        {
            // Sample 10 of the right ramp is 10 * -0.0005 = -0.005; its sign tells the two
            // channels apart.
            EXPECT_FLOAT_EQ (r.samples.getSample (1, 10), -0.005f);
        }
    }
    dir.deleteRecursively();
}

// A second export under an existing name never appends to (or overwrites) the first file: it takes
// a free name beside it, and both files read back whole.
TEST (ExportThread, ASecondExportOfTheSameNameTakesAFreeName)
{
    const juce::File dir = juce::File::createTempFile ("export");
    ASSERT_TRUE (dir.createDirectory());
    const juce::File file = dir.getChildFile ("FREEZE #1 - BAR 1.wav");
    juce::File written[2];
    int i = 0;
    // The lengths differ so that the outcomes can be told apart: appending would give 2500
    // samples, overwriting 500.
    for (int length : { 2000, 500 })
    {
        WR_Export_Class exporter;
        exporter.path = file.getFullPathName();
        exporter.left = ramp (length, 0.0001f);
        exporter.length = length;
        exporter.startThread();
        // -1 waits without a time limit, so last_file is read only after the thread has ended.
        exporter.waitForThreadToExit (-1);
        written[i++] = exporter.last_file;
    }
    EXPECT_EQ (written[0], file);
    EXPECT_NE (written[1], file);
    EXPECT_EQ (written[1].getParentDirectory(), dir);
    EXPECT_EQ (read_wav (file).length, 2000);
    const ReadBack r = read_wav (written[1]);
    EXPECT_EQ (r.length, 500);
    EXPECT_FLOAT_EQ (r.samples.getSample (0, 499), 0.0499f);
    dir.deleteRecursively();
}

// Destroying the exporter while it writes joins the thread first: the file is complete.
TEST (ExportThread, DestroyingDuringAnExportWaitsForACompleteFile)
{
    const juce::File dir = juce::File::createTempFile ("export");
    ASSERT_TRUE (dir.createDirectory());
    const juce::File file = dir.getChildFile ("long.wav");
    {
        WR_Export_Class exporter;
        exporter.path = file.getFullPathName();
        // The ramp peaks near 0.2, and two million samples make it likely that the thread is still
        // writing when the block closes.
        exporter.left = ramp (2000000, 1e-7f);
        exporter.right = ramp (2000000, -1e-7f);
        exporter.length = 2000000;
        exporter.startThread();
    }
    const ReadBack r = read_wav (file);
    EXPECT_EQ (r.channels, 2);
    EXPECT_EQ (r.length, 2000000);
    dir.deleteRecursively();
}

TEST (ExportThread, AFileThatCannotBeOpenedWritesNothingButFreesTheBuffers)
{
    WR_Export_Class exporter;
    // On Linux /proc is a kernel file system where no folder can be created, so opening fails
    // whatever the user's rights.
    exporter.path = "/proc/no-such-folder/out.wav";
    exporter.left = ramp (100, 0.01f);
    exporter.right = ramp (100, 0.01f);
    exporter.length = 100;
    exporter.run();
    EXPECT_EQ (exporter.left, nullptr);
    EXPECT_EQ (exporter.right, nullptr);
    EXPECT_FALSE (juce::File ("/proc/no-such-folder/out.wav").exists());
}
