// The master knob feed: values, shapes and animation of the master knobs (514) and redraws (515).

#include "FeedsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace feeds_test;

namespace
{
// Feeds one knob to the display: a source node with a master copy. A test sets values and flags on
// the source, and run lets the root visit the nodes, refresh the copy and post what differs from
// the last_sent values. A visit spends the flags, so a test raises them again before it expects
// another visit.
struct KnobFeed : ::testing::Test
{
    RootChain chain;
    SG* knob = nullptr;  // source node at level 2, generator 1
    SG* copy = nullptr;  // its master copy, at position 1 behind a fixed element

    void SetUp() override
    {
        // Added first, so the copy lands at position 1. The tests expect that number in i0.
        chain.add_fixed_element();
        knob = chain.add_source (2, 1);
        copy = chain.add_master (knob);
        // Three different values, so a record that mixes up in, out and follow is noticed.
        set_values (knob, 0.4f, 0.6f, 0.55f);
        knob->data->SG_GRID_X = 8;
        knob->data->SG_GRID_Y = 4;
    }

    static void set_values (SG* node, float in, float out, float follow)
    {
        node->data->SG_GUI_POS_CURRENT_IN = in;
        node->data->SG_GUI_POS_CURRENT_OUT = out;
        node->data->SG_GUI_POS_FOLLOW_OUT = follow;
    }

    // The records of one feed run.
    void run (Posts& posts, juce::AudioPlayHead::CurrentPositionInfo* position = nullptr)
    {
        // Only the records of this run remain in Posts, so a test can count them run by run.
        posts.clear();
        chain.root->Update_Knobs_in_SG_CHAIN (position);
        posts.take (*chain.root);
    }

    // Marks every source node for a full resend, as the block road's resend countdown asks for.
    void mark_all_for_resend()
    {
        for (SG* n : *chain.root->SG_LIST)
        {
            // -1 matches none of the values used here, so the comparison with the last post finds
            // a difference for each node. The changed flag is needed too, since without flags a
            // plain knob is not visited.
            n->data->last_sent_in = n->data->last_sent_out = n->data->last_sent_follow = -1.0f;
            n->data->changed = true;
            // Nodes shown as a shape need their shape sent again as well, not just their values.
            if (n->data->SG_GUI_SHOWS_AS == 5)
                n->data->morph_changed = true;
        }
    }
};
} // namespace

// The changed flag only leads to a visit; the comparison with the last values sent decides about
// the post. So the same flag gives a record, then none, then one again after the input moves from
// 0.4 to 0.45.
TEST_F (KnobFeed, ChangedKnobIsPostedOnceWithItsValues)
{
    Posts posts;
    knob->data->last_sent_follow = 0.0f; // a knob sent before: its follow out stays as it is
    knob->data->changed = true;
    run (posts);
    auto knobs = posts.with_code (514);
    ASSERT_EQ (knobs.size(), 1u);
    const COMMAND_POST& r = *knobs[0];
    EXPECT_FALSE (r.sender);
    EXPECT_EQ (r.id0, 0);
    EXPECT_EQ (r.id1, 2);
    EXPECT_EQ (r.id2, 0);
    EXPECT_EQ (r.id3, 1);
    EXPECT_EQ (r.f0, 0.4f);
    EXPECT_EQ (r.f1, 0.6f);
    EXPECT_EQ (r.f2, 0.55f);
    EXPECT_EQ (r.f3, 0.0f);
    // The place of the copy in the master list, behind the fixed element. The two numbers after it
    // are the source's grid, 8 by 4.
    EXPECT_EQ (r.i0, 1);
    EXPECT_EQ (r.i1, 8);
    EXPECT_EQ (r.i2, 4);
    EXPECT_EQ (r.i3, 1);
    EXPECT_EQ (r.payload, nullptr);
    EXPECT_EQ (r.payload2, nullptr);
    EXPECT_EQ (r.text, nullptr);

    // The copy carries the source's values; the flags are spent.
    EXPECT_EQ (copy->data->SG_GUI_POS_CURRENT_IN, 0.4f);
    EXPECT_EQ (copy->data->SG_GUI_POS_CURRENT_OUT, 0.6f);
    EXPECT_EQ (copy->data->SG_GUI_POS_FOLLOW_OUT, 0.55f);
    EXPECT_FALSE (knob->data->changed);

    // The evaluator flags it again with the same values: nothing new to post.
    knob->data->changed = true;
    run (posts);
    EXPECT_EQ (posts.count (514), 0);

    // A new value is posted.
    knob->data->changed = true;
    knob->data->SG_GUI_POS_CURRENT_IN = 0.45f;
    run (posts);
    ASSERT_EQ (posts.count (514), 1);
    EXPECT_EQ (posts.with_code (514)[0]->f0, 0.45f);
}

TEST_F (KnobFeed, KnobWithoutFlagsIsNotPostedAndKeepsItsState)
{
    Posts posts;
    // 0.1 against the present 0.4 would be worth a post, so an empty queue shows that the node was
    // not visited at all.
    knob->data->last_sent_in = 0.1f; // values differ from the last post, but nothing flagged them
    const float copied = copy->data->SG_GUI_POS_CURRENT_IN;
    run (posts);
    EXPECT_TRUE (posts.records.empty());
    EXPECT_EQ (knob->data->last_sent_in, 0.1f);
    EXPECT_EQ (copy->data->SG_GUI_POS_CURRENT_IN, copied);
    // Shows that the copy really was out of date. Without this the check above would also pass if
    // the values had been equal from the start.
    EXPECT_NE (copied, knob->data->SG_GUI_POS_CURRENT_IN);
}

// Three ways for a node to have no place among the masters. Its flags must go all the same, or
// they would stay raised and act later.
TEST_F (KnobFeed, NodesWithoutAMasterPlaceAreSkippedAndTheirFlagsCleared)
{
    struct Case
    {
        const char* name;
        bool isMaster;
        bool connected;
        bool copyExcluded;
    };
    const Case cases[] = {
        { "a master copy itself", true, true, false },
        { "not connected to a master", false, false, false },
        { "its copy is excluded", false, true, true },
    };
    for (const auto& c : cases)
    {
        // Drops the master position cached for level 2, generator 1, so no case can use what an
        // earlier one found.
        chain.root->sg_lookup[1][2][1] = -2;
        knob->data->SG_IS_MASTER = c.isMaster;
        knob->data->SG_IS_CONNECTED_TO_MASTER = c.connected;
        copy->data->excluded = c.copyExcluded;
        knob->data->changed = knob->data->morph_changed = knob->data->feed_request = true;
        Posts posts;
        run (posts);
        EXPECT_TRUE (posts.records.empty()) << c.name;
        EXPECT_FALSE (knob->data->changed || knob->data->morph_changed || knob->data->feed_request) << c.name;
        // Still -1, so the values do not count as sent and the knob can be posted once it has a
        // place.
        EXPECT_EQ (knob->data->last_sent_in, -1.0f) << c.name;
    }
}

// A resend needs no new values: resetting the last_sent values and raising the flag is enough. The
// second run posts nothing because the first one spent both.
TEST_F (KnobFeed, ResendMarksPostEveryKnobAgain)
{
    SG* second = chain.add_source (2, 2);
    chain.add_master (second);
    set_values (second, 0.1f, 0.2f, 0.3f);
    Posts posts;
    mark_all_for_resend();
    run (posts);
    EXPECT_EQ (posts.count (514), 2);
    run (posts);
    EXPECT_EQ (posts.count (514), 0);

    // Each tick of the countdown marks everything again, so unchanged knobs are posted again.
    for (int tick = 0; tick < 3; ++tick)
    {
        mark_all_for_resend();
        run (posts);
        auto knobs = posts.with_code (514);
        ASSERT_EQ (knobs.size(), 2u) << "tick " << tick;
        // The records come in the order of the source list, and i0 gives the positions of the two
        // copies, 1 and 2.
        EXPECT_EQ (knobs[0]->i0, 1);
        EXPECT_EQ (knobs[1]->i0, 2);
        EXPECT_EQ (knobs[1]->f0, 0.1f);
    }
}

// last_sent_follow keeps its initial value here, which marks the knob as never sent. The follow of
// 0.55 from SetUp is then replaced by the out value 0.6, in the node as well as in the record.
// Tests that want to keep 0.55 set last_sent_follow to 0 first.
TEST_F (KnobFeed, FirstFeedSetsTheFollowOutOfANeverSentKnobToItsOut)
{
    Posts posts;
    knob->data->changed = true;
    run (posts);
    ASSERT_EQ (posts.count (514), 1);
    EXPECT_EQ (knob->data->SG_GUI_POS_FOLLOW_OUT, 0.6f);
    EXPECT_EQ (posts.with_code (514)[0]->f2, 0.6f);
    EXPECT_EQ (knob->data->last_sent_follow, 0.6f);
}

TEST_F (KnobFeed, FollowValueComesFromTheDisplayFeedTheFollowNodeOrTheKnob)
{
    SG* followed = chain.add_source (5, 0);
    followed->data->SG_GUI_POS_FOLLOW_OUT = 0.77f;

    struct Case
    {
        const char* name;
        bool feedFlag;
        int lastEntry;
        int showsAs;
        bool withFollowNode;
        float expected;
        float expectedF3;
    };
    // The display feed comes first, then the follow node, then the knob's own follow out. The
    // follow node counts for shows-as 1 and 5 but not for 2. f3 is 1 for a followed node and for
    // feed entry 1, otherwise 0.
    const Case cases[] = {
        { "own follow out", false, 0, 0, false, 0.55f, 0.0f },
        { "follow node", false, 0, 1, true, 0.77f, 1.0f },
        { "follow node of a shape knob", false, 0, 5, true, 0.77f, 1.0f },
        { "shows-as 2 has no follow node", false, 0, 2, true, 0.55f, 0.0f },
        { "display feed, entry 1 written last", true, 1, 0, true, 0.31f, 1.0f },
        { "display feed, entry 0 written last", true, 0, 0, false, 0.21f, 0.0f },
    };
    for (const auto& c : cases)
    {
        // Marks the knob as sent before, and with a value that no case expects, so each case has a
        // new follow value to post.
        knob->data->last_sent_follow = 0.0f;
        knob->data->SG_GUI_POS_FOLLOW_OUT = 0.55f;
        knob->data->SG_GUI_SHOWS_AS = c.showsAs;
        knob->data->CONNECTED_TO_CHILD_GUI_FOLLOW_LV = c.withFollowNode ? 5 : -1;
        knob->data->CONNECTED_TO_CHILD_GUI_FOLLOW_SG = c.withFollowNode ? 0 : -1;
        knob->data->display_feed_flags[0] = c.feedFlag;
        knob->data->display_feed_last = c.lastEntry;
        // An entry of the feed takes three floats and its value is the second one: index 1 for
        // entry 0 and index 4 for entry 1.
        knob->data->display_feed[1] = 0.21f;
        knob->data->display_feed[4] = 0.31f;
        knob->data->changed = true;
        Posts posts;
        run (posts);
        auto knobs = posts.with_code (514);
        ASSERT_EQ (knobs.size(), 1u) << c.name;
        EXPECT_EQ (knobs[0]->f2, c.expected) << c.name;
        EXPECT_EQ (knobs[0]->f3, c.expectedF3) << c.name;
        EXPECT_EQ (knob->data->last_sent_follow, c.expected) << c.name;
    }
}

// A followed node that moves does not raise a flag on the knob that follows it, so such a knob has
// to be looked at in each run. The comparison with the last follow value keeps it from posting
// each time.
TEST_F (KnobFeed, KnobWithAFollowNodeIsVisitedWithoutFlags)
{
    SG* followed = chain.add_source (5, 0);
    knob->data->CONNECTED_TO_CHILD_GUI_FOLLOW_LV = 5;
    knob->data->CONNECTED_TO_CHILD_GUI_FOLLOW_SG = 0;
    // In and out match the present values, so the follow value is the only possible reason for the
    // record.
    knob->data->last_sent_in = 0.4f;
    knob->data->last_sent_out = 0.6f;
    knob->data->last_sent_follow = 0.0f;
    Posts posts;
    followed->data->SG_GUI_POS_FOLLOW_OUT = 0.9f;
    run (posts);
    ASSERT_EQ (posts.count (514), 1);
    EXPECT_EQ (posts.with_code (514)[0]->f2, 0.9f);
    run (posts);
    EXPECT_EQ (posts.count (514), 0); // the followed value did not move
}

// The change of the editor counter is a single request: the first knob visited takes it, gets an
// animation record and clears the flag, which leaves nothing for the second.
TEST_F (KnobFeed, EditorCounterChangeAnimatesTheFirstKnobOnly)
{
    SG* second = chain.add_source (2, 2);
    chain.add_master (second);
    for (SG* n : { knob, second })
    {
        // Both knobs count as fully sent, so values cannot cause a record and only the counter
        // can.
        n->data->last_sent_in = n->data->SG_GUI_POS_CURRENT_IN;
        n->data->last_sent_out = n->data->SG_GUI_POS_CURRENT_OUT;
        n->data->last_sent_follow = n->data->SG_GUI_POS_FOLLOW_OUT;
    }
    chain.root->editor_counter_changed = true;
    Posts posts;
    run (posts);
    auto knobs = posts.with_code (514);
    ASSERT_EQ (knobs.size(), 1u);
    EXPECT_EQ (knobs[0]->id3, 1);
    EXPECT_NE (knobs[0]->payload2, nullptr);
    EXPECT_FALSE (chain.root->editor_counter_changed);
}

// The feed holds two entries of position, value and strength one after the other. The record
// regroups them by kind: positions 0.1 and 0.3, values 0.2 and 0.4, strengths 1.5 and 0.0.
TEST_F (KnobFeed, AnimationRecordCopiesTheDisplayFeed)
{
    SG_DATA& d = *knob->data;
    const float feed[6] = { 0.1f, 0.2f, 1.5f, 0.3f, 0.4f, 0.0f };
    std::memcpy (d.display_feed, feed, sizeof (feed));
    d.display_feed_last = 1;
    d.display_feed_flags[0] = true;
    d.feed_request = true;
    juce::AudioPlayHead::CurrentPositionInfo position;
    position.isPlaying = true;
    Posts posts;
    run (posts, &position);
    auto knobs = posts.with_code (514);
    ASSERT_EQ (knobs.size(), 1u);
    ASSERT_NE (knobs[0]->payload2, nullptr);
    const auto& a = *static_cast<const KALB_KNOB_ANIMATION*> (knobs[0]->payload2);
    EXPECT_EQ (a.positions[0], 0.1f);
    EXPECT_EQ (a.positions[1], 0.3f);
    EXPECT_EQ (a.values[0], 0.2f);
    EXPECT_EQ (a.values[1], 0.4f);
    EXPECT_EQ (a.strengths[0], 1.5f);
    EXPECT_EQ (a.strengths[1], 0.0f);
    EXPECT_EQ (a.next_index, 0); // entry 1 was written last, so entry 0 comes next
    EXPECT_TRUE (a.feed_flag);
    EXPECT_TRUE (a.playing);
    EXPECT_EQ (a.spare, 0);

    // Without a position the record says "not playing".
    d.feed_request = true;
    run (posts);
    // None of the values changed since the first run, so a requested animation is reason enough
    // for a record.
    ASSERT_EQ (posts.count (514), 1);
    ASSERT_NE (posts.with_code (514)[0]->payload2, nullptr);
    EXPECT_FALSE (static_cast<const KALB_KNOB_ANIMATION*> (posts.with_code (514)[0]->payload2)->playing);
}

// With the values already sent, only the animation could cause a record. Positions and values of
// 0.001 count as quiet, and the strength of 2.0 does not alter that.
TEST_F (KnobFeed, QuietDisplayFeedGivesNoAnimation)
{
    SG_DATA& d = *knob->data;
    d.last_sent_in = 0.4f;
    d.last_sent_out = 0.6f;
    d.last_sent_follow = 0.55f;
    d.display_feed[0] = d.display_feed[1] = d.display_feed[3] = d.display_feed[4] = 0.001f;
    d.display_feed[2] = 2.0f; // strength is not part of the test
    d.feed_request = true;
    Posts posts;
    run (posts);
    EXPECT_EQ (posts.count (514), 0);
    // The request is spent although nothing was posted, so a quiet feed does not bring the knob
    // back in the next run.
    EXPECT_FALSE (d.feed_request);
}

// Shows both kinds of ownership. Normally the node keeps its morphed shape and the record carries
// a copy; with parameter 63 set the pending shape itself moves into the record.
TEST_F (KnobFeed, MorphedShapeTravelsAsACopyOrAsTheHandedOverShape)
{
    Posts posts;
    knob->data->last_sent_follow = 0.0f;

    // A copy of the morphed shape.
    knob->data->morph_changed = true;
    run (posts);
    ASSERT_EQ (posts.count (514), 1);
    auto* shape = static_cast<KALB_SHAPE_Store*> (posts.with_code (514)[0]->payload);
    ASSERT_NE (shape, nullptr);
    EXPECT_NE (shape, knob->SG_LFO_SHAPE_MORPHED);
    EXPECT_EQ (shape->segments.size(), knob->SG_LFO_SHAPE_MORPHED->segments.size());

    // With panel parameter 63 set the node's pending shape goes over and the node lets go of it.
    auto* pending = new KALB_SHAPE_Store (knob->SG_LFO_SHAPE_MORPHED);
    knob->pending_shape = pending;
    knob->data->FFX_PARAM[63] = 1.0f;
    knob->data->morph_changed = true;
    run (posts);
    // The values are the same as in the run before, so the shape alone is enough for a record.
    ASSERT_EQ (posts.count (514), 1);
    EXPECT_EQ (posts.with_code (514)[0]->payload, pending);
    // Had the node kept the pointer, node and receiver would both hold the same shape and could
    // both free it.
    EXPECT_EQ (knob->pending_shape, nullptr);

    // Nothing pending: no shape, and unchanged values post nothing.
    knob->data->morph_changed = true;
    run (posts);
    EXPECT_EQ (posts.count (514), 0);
}

TEST_F (KnobFeed, StarLabelSendsTheValueLabelAtEveryVisitUnlessShownAsShape)
{
    // The star is on the label of the master copy, while unit and value for the text come from the
    // source: unit 7 and 0.4.
    std::strcpy (copy->data->SG_FINAL_LABEL, "*Level");
    knob->data->SG_UNIT = 7;
    struct Case
    {
        int showsAs;
        int expected521;
    };
    // Shown as a shape, the knob has no value label to send, even with the star.
    const Case cases[] = { { 0, 1 }, { 5, 0 } };
    for (const auto& c : cases)
    {
        knob->data->SG_GUI_SHOWS_AS = c.showsAs;
        knob->data->last_label_code = -1; // no repeat damping in the way
        knob->data->changed = true;
        Posts posts;
        run (posts);
        ASSERT_EQ (posts.count (521), c.expected521) << "shows-as " << c.showsAs;
        if (c.expected521 == 1)
        {
            EXPECT_EQ (posts.with_code (521)[0]->i1, 1);
            EXPECT_EQ (std::string (posts.with_code (521)[0]->text), label_text (7, 0.4f).toStdString());
        }
    }
}

// redraw[1] asks for the redraw and redraw[0] is passed on in i1. The request needs none of the
// other flags, and it is cleared once posted, so the second run finds nothing.
TEST_F (KnobFeed, RedrawFlagPostsThePlaceOfTheKnob)
{
    // This node has no master copy. Its redraw is still posted, with -1 as the place.
    SG* lonely = chain.add_source (7, 3);
    lonely->data->redraw[1] = true;
    lonely->data->redraw[0] = false;
    knob->data->redraw[1] = true;
    knob->data->redraw[0] = true;
    Posts posts;
    run (posts);
    auto redraws = posts.with_code (515);
    ASSERT_EQ (redraws.size(), 2u);
    EXPECT_EQ (redraws[0]->id1, 2);
    EXPECT_EQ (redraws[0]->id3, 1);
    EXPECT_EQ (redraws[0]->i0, 1);
    EXPECT_EQ (redraws[0]->i1, 1);
    EXPECT_EQ (redraws[1]->id1, 7);
    EXPECT_EQ (redraws[1]->i0, -1);
    EXPECT_EQ (redraws[1]->i1, 0);
    EXPECT_FALSE (knob->data->redraw[1]);
    EXPECT_FALSE (lonely->data->redraw[1]);
    run (posts);
    EXPECT_EQ (posts.count (515), 0);
}

// The list now holds the fixed element, the copy and an empty place, and the cache points at the
// empty one. The feed has to notice this and find position 1 again instead of following the null
// entry.
TEST_F (KnobFeed, StaleCachedMasterPositionStillReachesTheCopy)
{
    chain.root->MASTER_SG_LIST->push_back (nullptr);
    chain.root->sg_lookup[1][2][1] = 2; // names the empty place
    auto* pending = KALB_SHAPE_Store::make_default_ramp();
    knob->pending_shape = pending;
    knob->data->FFX_PARAM[63] = 1.0f;
    knob->data->morph_changed = true;
    Posts posts;
    run (posts);
    auto knobs = posts.with_code (514);
    ASSERT_EQ (knobs.size(), 1u);
    EXPECT_EQ (knobs[0]->i0, 1);
    // The pending shape must arrive in the record too, and not be lost on the way past the wrong
    // place.
    EXPECT_EQ (knobs[0]->payload, pending);
    EXPECT_EQ (copy->data->SG_GUI_POS_CURRENT_IN, 0.4f);
}
