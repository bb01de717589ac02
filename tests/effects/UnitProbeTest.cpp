// The unit probe's commands: the list, descriptions of every type, runs with their measurements
// and a WAV file read back with JUCE's reader.

#include "ProbeCommands.h"

#include "effects/library/LibraryUnitRegistry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sstream>

namespace unit_probe_test
{

// Runs the probe inside the test process and returns its exit code. `out` is replaced on each call
// by the standard text followed by the error text, so a check on `out` sees both streams.
int probe (std::vector<std::string> args, std::string& out)
{
    std::ostringstream o, e;
    const int rc = ostrel_probe::probe_main (args, o, e);
    out = o.str() + e.str();
    return rc;
}

// `rfind` with position 0 can match only at the very start of a line, so a prefix further along
// does not count. An empty prefix matches each line, which turns this into a plain line count.
int count_lines_starting (const std::string& text, const std::string& prefix)
{
    std::istringstream in (text);
    std::string line;
    int n = 0;
    while (std::getline (in, line))
        if (line.rfind (prefix, 0) == 0)
            ++n;
    return n;
}

TEST (UnitProbe, ListsEveryLibraryType)
{
    std::string out;
    ASSERT_EQ (probe ({ "list" }, out), 0);
    // One line for each type from 60 to 90 makes 31. Error text is part of `out`, so an extra
    // message would break the count too.
    EXPECT_EQ (count_lines_starting (out, ""), 31);
    EXPECT_NE (out.find ("76 moog1 \"QMR Moog LPF\" "), std::string::npos);
    std::istringstream lines (out);
    // The size test comes first because `line.size() - 6` would wrap round on a shorter line and
    // make `compare` throw.
    for (std::string line; std::getline (lines, line);)
        EXPECT_TRUE (line.size() > 6 && line.compare (line.size() - 6, 6, " built") == 0) << line;
}

TEST (UnitProbe, DescribesEveryTypeByNumberAndId)
{
    for (int type = 60; type <= 90; ++type)
    {
        const LibraryUnitRow& row = *library_unit_row (type);
        std::string by_type, by_id;
        ASSERT_EQ (probe ({ "describe", std::to_string (type) }, by_type), 0) << type;
        ASSERT_EQ (probe ({ "describe", row.id }, by_id), 0);
        EXPECT_EQ (by_type, by_id);
        // The expected count comes from the registry row, so a parameter added to the table must
        // also appear in the description.
        EXPECT_EQ (count_lines_starting (by_type, "param "), row.nbr_param) << type;
        EXPECT_EQ (count_lines_starting (by_type, "latency "), 5);
        EXPECT_NE (by_type.find ("latency 192000 "), std::string::npos);
        EXPECT_NE (by_type.find (std::string ("id=\"") + row.id + "\""), std::string::npos);
    }
}

// Exit code 2 means the command was well formed but names no known unit, such as 59, just below
// the first type. Malformed or missing commands, options and values give 1.
TEST (UnitProbe, RefusesBadCommandLines)
{
    std::string out;
    EXPECT_EQ (probe ({}, out), 1);
    EXPECT_EQ (probe ({ "describe", "59" }, out), 2);
    EXPECT_EQ (probe ({ "describe", "nothing" }, out), 2);
    EXPECT_EQ (probe ({ "run", "61", "--rate" }, out), 1);
    EXPECT_EQ (probe ({ "run", "61", "--in", "square:3" }, out), 1);
    EXPECT_EQ (probe ({ "run", "61", "--set", "7=0.5" }, out), 1);
    EXPECT_EQ (probe ({ "run", "61", "--block", "0" }, out), 1);
    EXPECT_EQ (probe ({ "frobnicate" }, out), 1);
}

TEST (UnitProbe, RunWritesBothOutputsAsFloatWav)
{
    const auto file = juce::File::createTempFile (".wav");
    std::string out;
    ASSERT_EQ (probe ({ "run", "dist1", "--rate", "48000", "--in", "sine:220:0.5", "--seconds", "0.25", "--set", "1=0.5",
                        "--out", file.getFullPathName().toStdString() },
                      out),
               0)
        << out;
    EXPECT_NE (out.find ("latency reported="), std::string::npos);
    EXPECT_NE (out.find ("out1 gain_db="), std::string::npos);
    EXPECT_NE (out.find ("subnormals=0"), std::string::npos);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    // A depth of 32 bits could also be integer samples, so the float format is checked separately.
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    // 0.25 s at 48000 Hz is 12000 samples.
    EXPECT_EQ (reader->lengthInSamples, 12000);
    juce::AudioBuffer<float> buf (2, 12000);
    reader->read (&buf, 0, 12000, 0, true, true);
    EXPECT_GT (buf.getMagnitude (0, 12000), 0.0f); // the distorted sine, not silence
    // A second run over the same name replaces the file rather than appending to it.
    ASSERT_EQ (probe ({ "run", "dist1", "--rate", "48000", "--seconds", "0.25", "--out", file.getFullPathName().toStdString() }, out), 0);
    reader.reset (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    // An appended second run would read back as 24000 samples.
    EXPECT_EQ (reader->lengthInSamples, 12000);
    file.deleteFile();
}

TEST (UnitProbe, RunsEveryInputKindAndReadsAWavInput)
{
    const auto file = juce::File::createTempFile (".wav");
    std::string out;
    // Blocks of 65 do not divide the run evenly: 4410 samples are 67 full blocks and 55 samples
    // over.
    for (const char* in : { "impulse", "sine:1000:0.25", "noise:0.1", "dc:0.5" })
        EXPECT_EQ (probe ({ "run", "65", "--seconds", "0.1", "--in", in, "--block", "65" }, out), 0) << in << out;
    ASSERT_EQ (probe ({ "run", "65", "--seconds", "0.1", "--in", "dc:0.5", "--out", file.getFullPathName().toStdString() }, out), 0);
    ASSERT_EQ (probe ({ "run", "65", "--in", "wav:" + file.getFullPathName().toStdString() }, out), 0) << out;
    // The input is the file the previous run wrote, 0.1 s at the default 44100 Hz. This run gives
    // no `--seconds`, so its 4410 samples come from the file's own length.
    EXPECT_NE (out.find ("samples=4410"), std::string::npos) << out;
    file.deleteFile();
}

} // namespace unit_probe_test
