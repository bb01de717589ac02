// Host parameter records and objects made from a hand-built master list: names, identifiers,
// kinds, ranges, defaults and value texts.

#include "HostParamTestSupport.h"

#include "labels/KALB_Labels.h"

#include <gtest/gtest.h>

#include <set>

using host_param_test::Knob;
using host_param_test::Root;

namespace
{
// Every test builds its own master list: it adds knobs to a fresh Root, then calls build and
// checks the host records that come back. Records are ordered by host index, not by the order of
// adding, so a test with several knobs picks its records by sorted position. Settings that add
// does not take, such as panel parameters or raw label bytes, are written through master(at)
// between add and build, since an existing list is not built again. Expected texts come straight
// from the label code, so published choices are compared with the labels themselves instead of
// copied strings.
juce::String label_text (int code, float value)
{
    juce::String text;
    UNIT_get_LABEL (false, text, code, value);
    return text;
}

TEST (HostParamName, FollowsTheLabelRule)
{
    struct Case
    {
        const char* label;
        const char* name;
    };
    // A name is made in steps: the leading marks go, the text stops at the first colon unless a
    // NAME_ tag supplies another one, separators become blanks, runs of blanks shrink to one, and
    // words get a capital first letter. "A;-B;-C:x" shows the order: the first ";-" gives one
    // blank, the second ";" another, and the "-" left over is now the first character of its word,
    // so the C after it turns lower case. "+*MIX" gives "*mix" for the same reason.
    const Case cases[] = {
        { "+FILTER CUTOFF:ISDYNA:", "Filter Cutoff" },
        { "+++FILTER CUTOFF", "Filter Cutoff" },
        { "**dry WET:X:", "Dry Wet" },
        { "+*MIX", "*mix" },                      // only the first kind of leading mark is removed
        { "GAIN:NAME_drive amount:ISDYNA:", "Drive Amount" },
        { "GAIN:name_DRIVE AMOUNT", "Drive Amount" }, // the tag ignores case and may end the text
        { "LOW;-END;GAIN", "Low End Gain" },
        { "A;-B;-C:x", "A B -c" },                // only the first ";-" becomes a blank
        { "BIG    SPACE", "Big Space" },
        { "", "" },
        { ":ONLY:OPTIONS:", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KALB_HOST_PARAM_name_from_label (c.label), juce::String (c.name)) << c.label;
}

TEST (HostParamList, IdentifiersArePrefixedUniqueAndSortedByHostIndex)
{
    Root root;
    // The third value is the host index, the fourth the label and the fifth the label code. The
    // host indices are deliberately added out of order, so a list left in master order fails.
    root.add ({ 1, 0, 32, "THIRTY TWO", 7, 0.0f, 0 });
    root.add ({ 2, 0, 12, "TWELVE", 7, 0.0f, 0 });
    root.add ({ 3, 0, -1, "NOT PUBLISHED", 7, 0.0f, 0 });
    root.add ({ 4, 0, 2, "TWO", 11, 0.0f, 0 });
    root.add ({ 5, 0, 12, "TWELVE AGAIN", 7, 0.0f, 0 }); // a repeat is not published
    root.add ({ 6, 0, 0, "ZERO", 7, 0.0f, 0 });

    auto& list = root.build();
    ASSERT_EQ (list.size(), 4u);
    const int expectedIndices[] = { 0, 2, 12, 32 };
    // Places in the master list, counted from 0 in the order of the add calls. "ZERO" was added
    // sixth, hence 5. Host index 12 maps to position 1 and not 4, because the first knob with an
    // index wins over a later repeat.
    const int expectedPositions[] = { 5, 3, 1, 0 };
    std::set<juce::String> ids;
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i]->host_index, expectedIndices[i]);
        EXPECT_EQ (list[i]->master_position, expectedPositions[i]);
        const auto id = list[i]->get_parameter()->getParameterID();
        // The identifier is formed from the host index, not from the list position or the name. It
        // therefore stays the same when other knobs are published before this one or when its
        // label changes.
        EXPECT_EQ (id, "p" + juce::String (expectedIndices[i]));
        ids.insert (id);
    }
    EXPECT_EQ (ids.size(), list.size());
    EXPECT_EQ (juce::String (list[2]->name), "Twelve");
}

TEST (HostParamList, IsBuiltOnceAndNeverGrows)
{
    Root root;
    root.add ({ 1, 0, 5, "A", 7, 0.0f, 0 });
    auto* first = &root.build();
    root.add ({ 2, 0, 6, "B", 7, 0.0f, 0 });
    root.chain->HOST_PARAM_create_vector();
    // The address is compared, not just the content: a second call must leave the same vector in
    // place, so pointers to it stay valid.
    EXPECT_EQ (root.chain->host_parameters, first);
    EXPECT_EQ (first->size(), 1u);
}

TEST (HostParamList, EmptyMasterListGivesAnEmptyList)
{
    Root root;
    EXPECT_TRUE (root.build().empty());
}

TEST (HostParamKind, ChoiceCountsAndKindsFollowTheLabelCode)
{
    struct Case
    {
        int code;
        int choices; // 0: float parameter
    };
    // Several codes share one count, for example 1, 2 and 103 with 25 choices. A negative code
    // such as -1 or a large one such as 10105 is not an error and ends up as a float parameter.
    const Case cases[] = {
        { 1, 25 }, { 2, 25 }, { 103, 25 }, { 3, 128 }, { 91, 128 }, { 5, 10 }, { 98, 10 }, { 6, 48 },
        { 11, 2 }, { 55, 2 }, { 15, 39 }, { 112, 39 }, { 17, 17 }, { 93, 17 }, { 24, 3 }, { 124, 3 },
        { 25, 11 }, { 48, 9 }, { 97, 9 }, { 50, 38 }, { 53, 7 }, { 89, 7 }, { 54, 34 }, { 56, 30 },
        { 61, 16 }, { 87, 16 }, { 70, 100 }, { 71, 4 }, { 122, 4 }, { 72, 6 }, { 121, 6 }, { 73, 24 },
        { 74, 120 }, { 75, 720 }, { 76, 15 }, { 82, 5 }, { 125, 5 }, { 83, 53 }, { 85, 18 }, { 88, 601 },
        { 90, 8 }, { 95, 8 }, { 100, 1024 }, { 115, 49 }, { 117, 54 },
        { 0, 0 }, { 4, 0 }, { 7, 0 }, { 12, 0 }, { 102, 0 }, { 113, 0 }, { 126, 0 }, { 127, 0 },
        { 200, 0 }, { 10105, 0 }, { -1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("code " + std::to_string (c.code));
        // Each case needs its own chain, because a chain keeps the first list it builds.
        Root root;
        root.add ({ 1, 0, 1, "KNOB", c.code, 0.0f, 0 });
        auto& list = root.build();
        ASSERT_EQ (list.size(), 1u);
        const auto& r = *list[0];
        if (c.choices == 0)
        {
            EXPECT_FALSE (r.choice);
            EXPECT_EQ (r.choice_count, 0);
            // One of the two parameter pointers is set and the other stays null, so code that
            // reads a record has to check which one it holds.
            ASSERT_NE (r.float_parameter, nullptr);
            EXPECT_EQ (r.choice_parameter, nullptr);
            continue;
        }
        EXPECT_TRUE (r.choice);
        EXPECT_EQ (r.choice_count, c.choices);
        ASSERT_NE (r.choice_parameter, nullptr);
        EXPECT_EQ (r.float_parameter, nullptr);
        const auto& choices = r.choice_parameter->choices;
        ASSERT_EQ (choices.size(), c.choices);
        // The choices are the kind's own labels at the steps the routing sends.
        EXPECT_EQ (choices[0], label_text (c.code, 0.0f));
        EXPECT_EQ (choices[c.choices - 1], label_text (c.code, 1.0f));
        // Step k of n choices sits at k / (n - 1). With 25 choices the middle is k = 12, at 12/24
        // = 0.5. With 2 choices it is k = 1, the same as the last step.
        const int mid = c.choices / 2;
        // The value is k times the reciprocal, not k divided by n - 1. The two can differ in the
        // last bit of a float, which is enough to pick a neighbouring label at a boundary.
        EXPECT_EQ (choices[mid], label_text (c.code, (float) mid * (1.0f / (float) (c.choices - 1))));
        EXPECT_TRUE (r.choice_parameter->getLabel().isEmpty());
    }
}

TEST (HostParamKind, SingleChoiceCodeIsPublishedAsAFloat)
{
    Root root;
    // Code 105 has a single choice. A JUCE choice parameter expects at least two entries, and the
    // step width 1 / (n - 1) would divide by zero, so a float parameter takes its place.
    root.add ({ 1, 0, 1, "OSC TYPE", 105, 0.0f, 0 });
    auto& list = root.build();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_TRUE (list[0]->choice) << "keeps its choice routing";
    EXPECT_EQ (list[0]->choice_count, 1);
    EXPECT_EQ (list[0]->choice_parameter, nullptr);
    ASSERT_NE (list[0]->float_parameter, nullptr);
    EXPECT_FLOAT_EQ (list[0]->float_parameter->getNormalisableRange().end, 100.0f);
}

TEST (HostParamKind, MultiButtonCountsItsChoicesFromThePanelParameters)
{
    struct Case
    {
        int shows_as;
        float p15, p16, p17, p20;
        int count; // -2: no count, published as a float
    };
    const Case cases[] = {
        { 2, 0.3f, 0.2f, 0.5f, 0.0f, 12 },   // (1 + 1) * (4 + 1) + 2
        { 3, 0.03f, 0.02f, 0.05f, 1.0f, 12 }, // the same values ten times smaller, scaled up
        { 2, 0.0f, 0.0f, 0.12f, 0.0f, 2 },    // 1 * 2 + 0
        { 2, 0.0f, 0.0f, 0.0f, 0.0f, -2 },    // a single choice cannot be numbered
        { 0, 0.3f, 0.2f, 0.5f, 0.0f, -2 },    // other panel kinds have no count
        { 2, std::nanf (""), 0.2f, 0.5f, 0.0f, -2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("count " + std::to_string (c.count));
        Root root;
        // The panel parameters must be in the master node before build runs, as the choices are
        // counted while the list is made.
        const int at = root.add ({ 1, 0, 1, "BUTTONS", 51, 0.0f, c.shows_as });
        auto& m = root.master (at);
        m.FFX_PARAM[15] = c.p15;
        m.FFX_PARAM[16] = c.p16;
        m.FFX_PARAM[17] = c.p17;
        m.FFX_PARAM[20] = c.p20;
        auto& list = root.build();
        ASSERT_EQ (list.size(), 1u);
        // The choice flag stays true even when the count is -2. The flag alone does not prove that
        // a choice parameter exists; the count has to be at least 2 as well.
        EXPECT_TRUE (list[0]->choice);
        EXPECT_EQ (list[0]->choice_count, c.count);
        if (c.count < 2)
        {
            EXPECT_EQ (list[0]->choice_parameter, nullptr);
            EXPECT_NE (list[0]->float_parameter, nullptr);
            continue;
        }
        ASSERT_NE (list[0]->choice_parameter, nullptr);
        const auto& choices = list[0]->choice_parameter->choices;
        ASSERT_EQ (choices.size(), c.count);
        // The texts count from 1 while the choice index counts from 0, so index 0 reads "1" and
        // the last of 12 reads "12".
        for (int k = 0; k < c.count; ++k)
            EXPECT_EQ (choices[k], juce::String (k + 1));
    }
}

TEST (HostParamKind, ChoiceDefaultIndexRoundsToTheNearestStep)
{
    struct Case
    {
        float default_value;
        int index;
    };
    // Four choices sit at 0, 1/3, 2/3 and 1.
    const Case cases[] = { { 0.5f, 2 }, { 0.9f, 3 }, { 0.0f, 0 }, { 1.0f, 3 }, { 1.5f, 3 },
                           { -0.5f, 0 }, { 0.1f, 0 }, { 0.2f, 1 }, { 1.0f / 3.0f, 1 } };
    for (const auto& c : cases)
    {
        Root root;
        root.add ({ 1, 0, 1, "MODE", 71, c.default_value, 0 });
        auto& list = root.build();
        ASSERT_NE (list[0]->choice_parameter, nullptr);
        // The index is the default times 3, rounded and kept within 0 to 3. So 0.5 gives 1.5 and
        // rounds up to 2, 0.2 gives 0.6 and becomes 1, 0.1 gives 0.3 and becomes 0, and 1.5 gives
        // 4.5, which is held at 3.
        EXPECT_EQ (list[0]->choice_parameter->getIndex(), c.index) << c.default_value;
        // The host sees the default of the rounded step, not the knob's own value: 0.5 is reported
        // as 2/3. The cast is needed because JUCE makes this function public in the base class but
        // private in the choice parameter.
        EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (list[0]->choice_parameter)->getDefaultValue(), (float) c.index / 3.0f) << c.default_value;
    }
}

TEST (HostParamKind, ButtonKnobsOfTheChoiceKindStartTheirLiveNodeAtZero)
{
    struct Case
    {
        int code;
        int shows_as;
        float default_value;
        float live_default;
    };
    // Three conditions must meet before the live default drops to 0: a choice code, a button panel
    // kind (2 or 3), and a default strictly between 0 and 1. The other rows break one of them in
    // turn.
    const Case cases[] = {
        { 71, 2, 0.5f, 0.0f },  // a choice shown as a button: the live node starts at 0
        { 71, 3, 0.25f, 0.0f },
        { 71, 2, 1.0f, 1.0f },  // exact ends are kept
        { 71, 2, 0.0f, 0.0f },
        { 71, 0, 0.5f, 0.5f },  // a choice shown otherwise keeps its default
        { 7, 2, 0.5f, 0.5f },   // a float keeps its default
    };
    for (const auto& c : cases)
    {
        Root root;
        const int at = root.add ({ 1, 0, 1, "K", c.code, c.default_value, c.shows_as });
        // Called for its side effect on the live node; the returned list is not needed here.
        root.build();
        EXPECT_FLOAT_EQ (root.live (at).SG_GUI_POS_DEFAULT, c.live_default) << c.code << " " << c.shows_as;
        EXPECT_FLOAT_EQ (root.master (at).SG_GUI_POS_DEFAULT, c.default_value) << "the knob keeps its default";
    }
}

TEST (HostParamFloat, RunsFromZeroToHundredInHundredthsWithTheKnobsDefault)
{
    Root root;
    root.add ({ 1, 0, 1, "LEVEL", 7, 0.375f, 0 });
    auto& list = root.build();
    auto* p = list[0]->float_parameter;
    ASSERT_NE (p, nullptr);
    const auto& range = p->getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, 0.0f);
    EXPECT_FLOAT_EQ (range.end, 100.0f);
    EXPECT_FLOAT_EQ (range.interval, 0.01f);
    EXPECT_FLOAT_EQ (range.skew, 1.0f);
    // get() answers in the range's own units, 0 to 100, while the base class default below is
    // normalised to 0 to 1. The knob's 0.375 therefore appears as 37.5 here and as 0.375 there.
    EXPECT_FLOAT_EQ (p->get(), 37.5f);
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue(), 0.375f);
    EXPECT_TRUE (p->getLabel().isEmpty());
    EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_EQ (p->getName (100), "Level");
}

TEST (HostParamFloat, TextComesFromTheValueKindOfItsCode)
{
    struct Case
    {
        int code;
        int entry;
    };
    // Codes 0, 7, 12 and 126 use the table entry of their own number. 127, 200, 10105 and -4 fall
    // back to entry 7, so a code outside the table is never used as an index into it.
    const Case cases[] = { { 7, 7 }, { 0, 0 }, { 12, 12 }, { 126, 126 }, { 127, 7 }, { 200, 7 }, { 10105, 7 }, { -4, 7 } };
    for (const auto& c : cases)
    {
        Root root;
        root.add ({ 1, 0, 1, "K", c.code, 0.0f, 0 });
        // JUCE leaves getText private in the float parameter, so it is reached through the base
        // class. It takes a normalised value, whereas the table function takes 0 to 100: 0.25 here
        // has to match entry(25).
        const juce::AudioProcessorParameter& asHostSeesIt = *root.build()[0]->float_parameter;
        for (float x : { 0.0f, 0.25f, 0.5f, 1.0f })
            EXPECT_EQ (asHostSeesIt.getText (x, 64), valueToKALB_UNIT[c.entry](100.0f * x, 64))
                << "code " << c.code << " at " << x;
    }
    // Code 200 reads as a percentage, not as the empty label of its own code.
    Root root;
    root.add ({ 1, 0, 1, "K", 200, 0.0f, 0 });
    const juce::AudioProcessorParameter& hundred = *root.build()[0]->float_parameter;
    EXPECT_EQ (hundred.getText (0.5f, 64), label_text (7, 0.5f));
}

TEST (HostParamText, HostTextsTurnBackIntoValues)
{
    Root root;
    root.add ({ 1, 0, 1, "LEVEL", 7, 0.0f, 0 });
    root.add ({ 2, 0, 2, "MODE", 71, 0.0f, 0 });
    auto& list = root.build();

    const juce::AudioProcessorParameter& level = *list[0]->float_parameter;
    // A bare number is read in the displayed units, so "42.5" becomes 0.425. The next check feeds
    // back the text the parameter itself writes.
    EXPECT_NEAR (level.getValueForText ("42.5"), 0.425f, 1e-6f);
    EXPECT_NEAR (level.getValueForText (level.getText (0.25f, 64)), 0.25f, 1e-6f) << level.getText (0.25f, 64);

    const juce::AudioProcessorParameter& mode = *list[1]->choice_parameter;
    for (int k = 0; k < 4; ++k)
    {
        const auto text = label_text (71, (float) k / 3.0f);
        EXPECT_EQ (mode.getText ((float) k / 3.0f, 64), text);
        // Going from text back to value works because the four labels of this kind differ; two
        // equal labels would both resolve to one step.
        EXPECT_FLOAT_EQ (mode.getValueForText (text), (float) k / 3.0f) << text;
    }
}

TEST (HostParamFloat, FollowTagIsNotedForFloatsOnly)
{
    Root root;
    // Mixed case on purpose: the tag is found whatever its case. The third knob carries it too,
    // but its choice code keeps the flag off.
    root.add ({ 1, 0, 1, "A:HasFol:", 7, 0.0f, 0 });
    root.add ({ 2, 0, 2, "B:ISDYNA:", 7, 0.0f, 0 });
    root.add ({ 3, 0, 3, "C:HASFOL:", 71, 0.0f, 0 });
    auto& list = root.build();
    EXPECT_TRUE (list[0]->follow_tag);
    EXPECT_FALSE (list[1]->follow_tag);
    EXPECT_FALSE (list[2]->follow_tag);
}

TEST (HostParamList, LinkPointsEveryPublishedKnobAtItsRecord)
{
    Root root;
    root.add ({ 1, 0, 30, "A", 7, 0.0f, 0 });
    root.add ({ 2, 0, -1, "B", 7, 0.0f, 0 });
    root.add ({ 3, 0, 10, "C", 7, 0.0f, 0 });
    root.add ({ 4, 0, 10, "C REPEATED", 7, 0.0f, 0 });

    root.chain->HOST_PARAM_link_to_master_list(); // builds the list first
    ASSERT_NE (root.chain->host_parameters, nullptr);
    // The position is the place in the sorted host list, not the host index: indices 10 and 30
    // give positions 0 and 1. Knobs without a record give -1.
    EXPECT_EQ (KALB_HOST_PARAM_position_of (root.master (0)), 1); // host index 30 sorts after 10
    EXPECT_EQ (KALB_HOST_PARAM_position_of (root.master (1)), -1);
    EXPECT_EQ (KALB_HOST_PARAM_position_of (root.master (2)), 0);
    EXPECT_EQ (KALB_HOST_PARAM_position_of (root.master (3)), -1) << "a repeat has no record of its own";
}
} // namespace

namespace
{
TEST (HostParamKind, EachChoiceNamesADifferentLabelOfItsKind)
{
    // Cross-check of the choice counts against the labels: the steps of a choice parameter
    // should name every label of its kind once. Kinds with one fixed text (34, 55, 91) have
    // nothing to tell apart. "BEND RESO" (63) is published with 9 choices while its labels run
    // "Off", "1" .. "10": its steps name 9 different labels but skip two.
    for (int code = 0; code < KALB_VALUE_KIND_COUNT; ++code)
    {
        const int n = KALB_HOST_PARAM_choice_count_for_code (code);
        // Codes with fewer than two choices get no choice parameter, so they must be skipped
        // before the pointer is dereferenced below.
        if (n < 2)
            continue;
        std::set<juce::String> all;
        // The sweep collects the labels by sampling 20001 values. Even 1024 evenly spaced labels
        // get about 19 samples each, so none of them would slip between two samples.
        for (int k = 0; k <= 20000; ++k)
            all.insert (label_text (code, (float) k / 20000.0f));
        if (all.size() == 1)
            continue;

        Root root;
        root.add ({ 1, 0, 1, "K", code, 0.0f, 0 });
        const auto& choices = root.build()[0]->choice_parameter->choices;
        const std::set<juce::String> distinct (choices.begin(), choices.end());
        // Equal texts merge in the set, so a size below n means that two steps show the same
        // label.
        EXPECT_EQ ((int) distinct.size(), n) << "code " << code;
        // Equality of the sets also finds labels that no step reaches, which the count above
        // cannot show. For code 63 the steps cover 9 of 11 labels, so the sets differ there.
        if (code != 63)
        {
            EXPECT_EQ (distinct, all) << "code " << code;
        }
    }
}
} // namespace

namespace
{
TEST (HostParamName, FullLabelWithoutEndIsReadWithinItsBytes)
{
    // A label that fills all 128 bytes has no terminator: the name is read from those bytes only
    // and the record keeps the first 127 of it.
    Root root;
    const int at = root.add ({ 1, 0, 1, "", 7, 0.0f, 0 });
    // Written over the whole array after add, since a label passed to add as a C string would need
    // a terminator.
    std::memset (root.master (at).SG_FINAL_LABEL, 'A', SG_TEXT_SIZE);
    auto& list = root.build();
    ASSERT_EQ (list.size(), 1u);
    // The large limit keeps getName from shortening the name, so the length checked next is that
    // of the stored name.
    const auto name = list[0]->get_parameter()->getName (1024);
    EXPECT_EQ (name.length(), SG_TEXT_SIZE);
    EXPECT_EQ (name, "A" + juce::String::repeatedString ("a", SG_TEXT_SIZE - 1));
    EXPECT_EQ (std::strlen (list[0]->name), (size_t) KALB_HOST_PARAM::kNameSize - 1);
}

TEST (HostParamName, RecordCopyKeepsWholeCharacters)
{
    // 64 two-byte characters fill the label's 128 bytes: the record's 127 bytes hold 63 of them.
    std::string bytes;
    for (int i = 0; i < 64; ++i)
        bytes += "\xc3\xa9"; // e acute
    Root root;
    const int at = root.add ({ 1, 0, 1, "", 7, 0.0f, 0 });
    // Copies exactly 128 bytes, which the 64 characters of two bytes each fill completely; a
    // shorter source would be read past its end.
    std::memcpy (root.master (at).SG_FINAL_LABEL, bytes.data(), SG_TEXT_SIZE);
    auto& list = root.build();
    // JUCE counts characters here, not bytes, so 128 bytes give 64. The parameter's name is
    // complete; the shortening affects the record's copy.
    EXPECT_EQ (list[0]->get_parameter()->getName (1024).length(), 64);
    // 63 characters take 126 bytes. Byte 127 would be the first half of the 64th character, so it
    // is dropped and the text ends one byte early.
    EXPECT_EQ (std::strlen (list[0]->name), 126u);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (list[0]->name, KALB_HOST_PARAM::kNameSize));
}
} // namespace
