// Replays the fuzz targets' seed corpora through the normal build: every input decodes to a
// result or one of the named load errors, nothing crashes, and the valid seeds load.

#include "PresetTestSupport.h"

#include "TestHome.h"
#include "engine/chain/PresetText.h"
#include "shell/KALBAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The path comes from __FILE__, fixed at compile time, so the source tree has to be at that same
// absolute path when the test runs.
juce::File corpus_folder (const char* name)
{
    // tests/engine/<this file> -> fuzz/corpus/<name>
    return juce::File (__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile (
        "fuzz/corpus/" + juce::String (name));
}

// A missing or empty folder gives an empty array, which the tests must reject themselves, or their
// loops would pass without checking anything.
juce::Array<juce::File> corpus (const char* name)
{
    auto files = corpus_folder (name).findChildFiles (juce::File::findFiles, false, "*");
    // Directory order depends on the file system; sorting replays the seeds in the same order on
    // each run.
    files.sort();
    return files;
}
} // namespace

TEST (PresetCorpus, PresetTextSeedsDecodeToAResultOrANamedError)
{
    ostrel_test::ScopedTestHome home;
    const auto files = corpus ("preset_text");
    ASSERT_FALSE (files.isEmpty()) << corpus_folder ("preset_text").getFullPathName();
    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        std::unique_ptr<juce::XmlElement> xml;
        const int code = PresetText_decode (static_cast<const char*> (bytes.getData()), bytes.getSize(), xml);
        EXPECT_TRUE (code == PRESET_TEXT_OK || (code >= 526 && code <= 532)) << file.getFileName() << ": " << code;
        EXPECT_EQ (xml != nullptr, code == PRESET_TEXT_OK) << file.getFileName();
        if (file.getFileName().startsWith ("valid"))
        {
            EXPECT_EQ (code, PRESET_TEXT_OK) << file.getFileName();
        }

        // A fresh tree per file keeps the posts of one seed out of the next comparison.
        preset_test::Tree t;
        t.add (1, 0, 3, 1);
        t.add (1, 1, 0, 6);
        // Loads the same file by path, so the posts can be held against the code decoded from its
        // bytes: a decode result of 528 must give exactly { 528 }.
        t.root.Load_VEXO_Preset (file.getFullPathName().toRawUTF8(), nullptr);
        const auto posts = t.take_posts();
        if (code == PRESET_TEXT_OK)
        {
            EXPECT_TRUE (posts == std::vector<int> ({ 523 }) || posts == std::vector<int> ({ 523, 533 })) << file.getFileName();
        }
        else
        {
            EXPECT_EQ (posts, std::vector<int> ({ code })) << file.getFileName();
        }
    }
}

TEST (PresetCorpus, StateSeedsRestoreWithoutHarm)
{
    ostrel_test::ScopedTestHome home;
    const auto files = corpus ("state");
    ASSERT_FALSE (files.isEmpty());
    // One processor takes all seeds in turn, so each state is restored over whatever the previous
    // one left.
    KALBAudioProcessor processor;
    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Resets the name, since "Warm Pad" left by an earlier valid seed would otherwise satisfy
        // the check below.
        processor.root_chain->preset_name = "Before";
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        if (file.getFileName().startsWith ("valid"))
        {
            EXPECT_EQ (processor.root_chain->preset_name, "Warm Pad") << file.getFileName();
        }
        juce::MemoryBlock saved;
        // Seeds not named "valid" may leave any preset name; for them the test asks only that the
        // processor can still save a state that parses as XML.
        processor.getStateInformation (saved);
        EXPECT_NE (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()), nullptr)
            << file.getFileName();
    }
}
