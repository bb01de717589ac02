// The control rectangles of the layout rule and the cut of long names.

#include "SlotTestSupport.h"

#include "engine/slot/FX_Layout.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace slot_test;

namespace
{
// Rectangles are single-precision sums of six-digit constants; the worked values carry six decimals.
constexpr float kTol = 2e-6f;

// X of a full-height control in column c of N columns (margin 0.127 for every parameter but the on-switch).
float one_row_x (int c, int n)
{
    const float u = 0.82728f / (float) n;
    return 1.06f * 0.127f + (float) c * u - 0.7f * 0.127f - u / 2.0f;
}
} // namespace

TEST (SlotLayout, WorkedRectanglesOfTheThreeArrangements)
{
    struct Case { int type, index; float x, y, w, h; };
    const Case cases[] = {
        { 0, 5, -0.013392f, 0.075f, 0.082728f, 0.85f },     // on-switch left of the module's edge
        { 2, 13, 0.855016f, 0.075f, 0.035969f, 0.85f },     // Dry/Wet in column 23 of 23
        { 7, 0, 0.051311f, 0.0f, 0.04587156f, 0.5f },       // two rows: a pair shares X
        { 7, 1, 0.051311f, 0.5f, 0.04587156f, 0.5f },
        { 7, 6, 0.850064f, 0.25f, 0.04587156f, 0.5f },      // small Dry/Wet control
        { 7, 7, 0.005036f, 0.25f, 0.04587156f, 0.5f },      // small on-switch
        { 18, 0, 0.066193f, -0.0125f, 0.026606f, 0.29f },   // four rows
        { 18, 1, 0.066193f, 0.2275f, 0.026606f, 0.29f },
        { 18, 4, 0.093316f, -0.0125f, 0.026606f, 0.29f },
        { 17, 2, 0.100913f, 0.0f, 0.04587156f, 0.5f },      // gap term 2.0
        { 17, 4, 0.136033f, 0.0f, 0.04587156f, 0.5f },      // gap term 0.3
        { 35, 0, 0.169812f, 0.075f, 0.082728f, 0.85f },     // unused type: column 2 of 10
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " index " << c.index);
        auto element = fx_element (c.type);
        Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
        const SG_DATA& d = param (fx, c.index);
        EXPECT_NEAR (d.SG_GUI_X, c.x, kTol);
        EXPECT_NEAR (d.SG_GUI_Y, c.y, kTol);
        EXPECT_NEAR (d.SG_GUI_W, c.w, kTol);
        EXPECT_NEAR (d.SG_GUI_H, c.h, kTol);
    }
}

// Columns of the one-row arrangement: the on-switch in 0, Dry/Wet in N, the rest from the first column.
TEST (SlotLayout, OneRowColumns)
{
    struct Case { int type, index, column, columns; };
    const Case cases[] = {
        { 20, 1, 3, 10 },   // "MODE" after the on-switch at index 0, first column 2
        { 19, 0, 1, 18 },   // indices 0..2 in columns 1..3
        { 19, 2, 3, 18 },
        { 19, 4, 5, 18 },   // index 3 is the on-switch, so column 4 stays empty
        { 19, 15, 16, 18 },
        { 76, 13, 14, 16 }, // "LIN" after the on-switch and Dry/Wet
        { 76, 11, 16, 16 }, // Dry/Wet in the last column
        { 67, 0, 2, 10 },   // "PW" from column 2
        { 67, 1, 10, 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " index " << c.index);
        auto element = fx_element (c.type);
        Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
        EXPECT_NEAR (param (fx, c.index).SG_GUI_X, one_row_x (c.column, c.columns), kTol);
    }
    auto element = fx_element (67);
    Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
    const float u = 0.82728f / 10.0f;
    EXPECT_NEAR (param (fx, 2).SG_GUI_X, 1.06f * 0.0777f - 0.7f * 0.0777f - u / 2.0f, kTol); // on-switch, column 0
}

TEST (SlotLayout, ZiroZaGapFactorsByIndex)
{
    struct Case { int index; float g; };
    const Case cases[] = { { 0, 0.0f }, { 1, 0.0f }, { 2, 2.0f }, { 3, 2.0f }, { 4, 0.3f }, { 6, 4.0f },
                           { 8, 2.3f }, { 12, 4.3f }, { 30, 16.0f }, { 32, 14.3f }, { 34, 17.0f },
                           { 37, 17.0f }, { 38, 19.0f }, { 39, 19.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (FX_gap_factor (17, c.index), c.g) << c.index;
    EXPECT_EQ (FX_gap_factor (7, 2), 0.0f);
}

TEST (SlotNames, CutToAtMost127BytesOfWholeCharacters)
{
    struct Case { const char* unit; int repeat; size_t expectedBytes; };
    // One-, two-, three- and four-byte characters: the cut lands on the last whole one within 127.
    const Case cases[] = { { "a", 200, 127 }, { "\xC3\xA9", 100, 126 }, { "\xE2\x82\xAC", 60, 126 },
                           { "\xF0\x9F\x8E\xB5", 40, 124 }, { "a", 127, 127 }, { "a", 10, 10 } };
    for (const auto& c : cases)
    {
        juce::String text;
        for (int i = 0; i < c.repeat; ++i)
            text += juce::String::fromUTF8 (c.unit);
        char out[SG_TEXT_SIZE];
        std::memset (out, 'x', sizeof (out));
        FX_copy_name (out, text);
        EXPECT_EQ (std::strlen (out), c.expectedBytes) << c.unit;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (out, (int) std::strlen (out)));
        EXPECT_EQ (std::memcmp (out, text.toRawUTF8(), c.expectedBytes), 0);
    }
}

// A translated unit name too long for SG_NAME: the slot keeps a valid cut of whole characters.
TEST (SlotNames, LongTranslatedUnitNameIsCutOnAWholeCharacter)
{
    juce::String longName;
    for (int i = 0; i < 80; ++i)
        longName += juce::String::fromUTF8 ("\xC3\xA9"); // 160 bytes
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: test\n\"Delay\" = \"" + longName + "\"\n", false));
    auto element = fx_element (0);
    Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    const char* name = param (fx, 0).SG_NAME;
    // "Time:" is 5 bytes; 61 two-byte characters follow (5 + 122 = 127).
    EXPECT_EQ (std::strlen (name), 127u);
    EXPECT_EQ (std::strncmp (name, "Time:", 5), 0);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name, (int) std::strlen (name)));
}
