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

TEST (ShapeEditProperty, BytesAreReadInTheOrderTheyStand)
{
    // A fuzz input must mean the same edits in the fuzzer (clang) and here (GCC), which evaluate
    // a call's arguments in opposite orders: the bend gesture reads the handle's segment before
    // its zoom. Three rising segments, then a drag of the middle one's handle far to the right.
    const uint8_t third[] = { 8, 0x55, 0x55 }, two_thirds[] = { 8, 0xAA, 0xAA }, half[] = { 8, 0x80, 0x00 };
    const uint8_t zero[] = { 4 }, one[] = { 5 };
    std::vector<uint8_t> bytes { 0, 3, 2 }; // load: six values per segment, three segments
    auto add = [&] (std::initializer_list<std::pair<const uint8_t*, size_t>> values) {
        for (const auto& v : values)
            bytes.insert (bytes.end(), v.first, v.first + v.second);
    };
    add ({ { zero, 1 }, { zero, 1 }, { half, 3 }, { half, 3 }, { third, 3 }, { third, 3 } });
    add ({ { third, 3 }, { third, 3 }, { half, 3 }, { half, 3 }, { two_thirds, 3 }, { two_thirds, 3 } });
    add ({ { two_thirds, 3 }, { two_thirds, 3 }, { half, 3 }, { half, 3 }, { one, 1 }, { one, 1 } });
    bytes.push_back (0); // not linked
    // Gesture on a bend handle: no snapping, no zoom, the press at (0, 0); then segment 1 and the
    // handle zoom 1 + 0; one movement to (400, 0) without buttons, no clock step.
    for (const uint8_t b : { 15, 3, 1, 0, 0, 0, 1, 3, 4, 3, 4, 1, 4, 0, 3, 5, 3, 4, 0, 0 })
        bytes.push_back (b);

    SG sg;
    shape_edit_ops::Harness harness (shape_edit_property_table());
    harness.sg_for_rate = &sg;
    shape_edit_ops::ByteReader in (bytes.data(), bytes.size());
    ASSERT_EQ (harness.step (in), "");
    ASSERT_EQ (harness.edit.shape.count(), 3);
    ASSERT_EQ (harness.step (in), "");
    EXPECT_TRUE (in.empty());
    const auto& segments = harness.edit.shape.segments;
    ASSERT_EQ (segments.size(), (size_t) 3);
    EXPECT_NEAR (segments[0]->bend_x, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ (segments[1]->bend_x, 1.0f);
    EXPECT_NEAR (segments[2]->bend_x, 0.5f, 1e-4f);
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
