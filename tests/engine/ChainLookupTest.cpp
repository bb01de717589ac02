// Finding generators by their ids: slot generators by a negative level, list nodes through the
// lookup cache, and levels or indices beyond the cache by a scan that never touches another row.

#include "ChainTestSupport.h"

#include <gtest/gtest.h>

using chain_test::node;
using chain_test::Root;

TEST (ChainLookup, NegativeLevelNamesAGeneratorOfAChildsSlot)
{
    Root root;
    root.add_slot (1);
    root.add_slot (8);
    auto* third = root.add_slot (69); // five parameters
    ASSERT_EQ (third->FX->sg_list->size(), 5u);
    auto& list = *third->FX->sg_list;

    struct Case
    {
        int rack, effect, generator;
        SG* expected;
    };
    const Case cases[] = {
        { 0, 2, 99, list[4] },   // the index is limited to the slot's generators
        { 0, 2, 3, list[3] },
        { 7, 2, 1, list[1] },    // the rack is not compared
        { 0, 2, -4, list[0] },
        { 0, 3, 0, nullptr },    // no fourth child
        { 0, -1, 0, nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ (root.chain->get_SG (c.rack, -1, c.effect, c.generator), c.expected)
            << c.effect << " " << c.generator;

    // A child without slot names nothing.
    root.chain->CHILD_LIST->push_back (new Engine_FX_Chain (0, -1, 3, chain_test::curves(), &root.pool, nullptr));
    EXPECT_EQ (root.chain->get_SG (0, -1, 3, 0), nullptr);
}

TEST (ChainLookup, ListNodeIsCachedByLevelAndIndex)
{
    Root root;
    auto& chain = *root.chain;
    for (int g = 0; g < 43; ++g)
        chain.SG_LIST->push_back (node (27, g));
    SG* expected = (*chain.SG_LIST)[2];

    EXPECT_EQ (chain.sg_lookup[0][27][2], -2);
    EXPECT_EQ (chain.get_SG (0, 27, 0, 2), expected);
    EXPECT_EQ (chain.sg_lookup[0][27][2], 2);
    EXPECT_EQ (chain.get_SG (0, 27, 0, 2), expected);
    EXPECT_EQ (chain.get_SG (0, 27, 0, 43), nullptr); // not below the list's length
    EXPECT_EQ (chain.get_SG (0, 27, 1, 3), nullptr);  // effect index compared
    EXPECT_EQ (chain.sg_lookup[0][27][3], -1);
    EXPECT_EQ (chain.get_SG (1, 27, 0, 4), nullptr);  // rack compared
}

// Index 20 on level 0 would be entry 4 of level 1's row, level 600 beyond the table: both are
// found by a scan and leave every cache entry alone.
TEST (ChainLookup, LevelsAndIndicesBeyondTheCacheAreScanned)
{
    Root root;
    auto& chain = *root.chain;
    for (int g = 0; g < 30; ++g)
        chain.SG_LIST->push_back (node (0, g));
    auto* high = node (600, 7);
    auto* last = node (511, 15);
    chain.SG_LIST->push_back (high);
    chain.SG_LIST->push_back (last);

    struct Case
    {
        int level, generator;
        SG* expected;
    };
    const Case cases[] = {
        { 0, 20, (*chain.SG_LIST)[20] },
        { 0, 16, (*chain.SG_LIST)[16] },
        { 600, 7, high },
        { 700, 7, nullptr },
        { 511, 15, last }, // the last cached entry
    };
    for (const auto& c : cases)
        EXPECT_EQ (chain.get_SG (0, c.level, 0, c.generator), c.expected) << c.level << " " << c.generator;

    int touched = 0;
    for (int l = 0; l < Engine_FX_Chain::kLevels; ++l)
        for (int g = 0; g < Engine_FX_Chain::kCachedGenerators; ++g)
            touched += chain.sg_lookup[0][l][g] != -2 ? 1 : 0;
    EXPECT_EQ (touched, 1); // only level 511, index 15
    EXPECT_EQ (chain.sg_lookup[0][511][15], 31);
    EXPECT_EQ (chain.sg_lookup[0][1][4], -2);
}

TEST (ChainLookup, MasterPositionSkipsExcludedCopies)
{
    Root root;
    auto& chain = *root.chain;
    auto* excluded = node (3, 1);
    excluded->data->excluded = true;
    auto* knob = node (3, 1);
    *chain.MASTER_SG_LIST = { excluded, knob };
    EXPECT_EQ (chain.find_MASTER_SG_position (0, 3, 0, 1), 1);
    EXPECT_EQ (chain.sg_lookup[1][3][1], 1);
    EXPECT_EQ (chain.find_MASTER_SG_position (0, 3, 0, 2), -1);
    EXPECT_EQ (chain.find_MASTER_SG_position (0, 900, 0, 40), -1);
}

// A position cached before the list changed is looked up again instead of naming another node.
TEST (ChainLookup, StaleCachedPositionIsLookedUpAgain)
{
    Root root;
    auto& chain = *root.chain;
    auto* a = node (1, 0);
    auto* b = node (1, 1);
    *chain.SG_LIST = { a, b };
    EXPECT_EQ (chain.get_SG (0, 1, 0, 1), b);
    std::swap ((*chain.SG_LIST)[0], (*chain.SG_LIST)[1]);
    EXPECT_EQ (chain.get_SG (0, 1, 0, 1), b);
    chain.SG_LIST->pop_back();
    EXPECT_EQ (chain.get_SG (0, 1, 0, 0), nullptr); // index 0 is below the length 1, node a is gone
    delete a;
}
