// Option tags of final labels: the option record an element parses from its label and the
// show-list lookup.

#include "engine/chain/FFX_Element.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr int kUnset = FFX_Element::kOptionUnset;

void set_label (FFX_Element& element, const char* text)
{
    std::memset (element.label, 0, sizeof (element.label));
    std::strncpy (element.label, text, sizeof (element.label) - 1);
}

/// The record of a label that holds no tag at all, written out from the option table: the
/// inverted options (0, 1, 2, 10) are 1, the never-set ones -2, the wavetable digit and the four
/// visual indices -1, everything else 0.
std::vector<int> record_without_tags()
{
    std::vector<int> record (FFX_Element::kOptions, 0);
    for (int k : { 0, 1, 2, 10 })
        record[(size_t) k] = 1;
    for (int k : { 4, 9, 36, 38, 50, 51, 52, 53, 54, 60, 64, 65, 66, 67, 68, 69, 70, 71 })
        record[(size_t) k] = kUnset;
    for (int k : { 11, 39, 40, 41, 42 })
        record[(size_t) k] = -1;
    return record;
}

struct TagCase
{
    const char* label;
    std::vector<std::pair<int, int>> expected; ///< (option, value); every other option as without tags
};

const TagCase kTagCases[] = {
    // A template label with a help text and no option word.
    { "Low Cut:FLUXARC6::Removes low frequencies", {} },
    { "DRY/WET:Volume", {} },
    { "", {} },
    // Inverted flags.
    { "X:NOTRAIL::NOFLASH::NOBACK::NOEDIT:", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 10, 0 } } },
    { "x:notrail:", { { 0, 0 } } },
    // Yes/no tags searched anywhere, ignoring case.
    { "K:ISBIPOLAR::ISRESPONS::ISZOOMABLE::ISTHISONE1::DBCLRAND:",
      { { 3, 1 }, { 5, 1 }, { 6, 1 }, { 7, 1 }, { 8, 1 } } },
    { "k:isdyna::ischo:", { { 17, 1 }, { 18, 1 } } },
    { "K:NAME_OSC_PHASE_GLOBAL:", { { 20, 1 } } },
    { "K:VISUAL", { { 34, 1 } } },
    { "K MIDISHOT", { { 43, 1 } } },
    { "K:KICKEDIT(3)", { { 44, 1 } } },
    { "+LFE::Multiplies the depth", { { 30, 1 }, { 45, 1 } } },
    { "K:name_vel to lfe respons::NAME_Start Delay:", { { 46, 1 }, { 47, 1 } } },
    { "K:INVISU:ISDISPLAY", { { 48, 1 }, { 49, 1 } } },
    { "K:POINTNAME[a]", { { 55, 1 } } },
    { "K:NAME_SELECT COLOR 1", { { 57, 1 } } },
    { "K:NAME_SELECT COLOR 2", { { 58, 1 } } },
    { "K:POST:SLAVE1", { { 61, 1 } } },
    { "K:MORPHMENUDST1:", { { 62, 1 } } },
    { "K:ISMENUSYMBOL:", { { 72, 1 } } },
    // Exact-case tags.
    { "K:MORPHMENUSRC1", { { 22, 1 } } },
    { "K:morphmenusrc1", {} },
    { "K:UPDATEALLPROC:MOUSEUPDEFAULT", { { 15, 1 }, { 16, 1 } } },
    { "K:updateallproc:mouseupdefault", {} },
    { "K:ISTHEME", { { 56, 1 } } },
    { "K:istheme", {} },
    { "K:FREEZEIN1", { { 23, 1 } } },
    { "K:FREEZEIN2:FREEZEOUT", { { 24, 1 }, { 27, 1 } } },
    { "K:FREEZEINON", { { 25, 1 } } },
    // Label starts, exact case.
    { "LIN:Gain", { { 12, 1 } } },
    { "lin:Gain", {} },
    { "A LIN:Gain", {} },
    { "FILTER Cutoff:x", { { 26, 1 } } },
    { "FILTER CIRCUIT:x", { { 26, 1 }, { 59, 1 } } },
    { "The FILTER CIRCUIT", { { 59, 1 } } },
    { "filter cutoff", {} },
    // Only the first field counts for RATE and CHAOS, the first field with its colon for NOTE: and +LFE:.
    { "Flux RATE:more text", { { 28, 1 } } },
    { "Flux:RATE", {} },
    { "Chaos Amount:x", { { 21, 1 } } },
    { "Amount:CHAOS", {} },
    { "Key note:x", { { 19, 1 } } },
    { "Key:NOTE:", {} },
    { "+LFE*:Depth", { { 30, 1 } } },
    { "LFE:Depth", {} },
    { "Depth:+LFE:", {} },
    // Only the rest counts for PITCH and SEEDSHAPETYPE.
    { "Pitch:PITCH24:PITCH1212", { { 31, 1 }, { 32, 1 } } },
    { "PITCH24:x", {} },
    { "Seed:seedshapetype", { { 33, 1 } } },
    // Wavetable digit: the first digit 0..7 followed by a colon.
    { "W:WTSAL3::", { { 11, 3 } } },
    { "W:WTSAL9:", {} },
    { "W:wtsal0:", { { 11, 0 } } },
    { "W:WTSAL5:WTSAL2:", { { 11, 2 } } },
    { "W:WTSAL3", {} },
    // Unit source and destination numbers.
    { "U:ISUNITSRC(12)", { { 13, 12 } } },
    { "U:isunitsrc(12)", { { 13, 12 } } },
    { "U:ISUNITSRC(x)", {} },
    { "U:ISUNITDST(7):ISUNITSRC(3)", { { 13, 3 }, { 14, 7 } } },
    { "U:ISUNITSRC(12", { { 13, 12 } } },
    { "U:ISUNITSRC( -5)", { { 13, -5 } } },
    { "U:ISUNITSRC(99999999999)", { { 13, INT_MAX } } },
    { "U:ISUNITSRC(-99999999999)", { { 13, INT_MIN } } },
    // Hide and show lists: the count and the number of the last occurrence.
    { "S:S(4):S(7)", { { 37, 2 }, { 38, 7 } } },
    { "S:H(4):H(7)", { { 35, 2 }, { 36, 7 } } },
    { "S:h(4):s(9):H(5)", { { 35, 2 }, { 36, 5 }, { 37, 1 }, { 38, 9 } } },
    { "S:H(", { { 35, 1 }, { 36, 0 } } },
    { "S:S(abc)", { { 37, 1 }, { 38, 0 } } },
    { "S:H(12", { { 35, 1 }, { 36, 12 } } },
    // Visual links in the rest: n - 1, or -1 for n below 1.
    // (":VISUAL" is found inside ":VISUALDST" too: option 34.)
    { "A:VISUALDST3:", { { 34, 1 }, { 39, 2 } } },
    { "A:VISUALDST0:", { { 34, 1 } } },
    { "VISUALDST3:", {} },
    { "A:VISUALRNG2:VISUALOFS1:visualshp12:", { { 34, 1 }, { 40, 1 }, { 41, 0 }, { 42, 11 } } },
    { "A:VISUALDST-4:", { { 34, 1 } } },
    // Output visuals: 1 or left unset.
    { "O:OUTVISU2", { { 51, 1 } } },
    { "O:OUTVISU1:OUTVISU4", { { 50, 1 }, { 53, 1 } } },
};
} // namespace

TEST (PanelOptionTags, LabelsGiveTheOptionsOfTheirTags)
{
    for (const auto& c : kTagCases)
    {
        SCOPED_TRACE (c.label);
        std::vector<int> expected = record_without_tags();
        for (const auto& [option, value] : c.expected)
            expected[(size_t) option] = value;

        FFX_Element element;
        set_label (element, c.label);
        element.set_all_FFX_PROPS_FINAL_LABEL();

        for (int k = 0; k < FFX_Element::kOptions; ++k)
            EXPECT_EQ (element.options[k], expected[(size_t) k]) << "option " << k;
    }
}

TEST (PanelOptionTags, FirstNineteenOptionsAreKeptOnceSet)
{
    FFX_Element element;
    set_label (element, "K:ISDYNA::ISBIPOLAR:");
    element.options[3] = 5;   // already worked out: kept
    element.options[17] = 0;  // already worked out: kept although the tag is present
    element.options[19] = 5;  // beyond 18: always worked out again
    element.options[34] = 7;
    element.set_all_FFX_PROPS_FINAL_LABEL();

    EXPECT_EQ (element.options[3], 5);
    EXPECT_EQ (element.options[17], 0);
    EXPECT_EQ (element.options[19], 0);
    EXPECT_EQ (element.options[34], 0);
    EXPECT_EQ (element.options[18], 0); // still -2 before, so parsed
}

TEST (PanelOptionTags, ShowPresetReadsTheKthShowTag)
{
    struct Case
    {
        const char* label;
        int k;
        int expected;
    };
    const Case cases[] = {
        { "S:S(4):S(7)", 0, 4 },
        { "S:S(4):S(7)", 1, 7 },
        { "S:S(4):S(7)", 2, -1 },
        { "S:S(4):S(7)", -1, -1 },
        { "S:s(12)", 0, 12 },
        { "S:S(5", 0, 5 },
        { "S:S(abc)", 0, 0 },
        { "S:H(3)", 0, -1 },
        { "", 0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        FFX_Element element;
        set_label (element, c.label);
        EXPECT_EQ (element.get_SHOW_FFX_PRESET (c.k), c.expected) << "k " << c.k;
    }
}

TEST (PanelOptionTags, LabelWithoutTerminatorIsReadWithinItsField)
{
    FFX_Element element;
    std::memset (element.label, 'A', sizeof (element.label));
    const char tail[] = ":S(9)";
    std::memcpy (element.label + sizeof (element.label) - (sizeof (tail) - 1), tail, sizeof (tail) - 1);

    element.set_all_FFX_PROPS_FINAL_LABEL();
    EXPECT_EQ (element.options[37], 1);
    EXPECT_EQ (element.options[38], 9);
    EXPECT_EQ (element.get_SHOW_FFX_PRESET (0), 9);
}

TEST (PanelElementTypes, ShowsAsAndModeGiveTheElementTypeAndFixedIndex)
{
    struct Case
    {
        int showsAs, mode, kind, fixedIndex;
    };
    const Case cases[] = {
        { 7, 1, 1, 999 },   { 8, 1, 29, 998 },  { 9, 1, 7, 997 },   { 10, 1, 8, 996 },  { 12, 1, 2, 995 },
        { 13, 1, 3, 994 },  { 14, 1, 4, 993 },  { 16, 1, 5, 992 },  { 17, 1, 6, 991 },  { 0, 1, 17, -1 },
        { 1, 0, 17, -1 },   { 6, 3, 17, -1 },   { 2, 1, 23, -1 },   { 3, 0, 23, -1 },   { 4, 0, 9, -1 },
        { 4, 2, 9, -1 },    { 5, 0, 9, -1 },    { 5, 4, 9, -1 },    { 5, 1, 10, -1 },   { 5, 2, 11, -1 },
        { 5, 6, 11, -1 },   { 11, 1, 35, -1 },  { 15, 1, 35, -1 },  { -1, 1, 0, -1 },   { 18, 1, 0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shows as " << c.showsAs << ", mode " << c.mode);
        EXPECT_EQ (FFX_Element::element_type_for (c.showsAs, c.mode), c.kind);
        EXPECT_EQ (FFX_Element::fixed_index_for (c.showsAs), c.fixedIndex);
    }
}

TEST (PanelElement, NewElementHasTheStartValues)
{
    FFX_Element element;
    EXPECT_EQ (element.sg_level, -1);
    EXPECT_EQ (element.sg_index, -1);
    EXPECT_EQ (element.host_param_index, -1);
    EXPECT_EQ (element.kind, 0);
    EXPECT_FLOAT_EQ (element.w, 0.1f);
    EXPECT_FLOAT_EQ (element.h, 0.04f);
    EXPECT_EQ (element.grid_x, 16);
    EXPECT_EQ (element.shape_count, 1);
    EXPECT_FLOAT_EQ (element.label_x, 0.5f);
    EXPECT_FLOAT_EQ (element.proportion, 1.0f);
    EXPECT_TRUE (element.visible);
    EXPECT_EQ (element.lock_groups, -1);
    EXPECT_EQ (element.manual_index, -1);
    EXPECT_EQ (element.preset_index, -1);
    EXPECT_EQ (element.label[0], '\0');
    EXPECT_EQ (element.curve, nullptr);
    for (int k = 0; k < FFX_Element::kOptions; ++k)
        EXPECT_EQ (element.options[k], kUnset) << "option " << k;
}

namespace
{
/// Installs a translation for the length of a test.
class PanelOptionTagsTranslated : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
            "language: Test\n"
            "\":ISDYNA:\" = \":DYNAMIK:\"\n"
            "\"NOTE:\" = \"TON:\"\n"
            "\":S(\" = \":Z(\"\n"
            "\":WTSAL\" = \":WELLE\"\n",
            false));
    }
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};
} // namespace

TEST_F (PanelOptionTagsTranslated, TagsAreSearchedInTheirTranslatedForm)
{
    struct Case
    {
        const char* label;
        int option;
        int expected;
    };
    const Case cases[] = {
        { "K:DYNAMIK:", 17, 1 },
        { "K:ISDYNA:", 17, 0 },
        { "Key TON:x", 19, 1 },
        { "Key NOTE:x", 19, 0 },
        { "K:Z(4):Z(6)", 37, 2 },
        { "K:Z(4):Z(6)", 38, 6 },
        { "K:S(4)", 37, 0 },
        { "W:WELLE5:", 11, 5 },
        { "W:WTSAL5:", 11, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        FFX_Element element;
        set_label (element, c.label);
        element.set_all_FFX_PROPS_FINAL_LABEL();
        EXPECT_EQ (element.options[c.option], c.expected) << "option " << c.option;
    }
    FFX_Element element;
    set_label (element, "K:Z(4):Z(6)");
    EXPECT_EQ (element.get_SHOW_FFX_PRESET (1), 6);
}
