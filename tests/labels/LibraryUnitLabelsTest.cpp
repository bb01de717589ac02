// Library-unit parameter texts: refusals, the name and value requests, the clean-up of the value
// text, buffer limits, a decimal-comma locale and concurrent callers.

#include "LabelTestSupport.h"

#include "dsp/pi/param/TplLin.h"
#include "effects/library/LibraryUnitRegistry.h"
#include "labels/KALB_LibraryUnitLabels.h"
#include "units/scheme/UnitScheme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace library_unit_labels_test
{

// A parameter whose texts are given as they are, to see what the clean-up does with them.
class FixedTextParam : public vad::pi::param::TplLin
{
public:
    FixedTextParam (std::string value, std::string unit) : TplLin (0.0, 1.0, "Fixed", ""), _value (std::move (value)), _unit (std::move (unit)) {}

protected:
    // The natural value is ignored, so the text is the same at every norm and only the clean-up
    // can change it.
    std::string do_conv_nat_to_str (double, int) const override { return _value; }
    std::string do_get_unit (int) const override { return _unit; }

private:
    std::string _value, _unit;
};

class LabelDesc : public vad::pi::UnitDescScheme
{
public:
    // The 5 given to the base matches the parameters added below, indices 0 to 4, and is also the
    // count that an accepted request returns.
    LabelDesc() : UnitDescScheme (5, "labeltest", "Label test", {})
    {
        // The name holds three variants separated by line breaks; a name request with a full-size
        // buffer picks the longest, "Makeup gain".
        auto& gain = add<vad::pi::param::TplLin> (0, -8.0, 8.0, "G\nGain\nMakeup gain", "dB", 0, "%+5.1f");
        gain.use_disp_num().set_preset (vad::pi::param::HelperDispNum::Preset_DGLOG2);
        // Carries both things the clean-up changes in a value: a leading plus sign and a decimal
        // comma.
        add<FixedTextParam> (1, "+1,5", "dB");
        add<FixedTextParam> (2, "0.25", "");
        // Longer than the label buffer, in one-byte characters, so the cut can fall exactly at the
        // limit.
        add<FixedTextParam> (3, std::string (600, 'x'), "");
        std::string wide;
        // 300 characters make 600 bytes. The 511 usable bytes are an odd number, so a cut by bytes
        // alone would split a character.
        for (int i = 0; i < 300; ++i)
            wide += "\xc3\x97"; // U+00D7, two bytes each
        add<FixedTextParam> (4, wide, "");
    }
};

TEST (LibraryUnitLabels, RefusesTypesOutsideTheLibraryAndParametersOutsideTheUnit)
{
    char name[KALB_LIBRARY_LABEL_BUFFER_SIZE];
    char text[KALB_LIBRARY_LABEL_BUFFER_SIZE];
    // 59 and 91 are the direct neighbours of the library's range 60 to 90.
    for (int type : { 59, 91, 92, -5, 1000 })
    {
        // The fill makes a write visible: a refused request must leave the caller's text as it
        // was.
        std::memset (text, 'q', sizeof (text));
        EXPECT_EQ (UNIT_get_MR_String_from_Norm (type, 0, 0.5f, nullptr, text), -1) << type;
        EXPECT_EQ (text[0], 'q');
    }
    for (int type = 60; type <= 90; ++type)
    {
        // The row is dereferenced unchecked, so each type from 60 to 90 needs a row in the
        // registry.
        const LibraryUnitRow& row = *library_unit_row (type);
        std::memset (name, 'q', sizeof (name));
        std::memset (text, 'q', sizeof (text));
        // A null name asks for the value text. The last valid index is nbr_param - 1; nbr_param
        // itself is the first one refused.
        EXPECT_EQ (UNIT_get_MR_String_from_Norm (type, row.nbr_param - 1, 0.5f, nullptr, text), row.nbr_param) << type;
        EXPECT_EQ (UNIT_get_MR_String_from_Norm (type, row.nbr_param, 0.5f, name, text), -1) << type;
        EXPECT_EQ (UNIT_get_MR_String_from_Norm (type, -1, 0.5f, name, text), -1) << type;
    }
}

TEST (LibraryUnitLabels, NameRequestWritesOnlyTheName)
{
    LabelDesc d;
    char name[KALB_LIBRARY_LABEL_BUFFER_SIZE];
    char text[KALB_LIBRARY_LABEL_BUFFER_SIZE];
    std::memset (text, 'q', sizeof (text));
    // A non-null name decides the kind of request: the text buffer is passed too, yet it keeps its
    // fill.
    EXPECT_EQ (UNIT_get_MR_String_from_Desc (d, 0, 0.5f, name, text), 5);
    EXPECT_STREQ (name, "Makeup gain");
    EXPECT_EQ (text[0], 'q');
    EXPECT_EQ (UNIT_get_MR_String_from_Desc (d, 5, 0.5f, name, text), -1);
    EXPECT_EQ (UNIT_get_MR_String_from_Desc (d, -1, 0.5f, name, text), -1);
}

TEST (LibraryUnitLabels, ValueTextLosesPlusSignsTakesPointsAndOneBlankBeforeTheUnit)
{
    struct Case
    {
        int index;
        float norm;
        // At norm 2 the gain is -8 + 16 x 2 = 24, and 24 x 6.0206 gives 144.5. At norm 0.5 the
        // format gives " +0.0": only the plus sign goes, the padding blank stays. "0.25 " ends in
        // the blank because its unit is empty.
        const char* expected;
    };
    // Gain: -8..8 log2 units shown times 6.0206 with "%+5.1f".
    const Case cases[] = { { 0, 1.0f, "48.2 dB" }, { 0, 0.5f, " 0.0 dB" }, { 0, 0.0f, "-48.2 dB" },
                           { 0, 2.0f, "144.5 dB" }, // outside 0..1: the descriptor's mapping decides
                           { 1, 0.5f, "1.5 dB" },   { 2, 0.5f, "0.25 " } };
    LabelDesc d;
    for (const Case& c : cases)
    {
        char text[KALB_LIBRARY_LABEL_BUFFER_SIZE];
        // ASSERT, because a refused request leaves this uninitialised buffer unwritten and the
        // comparison would then read it.
        ASSERT_EQ (UNIT_get_MR_String_from_Desc (d, c.index, c.norm, nullptr, text), 5);
        EXPECT_STREQ (text, c.expected) << c.index << " " << c.norm;
    }
}

TEST (LibraryUnitLabels, LongTextsAreCutAtTheLastWholeCharacter)
{
    LabelDesc d;
    // The 8 extra bytes lie behind the size the writer may use, so an overrun hits the fill and
    // not other memory.
    char text[KALB_LIBRARY_LABEL_BUFFER_SIZE + 8];
    std::memset (text, 'q', sizeof (text));
    UNIT_get_MR_String_from_Desc (d, 3, 0.5f, nullptr, text);
    EXPECT_EQ (std::strlen (text), 511u);
    EXPECT_EQ (text[KALB_LIBRARY_LABEL_BUFFER_SIZE], 'q');
    UNIT_get_MR_String_from_Desc (d, 4, 0.5f, nullptr, text);
    // A 256th character would need byte 512, which belongs to the terminator.
    EXPECT_EQ (std::strlen (text), 510u); // 255 whole two-byte characters
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text, 511));
}

TEST (LibraryUnitLabels, SameTextsUnderADecimalCommaLocaleAndFromTwoThreads)
{
    LabelDesc d;
    // Captures the descriptor by reference, so both threads below query the same object at the
    // same time.
    auto text_of = [&d] (int index, float norm) {
        char text[KALB_LIBRARY_LABEL_BUFFER_SIZE];
        UNIT_get_MR_String_from_Desc (d, index, norm, nullptr, text);
        return std::string (text);
    };
    // Taken before the locale switch. The gain is -8 + 16 x 0.8 = 4.8, shown as 28.9 dB, so the
    // text has a decimal sign that a comma locale could change.
    const std::string plain = text_of (0, 0.8f);
    {
        const label_test::ScopedDecimalCommaLocale locale (LC_ALL);
        if (! locale.isActive())
            GTEST_SKIP() << "no German locale installed";
        EXPECT_EQ (text_of (0, 0.8f), plain);
    }
    // Sized up front: each thread writes only its own element, and the vector never reallocates
    // while they run.
    std::vector<std::string> results (2);
    std::thread a ([&] { for (int k = 0; k < 2000; ++k) results[0] = text_of (0, 0.8f); });
    std::thread b ([&] { for (int k = 0; k < 2000; ++k) results[1] = text_of (0, 0.8f); });
    a.join();
    b.join();
    EXPECT_EQ (results[0], plain);
    EXPECT_EQ (results[1], plain);
    // The process-wide registry descriptors answer from two threads at once as well.
    std::thread c ([] { for (int k = 0; k < 200; ++k) library_unit_desc (60 + k % 31); });
    // k % 31 runs from 0 to 30, so both threads stay within 60 to 90. They go through the types in
    // opposite directions and both ask for type 75 when k % 31 is 15.
    std::thread e ([] { for (int k = 0; k < 200; ++k) library_unit_desc (90 - k % 31); });
    c.join();
    e.join();
}

} // namespace library_unit_labels_test
