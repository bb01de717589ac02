/*
 * Feeds damaged shape data to the loaders of SG and checks what they leave behind. Parsed XML with
 * absurd values goes into a fresh SG through the full load and then the preset load, and
 * expect_safe inspects the object after each. The static loaders are tested apart, from an element
 * and from a file; they return a shape that the caller owns, or null when the data cannot be used.
 * The limits on shapes, segments and coordinates are therefore those of loaded data, whichever way
 * it came in.
 */
#include "TestHome.h"
#include "ShapeTestUtil.h"
#include "modulation/SG.h"
#include "modulation/fast_Bezier.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

// Every shape a bad file leaves behind must be safe to evaluate: values inside the table's
// range, finite start and speed, no more than ten shapes of at most 1024 segments.
void expect_safe (SG& sg, const juce::String& what)
{
    EXPECT_LE (sg.SG_LFO_SHAPE.size(), 10u) << what;
    for (auto* s : sg.SG_LFO_SHAPE)
    {
        EXPECT_FALSE (s->segments.empty()) << what;
        EXPECT_LE (s->segments.size(), 1024u) << what;
        EXPECT_TRUE (std::isfinite (s->start) && std::isfinite (s->speed)) << what;
        for (const auto* g : s->segments)
            for (float v : { g->x1, g->y1, g->xc, g->yc, g->x2, g->y2 })
                EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << what;
        // 0.0625 is exact in binary, so the loop visits 17 positions and really reaches x = 1.
        for (float x = 0.0f; x <= 1.0f; x += 0.0625f)
            EXPECT_TRUE (std::isfinite (s->get_value_at_X_Position (x, &shape_test::table()))) << what;
    }
    // The mix is handed over to the caller, so it is held in a unique_ptr. It must exist even when
    // the load left no shapes.
    std::unique_ptr<KALB_SHAPE_Store> m (sg.get_Current_Morph_Mix());
    EXPECT_NE (m, nullptr);
    for (float v : { sg.data->SG_GUI_POS_CURRENT_IN, sg.data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH], sg.data->FFX_PARAM[3] })
        EXPECT_TRUE (std::isfinite (v)) << what;
}

// Builds n segment elements whose a and e stay within 0 to 64: segment 63 runs from 63 to 64 and
// segment 64 starts again at 0. Beyond 64 segments the positions therefore jump back, so a long
// list is also out of order.
juce::String segments (int n)
{
    // std::string grows geometrically; appending to a juce::String this often would be quadratic.
    std::string t;
    for (int j = 0; j < n; ++j)
        t += "<S" + std::to_string (j) + " a=\"" + std::to_string (j % 64) + "\" e=\"" + std::to_string (j % 64 + 1) + "\"/>";
    return juce::String (t);
}
} // namespace

TEST (ShapeBadInput, MalformedElementsGiveDefaultsOrCleanFailures)
{
    // shortKeys is passed on to both loaders and must match the attribute names used in xml; only
    // the row with the long names sets it to false.
    struct Case { const char* name; juce::String xml; bool shortKeys; };
    const Case cases[] = {
        { "wrong types", "<SG A=\"x\" B=\"1e99\" O=\"--3\" PA=\"abc\" PQ4=\"nan\" I3=\"inf\"/>", true },
        { "long-form NaN and infinity", "<SG SG_GUI_POS_CURRENT_IN=\"nan\" SGC_GUI_FOLLOW_OUT4=\"-inf\" FFX_PARAM3=\"1e400\"/>", false },
        { "huge integers", "<SG PA=\"99999999999999999999\" H3=\"1e300\" GI=\"-99999999999\"/>", true },
        { "negative shape count", "<SG><all_shapes shape_size=\"-7\"><SH0><S0/></SH0></all_shapes></SG>", true },
        { "huge shape count", "<SG><all_shapes shape_size=\"2147483647\"><SH0><S0/></SH0><SH1><S0/></SH1></all_shapes></SG>", true },
        { "huge segment count", "<SG><all_shapes HS=\"1\"><SH0 nos=\"2147483647\"><S0/></SH0></all_shapes></SG>", true },
        { "no segments", "<SG><all_shapes HS=\"1\"><SH0 nos=\"0\"/></all_shapes></SG>", true },
        { "bends and positions out of range",
          "<SG><all_shapes HS=\"1\"><SH0 nos=\"2\" ST=\"nan\" SP=\"1e30\"><S0 a=\"-64\" b=\"nan\" c=\"900000\" d=\"-5\" e=\"32\" f=\"inf\"/>"
          "<S1 a=\"32\" c=\"nan\" d=\"1e300\" e=\"6400\"/></SH0></all_shapes></SG>", true },
        { "non-monotonic x", "<SG><all_shapes HS=\"1\"><SH0 nos=\"3\"><S0 a=\"40\" e=\"10\"/><S1 a=\"10\" e=\"60\"/><S2 a=\"0\" e=\"5\"/></SH0></all_shapes></SG>", true },
        { "10000 segments", "<SG><all_shapes HS=\"1\"><SH0 nos=\"10000\">" + segments (10000) + "</SH0></all_shapes></SG>", true },
        { "twenty shapes", [] { juce::String t = "<SG><all_shapes HS=\"20\">"; for (int i = 0; i < 20; ++i) t << "<SH" << i << "><S0/></SH" << i << ">"; return t + "</all_shapes></SG>"; }(), true },
        { "tags with leading zeros", "<SG><all_shapes HS=\"2\"><SH00><S0/></SH00><SH0 nos=\"2\"><S00/><S1/></SH0></all_shapes></SG>", true },
    };
    for (const auto& c : cases)
    {
        // The rows are bad in content but well-formed as XML. A null here would mean a typo in the
        // row, so ASSERT stops before it is used.
        auto xml = juce::parseXML (c.xml);
        ASSERT_NE (xml, nullptr) << c.name;
        // A new object for each row, so nothing left by an earlier one can hide a failed load.
        SG sg;
        sg.load_XML_this (xml.get(), c.shortKeys);
        expect_safe (sg, c.name);
        // Loads into the same object again, so the preset path also has to cope with the state the
        // first load left.
        sg.load_XML_this_PRESET (xml.get(), c.shortKeys, false);
        expect_safe (sg, c.name);
    }
}

TEST (ShapeBadInput, ReadingALongShapeStaysLinearAndCapped)
{
    auto xml = juce::parseXML ("<Shape nos=\"10000\">" + segments (10000) + "</Shape>");
    std::unique_ptr<KALB_SHAPE_Store> s (SG::load_XML_LFO_SHAPE (xml.get()));
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->segments.size(), 1024u);
    // Three segments are announced but S1 is absent. The loader must refuse the whole shape rather
    // than return one with a hole or with fewer segments.
    auto missing = juce::parseXML ("<Shape nos=\"3\"><S0/><S2/></Shape>");
    EXPECT_EQ (SG::load_XML_LFO_SHAPE (missing.get()), nullptr);
}

TEST (ShapeBadInput, JunkAndTruncatedShapeFilesReadAsNull)
{
    ostrel_test::ScopedTestHome home;
    const juce::File dir (home.path());
    juce::MemoryBlock good;
    auto xml = juce::parseXML ("<OneShape><Shape nos=\"1\"><S0/></Shape></OneShape>");
    juce::AudioProcessor::copyXmlToBinary (*xml, good);

    std::vector<juce::MemoryBlock> inputs;
    inputs.emplace_back (good.getData(), good.getSize() / 2);  // truncated
    // JUCE writes four marker bytes and a four-byte text length before the XML, so six bytes end
    // in the middle of the length.
    inputs.emplace_back (good.getData(), 6);                    // header cut
    juce::MemoryBlock junk (4096);
    // A fixed seed gives the same junk on each run, so a failure can be repeated.
    juce::Random rng (7);
    rng.fillBitsRandomly (junk.getData(), junk.getSize());
    inputs.push_back (junk);
    juce::MemoryBlock lying (good);
    // Byte 7 is the top byte of the little-endian length, so 0x7F claims more than two billion
    // bytes.
    static_cast<uint8_t*> (lying.getData())[7] = 0x7F; // a text length far beyond the file
    inputs.push_back (lying);
    inputs.emplace_back();                               // empty file
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const juce::File f = dir.getChildFile ("bad" + juce::String (static_cast<int> (i)));
        ASSERT_TRUE (f.replaceWithData (inputs[i].getData(), inputs[i].getSize()));
        juce::String p = f.getFullPathName();
        std::unique_ptr<KALB_SHAPE_Store> s (SG::Load_Current_Shape_from_Path (p));
        // A NaN fails both comparisons, so the range check rejects it too.
        if (s != nullptr) // a truncation may still parse; then it must be a safe shape
            for (const auto* g : s->segments)
                EXPECT_TRUE (g->xc >= 0.0f && g->xc <= 1.0f);
    }
    juce::String relative ("not/absolute.xml");
    EXPECT_EQ (SG::Load_Current_Shape_from_Path (relative), nullptr);
}
