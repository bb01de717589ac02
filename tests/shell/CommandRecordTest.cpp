/*
 * Checks the life of a command record from posting to freeing. Tests queue records through a
 * Poster, move them into a vector with fill_all_posts and hand that vector to KALB_free_all, so
 * whoever drains the queue owns the records with their text and payloads. Other tests skip the
 * queue and attach payload and deleter pairs to a record directly, to see who frees what. The
 * deleter tests share two globals that they reset before counting.
 */
#include "ShellTestSupport.h"
#include "engine/chain/ChainPayloads.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace shell_test;

namespace
{
// Gives a test a posting queue of its own without the cost of constructing a KALBAudioProcessor.
class Poster : public POST_COMMAND
{
};

// Makes a heap copy because a record frees its text along with itself; a string literal handed
// over directly could not be freed.
char* text_of (const char* s)
{
    return COMMAND_POST_copy_text (s, 512);
}
} // namespace

// The ids and ints all differ, so two swapped arguments would show up. This post has no argument
// for i3 and f3, which must therefore read 0.
TEST (CommandRecord, PostFillsEveryFieldAndSetsPending)
{
    Poster poster;
    int object = 0;
    poster.___POST (true, 1010, false, 1, 2, 3, 4, 0.5f, 1.5f, 2.5f, 7, 8, 9, COMMAND_POST_borrowed (&object),
                    text_of ("path"));
    std::vector<COMMAND_POST*> out;
    poster.fill_all_posts (&out);
    ASSERT_EQ (out.size(), 1u);
    const auto& r = *out[0];
    EXPECT_TRUE (r.sender);
    EXPECT_EQ (r.code, 1010);
    EXPECT_TRUE (r.pending);
    EXPECT_EQ (std::vector<int> ({ r.id0, r.id1, r.id2, r.id3, r.i0, r.i1, r.i2, r.i3 }),
               (std::vector<int> { 1, 2, 3, 4, 7, 8, 9, 0 }));
    EXPECT_EQ (std::vector<float> ({ r.f0, r.f1, r.f2, r.f3 }), (std::vector<float> { 0.5f, 1.5f, 2.5f, 0.0f }));
    EXPECT_EQ (r.payload, &object);
    EXPECT_STREQ (r.text, "path");
    EXPECT_EQ (r.payload2, nullptr);
    // Detaches the local int before the records are freed. It was posted as borrowed and has no
    // deleter, so clearing the slot loses nothing.
    out[0]->payload = nullptr;
    KALB_free_all (out);
}

TEST (CommandRecord, FillAllPostsPassesKnownCodesInOrderAndEmptiesTheQueue)
{
    Poster poster;
    std::vector<COMMAND_POST*> out;
    poster.fill_all_posts (&out);
    EXPECT_TRUE (out.empty());

    // 1069 and 501 are the two codes that get dropped, although their neighbours 1068 and 502
    // pass. Five posts therefore give three records, in posting order.
    for (int code : { 502, 1068, 1069, 501, 566 })
        poster.___POST (false, code, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, text_of ("t"));
    poster.fill_all_posts (&out);
    ASSERT_EQ (out.size(), 3u);
    EXPECT_EQ (out[0]->code, 502);
    EXPECT_EQ (out[1]->code, 1068);
    EXPECT_EQ (out[2]->code, 566);
    // Dropped records leave the queue as well; they do not wait for the next call.
    EXPECT_EQ (poster.get_post_count(), 0);
    KALB_free_all (out);
}

// Code, ids and the true third argument are the same in both posts. That would merge in
// ___POST_4VALUE, but here it must leave two records.
TEST (CommandRecord, PlainPostNeverMerges)
{
    Poster poster;
    for (int i = 0; i < 2; ++i)
        poster.___POST (false, 509, true, 1, 2, 3, 4, (float) i, 0, 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ (poster.get_post_count(), 2);
    std::vector<COMMAND_POST*> out;
    poster.fill_all_posts (&out);
    KALB_free_all (out);
}

// The third argument switches merging on. With false, a post is appended even if code and ids
// match, which is how two records with ids 0, 1, 2, 3 come to be queued beside one with 0, 1, 2,
// 9.
TEST (CommandRecord, FourValuePostMergesIntoFirstPendingRecordWithSameCodeAndIds)
{
    Poster poster;
    // The raw pointer is kept only to compare identity after the merge; the record owns the shape.
    auto* firstShape = new KALB_SHAPE_Store();
    poster.___POST_4VALUE (false, 514, false, 0, 1, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1,
                           COMMAND_POST_owned (firstShape),
                           text_of ("a"), nullptr);
    poster.___POST_4VALUE (false, 514, false, 0, 1, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, nullptr, text_of ("b"), nullptr);
    poster.___POST_4VALUE (false, 514, false, 0, 1, 2, 9, 3, 3, 3, 3, 3, 3, 3, 3, nullptr, nullptr, nullptr);

    // Merge: the first match takes floats, ints and text; its payload stays, the new one is not kept.
    poster.___POST_4VALUE (true, 514, true, 0, 1, 2, 3, 5, 6, 7, 8, 15, 16, 17, 18,
                           COMMAND_POST_owned (new KALB_SHAPE_Store()), text_of ("merged"),
                           COMMAND_POST_owned (new KALB_KNOB_ANIMATION()));
    // The merging post updated a queued record, so no fourth one was added.
    EXPECT_EQ (poster.get_post_count(), 3);

    std::vector<COMMAND_POST*> out;
    poster.fill_all_posts (&out);
    ASSERT_EQ (out.size(), 3u);
    EXPECT_EQ (std::vector<float> ({ out[0]->f0, out[0]->f1, out[0]->f2, out[0]->f3 }),
               (std::vector<float> { 5, 6, 7, 8 }));
    EXPECT_EQ (std::vector<int> ({ out[0]->i0, out[0]->i1, out[0]->i2, out[0]->i3 }),
               (std::vector<int> { 15, 16, 17, 18 }));
    EXPECT_STREQ (out[0]->text, "merged");
    EXPECT_EQ (out[0]->payload, firstShape);
    EXPECT_EQ (out[0]->payload2, nullptr);
    // The merging post passed true as sender, but the record keeps the value it was first posted
    // with.
    EXPECT_FALSE (out[0]->sender);
    EXPECT_STREQ (out[1]->text, "b"); // only the first match
    EXPECT_EQ (out[1]->f0, 2.0f);
    EXPECT_EQ (out[2]->f0, 3.0f);
    KALB_free_all (out);
}

TEST (CommandRecord, DeleterFreesOwnedPayloadsAndTextAndNullsTheSlot)
{
    int notOwned = 42;
    // The pairs in this table free nothing by themselves. Each must be attached to exactly one
    // record, since a second attachment would free the same object twice.
    struct Case
    {
        int code;
        COMMAND_PAYLOAD payload;
        COMMAND_PAYLOAD payload2;
    };
    // Memory from new[] needs the array form of the deleter, because a plain delete on it is
    // undefined behaviour. The element list has its own payload maker.
    const Case cases[] = {
        { 504, COMMAND_POST_owned (new KALB_SHAPE_Store()), nullptr },
        { 514, COMMAND_POST_owned (new KALB_SHAPE_Store()), COMMAND_POST_owned (new KALB_KNOB_ANIMATION()) },
        { 1043, COMMAND_POST_owned_array (new int32_t[3]), nullptr },
        { 540, COMMAND_POST_owned (new SG()), nullptr },
        { 562, COMMAND_POST_owned (new SG_EDITOR_PROPERTY_SNAPSHOT()), nullptr },
        { 512, FFX_Element_List_payload (new FFX_Element_List { new FFX_Element() }), nullptr },
        // Not owned (no deleter): left alone.
        { 505, COMMAND_POST_borrowed (&notOwned), COMMAND_POST_borrowed (&notOwned) },
        { 1003, COMMAND_POST_borrowed (&notOwned), COMMAND_POST_borrowed (&notOwned) },
    };
    for (const auto& c : cases)
    {
        auto* record = make_record (c.code);
        COMMAND_POST_attach (*record, c.payload);
        COMMAND_POST_attach2 (*record, c.payload2);
        record->text = text_of ("freed with the record");
        COMMAND_POST_free (&record);
        EXPECT_EQ (record, nullptr) << c.code;
    }
    EXPECT_EQ (notOwned, 42);

    // Null is accepted at both levels: a slot that holds no record, and no slot at all.
    COMMAND_POST* none = nullptr;
    COMMAND_POST_free (&none);
    COMMAND_POST_free (nullptr);
    KALBAudioProcessor::COMMAND_POST_delete_AP (nullptr);
}

namespace
{
int deleter_calls = 0;
void* deleted_payload = nullptr;

// Only notes the call and frees nothing, so the tests can use local ints as payloads.
void count_deletion (void* payload)
{
    ++deleter_calls;
    deleted_payload = payload;
}
} // namespace

// Both slots are freed independently: the same token attached twice gives two calls. A deleter
// whose payload is null gives none.
TEST (CommandRecord, FreeingCallsTheAttachedDeleterOnceAndOnlyOnAPayload)
{
    int token = 0;
    struct Case
    {
        const char* what;
        COMMAND_PAYLOAD payload;
        COMMAND_PAYLOAD payload2;
        bool taken; // a receiver kept the payload and nulled it
        int calls;
    };
    const Case cases[] = {
        { "owned payload", { &token, count_deletion }, nullptr, false, 1 },
        { "owned second payload", nullptr, { &token, count_deletion }, false, 1 },
        { "both owned", { &token, count_deletion }, { &token, count_deletion }, false, 2 },
        { "borrowed payload", COMMAND_POST_borrowed (&token), COMMAND_POST_borrowed (&token), false, 0 },
        { "deleter without a payload", { nullptr, count_deletion }, { nullptr, count_deletion }, false, 0 },
        { "payload taken by the receiver", { &token, count_deletion }, nullptr, true, 0 },
    };
    for (const auto& c : cases)
    {
        deleter_calls = 0;
        deleted_payload = nullptr;
        auto* record = COMMAND_POST_new();
        record->code = 1012;
        COMMAND_POST_attach (*record, c.payload);
        COMMAND_POST_attach2 (*record, c.payload2);
        // Only the payload is nulled while its deleter stays attached, which is the state a
        // receiver leaves behind when it keeps the object.
        if (c.taken)
            record->payload = nullptr;
        COMMAND_POST_free (&record);
        EXPECT_EQ (deleter_calls, c.calls) << c.what;
        // With no expected call the pointer must still be null from the reset above.
        EXPECT_EQ (deleted_payload, c.calls > 0 ? &token : nullptr) << c.what;
    }

    // A record taken from the pool again carries no deleter of its earlier use.
    auto* reused = COMMAND_POST_new();
    EXPECT_EQ (reused->payload_free, nullptr);
    EXPECT_EQ (reused->payload2_free, nullptr);
    COMMAND_POST_free (&reused);
}

// The second post matches the first in code and ids and asks for merging, so its payload has no
// record to live in.
TEST (CommandRecord, MergedPostFreesItsNewPayloadsWithTheirOwnDeleters)
{
    int kept = 0, discarded = 0;
    deleter_calls = 0;
    deleted_payload = nullptr;
    Poster poster;
    poster.___POST_4VALUE (false, 514, false, 0, 1, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, { &kept, count_deletion }, nullptr,
                           nullptr);
    poster.___POST_4VALUE (false, 514, true, 0, 1, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, { &discarded, count_deletion },
                           nullptr, nullptr);
    // The unwanted payload is freed during the post itself, before the queue is drained.
    EXPECT_EQ (deleter_calls, 1);
    EXPECT_EQ (deleted_payload, &discarded);

    std::vector<COMMAND_POST*> out;
    poster.fill_all_posts (&out);
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0]->payload, &kept);
    KALB_free_all (out);
    // The kept payload follows only when its record is freed, which brings the total to two.
    EXPECT_EQ (deleter_calls, 2);
    EXPECT_EQ (deleted_payload, &kept);
}

// The capacity counts the terminator, so 600 characters cut to 512 leave 511. The caller owns the
// copy and releases it with delete[].
TEST (CommandRecord, CopiedTextIsCutToCapacityOnAWholeCharacter)
{
    const std::string longText (600, 'x');
    char* cut = COMMAND_POST_copy_text (longText.c_str(), 512);
    EXPECT_EQ (std::strlen (cut), 511u);
    delete[] cut;

    // 510 ASCII bytes then a 3-byte character: it does not fit whole into 511 bytes.
    const std::string wide = std::string (510, 'a') + "\xe2\x82\xac";
    // The text is 510 + 3 = 513 bytes long. One byte would still fit after the ASCII part, but it
    // stays unused rather than holding a third of a character.
    cut = COMMAND_POST_copy_text (wide.c_str(), 512);
    EXPECT_EQ (std::string (cut), std::string (510, 'a'));
    delete[] cut;

    cut = COMMAND_POST_copy_text ("short", 512);
    EXPECT_STREQ (cut, "short");
    delete[] cut;
    // A post without text thus keeps a null text pointer instead of an empty string.
    EXPECT_EQ (COMMAND_POST_copy_text (nullptr, 512), nullptr);
}

TEST (CommandRecord, QueueFreesWhatIsLeftAtItsEnd)
{
    // Left to the owner's end, queued records and their payloads go with the queue (no leak).
    Poster poster;
    poster.___POST (false, 504, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    COMMAND_POST_owned (new KALB_SHAPE_Store()),
                    text_of ("x"));
    // The record is still queued here, and the test ends without draining it, so the destructor
    // has to do the freeing.
    EXPECT_EQ (poster.get_post_count(), 1);
}
