// Shape files are outside input: what the reader refuses, and how the writer keeps the old file.
#include "FileAccessCounter.h"
#include "ShapeTestUtil.h"
#include "TestHome.h"

#include "modulation/SG.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace shape_file_safety
{
juce::MemoryBlock binary_of (const juce::String& xmlText)
{
    auto xml = juce::parseXML (xmlText);
    juce::MemoryBlock mb;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, mb);
    return mb;
}

std::unique_ptr<KALB_SHAPE_Store> load (const juce::File& f)
{
    juce::String p = f.getFullPathName();
    return std::unique_ptr<KALB_SHAPE_Store> (SG::Load_Current_Shape_from_Path (p));
}

const char* const kOneSegmentShape = "<OneShape><Shape nos=\"1\"><S0 a=\"0\" b=\"0\" e=\"64\" f=\"100000\"/></Shape></OneShape>";
} // namespace shape_file_safety

TEST (ShapeFileSafety, ReaderRefusesWhatIsNotAShapeFileWithoutHanging)
{
    using namespace shape_file_safety;
    ostrel_test::ScopedTestHome home (true);
    const juce::File dir = juce::File (home.path()).getChildFile ("kind");
    ASSERT_TRUE (dir.createDirectory());

    const auto good = binary_of (kOneSegmentShape);
    ASSERT_GT (good.getSize(), 8u);
    // A valid shape padded past the 1 MB cap is refused although its XML parses.
    juce::MemoryBlock padded (good);
    padded.append (juce::MemoryBlock (1024 * 1024, true).getData(), 1024 * 1024);
    // A well-formed shape file that also nests 300 levels deep: JUCE would parse it, the check
    // refuses it before the parser sees it.
    juce::String deep = "<OneShape><Shape nos=\"1\"><S0/></Shape>";
    for (int i = 0; i < 300; ++i)
        deep << "<a>";
    for (int i = 0; i < 300; ++i)
        deep << "</a>";
    deep << "</OneShape>";
    juce::MemoryBlock truncated (good.getData(), good.getSize() - 12);

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = { { "empty", {} },
                           { "random", juce::MemoryBlock ("\x13\x99\xfe garbage \x00\x01", 14) },
                           { "truncated", truncated },
                           { "otherroot", binary_of ("<TwoShape><Shape nos=\"1\"><S0/></Shape></TwoShape>") },
                           { "padded", padded } };
    for (const auto& c : cases)
    {
        const auto f = dir.getChildFile (juce::String (c.name) + ".xml");
        ASSERT_TRUE (f.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_EQ (load (f), nullptr) << c.name;
    }
    // Stated as binary XML by hand ("VC2!", the text length, the text with its terminator).
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356); // "VC2!"
        out.writeInt ((int) deep.getNumBytesAsUTF8() + 1);
        out.write (deep.toRawUTF8(), deep.getNumBytesAsUTF8() + 1);
        const auto f = dir.getChildFile ("deep.xml");
        ASSERT_TRUE (f.replaceWithData (out.getData(), out.getDataSize()));
        EXPECT_EQ (load (f), nullptr);
    }

    // Neither a folder, a FIFO, an endless device behind a link nor a link cycle is opened.
    ASSERT_TRUE (dir.getChildFile ("folder_0.xml").createDirectory());
    ASSERT_EQ (::mkfifo (dir.getChildFile ("fifo.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", dir.getChildFile ("zero.xml").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("cycle_b.xml", dir.getChildFile ("cycle_a.xml").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("cycle_a.xml", dir.getChildFile ("cycle_b.xml").getFullPathName().toRawUTF8()), 0);
    for (const char* name : { "folder_0.xml", "fifo.xml", "zero.xml", "cycle_a.xml" })
    {
        const auto f = dir.getChildFile (name);
        ostrel_test::start_counting_file_access();
        EXPECT_EQ (load (f), nullptr) << name;
        const auto counted = ostrel_test::stop_counting_file_access_detail();
        EXPECT_EQ (counted.opens, 0) << name;
        EXPECT_EQ (counted.bytes_read, 0) << name;
    }
    // A 100 MB file (sparse) is refused after reading no more than the cap.
    const auto huge = dir.getChildFile ("huge.xml");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out.write (good.getData(), good.getSize());
    }
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);
    ostrel_test::start_counting_file_access();
    EXPECT_EQ (load (huge), nullptr);
    EXPECT_LE (ostrel_test::stop_counting_file_access_detail().bytes_read, 1024 * 1024 + 1) << "the cap and one byte more";

    // A link to a good shape file is followed for reading.
    const auto real = dir.getChildFile ("real.xml");
    ASSERT_TRUE (real.replaceWithData (good.getData(), good.getSize()));
    ASSERT_EQ (::symlink ("real.xml", dir.getChildFile ("link.xml").getFullPathName().toRawUTF8()), 0);
    EXPECT_NE (load (dir.getChildFile ("link.xml")), nullptr);
    EXPECT_NE (load (real), nullptr);
}

TEST (ShapeFileSafety, WriterReplacesTheEntryWholeAndKeepsTheOldFileOnFailure)
{
    using namespace shape_file_safety;
    ostrel_test::ScopedTestHome home (true);
    const juce::File dir = juce::File (home.path()).getChildFile ("kind");
    ASSERT_TRUE (dir.createDirectory());
    SG sg; // one straight shape
    sg.SG_LFO_SHAPE.push_back (shape_test::make_steps (4));

    // A written file reads back as the shape; no hidden sibling is left behind.
    juce::String path = dir.getChildFile ("a_0.xml").getFullPathName();
    EXPECT_TRUE (sg.Save_Shape_to_Path (path, 1));
    auto back = load (juce::File (path));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->segments.size(), sg.SG_LFO_SHAPE[1]->segments.size());
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
               dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"));

    // An index out of range writes nothing and says so.
    juce::String other = dir.getChildFile ("b_0.xml").getFullPathName();
    EXPECT_FALSE (sg.Save_Shape_to_Path (other, 2));
    EXPECT_FALSE (sg.Save_Shape_to_Path (other, -1));
    EXPECT_FALSE (juce::File (other).exists());

    // A link at the target is replaced by the file; the file it pointed to is never written.
    const auto outside = juce::File (home.path()).getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("keep"));
    juce::String linked = dir.getChildFile ("l_0.xml").getFullPathName();
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), linked.toRawUTF8()), 0);
    EXPECT_TRUE (sg.Save_Shape_to_Path (linked, 0));
    EXPECT_EQ (outside.loadFileAsString(), "keep");
    EXPECT_FALSE (juce::File (linked).isSymbolicLink());
    EXPECT_NE (load (juce::File (linked)), nullptr);

    // In a folder that cannot be written the old file stays as it was, and the save says false.
    if (::geteuid() != 0)
    {
        juce::MemoryBlock before;
        ASSERT_TRUE (juce::File (path).loadFileAsData (before));
        ASSERT_EQ (::chmod (dir.getFullPathName().toRawUTF8(), 0500), 0);
        EXPECT_FALSE (sg.Save_Shape_to_Path (path, 0));
        ::chmod (dir.getFullPathName().toRawUTF8(), 0700);
        juce::MemoryBlock after;
        ASSERT_TRUE (juce::File (path).loadFileAsData (after));
        EXPECT_EQ (before, after);
    }
    // A folder at the target is left alone.
    juce::String folder = dir.getChildFile ("f_0.xml").getFullPathName();
    ASSERT_TRUE (juce::File (folder).createDirectory());
    EXPECT_FALSE (sg.Save_Shape_to_Path (folder, 0));
    EXPECT_TRUE (juce::File (folder).isDirectory());
}
