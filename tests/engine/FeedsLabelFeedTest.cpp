// Value labels of shape generators and their master knobs (code 521).

#include "FeedsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace feeds_test;

namespace
{
struct LabelFeed : ::testing::Test
{
    RootChain chain;
    SG* node = nullptr;
    SG* copy = nullptr;

    void SetUp() override
    {
        chain.add_fixed_element(); // the copy sits at position 1, not at its source's index
        node = chain.add_source (3, 2);
        node->data->SG_UNIT = 7;
        node->data->SG_GUI_POS_CURRENT_IN = 0.25f;
        copy = chain.add_master (node);
    }

    // Sends the label once and reports whether a 521 came out (and frees it).
    bool send_once()
    {
        chain.root->Send_Label_Value_for_this_sg (node, false, false);
        Posts posts;
        posts.take (*chain.root);
        return posts.count (521) == 1;
    }

    // A 521 text as a string (empty for none).
    static std::string text_of (const COMMAND_POST* record)
    {
        return record->text != nullptr ? std::string (record->text) : std::string();
    }
};

// A new 128-byte text array, as a caller of the master label post hands it over.
char* new_text (const char* source)
{
    auto* text = new char[128];
    std::strncpy (text, source, 127);
    text[127] = 0;
    return text;
}
} // namespace

TEST_F (LabelFeed, UnchangedLabelIsPostedOnCallsOneToElevenThenTwiceInEvery41)
{
    std::set<int> posted;
    for (int call = 1; call <= 93; ++call)
        if (send_once())
            posted.insert (call);

    std::set<int> expected;
    for (int call = 1; call <= 11; ++call)
        expected.insert (call);
    for (int call : { 51, 52, 92, 93 })
        expected.insert (call);
    EXPECT_EQ (posted, expected);
}

TEST_F (LabelFeed, ChangedValuePostsAtOnceButKeepsTheRepeatCount)
{
    for (int call = 0; call < 20; ++call)
        send_once();
    EXPECT_FALSE (send_once());

    node->data->SG_GUI_POS_CURRENT_IN = 0.5f;
    EXPECT_TRUE (send_once());
    // The count was not reset by the change, so the same new label is damped straight away.
    EXPECT_FALSE (send_once());
}

TEST_F (LabelFeed, PostCarriesTheMasterCopyPositionFlagAndText)
{
    chain.root->Send_Label_Value_for_this_sg (node, true, false);
    Posts posts;
    posts.take (*chain.root);
    auto labels = posts.with_code (521);
    ASSERT_EQ (labels.size(), 1u);
    const COMMAND_POST& r = *labels[0];
    EXPECT_FALSE (r.sender);
    EXPECT_EQ (r.id0, 0);
    EXPECT_EQ (r.id1, 3);
    EXPECT_EQ (r.id2, 0);
    EXPECT_EQ (r.id3, 2);
    EXPECT_EQ (r.i0, 1);
    EXPECT_EQ (r.i1, 1);
    EXPECT_EQ (text_of (&r), label_text (7, 0.25f).toStdString());
    EXPECT_EQ (node->data->last_label_code, 7);
    EXPECT_EQ (node->data->last_label_value, 0.25f);
}

TEST_F (LabelFeed, SyncedNodeShowsTheKindOfItsSyncMode)
{
    struct Case
    {
        int sync;
        int code;
    };
    // Own code 50 (Flux scales) is unlike every sync kind, so a wrong pick shows in the text.
    const Case cases[] = { { 0, 50 }, { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 5, 7 }, { 9, 7 }, { 10, 0 }, { 12, 0 } };
    for (const auto& c : cases)
    {
        node->data->SG_UNIT = 50;
        node->data->SG_SYNC = c.sync;
        node->data->SG_GUI_POS_CURRENT_IN = 0.3f + 0.01f * (float) c.sync; // a new label every case
        chain.root->Send_Label_Value_for_this_sg (node, false, false);
        Posts posts;
        posts.take (*chain.root);
        auto labels = posts.with_code (521);
        ASSERT_EQ (labels.size(), 1u) << "sync " << c.sync;
        EXPECT_EQ (node->data->last_label_code, c.code) << "sync " << c.sync;
        EXPECT_EQ (text_of (labels[0]), label_text (c.code, node->data->SG_GUI_POS_CURRENT_IN).toStdString())
            << "sync " << c.sync;
    }
}

TEST_F (LabelFeed, LabelSourceInASlotGivesTheValue)
{
    chain.add_slot_chain();
    Engine_FX_Chain* second = chain.add_slot_chain();
    SG* slotNode = (*second->FX->sg_list)[2];
    slotNode->data->SG_GUI_POS_CURRENT_IN = 0.8f;

    node->data->CONNECTED_TO_CHILD_FX_LABEL_LV = -1;
    node->data->CONNECTED_TO_CHILD_FX_LABEL_FX = 1;
    node->data->CONNECTED_TO_CHILD_FX_LABEL_SG = 2;
    chain.root->Send_Label_Value_for_this_sg (node, false, false);
    Posts posts;
    posts.take (*chain.root);
    auto labels = posts.with_code (521);
    ASSERT_EQ (labels.size(), 1u);
    EXPECT_EQ (node->data->last_label_value, 0.8f);
    EXPECT_EQ (text_of (labels[0]), label_text (7, 0.8f).toStdString());

    // A label source that does not exist leaves the node's own value.
    node->data->CONNECTED_TO_CHILD_FX_LABEL_FX = 5;
    chain.root->Send_Label_Value_for_this_sg (node, false, false);
    EXPECT_EQ (node->data->last_label_value, 0.25f);
}

TEST_F (LabelFeed, NodeWithoutMasterCopyRemembersItsLabelButPostsNothing)
{
    struct Case
    {
        const char* name;
        bool connected;
        bool copyExcluded;
    };
    const Case cases[] = { { "not connected", false, false }, { "only an excluded copy", true, true } };
    for (const auto& c : cases)
    {
        node->data->SG_IS_CONNECTED_TO_MASTER = c.connected;
        copy->data->excluded = c.copyExcluded;
        node->data->SG_GUI_POS_CURRENT_IN += 0.1f;
        EXPECT_FALSE (send_once()) << c.name;
        EXPECT_EQ (node->data->last_label_value, node->data->SG_GUI_POS_CURRENT_IN) << c.name;
    }
}

TEST_F (LabelFeed, MasterLabelPostFreesItsTextOnEveryPath)
{
    struct Case
    {
        const char* name;
        int level, generator;     // ids asked for (rack 0, effect 0)
        bool noText;
        int cachedPosition;       // -2: worked out by the call
        bool expectPost;
        bool expectText;
    };
    SG* deep = chain.add_source (600, 20); // outside the cache: found by a scan
    chain.add_master (deep);               // position 2
    const Case cases[] = {
        { "posted with text", 3, 2, false, -2, true, true },
        { "posted without text", 3, 2, true, -2, true, false },
        { "no such knob", 4, 4, false, -2, false, false },
        { "no such knob, no text", 4, 5, true, -2, false, false },
        { "stale cached position, no such knob", 5, 1, false, 9, false, false },
        { "uncached ids", 600, 20, false, -2, true, true },
    };
    for (const auto& c : cases)
    {
        if (c.level < Engine_FX_Chain::kLevels && c.generator < Engine_FX_Chain::kCachedGenerators)
            chain.root->sg_lookup[1][c.level][c.generator] = c.cachedPosition;
        chain.root->FX_SG_MASTER_KNOB_send_Label_Value_to_GUI (0, c.level, 0, c.generator, c.noText,
                                                               new_text ("12.5 %"), true, false);
        Posts posts;
        posts.take (*chain.root);
        auto labels = posts.with_code (521);
        ASSERT_EQ (labels.size(), c.expectPost ? 1u : 0u) << c.name;
        if (! c.expectPost)
            continue;
        EXPECT_EQ (labels[0]->id1, c.level) << c.name;
        EXPECT_EQ (labels[0]->id3, c.generator) << c.name;
        EXPECT_EQ (labels[0]->i1, 1) << c.name;
        EXPECT_EQ (text_of (labels[0]), c.expectText ? std::string ("12.5 %") : std::string()) << c.name;
    }
    EXPECT_EQ (chain.root->sg_lookup[1][3][2], 1);  // remembered for the next call
    EXPECT_EQ (chain.root->sg_lookup[1][4][4], -1); // "none" is remembered too
}

TEST_F (LabelFeed, StaleCachedMasterPositionIsLookedUpAgain)
{
    chain.root->MASTER_SG_LIST->push_back (nullptr);
    struct Case
    {
        const char* name;
        int cached;
    };
    const Case cases[] = { { "names the excluded fixed element", 0 }, { "names an empty place", 2 },
                           { "beyond the list", 9 } };
    for (const auto& c : cases)
    {
        chain.root->sg_lookup[1][3][2] = c.cached;
        chain.root->FX_SG_MASTER_KNOB_send_Label_Value_to_GUI (0, 3, 0, 2, false, new_text ("x"), false, false);
        Posts posts;
        posts.take (*chain.root);
        auto labels = posts.with_code (521);
        ASSERT_EQ (labels.size(), 1u) << c.name;
        EXPECT_EQ (labels[0]->i0, 1) << c.name;
        EXPECT_EQ (chain.root->sg_lookup[1][3][2], 1) << c.name;
    }
}

TEST_F (LabelFeed, LongTextIsCutTo127BytesOnAWholeCharacter)
{
    struct Case
    {
        int asciiBytes;          // leading ASCII bytes
        const char* character;   // then this character, repeated
        size_t expectedBytes;    // length of the posted text
    };
    const Case cases[] = {
        { 126, "\xC3\xA9", 126 },     // byte 127 would be the second byte of U+00E9
        { 125, "\xC3\xA9", 127 },     // the cut falls between two characters
        { 125, "\xE2\x82\xAC", 125 }, // U+20AC spans bytes 125..127
        { 127, "", 127 },             // exactly 127 bytes: nothing cut
    };
    for (const auto& c : cases)
    {
        std::string source (c.asciiBytes, 'a');
        for (int k = 0; k < 20 && c.character[0] != 0; ++k)
            source += c.character;
        auto* text = new char[source.size() + 1];
        std::memcpy (text, source.c_str(), source.size() + 1);

        chain.root->FX_SG_MASTER_KNOB_send_Label_Value_to_GUI (0, 3, 0, 2, false, text, false, false);
        Posts posts;
        posts.take (*chain.root);
        auto labels = posts.with_code (521);
        ASSERT_EQ (labels.size(), 1u);
        const std::string posted = text_of (labels[0]);
        EXPECT_EQ (posted, source.substr (0, c.expectedBytes)) << c.asciiBytes << " ASCII bytes";
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (posted.c_str(), (int) posted.size()));
    }
}
