/*
 * Exercises the commands that edit a node's list of shapes and those that open, steer and close
 * the shape editor. A test puts a node into the tree, sends it a record and then reads both the
 * node and the replies. add_node and set_flat_shapes give shape i the constant level 0.1 * (i +
 * 1), so a level also tells which shape ended up where. The posts list holds the replies of the
 * latest dispatch alone, so it has to be read before the next one. The morph value is the
 * selection: shape k of n sits at k / (n - 1).
 */
#include "DispatchTestSupport.h"

#include "engine/slot/Engine_FX.h"
#include "modulation/SG_Processor.h"
#include "modulation/SG_ShapeList.h"

using namespace dispatch_test;

using ShapeListCommands = DispatchFixture;
using ShapeEditorCommands = DispatchFixture;
using ShapeCommandPayloads = DispatchFixture;

namespace
{
// Level id of the nodes under test. Parents and masters are placed on other levels, such as 3, 4
// and 16.
constexpr int kLevel = 27;

// Compares a node's shapes by their levels, in list order. The size check also guards the indexing
// of expected; being an ASSERT inside a helper, it leaves only this function on failure, and the
// calling test goes on.
void expect_levels (const SG* node, std::vector<float> expected, const char* what)
{
    const auto levels = DispatchFixture::levels_of (node);
    ASSERT_EQ (levels.size(), expected.size()) << what;
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR (levels[i], expected[i], 1e-6f) << what << " shape " << i;
}
} // namespace

// 1012 places the payload shape at i0 + 1 and selects it. With three shapes and i0 = 1 the new
// shape gets index 2 of 4, so the morph becomes 2 / 3. A negative i0 acts like 0, and one past the
// end appends.
TEST_F (ShapeListCommands, InsertPutsTheNewShapeAfterPositionI0)
{
    struct Case
    {
        // The shape count before the insert and the position sent with the record; levels and
        // morph below are the state expected afterwards.
        int shapes, i0;
        std::vector<float> levels;
        float morph;
    } cases[] = {
        { 3, -1, { 0.1f, 0.9f, 0.2f, 0.3f }, 1.0f / 3.0f }, // negative: after the first shape
        { 3, 0, { 0.1f, 0.9f, 0.2f, 0.3f }, 1.0f / 3.0f },
        { 3, 1, { 0.1f, 0.2f, 0.9f, 0.3f }, 2.0f / 3.0f },
        { 3, 8, { 0.1f, 0.2f, 0.3f, 0.9f }, 1.0f },          // beyond the list: appended
        { 0, 4, { 0.9f }, 1.0f },                            // empty list: the only shape
        { 0, -1, { 0.9f }, 1.0f },
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh node. Its index is the present length of the root list, because a
        // node is found by its index in that list.
        SG* node = add_node (kLevel, (int) p.root_chain->SG_LIST->size(), c.shapes);
        EXPECT_TRUE (dispatch (record_for (1012, node, c.i0, 0, 0.0f, flat_shape (0.9f))));
        expect_levels (node, c.levels, "1012");
        EXPECT_NEAR (morph_of (node), c.morph, 1e-6f) << c.shapes << " " << c.i0;
        // An insert leaves this flag set; it is cleared when the next editor copy goes out, as
        // AShapeEditAnnouncesItselfBeforeTheNextCopy shows.
        EXPECT_TRUE (p.shape_edit_flag);
    }
}

// At kMaxShapes the insert is refused as a whole. Comparing the complete level lists shows that no
// old shape was pushed out or moved to make room.
TEST_F (ShapeListCommands, InsertIntoAFullNodeChangesNothing)
{
    SG* node = add_node (kLevel, 0, SG::kMaxShapes);
    const auto before = levels_of (node);
    dispatch (record_for (1012, node, 2, 0, 0.0f, flat_shape (0.9f))); // the payload goes with the record
    EXPECT_EQ (levels_of (node), before);
}

// 1013 removes shape i0 but keeps the last remaining one, so a node is not left without a shape.
// 1014 replaces the whole list by its payload. 1015 reverses the list and moves the selection
// along with its shape, from index k to n - 1 - k.
TEST_F (ShapeListCommands, RemoveStartAndReverse)
{
    SG* node = add_node (kLevel, 0, 1);
    dispatch (record_for (1013, node, 0));
    expect_levels (node, { 0.1f }, "a single shape stays");

    // Starts the next step from a known list, here 0.1, 0.2, 0.3. Position 7 is then clamped to
    // index 2, which removes 0.3.
    set_flat_shapes (node, 3);
    dispatch (record_for (1013, node, 7)); // clamped to the last shape
    expect_levels (node, { 0.1f, 0.2f }, "1013 clamped");

    dispatch (record_for (1014, node, 0, 0, 0.0f, flat_shape (0.6f)));
    expect_levels (node, { 0.6f }, "1014");

    set_flat_shapes (node, 4);
    node->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 1.0f / 3.0f; // shape 1 selected
    dispatch (record_for (1015, node));
    expect_levels (node, { 0.4f, 0.3f, 0.2f, 0.1f }, "1015");
    EXPECT_NEAR (morph_of (node), 2.0f / 3.0f, 1e-6f); // the same shape, now at index 2
}

// 1017 replaces the list by a start and an end shape and sets morph mode 2. The curves are
// compared at three sample points rather than by their segments.
TEST_F (ShapeListCommands, StartEndPresetsGiveTheirTwoShapes)
{
    // Values at x = 0.125, 0.25 and 0.75 of the start and end shapes.
    const std::vector<float> zero { 0, 0, 0 }, half { 0.5f, 0.5f, 0.5f }, one { 1, 1, 1 };
    // The sine is 0.5 + 0.5 * sin (2 pi x), which gives 0.8536 at x = 0.125. The triangle climbs
    // as 2x up to the middle and falls back after it, so 0.25 and 0.75 both give 0.5. The square
    // is 0 in the first half and 1 in the second.
    const std::vector<float> sine { 0.8536f, 1.0f, 0.0f }, triangle { 0.25f, 0.5f, 0.5f }, square { 0, 0, 1 };
    struct Case
    {
        int preset;
        std::vector<float> start, end;
    } cases[] = {
        { 0, zero, one }, { 1, zero, sine }, { 2, zero, triangle }, { 3, zero, square },
        { 4, half, sine }, { 5, half, triangle }, { 6, half, square },
    };
    // Starts with three shapes, so that a size of 2 afterwards shows a replaced list and not an
    // extended one.
    SG* node = add_node (kLevel, 0, 3);
    const float xs[] = { 0.125f, 0.25f, 0.75f };
    for (const auto& c : cases)
    {
        // Set to another mode before each preset, so that the 2 checked below has to come from
        // this very command.
        node->data->SG_SHAPE_MORPH_MODE = 1;
        dispatch (record_for (1017, node, c.preset));
        // Stops the test before shapes 0 and 1 are indexed if the preset did not give two of them.
        ASSERT_EQ (node->SG_LFO_SHAPE.size(), 2u) << c.preset;
        EXPECT_EQ (node->data->SG_SHAPE_MORPH_MODE, 2);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (node->SG_LFO_SHAPE[0]->get_value_at_X_Position (xs[i], p.bezier_table), c.start[(size_t) i],
                         1e-3f) << "preset " << c.preset << " start at " << xs[i];
            EXPECT_NEAR (node->SG_LFO_SHAPE[1]->get_value_at_X_Position (xs[i], p.bezier_table), c.end[(size_t) i],
                         1e-3f) << "preset " << c.preset << " end at " << xs[i];
        }
    }
}

// 1018 also gives a start and an end shape, but here the segments themselves are compared, control
// points included. Presets 0 and 1 share the straight start and differ only in the end shape's
// control point: (0.8, 0.2) lies below the diagonal, (0.2, 0.8) above it.
TEST_F (ShapeListCommands, GroovePresetsGiveTheirSegments)
{
    using Seg = std::array<float, 6>;
    // A Seg lists x1, y1, xc, yc, x2, y2, the same order in which expect_shape reads a stored
    // segment. Preset 3 has two segments per shape that meet at x = 0.5.
    struct Case
    {
        int preset;
        std::vector<Seg> start, end;
    } cases[] = {
        { 0, { { 0, 0, 0.5f, 0.5f, 1, 1 } }, { { 0, 0, 0.8f, 0.2f, 1, 1 } } },
        { 1, { { 0, 0, 0.5f, 0.5f, 1, 1 } }, { { 0, 0, 0.2f, 0.8f, 1, 1 } } },
        { 2, { { 0, 0, 0.5f, 0.5f, 1, 1 } }, { { 0, 1, 0.5f, 0.5f, 1, 0 } } },
        { 3, { { 0, 1, 0.5f, 0.5f, 0.5f, 0 }, { 0.5f, 0, 0.5f, 0.5f, 1, 1 } },
          { { 0, 0, 0.5f, 0.5f, 0.5f, 1 }, { 0.5f, 1, 0.5f, 0.5f, 1, 0 } } },
    };
    SG* node = add_node (kLevel, 0, 1);
    // The lambda returns nothing, which the ASSERT inside it requires. The size check comes first
    // because the loop indexes segs by the position of the stored segment.
    auto expect_shape = [] (const KALB_SHAPE_Store* s, const std::vector<Seg>& segs, int preset) {
        ASSERT_EQ (s->segments.size(), segs.size()) << preset;
        for (size_t i = 0; i < segs.size(); ++i)
        {
            const auto* g = s->segments[i];
            const Seg got { g->x1, g->y1, g->xc, g->yc, g->x2, g->y2 };
            for (int v = 0; v < 6; ++v)
                EXPECT_FLOAT_EQ (got[(size_t) v], segs[i][(size_t) v]) << "preset " << preset << " segment " << i;
        }
    };
    for (const auto& c : cases)
    {
        // The same node takes all presets in turn, so each one has to replace the two shapes left
        // by the one before.
        dispatch (record_for (1018, node, c.preset));
        ASSERT_EQ (node->SG_LFO_SHAPE.size(), 2u);
        expect_shape (node->SG_LFO_SHAPE[0], c.start, c.preset);
        expect_shape (node->SG_LFO_SHAPE[1], c.end, c.preset);
        EXPECT_EQ (node->data->SG_SHAPE_MORPH_MODE, 2);
    }
}

// 1017 knows presets 0 to 6 and 1018 knows 0 to 3, so 7 and 4 are the first numbers past each end.
// One check after both loops is enough, since a change by an earlier record would still be
// visible.
TEST_F (ShapeListCommands, UnknownPresetNumbersChangeNothing)
{
    SG* node = add_node (kLevel, 0, 3);
    for (int preset : { -1, 7, 100 })
        dispatch (record_for (1017, node, preset));
    for (int preset : { -1, 4 })
        dispatch (record_for (1018, node, preset));
    expect_levels (node, { 0.1f, 0.2f, 0.3f }, "bad presets");
}

// Both commands put the payload in the place of shape i0, but they answer differently. 1030
// replies with 504 and 546; 1032 also cuts the shape on a grid of i1 steps and replies with 502,
// 540 and 561. The first reply names the replaced shape in i0.
TEST_F (ShapeListCommands, ApplyAndCopyReplaceOneShape)
{
    SG* node = add_node (kLevel, 0, 3);
    dispatch (record_for (1030, node, 1, 0, 0.0f, flat_shape (0.7f)));
    expect_levels (node, { 0.1f, 0.7f, 0.3f }, "1030");
    EXPECT_EQ (codes(), std::vector<int> ({ 504, 546 }));
    EXPECT_EQ (posts[0]->i0, 1);

    // Position 3 is the first one beyond a list of three. The shape is not appended, and the
    // editor gets no reply.
    dispatch (record_for (1030, node, 3, 0, 0.0f, flat_shape (0.5f)));
    expect_levels (node, { 0.1f, 0.7f, 0.3f }, "1030 beyond the list");
    EXPECT_TRUE (posts.empty());

    dispatch (record_for (1032, node, 2, 4, 0.0f, flat_shape (0.8f)));
    expect_levels (node, { 0.1f, 0.7f, 0.8f }, "1032");
    const auto& cut = node->SG_LFO_SHAPE[2]->segments;
    ASSERT_GE (cut.size(), 4u); // chopped on a grid of four steps
    // On a grid of four steps a segment may begin only at a multiple of 0.25, so x1 * 4 has to be
    // a whole number: a start at 0.75 gives 3.
    for (const auto* s : cut)
        EXPECT_NEAR (s->x1 * 4.0f, std::round (s->x1 * 4.0f), 1e-5f);
    EXPECT_EQ (codes(), std::vector<int> ({ 502, 540, 561 }));
    EXPECT_EQ (posts[0]->i0, 2);
}

// The grid size comes straight from the record. A request for 1 << 30 steps, over a billion, has
// to be limited before the shape is cut, and the flat shape must still read 0.4 wherever it was
// cut.
TEST_F (ShapeListCommands, CopyLimitsTheGridToItsLargestSize)
{
    SG* node = add_node (kLevel, 0, 2);
    dispatch (record_for (1032, node, 0, 1 << 30, 0.0f, flat_shape (0.4f)));
    ASSERT_EQ (node->SG_LFO_SHAPE.size(), 2u);
    EXPECT_LE (node->SG_LFO_SHAPE[0]->segments.size(), 512u);
    EXPECT_FLOAT_EQ (node->SG_LFO_SHAPE[0]->get_value_at_X_Position (0.3f, p.bezier_table), 0.4f);
}

// 1035 replaces the node's shapes by those of another SG. Of the twelve offered the first ten
// stay, so the last kept level is 10 * 0.1 = 1.0. The two former shapes go into the backup, which
// lets the load be undone.
TEST_F (ShapeListCommands, LoadingASetKeepsAtMostTenShapes)
{
    SG* node = add_node (kLevel, 0, 2);
    // Handed over with the record, so the test does not delete it.
    auto* set = new SG();
    set_flat_shapes (set, 12);
    dispatch (record_for (1035, node, 0, 0, 0.0f, set));
    ASSERT_EQ (node->SG_LFO_SHAPE.size(), (size_t) SG::kMaxShapes);
    EXPECT_NEAR (levels_of (node)[9], 1.0f, 1e-6f);
    ASSERT_NE (node->shape_backup, nullptr);
    EXPECT_EQ (node->shape_backup->size(), 2u);
    // Each kept shape is announced by its own 502, while the closing 561 and the editor copy 540
    // go out once for the whole set.
    EXPECT_EQ (with_code (502).size(), (size_t) SG::kMaxShapes);
    EXPECT_EQ (with_code (561).size(), 1u);
    EXPECT_EQ (with_code (540).size(), 1u);
}

// 1037 takes no payload; f0 says what to add. A value of 0 duplicates the selected shape, the
// others carry the level plus 1: 1.25 gives a flat 0.25, and 3.0 would give 2 and is limited to 1.
// The place is i0 + 1, kept within the list. A far negative i0 therefore puts the shape first,
// whereas 1012 puts it second.
TEST_F (ShapeListCommands, AddPlacesAStraightOrDuplicatedShapeAfterI0)
{
    struct Case
    {
        int i0;
        float f0;
        std::vector<float> levels;
        int position;
    } cases[] = {
        { 0, 1.25f, { 0.1f, 0.25f, 0.2f, 0.3f }, 1 },
        { 2, 3.0f, { 0.1f, 0.2f, 0.3f, 1.0f }, 3 },   // level limited to 1
        { 1, 0.0f, { 0.1f, 0.2f, 0.3f, 0.3f }, 2 },   // duplicates the selected (last) shape
        { 40, 1.5f, { 0.1f, 0.2f, 0.3f, 0.5f }, 3 },  // beyond the list: appended
        { -9, 1.5f, { 0.5f, 0.1f, 0.2f, 0.3f }, 0 },  // before the list: first
    };
    for (const auto& c : cases)
    {
        SG* node = add_node (kLevel, (int) p.root_chain->SG_LIST->size(), 3);
        // Selects the last of the three shapes. The case with f0 = 0 depends on it: the copy has
        // level 0.3 although it is placed after shape 1.
        node->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 1.0f;
        dispatch (record_for (1037, node, c.i0, 0, c.f0));
        expect_levels (node, c.levels, "1037");
        // The selection moves to the added shape among the now four: position 1 gives 1 / 3.
        EXPECT_NEAR (morph_of (node), SG_position_of_shape (c.position, 4), 1e-6f) << c.i0;
        // Only the last 502 is compared, as it is the one that names the new shape; the check for
        // an empty list guards back().
        const auto flashes = with_code (502);
        ASSERT_FALSE (flashes.empty());
        EXPECT_EQ (flashes.back()->i0, c.position);
    }
}

// 1039 appends its payload and selects it, so the morph goes to 1.0 and a single 502 names index
// 3. On a full node the count stays and no reply is sent.
TEST_F (ShapeListCommands, AppendStopsAtTenShapes)
{
    SG* node = add_node (kLevel, 0, 3);
    dispatch (record_for (1039, node, 0, 0, 0.0f, flat_shape (0.9f)));
    expect_levels (node, { 0.1f, 0.2f, 0.3f, 0.9f }, "1039");
    EXPECT_FLOAT_EQ (morph_of (node), 1.0f);
    ASSERT_EQ (with_code (502).size(), 1u);
    EXPECT_EQ (with_code (502)[0]->i0, 3);

    set_flat_shapes (node, SG::kMaxShapes);
    dispatch (record_for (1039, node, 0, 0, 0.0f, flat_shape (0.9f)));
    EXPECT_EQ (node->SG_LFO_SHAPE.size(), (size_t) SG::kMaxShapes);
    EXPECT_TRUE (posts.empty());
}

// Removing a shape in front of the selected one shifts its index, so the morph value has to be
// written anew for the same shape to stay selected: index 2 of 4 at 2 / 3 becomes index 1 of 3 at
// 1 / 2. The 551 reply tells the editor the new position.
TEST_F (ShapeListCommands, DeleteKeepsTheSelectedShapeSelected)
{
    SG* node = add_node (kLevel, 0, 4);
    node->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 2.0f / 3.0f; // shape 2 of 4
    dispatch (record_for (1040, node, 0));
    expect_levels (node, { 0.2f, 0.3f, 0.4f }, "1040");
    EXPECT_FLOAT_EQ (morph_of (node), 0.5f); // shape 1 of the remaining 3
    ASSERT_EQ (with_code (551).size(), 1u);
    EXPECT_FLOAT_EQ (with_code (551)[0]->f0, 0.5f);
}

// Follows a backup through its life: taken by 1040 when i1 is 1 or by 1033, put back and dropped
// by 1041, dropped without a restore by 1042. The 552 reply tells the editor in i0 whether there
// is something to undo.
TEST_F (ShapeListCommands, UndoRestoresTheBackupOnce)
{
    SG* node = add_node (kLevel, 0, 3);
    dispatch (record_for (1041, node));
    EXPECT_TRUE (posts.empty()); // no backup: nothing

    dispatch (record_for (1040, node, 1, 1)); // backup first, then delete shape 1
    expect_levels (node, { 0.1f, 0.3f }, "deleted");
    ASSERT_NE (node->shape_backup, nullptr);
    ASSERT_EQ (with_code (552).size(), 1u);
    EXPECT_EQ (with_code (552)[0]->i0, 1);

    // Changed after the backup was taken, so that the mode 0 checked below has to come from the
    // restore.
    node->data->SG_SHAPE_MORPH_MODE = 1;
    dispatch (record_for (1041, node));
    expect_levels (node, { 0.1f, 0.2f, 0.3f }, "restored");
    // The restore uses up the backup. Another 1041 would meet the same state as the first one in
    // this test and do nothing.
    EXPECT_EQ (node->shape_backup, nullptr);
    EXPECT_EQ (node->data->SG_SHAPE_MORPH_MODE, 0);
    ASSERT_EQ (with_code (552).size(), 1u);
    EXPECT_EQ (with_code (552)[0]->i0, 0);

    dispatch (record_for (1033, node));
    ASSERT_NE (node->shape_backup, nullptr);
    dispatch (record_for (1042, node));
    EXPECT_EQ (node->shape_backup, nullptr);
    expect_levels (node, { 0.1f, 0.2f, 0.3f }, "forgetting the backup keeps the shapes");
}

// 1043 takes an array of old positions in their new order: { 2, 0, 1 } turns 0.1, 0.2, 0.3 into
// 0.3, 0.1, 0.2. The array has to name each shape exactly once. With { 0, 0, 1 } shape 0 would be
// in the list twice and shape 2 would be lost, so the whole record is refused instead of applied
// in part.
TEST_F (ShapeCommandPayloads, OnlyAPermutationOfTheNodesShapesReorders)
{
    struct Case
    {
        const char* what;
        std::vector<int> order;
        // Sent as i0, apart from the real length of order, so that a count of 0 or -3 can come
        // with a full array.
        int count;
        bool applies;
    } cases[] = {
        { "valid", { 2, 0, 1 }, 3, true },
        { "repeated position", { 0, 0, 1 }, 3, false },
        { "position beyond the list", { 0, 1, 5 }, 3, false },
        { "negative position", { -1, 0, 1 }, 3, false },
        { "count below the shape count", { 1, 0 }, 2, false },
        { "count above the shape count", { 0, 1, 2, 3 }, 4, false },
        { "count 0", { 0, 1, 2 }, 0, false },
        { "negative count", { 0, 1, 2 }, -3, false },
        { "no payload", {}, 3, false },
    };
    for (const auto& c : cases)
    {
        SG* node = add_node (kLevel, (int) p.root_chain->SG_LIST->size(), 3);
        // Stays null for the case without an order, where the record claims three entries but
        // brings none.
        int32_t* payload = nullptr;
        if (! c.order.empty())
        {
            payload = new int32_t[c.order.size()];
            std::copy (c.order.begin(), c.order.end(), payload);
        }
        // True means the record was handled, not that it changed something; the refused orders
        // return it too.
        EXPECT_TRUE (dispatch (record_for (1043, node, c.count, 0, 0.0f, payload)));
        if (c.applies)
            expect_levels (node, { 0.3f, 0.1f, 0.2f }, c.what);
        else
            expect_levels (node, { 0.1f, 0.2f, 0.3f }, c.what);
    }
}

// A command may arrive after its node has gone. It has to count as handled, send no reply and
// leave the other nodes alone.
TEST_F (ShapeCommandPayloads, CommandsForAMissingNodeDoNothingAndFreeTheirPayloads)
{
    SG* node = add_node (kLevel, 0, 3);
    // Lends only its ids to the records and is not part of the tree. The root list holds one node,
    // so index 1 finds nothing.
    SG missing;
    missing.data->ID_LV = kLevel;
    missing.data->ID_SG = 1; // no node has these ids
    for (int code : { 1002, 1006, 1012, 1013, 1014, 1015, 1017, 1018, 1030, 1031, 1032, 1033, 1034, 1035, 1037, 1039,
                      1040, 1041, 1042, 1043, 1044, 1065 })
    {
        // Each code gets the payload type it works with: a whole SG, an array of positions or a
        // single shape. The array needs its own wrapper because memory from new[] has to be
        // released with delete[].
        COMMAND_PAYLOAD payload;
        if (code == 1035)
            payload = COMMAND_POST_owned (new SG());
        else if (code == 1043)
            payload = COMMAND_POST_owned_array (order_payload ({ 2, 1, 0 }));
        else if (code == 1012 || code == 1014 || code == 1030 || code == 1032 || code == 1039)
            payload = COMMAND_POST_owned (flat_shape (0.5f));
        // With a real node these arguments would have an effect: i1 = 1 makes 1040 take a backup,
        // and f0 = 1.5 makes 1037 add a shape of level 0.5.
        EXPECT_TRUE (dispatch (record_for (code, &missing, 0, 1, 1.5f, payload))) << code;
        EXPECT_TRUE (posts.empty()) << code;
    }
    expect_levels (node, { 0.1f, 0.2f, 0.3f }, "untouched");
    // 1002 is among the codes sent above, so this also shows that the editor does not open for a
    // node that was not found.
    EXPECT_FALSE (p.shape_editor_open);
}

// Unlike 1013, which clamps its position, 1040 and 1032 ignore one outside the list, so 3 and -1
// leave a list of three as it is. The levels are compared once at the end, since a change by any
// of the records would remain.
TEST_F (ShapeCommandPayloads, OutOfRangePositionsAreIgnored)
{
    SG* node = add_node (kLevel, 0, 3);
    dispatch (record_for (1040, node, 3));
    dispatch (record_for (1040, node, -1));
    dispatch (record_for (1032, node, -1, 0, 0.0f, flat_shape (0.9f)));
    dispatch (record_for (1032, node, 3, 0, 0.0f, flat_shape (0.9f)));
    dispatch (record_for (1032, node, 0, 0, 0.0f, nullptr));
    // 1014 replaces the whole list, so it has to notice the absent payload before it gives up the
    // old shapes.
    dispatch (record_for (1014, node, 0, 0, 0.0f, nullptr));
    dispatch (record_for (1012, node, 0, 0, 0.0f, nullptr));
    dispatch (record_for (1065, node, 18, 0, 0.5f));
    dispatch (record_for (1065, node, -1, 0, 0.5f));
    dispatch (record_for (1044, node, -4));
    expect_levels (node, { 0.1f, 0.2f, 0.3f }, "untouched");
}

// 1044 limits n to the last shape and writes its position to the morph: shape 2 of 5 gives 2 / 4 =
// 0.5, and 9 of 5 counts as shape 4 and gives 1. A single shape has the position 1, not 0 / 0.
TEST_F (ShapeEditorCommands, SelectingShapeNMovesTheMorphToItsPosition)
{
    struct Case
    {
        int shapes, n;
        float position;
    } cases[] = { { 5, 2, 0.5f }, { 5, 9, 1.0f }, { 1, 0, 1.0f }, { 4, 1, 1.0f / 3.0f } };
    for (const auto& c : cases)
    {
        SG* node = add_node (kLevel, (int) p.root_chain->SG_LIST->size(), c.shapes);
        dispatch (record_for (1044, node, c.n));
        EXPECT_NEAR (morph_of (node), c.position, 1e-6f) << c.shapes << " " << c.n;
        const auto selected = with_code (551);
        ASSERT_EQ (selected.size(), 1u);
        EXPECT_NEAR (selected[0]->f0, c.position, 1e-6f);
        EXPECT_EQ (selected[0]->id3, node->data->ID_SG);
    }
}

// A node linked to a parent passes the selected position on to the parent's knob. Shape 2 of 3
// sets both to 1.0.
TEST_F (ShapeEditorCommands, SelectingAShapeMovesTheParentKnob)
{
    SG* parent = add_node (3, 0, 1);
    SG* child = add_node (kLevel, 1, 3);
    // Level and index of the parent added above.
    child->data->CONNECTED_TO_PARENT_LV = 3;
    child->data->CONNECTED_TO_PARENT_SG = 0;
    dispatch (record_for (1044, child, 2));
    EXPECT_FLOAT_EQ (parent->data->SG_GUI_POS_CURRENT_IN, 1.0f);

    child->data->SG_MODE = 2; // a sequencer does not drive its parent
    // Picks shape 0 so that the two values differ: the child's own morph drops to 0 while the
    // parent keeps the 1.0 of the selection before.
    dispatch (record_for (1044, child, 0));
    EXPECT_FLOAT_EQ (parent->data->SG_GUI_POS_CURRENT_IN, 1.0f);
    EXPECT_FLOAT_EQ (morph_of (child), 0.0f);
}

// Opening with 1002 clears leftovers of earlier use, looks up the master that acts as this node's
// morph source and sends the editor a copy of the node. Pencil mode and the feed block are set
// beforehand so that their reset can be seen.
TEST_F (ShapeEditorCommands, OpeningSendsTheNodeAndFindsItsMorphSource)
{
    add_master (4, 0, "Rate:MORPHMENUSRC1:");
    add_master (4, 1, "Big:MORPHMENUSRC2:MORPHMENUSRC3:");
    SG* node = add_node (kLevel, 0, 3);
    // The number after the destination tag is matched with the source tags of the masters,
    // whatever the letter case. Number 3 is the second source tag of the second master, so the
    // search has to look past a label's first tag and ends at index 1.
    std::strcpy (node->data->SG_FINAL_LABEL, "Shape:morphmenudst3:");
    node->data->SG_PENCIL_MODE = 4;
    node->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.5f;
    p.knob_feed_blocked = true;

    dispatch (record_for (1002, node));
    EXPECT_TRUE (p.shape_editor_open);
    EXPECT_FALSE (p.knob_feed_blocked);
    EXPECT_EQ (p.shape_editor_level, kLevel);
    EXPECT_EQ (p.shape_editor_generator, 0);
    EXPECT_EQ (p.morph_source_index, 1);
    EXPECT_EQ (node->data->SG_PENCIL_MODE, 0);
    const auto sent = with_code (540);
    ASSERT_EQ (sent.size(), 1u);
    // The payload is a separate SG with the same shapes, so the editor does not work on the node
    // that the processor keeps changing.
    const auto* copy = static_cast<const SG*> (sent[0]->payload);
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy, node);
    EXPECT_EQ (copy->SG_LFO_SHAPE.size(), 3u);
    // The root's preview feed announces the node's snapped morph too; every announcement names the
    // node's selected shape, the middle one of three.
    const auto selected = with_code (551);
    ASSERT_FALSE (selected.empty());
    for (const auto* r : selected)
    {
        EXPECT_FLOAT_EQ (r->f0, 0.5f);
        EXPECT_EQ (r->id1, kLevel);
        EXPECT_EQ (r->id3, 0);
    }
}

// The note number comes from the master at level 16 and is put only into the copy for the node
// whose scale editor was opened by 1006. A copy for another node carries 0 instead.
TEST_F (ShapeEditorCommands, TheEditorCopyCarriesScaleAndNoteOnlyForTheScaleEditor)
{
    SG* note = add_master (16, 0);
    note->data->SG_GUI_POS_CURRENT_IN = 0.25f; // floor((0.25 + 1/254) * 127) = 32
    SG* scaleNode = add_node (kLevel, 0, 1);
    SG* other = add_node (kLevel, 1, 1);
    dispatch (record_for (1006, scaleNode));
    EXPECT_EQ (codes(), std::vector<int> ({ 543 }));
    EXPECT_NE (posts[0]->payload, nullptr);

    // Called directly and not through dispatch, so the replies are collected here with
    // fill_all_posts and freed at the end of the test.
    p.GUI_Update_ALL_Editor (scaleNode);
    p.GUI_Update_ALL_Editor (other);
    std::vector<COMMAND_POST*> sent;
    p.fill_all_posts (&sent);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0]->i1, 32);
    EXPECT_EQ (sent[1]->i0, 0);
    EXPECT_EQ (sent[1]->i1, 0);
    KALB_free_all (sent);
}

// 1015 changes the shapes without sending a copy and leaves the edit flag set. The next command
// that sends one, here 1032, puts 541 in front of the 540 and clears the flag. Without a waiting
// edit the same command answers 502, 540, 561.
TEST_F (ShapeEditorCommands, AShapeEditAnnouncesItselfBeforeTheNextCopy)
{
    SG* node = add_node (kLevel, 0, 3);
    dispatch (record_for (1015, node));
    EXPECT_TRUE (p.shape_edit_flag);
    dispatch (record_for (1032, node, 0, 0, 0.0f, flat_shape (0.5f)));
    EXPECT_EQ (codes(), std::vector<int> ({ 502, 541, 540, 561 }));
    EXPECT_FALSE (p.shape_edit_flag);
}

// New positions make the editor's thumbnails outdated. The answer therefore starts with 503,
// followed by a 504 and a 546 for each of the three shapes.
TEST_F (ShapeEditorCommands, ReorderWhileOpenResendsTheThumbnails)
{
    SG* node = add_node (kLevel, 0, 3);
    dispatch (record_for (1002, node));
    dispatch (record_for (1043, node, 3, 0, 0.0f, order_payload ({ 1, 2, 0 })));
    expect_levels (node, { 0.2f, 0.3f, 0.1f }, "1043");
    ASSERT_FALSE (posts.empty());
    EXPECT_EQ (posts[0]->code, 503);
    EXPECT_EQ (with_code (504).size(), 3u);
    EXPECT_EQ (with_code (546).size(), 3u);
}

// Closing with 1007 writes the preview's port values back to the node, resets the editor's state
// to -1 and answers with 565 and 552. The command names no node; it works on the one that is
// shown.
TEST_F (ShapeEditorCommands, ClosingRestoresThePreviewAndTellsTheEditor)
{
    SG* node = add_node (kLevel, 0, 3);
    dispatch (record_for (1007, nullptr));
    EXPECT_TRUE (posts.empty()); // not shown: nothing

    dispatch (record_for (1002, node));
    // Gives each port a value of its own, so that one copied to the wrong port would show. Port 7
    // has to come back as 0.07.
    for (int port = 0; port < SG_PORT_COUNT; ++port)
        p.root_chain->editor_update->port_values[port] = 0.01f * (float) port;
    node->data->SG_MODE = 2; // keeps the copied MORPH value
    dispatch (record_for (1007, nullptr));

    EXPECT_FALSE (p.shape_editor_open);
    EXPECT_EQ (p.shape_editor_level, -1);
    EXPECT_EQ (p.morph_source_index, -1);
    EXPECT_FLOAT_EQ (p.morph_source_value, -1.0f);
    EXPECT_FALSE (p.root_chain->shape_editor_open);
    EXPECT_EQ (p.root_chain->shape_editor_node[1], -1);
    EXPECT_FLOAT_EQ (node->data->SGC_GUI_CURRENT_IN[7], 0.07f);
    EXPECT_FLOAT_EQ (node->data->SGC_GUI_FOLLOW_OUT[7], 0.07f);
    EXPECT_TRUE (node->data->morph_changed);
    EXPECT_EQ (codes(), std::vector<int> ({ 565, 552 }));
    // No backup was taken, so the editor learns that there is nothing to undo.
    EXPECT_EQ (posts[1]->i0, 0);
}

// On closing, the processor records what the host is to get for the morph source. This is normally
// the position of the selected shape, but nothing if the source's counter has moved. With chaos on
// it is the value remembered from the opening, whatever the counter says.
TEST_F (ShapeEditorCommands, ClosingHandsTheSelectedShapeOrTheChaosValueToTheHost)
{
    add_master (4, 0, "Morph:MORPHMENUSRC2:");
    SG* chaos = add_master (4, 1, "Dice:ISCHAOSBUTTON:");
    SG* node = add_node (kLevel, 0, 3);
    std::strcpy (node->data->SG_FINAL_LABEL, "Shape:MORPHMENUDST2:");

    struct Case
    {
        float chaosOut;
        int counter;
        int selected;
        float expected; // -2: nothing set
    } cases[] = {
        { 0.0f, 0, 2, 1.0f },     // the selected (last) shape's position
        { 0.0f, 0, 1, 0.5f },
        { 0.0f, 4, 1, -2.0f },    // the host moved the source meanwhile
        { 0.9f, 4, 1, 0.42f },    // chaos on: the value the source had when the editor opened
    };
    for (const auto& c : cases)
    {
        dispatch (record_for (1002, node));
        ASSERT_EQ (p.morph_source_index, 0);
        // Replaces the value remembered at opening by one that no shape position of three (0, 0.5,
        // 1) can equal.
        p.morph_source_value = 0.42f;
        chaos->data->SG_GUI_POS_CURRENT_OUT = c.chaosOut;
        // Set only after the 1002 above, so that the opening cannot change the counter this case
        // is about.
        p.root_chain->morph_source_counters[1] = c.counter;
        node->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = SG_position_of_shape (c.selected, 3);
        // Closing copies these values back into the node. They have to agree with the node's
        // ports, or the selection made above would be overwritten.
        for (int port = 0; port < SG_PORT_COUNT; ++port)
            p.root_chain->editor_update->port_values[port] = node->data->SGC_GUI_CURRENT_IN[port];
        // Neither value is a real index or position, so a close that sets nothing can be told from
        // one that does.
        p.last_host_morph_position = -1;
        p.last_host_morph_value = -2.0f;
        dispatch (record_for (1007, nullptr));
        if (c.expected == -2.0f)
            EXPECT_EQ (p.last_host_morph_position, -1);
        else
        {
            EXPECT_EQ (p.last_host_morph_position, 0);
            EXPECT_FLOAT_EQ (p.last_host_morph_value, c.expected);
        }
    }
}

// 1004 returns from the editor to the preview. Besides the shown node, one on another level has to
// be marked as changed too, so that the knob feed sends its values again.
TEST_F (ShapeEditorCommands, ReturningToThePreviewMarksEveryNodeForTheKnobFeed)
{
    SG* shown = add_node (kLevel, 0, 2);
    SG* other = add_node (3, 1, 1);
    dispatch (record_for (1004, nullptr));
    EXPECT_TRUE (posts.empty()); // no target yet

    dispatch (record_for (1002, shown));
    shown->data->SG_PENCIL_MODE = 3;
    // The opening may already have set these flags, so they are cleared to make the marks of 1004
    // visible.
    other->data->changed = other->data->morph_changed = false;
    dispatch (record_for (1004, nullptr));
    EXPECT_EQ (shown->data->SG_PENCIL_MODE, 0);
    EXPECT_TRUE (other->data->changed);
    EXPECT_TRUE (other->data->morph_changed);
    EXPECT_EQ (with_code (540).size(), 1u);
}

// For the shown node 1044 sets the incoming, outgoing and follow values of the morph port together
// and asks for a redraw of other nodes. For a node that is not shown only the incoming value
// moves.
TEST_F (ShapeEditorCommands, SelectingTheShownNodesShapeMovesItsWholeMorphPort)
{
    SG* shown = add_node (kLevel, 0, 3);
    SG* other = add_node (3, 1, 1);
    dispatch (record_for (1002, shown));
    // Cleared after the opening, so that the redraw request has to come from the selection.
    other->data->redraw[0] = other->data->redraw[1] = false;
    dispatch (record_for (1044, shown, 1));
    EXPECT_FLOAT_EQ (shown->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH], 0.5f);
    EXPECT_FLOAT_EQ (shown->data->SGC_GUI_CURRENT_OUT[SG_PORT_MORPH], 0.5f);
    EXPECT_FLOAT_EQ (shown->data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH], 0.5f);
    EXPECT_TRUE (other->data->redraw[0]);
    EXPECT_TRUE (other->data->redraw[1]);

    // A node the editor does not show keeps its other port values.
    SG* hidden = add_node (kLevel, 2, 3);
    dispatch (record_for (1044, hidden, 1));
    EXPECT_FLOAT_EQ (hidden->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH], 0.5f);
    EXPECT_FLOAT_EQ (hidden->data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH], 0.0f);
}

// A parent level of -1 means a parameter of an effect slot and not a node of the root. The slot is
// built by hand here and hung into the tree under the ids rack 0, level -1, effect 0.
TEST_F (ShapeEditorCommands, SelectingAShapeMovesTheSlotParameterItFollows)
{
    juce::XmlElement element ("FX");
    element.setAttribute ("ID_RK", 0);
    element.setAttribute ("ID_LV", -1);
    element.setAttribute ("ID_FX", 0);
    element.setAttribute ("ID_SG", 6); // a volume slot
    auto* child = new Engine_FX_Chain (0, -1, 0, p.bezier_table, p.sg_processor_pool, nullptr);
    child->FX = new Engine_FX (&element, 44100.0, 0, false, p.bezier_table);
    p.root_chain->CHILD_LIST->push_back (child);
    // The test links to generator 2 below, so the slot needs at least three.
    ASSERT_GT (child->FX->sg_list->size(), 2u);
    SG* parameter = (*child->FX->sg_list)[2];

    SG* knob = add_node (kLevel, 0, 3);
    knob->data->CONNECTED_TO_PARENT_LV = -1;
    knob->data->CONNECTED_TO_PARENT_SG = 2;
    dispatch (record_for (1044, knob, 1));
    EXPECT_FLOAT_EQ (parameter->data->SG_GUI_POS_CURRENT_IN, 0.5f);

    knob->data->CONNECTED_TO_PARENT_SG = 99; // beyond the slot's generators: nothing moves
    // The broken link stops only the passing on: the knob's own morph still goes to 1.0, while the
    // parameter keeps 0.5.
    dispatch (record_for (1044, knob, 2));
    EXPECT_FLOAT_EQ (parameter->data->SG_GUI_POS_CURRENT_IN, 0.5f);
    EXPECT_FLOAT_EQ (morph_of (knob), 1.0f);
}
