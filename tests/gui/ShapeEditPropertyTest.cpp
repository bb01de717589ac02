// Seeded random sequences of every shape edit, on random and degenerate shapes, with grids in
// and outside the panel's range: every finished edit leaves a valid shape, one undo copy of the
// shape before it and the messages 5046 ... 5005. The fuzz target's seed corpus replays here too.

#include "ShapeEditOps.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
fast_Bezier& shape_edit_property_table()
{
    static auto* t = new fast_Bezier();
    return *t;
}

std::string shape_edit_run_bytes (const std::vector<uint8_t>& bytes, int max_steps)
{
    SG sg;
    return shape_edit_ops::run_input (shape_edit_property_table(), &sg, bytes.data(), bytes.size(), max_steps);
}
} // namespace

TEST (ShapeEditProperty, RandomEditSequencesKeepTheInvariants)
{
    for (int seed = 1; seed <= 12; ++seed)
    {
        juce::Random random (seed * 7919);
        std::vector<uint8_t> bytes ((size_t) 1500);
        for (auto& b : bytes)
            b = (uint8_t) random.nextInt (256);
        const std::string fault = shape_edit_run_bytes (bytes, 40);
        EXPECT_TRUE (fault.empty()) << "seed " << seed << ", " << fault;
    }
}

TEST (ShapeEditProperty, FuzzSeedCorpusReplaysClean)
{
    // tests/gui/<this file> -> fuzz/corpus/shape_edit. The file name may be relative to the build
    // folder (ccache's base folder), so the source tree is searched upwards from both.
    const juce::String relative ("fuzz/corpus/shape_edit");
    juce::File folder;
    for (auto start : { juce::File::getCurrentWorkingDirectory().getChildFile (__FILE__),
                        juce::File::getCurrentWorkingDirectory() })
        for (auto dir = start; folder == juce::File() && dir != dir.getParentDirectory(); dir = dir.getParentDirectory())
            if (dir.getChildFile (relative).isDirectory())
                folder = dir.getChildFile (relative);
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_FALSE (files.isEmpty()) << folder.getFullPathName();
    files.sort();
    for (const auto& file : files)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        const auto* p = static_cast<const uint8_t*> (data.getData());
        // Up to 64 edits: more than a fuzz run reads of an input (older seeds were found with 64).
        const std::string fault = shape_edit_run_bytes (std::vector<uint8_t> (p, p + data.getSize()), 64);
        EXPECT_TRUE (fault.empty()) << file.getFileName() << ": " << fault;
    }
}
