// The recorder's exports: AIFF and WAV files under the dated folder and file names of the injected
// time, read back with JUCE's readers; the second press that opens the folder; no file written
// over; the worker's results equal an inline run byte for byte; a destroyed unit leaves no partial
// file; the folder opener runs a real child with the folder as its only argument.

#include "TestHome.h"
#include "ZOR2TestSupport.h"

#include "effects/workers/ZOR2_Export.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <mutex>

using namespace zor2_test;

namespace
{
// Records the folders it is asked to open.
struct ZorExpOpener : ZOR_FolderOpener
{
    std::mutex lock;
    std::vector<juce::File> opened;
    void open_folder (const juce::File& folder) override
    {
        std::lock_guard<std::mutex> g (lock);
        opened.push_back (folder);
    }
};

struct ZorExpFixture
{
    ostrel_test::ScopedTestHome home { true };
    juce::File base = juce::File (home.path()).getChildFile ("exports");
    std::shared_ptr<ZorExpOpener> opener = std::make_shared<ZorExpOpener>();

    std::unique_ptr<Didadu_FX_ZOR2> make (bool inlineJobs, juce::File folder = {}, int64_t frames = 1 << 19)
    {
        if (folder == juce::File())
            folder = base;
        folder.createDirectory();
        ZOR_Environment env;
        env.store_frames = frames;
        env.inline_jobs = inlineJobs;
        env.clock = [] { return ZOR_LocalTime { 2026, 1, 5, 9, 7, 3 }; };
        env.export_base = [folder] { return folder; };
        env.opener = opener;
        return std::make_unique<Didadu_FX_ZOR2> (44100.0, std::move (env));
    }
};

void zorExpRecord (Didadu_FX_ZOR2& u, const Controls& c)
{
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> onsets;
    make_bursts ({ { 3000, 0.5f, 441.0 }, { 5000, 0.8f, 300.0 } }, 20000, 44100.0, -0.9f, left, right, onsets);
    feed (u, left, right, c);
}

// Trimmed bounds as the export rule states them: trailing frames whose last two products are 0 in
// both channels go, then leading frames below 0.00001 (signed).
void zorExpTrim (const Didadu_FX_ZOR2& u, const ZOR_Slot& s, bool stereo, int64_t& first, int64_t& last)
{
    const float* st = u.store;
    last = s.end;
    first = s.start;
    while (last >= first + 10 && st[2 * (last - 1)] * st[2 * (last - 2)] == 0.0f
           && st[2 * (last - 1) + 1] * st[2 * (last - 2) + 1] == 0.0f)
        --last;
    while (st[2 * first] < 0.00001f && (! stereo || st[2 * first + 1] < 0.00001f) && first < last - 12)
        ++first;
}

juce::Array<juce::File> zorExpFiles (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false);
    files.sort();
    return files;
}
} // namespace

// The files open in JUCE's readers with the format, rate, channels, bits and trimmed length the
// switches ask for, and their samples equal the slot's frames within the format's step.
TEST (ZOR2Export, FilesReadBackWithTheSlotsContent)
{
    struct Case
    {
        bool aif;
        bool bits24;
        bool stereo;
    };
    for (const Case& cs : { Case { true, false, true }, Case { false, true, false }, Case { false, false, true },
                            Case { true, true, false } })
    {
        ZorExpFixture fx;
        auto u = fx.make (false);
        Controls c;
        c.aif = cs.aif;
        c.bits24 = cs.bits24;
        c.stereo = cs.stereo;
        zorExpRecord (*u, c);
        ASSERT_EQ (finished_slots (*u).size(), 2u);
        press (*u, Export, c);

        const juce::File folder = fx.base.getChildFile ("ZOR 5 Jan-9h7m3");
        ASSERT_TRUE (folder.isDirectory());
        const char* ext = cs.aif ? ".aif" : ".wav";
        const auto files = zorExpFiles (folder);
        ASSERT_EQ (files.size(), 2);
        for (int k = 0; k < 2; ++k)
        {
            const juce::File file = folder.getChildFile ("ZOR Slot " + juce::String (k + 1) + ext);
            ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->getFormatName(), cs.aif ? "AIFF file" : "WAV file");
            EXPECT_EQ (reader->sampleRate, 44100.0);
            EXPECT_EQ ((int) reader->numChannels, cs.stereo ? 2 : 1);
            EXPECT_EQ ((int) reader->bitsPerSample, cs.bits24 ? 24 : 16);
            int64_t first = 0;
            int64_t last = 0;
            zorExpTrim (*u, u->slots[k], cs.stereo, first, last);
            ASSERT_EQ (reader->lengthInSamples, last - first);
            juce::AudioBuffer<float> data ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&data, 0, (int) reader->lengthInSamples, 0, true, true);
            // Rounding to the format's step on writing, the reader's scale on reading.
            const float step = cs.bits24 ? 2.0f / 8388608.0f : 2.0f / 32768.0f;
            for (int i = 0; i < data.getNumSamples(); ++i)
                for (int ch = 0; ch < data.getNumChannels(); ++ch)
                    ASSERT_NEAR (data.getSample (ch, i), u->store[2 * (first + i) + ch], step) << k << " " << i;
        }
    }
}

// A second press within 2000 ms of the finished export opens its folder and writes nothing; a
// later export into the same dated folder takes new names and leaves the first files as they were.
TEST (ZOR2Export, SecondPressOpensAndNothingIsOverwritten)
{
    ZorExpFixture fx;
    auto u = fx.make (false);
    Controls c;
    zorExpRecord (*u, c);
    press (*u, Export, c);
    const juce::File folder = fx.base.getChildFile ("ZOR 5 Jan-9h7m3");
    const auto first = zorExpFiles (folder);
    ASSERT_EQ (first.size(), 2);
    juce::MemoryBlock firstBytes[2];
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE (first[k].loadFileAsData (firstBytes[k]));

    press (*u, Export, c);
    {
        std::lock_guard<std::mutex> g (fx.opener->lock);
        ASSERT_EQ (fx.opener->opened.size(), 1u);
        EXPECT_EQ (fx.opener->opened[0], folder);
    }
    EXPECT_EQ (zorExpFiles (folder).size(), 2);

    // Let the 2000 ms pass (in blocks), then export again under the same injected time.
    float l[64] = {};
    float r[64] = {};
    Controls idle = c;
    idle.record = false;
    for (int b = 0; b < 2000 * 441 / 640 + 2; ++b)
        run_block (*u, l, r, 64, idle);
    EXPECT_EQ (u->export_timer, 0.0);
    press (*u, Export, c);
    const auto all = zorExpFiles (folder);
    EXPECT_EQ (all.size(), 4);
    for (int k = 0; k < 2; ++k)
    {
        juce::MemoryBlock now;
        ASSERT_TRUE (first[k].loadFileAsData (now));
        EXPECT_EQ (now, firstBytes[k]);
    }
}

// Export with nothing recorded writes nothing and skips the rest of the block; a missing, non-folder
// or read-only export folder gets no files, and the audio passes unchanged throughout.
TEST (ZOR2Export, NothingToExportOrNoFolder)
{
    ZorExpFixture fx;
    {
        auto u = fx.make (false);
        Controls c;
        press (*u, Export, c);
        EXPECT_EQ (zorExpFiles (fx.base).size(), 0);
        EXPECT_EQ (fx.base.findChildFiles (juce::File::findDirectories, false).size(), 0);
    }
    const juce::File missing = fx.base.getChildFile ("gone");
    const juce::File plainFile = fx.base.getChildFile ("a file");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    const juce::File readOnly = fx.base.getChildFile ("locked");
    ASSERT_TRUE (readOnly.createDirectory().wasOk());
    for (const juce::File& where : { missing, plainFile, readOnly })
    {
        ZOR_Environment env;
        env.store_frames = 1 << 19;
        env.export_base = [where] { return where; };
        env.opener = fx.opener;
        Didadu_FX_ZOR2 u (44100.0, env);
        Controls c;
        zorExpRecord (u, c);
        if (where == readOnly)
        {
            readOnly.setReadOnly (true);
            // A privileged user writes into read-only folders: nothing to test then.
            const juce::File probe = readOnly.getChildFile ("probe");
            if (probe.create().wasOk())
            {
                probe.deleteFile();
                readOnly.setReadOnly (false);
                continue;
            }
        }
        std::vector<float> tone (4096);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.3f * (float) std::sin (0.02 * (double) i);
        c.record = false;
        c.actions[Export] = true;
        const auto out = feed (u, tone, tone, c);
        for (size_t i = 0; i < tone.size(); ++i)
            ASSERT_EQ (out[2 * i], tone[i]);
        c.actions[Export] = false;
        press (u, SelectAll, c);
        EXPECT_FALSE (missing.exists());
        EXPECT_EQ (readOnly.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 0);
        readOnly.setReadOnly (false);
    }
    EXPECT_EQ (plainFile.loadFileAsString(), "x");
}

// A file name that would leave its folder is refused; a name that exists gets a free one beside it.
TEST (ZOR2Export, FileNamesStayInTheirFolder)
{
    ZorExpFixture fx;
    ASSERT_TRUE (fx.base.createDirectory().wasOk());
    const float data[128] = { 0.5f, -0.5f, 0.25f };
    std::atomic<bool> stop { false };
    for (const char* name : { "../outside.wav", "/tmp/abs.wav", "a/b.wav" })
    {
        const juce::File f = zor2::write_export_file (fx.base, name, false, 44100, 1, 16, data, 64, stop);
        if (f != juce::File())
        {
            EXPECT_EQ (f.getParentDirectory(), fx.base) << name;
        }
    }
    EXPECT_FALSE (fx.base.getParentDirectory().getChildFile ("outside.wav").exists());
    const juce::File one = zor2::write_export_file (fx.base, "x.wav", false, 44100, 1, 16, data, 64, stop);
    const juce::File two = zor2::write_export_file (fx.base, "x.wav", false, 44100, 1, 16, data, 64, stop);
    ASSERT_TRUE (one.existsAsFile());
    ASSERT_TRUE (two.existsAsFile());
    EXPECT_NE (one, two);
    EXPECT_EQ (one.getSize(), two.getSize());
}

// The worker's results equal an inline run of the same jobs: store, slot records and file bytes;
// the audio passes unchanged while the jobs run.
TEST (ZOR2Export, WorkerEqualsInlineRun)
{
    ZorExpFixture fx;
    const juce::File baseA = fx.base.getChildFile ("inline");
    const juce::File baseB = fx.base.getChildFile ("worker");
    auto a = fx.make (true, baseA);
    auto b = fx.make (false, baseB);
    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> onsets;
    make_bursts ({ { 4000, 0.5f, 440.0 }, { 3000, 0.9f, 220.0 }, { 5000, 0.3f, 660.0 } }, 20000, 44100.0, 0.9f, left,
                 right, onsets);
    Controls c;
    for (auto* u : { a.get(), b.get() })
        feed (*u, left, right, c);

    std::vector<float> tone (2048);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.05f * (float) std::sin (0.03 * (double) i);
    for (int action : { ReorderNote, SelectAll, Normalize, ReorderPeak, Export })
        for (auto* u : { a.get(), b.get() })
        {
            Controls p = c;
            p.record = false;
            p.actions[action] = true;
            const auto out = feed (*u, tone, tone, p); // the press, then audio while the job runs
            for (size_t i = 0; i < tone.size(); ++i)
                ASSERT_EQ (out[2 * i], tone[i]);
            press (*u, SelectNone, p); // waits for the job; SelectNone then runs after it
            press (*u, SelectAll, p);
        }
    EXPECT_EQ (a->write_position, b->write_position);
    EXPECT_EQ (std::memcmp (a->store, b->store, sizeof (float) * 2 * (size_t) (1 << 19)), 0);
    for (int i = 0; i < zor2::kSlotCount; ++i)
    {
        const ZOR_Slot& x = a->slots[i];
        const ZOR_Slot& y = b->slots[i];
        EXPECT_EQ (std::tie (x.index, x.start, x.end, x.current, x.filled, x.selected, x.clipped, x.note),
                   std::tie (y.index, y.start, y.end, y.current, y.filled, y.selected, y.clipped, y.note))
            << i;
        EXPECT_EQ (x.frequency, y.frequency);
        EXPECT_EQ (x.creation, y.creation);
    }
    const auto filesA = zorExpFiles (baseA.getChildFile ("ZOR 5 Jan-9h7m3"));
    const auto filesB = zorExpFiles (baseB.getChildFile ("ZOR 5 Jan-9h7m3"));
    ASSERT_EQ (filesA.size(), 3);
    ASSERT_EQ (filesB.size(), 3);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (filesA[k].getFileName(), filesB[k].getFileName());
        EXPECT_TRUE (filesA[k].getFileName().startsWith (" Slot ")) << filesA[k].getFileName();
        juce::MemoryBlock x;
        juce::MemoryBlock y;
        filesA[k].loadFileAsData (x);
        filesB[k].loadFileAsData (y);
        EXPECT_EQ (x, y);
    }
    // After "Reorder Note" the names carry the slot, its note and the time of writing.
    std::vector<int> notes;
    for (int i = 0; i < 3; ++i)
    {
        const juce::String name = " Slot " + juce::String (i + 1) + " - " + juce::String (zor2::note_name (a->slots[i].note))
                                  + " - 2026 1 5 - 9 7 3.aif";
        EXPECT_TRUE (baseA.getChildFile ("ZOR 5 Jan-9h7m3").getChildFile (name).existsAsFile()) << name;
        notes.push_back (a->slots[i].note);
    }
    std::sort (notes.begin(), notes.end());
    EXPECT_EQ (notes, (std::vector<int> { 57, 69, 76 }));
}

// Destroying the unit while it exports leaves no partial file.
TEST (ZOR2Export, DestructionMidExportLeavesNoPartialFile)
{
    ZorExpFixture fx;
    const int64_t frames = 3000000;
    auto u = fx.make (false, fx.base, frames);
    for (int64_t i = 0; i < frames - 256; ++i)
    {
        u->store[2 * i] = 0.5f * (float) std::sin (0.001 * (double) i) + 0.01f;
        u->store[2 * i + 1] = u->store[2 * i];
    }
    u->slots[0].filled = true;
    u->slots[0].current = false;
    u->slots[0].start = 0;
    u->slots[0].end = frames - 256;
    u->slots[0].selected = true;
    u->current_slot = 1;
    u->slots[1].current = true;
    Controls c;
    c.record = false;
    c.bits24 = true;
    c.actions[Export] = true;
    float l[64] = {};
    float r[64] = {};
    run_block (*u, l, r, 64, c);
    u.reset();
    const juce::File folder = fx.base.getChildFile ("ZOR 5 Jan-9h7m3");
    for (const auto& f : zorExpFiles (folder))
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        ASSERT_NE (reader, nullptr) << f.getFullPathName();
        EXPECT_EQ (reader->lengthInSamples, frames - 256) << "a partial file was kept";
    }
}

// The opener runs xdg-open from PATH with the folder as one argument, even when the folder's name
// holds "$(...)" and a double quote, and no shell ever sees it.
TEST (ZOR2Export, OpenerPassesTheFolderAsOneArgument)
{
    ostrel_test::ScopedTestHome home (true);
    const juce::File root (home.path());
    const juce::File bin = root.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory().wasOk());
    const juce::File record = root.getChildFile ("args.txt");
    const juce::File script = bin.getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$ZOR_TEST_RECORD\"\n",
                                      false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));
    const juce::File folder = root.getChildFile ("ZOR $(touch pwned) \"q\" `touch tick`");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const std::string oldPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    setenv ("PATH", (bin.getFullPathName().toStdString() + ":" + oldPath).c_str(), 1);
    setenv ("ZOR_TEST_RECORD", record.getFullPathName().toRawUTF8(), 1);
    {
        ZOR_XdgOpener opener;
        opener.open_folder (folder);
        opener.reap();
    }
    setenv ("PATH", oldPath.c_str(), 1);
    unsetenv ("ZOR_TEST_RECORD");

    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], folder.getFullPathName());
    EXPECT_FALSE (root.getChildFile ("pwned").exists());
    EXPECT_FALSE (root.getChildFile ("tick").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}
