/*
 * Checks that a node reads its state from XML and writes its shapes back with only the rounding
 * the format allows. The first tests pass literal text through parse and load into a fresh node,
 * then look at its data fields and its shape list. Keys have a short and a long spelling, picked
 * by a flag, and short keys for fractions hold scaled integers. Later tests cover the shape list's
 * count and gaps, presets applied over an existing node, and shape files on disk. A new node
 * already holds one shape, so list sizes and indexes start from there.
 */
#include "ShapeTestUtil.h"

#include "TestHome.h"
#include "modulation/SG.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using shape_test::make_shape;

namespace
{
std::unique_ptr<juce::XmlElement> parse (const char* text)
{
    return juce::parseXML (juce::String (text));
}

std::unique_ptr<SG> load (const char* text, bool shortKeys)
{
    auto sg = std::make_unique<SG>();
    auto xml = parse (text);
    // The parsed tree is freed when this function returns, so whatever a test reads afterwards
    // must have been copied into the node.
    sg->load_XML_this (xml.get(), shortKeys);
    return sg;
}
} // namespace

TEST (SGXml, ShortAndLongValuesAgree)
{
    // The short key counts in steps of 1/100000, so 50000 is 0.5, while the long key holds the
    // fraction itself. The node is a temporary that lives to the end of the statement, which is
    // why its field is read in the same expression.
    EXPECT_FLOAT_EQ (load ("<SG PA=\"50000\"/>", true)->data->SG_GUI_POS_CURRENT_IN, 0.5f);
    EXPECT_FLOAT_EQ (load ("<SG SG_GUI_POS_CURRENT_IN=\"0.5\"/>", false)->data->SG_GUI_POS_CURRENT_IN, 0.5f);
    // Scaled like the value above, -1 would be -0.00001; the exact 0 shows that the default was
    // taken instead.
    EXPECT_EQ (load ("<SG PA=\"-1\" MC=\"-1\"/>", true)->data->SG_GUI_POS_CURRENT_IN, 0.0f);
    EXPECT_FLOAT_EQ (load ("<SG MC=\"-1\"/>", true)->data->SG_GUI_W, 0.1f); // -1 counts as absent
}

TEST (SGXml, AbsentKeysTakeTheReaderDefaults)
{
    auto sg = load ("<SG/>", true);
    EXPECT_EQ (sg->data->SG_MODE, 0); // a new node has 1
    EXPECT_EQ (sg->data->SG_MIDIMAP_CH, 0);
    EXPECT_EQ (sg->data->METAINT, -1);
    EXPECT_EQ (sg->data->SGC_P[5], -1);
    EXPECT_EQ (sg->data->SG_GRID_X, 16);
    EXPECT_EQ (sg->data->SG_SYNC_BAR_IN_SECOND, 4.0);
    EXPECT_TRUE (sg->data->SG_STICK_SECOND_LFO_TO_HOST);
    EXPECT_FLOAT_EQ (sg->data->FFX_PARAM[52], 1.0f); // shows-as 0
    EXPECT_FLOAT_EQ (sg->data->FFX_PARAM[53], 0.341f);
    // The default of slot 52 depends on another attribute: it is 1 when PN is absent and 0 when PN
    // is 3, so PN has to be known before the default is chosen.
    EXPECT_EQ (load ("<SG PN=\"3\"/>", true)->data->FFX_PARAM[52], 0.0f);
    EXPECT_EQ (sg->SG_LFO_SHAPE.size(), 1u); // no "all_shapes": shapes unchanged
}

TEST (SGXml, KeysOfIdentityColoursAndTexts)
{
    // GC and GD repeat the node's own D and B, 7 and 4, so they point at the node itself and both
    // follow fields drop to -1. H0 is 2^32 - 1, too large for a signed 32-bit integer, so its bits
    // survive only if it is read through a wider or unsigned type.
    auto sg = load ("<SG A=\"1\" B=\"4\" D=\"7\" GC=\"7\" GD=\"4\" H0=\"4294967295\" H12=\"16711680\" E=\"Cutoff\" K=\"1\"/>", true);
    EXPECT_EQ (sg->data->ID_LV, 4);
    EXPECT_EQ (sg->data->CONNECTED_TO_CHILD_GUI_FOLLOW_SG, -1); // a node does not follow itself
    EXPECT_EQ (sg->data->CONNECTED_TO_CHILD_GUI_FOLLOW_LV, -1);
    EXPECT_EQ (static_cast<uint32_t> (sg->data->SG_COLOR_[0]), 0xFFFFFFFFu);
    EXPECT_EQ (sg->data->SG_COLOR_[12], 0xFF0000);
    EXPECT_STREQ (sg->data->SG_NAME, "Cutoff");
    EXPECT_TRUE (sg->data->SG_IS_MASTER);
    EXPECT_EQ (sg->data->fast_kind, -1);

    // A long name is cut to 127 bytes at a character boundary ("\xc3\xa9" is one character).
    juce::String longName;
    // Seventy characters of two bytes make 140 bytes. A cut at 127 would split the 64th character,
    // so 63 whole ones remain, which is 126 bytes.
    for (int i = 0; i < 70; ++i)
        longName += juce::String::fromUTF8 ("\xc3\xa9");
    juce::XmlElement e ("SG");
    e.setAttribute ("SG_NAME", longName);
    SG named;
    named.load_XML_this (&e, false);
    EXPECT_EQ (std::strlen (named.data->SG_NAME), 126u);
}

TEST (SGXml, ShapeRoundTripKeepsGridXAndRoundsDownTheRest)
{
    SG sg;
    // A new node brings a shape of its own; without the clear, index 0 below would be that one.
    sg.clear_SG_LFO_SHAPE();
    sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 0.123456f, 0.5f, 0.77777f, 0.25f, 0.9f }, { 0.25f, 0.9f, 0.3f, 0.5f, 1, 0.1f } }, 0.25f, 3.0f));
    sg.SG_LFO_SHAPE[0]->linked = true;
    juce::XmlElement parent ("all_shapes");
    sg.fill_XML_LFO_SHAPE (&parent, 0, "SH0");
    sg.fill_XML_LFO_SHAPE (&parent, 5, "SH5"); // no such shape: nothing
    ASSERT_EQ (parent.getNumChildElements(), 1);
    const auto* seg0 = parent.getChildElement (0)->getChildByName ("S0");
    // As 0.5 is left out of the file, the reader must put it back when c is missing; the check of
    // xc below depends on that.
    EXPECT_FALSE (seg0->hasAttribute ("c")); // a bend of 0.5 is not written
    EXPECT_TRUE (seg0->hasAttribute ("d"));

    std::unique_ptr<KALB_SHAPE_Store> back (SG::load_XML_LFO_SHAPE (parent.getChildElement (0)));
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->segments.size(), 2u);
    const auto& s = *back->segments[0];
    // x is stored in 64ths, and 0.25 is exactly 16 of them, so it comes back equal. y and bends
    // are cut to steps of 1/100000: 0.123456 becomes 12345 and reads as 0.12345. The wider limit
    // on yc leaves room for one whole step, lost if the float lies just under 77777 steps.
    EXPECT_EQ (s.x2, 0.25f);
    EXPECT_NEAR (s.y1, 0.12345f, 1e-7);
    EXPECT_EQ (s.xc, 0.5f);
    EXPECT_NEAR (s.yc, 0.77777f, 1.1e-5);
    EXPECT_TRUE (back->linked);
    EXPECT_EQ (back->start, 0.25f);
    EXPECT_EQ (back->speed, 3.0f);
}

TEST (SGXml, ShapeListCountsAndGaps)
{
    const char* seg = "<S0 a=\"0\" b=\"0\" e=\"64\" f=\"100000\"/>";
    // Writes one SH element for each listed index, whatever count attrs states, so that the stated
    // count and the shapes present can disagree.
    auto make = [&] (const juce::String& attrs, std::initializer_list<int> present) {
        juce::String text = "<SG><all_shapes " + attrs + ">";
        for (int i : present)
            text << "<SH" << i << " nos=\"1\">" << seg << "</SH" << i << ">";
        text << "</all_shapes></SG>";
        auto sg = std::make_unique<SG>();
        auto xml = juce::parseXML (text);
        sg->load_XML_this (xml.get(), true);
        return sg;
    };
    // Three shapes are stated and two are present, but the gap at SH1 leaves a list of one.
    EXPECT_EQ (make ("shape_size=\"3\"", { 0, 2 })->SG_LFO_SHAPE.size(), 1u);
    EXPECT_EQ (make ("HS=\"2\"", { 0, 1 })->SG_LFO_SHAPE.size(), 2u);
    // A count of -1 reads as absent, so HS decides.
    EXPECT_EQ (make ("shape_size=\"-1\" HS=\"2\"", { 0, 1 })->SG_LFO_SHAPE.size(), 2u);
    // The list is capped at ten even though twelve shapes are both stated and present.
    EXPECT_EQ (make ("shape_size=\"12\"", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 })->SG_LFO_SHAPE.size(), 10u);
    auto three = make ("shape_size=\"3\"", { 0, 1, 2 });
    // Three shapes go with two morph starts, one fewer than the shapes, so a change to one list
    // has to carry over to the other.
    EXPECT_EQ (three->SG_LFO_MORPH_START.size(), 2u);
}

TEST (SGXml, MasterNodeNotShowingShapesKeepsOneRamp)
{
    auto sg = load ("<SG L=\"1\" PN=\"2\"><all_shapes HS=\"2\"><SH0 nos=\"1\"><S0 b=\"50000\" f=\"50000\"/></SH0>"
                    "<SH1 nos=\"1\"><S0/></SH1></all_shapes></SG>", true);
    ASSERT_EQ (sg->SG_LFO_SHAPE.size(), 1u);
    // SH0 in the text starts at y 0.5 (b is 50000), so a 0 here shows that the remaining shape is
    // not the one from the file.
    EXPECT_EQ (sg->SG_LFO_SHAPE[0]->segments[0]->y1, 0.0f);
    // PN is now 5 instead of 2, and both shapes from the text are taken.
    auto shown = load ("<SG L=\"1\" PN=\"5\"><all_shapes HS=\"2\"><SH0 nos=\"1\"><S0 b=\"50000\"/></SH0>"
                       "<SH1 nos=\"1\"><S0/></SH1></all_shapes></SG>", true);
    EXPECT_EQ (shown->SG_LFO_SHAPE.size(), 2u);
}

TEST (SGXml, PresetElementAppliesOnlyWhatPresetsCarry)
{
    SG sg;
    // These starting values differ from the ones in the preset text, so a field that is skipped
    // can be told from one that is applied.
    sg.data->SG_GRID_X = 8;
    sg.data->SG_MIDIMAP_CC = 11;
    sg.data->SG_MODE = 6;
    auto xml = parse ("<PR3 PA=\"25000\" HS=\"0\" PJ=\"4\" MCC=\"7\" PW0=\"75000\" PX0=\"3\" PY0=\"1\"/>");
    sg.load_XML_this_PRESET (xml.get(), true, false);
    EXPECT_FLOAT_EQ (sg.data->SG_GUI_POS_FOLLOW_OUT, 0.25f);
    EXPECT_EQ (sg.data->SG_GRID_X, 8);      // has_shape false: grid kept
    EXPECT_EQ (sg.data->SG_MIDIMAP_CC, 11); // never applied
    EXPECT_FLOAT_EQ (sg.data->METAFLOAT, 0.75f);
    EXPECT_EQ (sg.data->METAINT, 3);
    EXPECT_TRUE (sg.data->METABOOL);
    EXPECT_EQ (sg.SG_LFO_SHAPE.size(), 1u);

    // The same node is loaded again, now with long keys. This element carries no flag against
    // shapes, so the grid goes from 8 to 4 and the list grows from one shape to two.
    auto withShapes = parse ("<PR3 SG_GRID_X=\"4\"><all_shapes shape_size=\"2\"><SH0><S0/></SH0><SH1><S0/></SH1></all_shapes></PR3>");
    sg.load_XML_this_PRESET (withShapes.get(), false, false);
    EXPECT_EQ (sg.data->SG_GRID_X, 4);
    EXPECT_EQ (sg.SG_LFO_SHAPE.size(), 2u);
}

TEST (ShapeFiles, SaveLoadAndClipboard)
{
    ostrel_test::ScopedTestHome home;
    const juce::File folder = juce::File (home.path()).getChildFile ("Shapes");
    ASSERT_TRUE (folder.createDirectory());
    SG sg;
    // Lands behind the shape the node was created with, at index 1, which is the index saved
    // below.
    sg.SG_LFO_SHAPE.push_back (make_shape ({ { 0, 0.5f, 0.2f, 0.8f, 0.5f, 1 }, { 0.5f, 1, 0.5f, 0.5f, 1, 0 } }));
    juce::String path = folder.getChildFile ("Clipboard.xml").getFullPathName();
    sg.Save_Shape_to_Path (path, 1);
    // Takes only the folder: the loader supplies the name Clipboard.xml itself, so the save above
    // has to use exactly that name.
    std::unique_ptr<KALB_SHAPE_Store> back (SG::Load_Current_Shape_from_Clipboard (folder));
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->segments.size(), 2u);
    EXPECT_EQ (back->segments[1]->y2, 0.0f);

    // Binary XML on disk; the root tag is matched ignoring case; other roots and plain text fail.
    juce::MemoryBlock raw;
    ASSERT_TRUE (juce::File (path).loadFileAsData (raw));
    EXPECT_EQ (std::memcmp (raw.getData(), "VC2!", 4), 0);
    struct Case { const char* root; bool binary; bool readable; };
    // Each refused case has a single fault: the second has a wrong root in the right encoding, the
    // third the right root written as plain text.
    const Case cases[] = { { "<oneshape><Shape nos=\"1\"><S0/></Shape></oneshape>", true, true },
                           { "<TwoShape><Shape nos=\"1\"><S0/></Shape></TwoShape>", true, false },
                           { "<OneShape><Shape nos=\"1\"><S0/></Shape></OneShape>", false, false } };
    for (const auto& c : cases)
    {
        // The same file is overwritten in every round, so each result depends on that round's
        // content alone.
        const juce::File f = folder.getChildFile ("case.shape");
        auto xml = juce::parseXML (juce::String (c.root));
        if (c.binary)
        {
            juce::MemoryBlock mb;
            juce::AudioProcessor::copyXmlToBinary (*xml, mb);
            f.replaceWithData (mb.getData(), mb.getSize());
        }
        else
            f.replaceWithText (c.root);
        juce::String p = f.getFullPathName();
        std::unique_ptr<KALB_SHAPE_Store> s (SG::Load_Current_Shape_from_Path (p));
        EXPECT_EQ (s != nullptr, c.readable) << c.root;
    }
    // A path without a file and an empty path give null, the same answer as for an unreadable
    // file, so callers have one failure to test for.
    juce::String missing = folder.getChildFile ("none.shape").getFullPathName();
    EXPECT_EQ (SG::Load_Current_Shape_from_Path (missing), nullptr);
    juce::String empty;
    EXPECT_EQ (SG::Load_Current_Shape_from_Path (empty), nullptr);
}
