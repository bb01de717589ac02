// The shape editor's command logic, headless, with the records run through the real engine's
// dispatcher: the panel's grid, add, delete menu, reorder and select; the frame's copy and paste
// through the real "Clipboard.xml", the canvas's undo and redo, sending a shape, saving the morph
// set and the Shift-optimise pass.
#include "../../shell/DispatchTestSupport.h"
#include "../ShapeEditOps.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "gui/shape_editor/ShapeEditorFrameCommands.h"
#include "gui/shape_editor/ShapeEditorPanelCommands.h"
#include "gui/shape_editor/ShapeLibraryFiles.h"
#include "modulation/SG_Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace shape_editor_commands_test
{
constexpr int kEditLevel = 27;

/// The posts waiting in a queue, taken out (the caller frees them).
std::vector<COMMAND_POST*> take_posts (POST_COMMAND& queue)
{
    std::vector<COMMAND_POST*> out;
    queue.fill_all_posts (&out);
    return out;
}

// One table serves all canvases: it is built on the first call and never deleted, so the pointers
// that canvases keep to it stay valid until the process ends.
fast_Bezier& commands_table()
{
    static auto* t = new fast_Bezier();
    return *t;
}

/// A canvas editing state holding the straight ramp from (0, 0) to (1, 1).
struct CommandsCanvas : shape_edit_ops::RecordingEdit
{
    // The middle point (0.5, 0.5) lies on the line between the ends, so the height equals x: at
    // (0.25f) reads 0.25. Later tests rely on this when they work out expected heights.
    CommandsCanvas()
    {
        bezier = &commands_table();
        shape.clear_segments();
        shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f));
    }
    // Reads the curve through the shared table, so a check sees the height between the segment
    // ends and not just the stored points.
    float at (float x) { return shape.get_value_at_X_Position (x, &commands_table()); }
};

/// The engine fixture with the editor-side copy of one node and a queue standing for a panel.
struct EngineCommands : dispatch_test::DispatchFixture
{
    POST_COMMAND queue;
    // The engine's side of the pair. A command does not touch it until its record is dispatched by
    // run_queue().
    SG* node = nullptr;
    // The editor's side: commands read their state from here and post records that change `node`.
    // The two can drift apart, for example after a delete, until refresh_copy() is called.
    std::unique_ptr<SG> copy;
    // Snapshots of the records from the latest run_queue() only. The fixture owns them.
    std::vector<COMMAND_POST*> sent;

    // The node starts with four flat shapes at heights 0.1, 0.2, 0.3 and 0.4; the tests tell by
    // these heights which shapes moved, stayed or went.
    EngineCommands()
    {
        node = add_node (kEditLevel, 0, 4);
        refresh_copy();
    }
    ~EngineCommands() override { KALB_free_all (sent); }
    // Destroys the previous copy, so a pointer or reference to it must not be kept across this
    // call. The callbacks in the tests therefore fetch `copy.get()` when they run.
    void refresh_copy() { copy = std::make_unique<SG> (node); }

    /// Every record the queue holds goes through the engine, in order; returns their codes.
    std::vector<int> run_queue()
    {
        // Dropping the previous snapshots first makes sent[0] the first record of this run, even
        // after several runs in one test.
        KALB_free_all (sent);
        auto records = take_posts (queue);
        std::vector<int> codes;
        for (auto* r : records)
        {
            // The code is read before the dispatch, because the record no longer exists
            // afterwards.
            codes.push_back (r->code);
            // A snapshot of the values, kept for the checks after the engine freed the record.
            auto* kept = new COMMAND_POST (*r);
            // The snapshot must not hold on to the original's payload and text: they go with the
            // record, while the snapshot is freed later on its own.
            kept->payload = nullptr;
            kept->text = nullptr;
            sent.push_back (kept);
            dispatch (r);
        }
        return codes;
    }
};
} // namespace shape_editor_commands_test

using shape_editor_commands_test::CommandsCanvas;
using shape_editor_commands_test::EngineCommands;

// The index is the morph value times (shapes - 1), rounded to the nearest and held within the
// strip. With 3 shapes, 0.24 gives 0.48 and so 0, 0.25 gives 0.5 and so 1, and 0.76 gives 1.52 and
// so 2. A value of 2.0 or infinity ends at the last shape; NaN, an empty strip and a null node
// give 0.
TEST (ShapeEditorCommands, SelectedIndexFollowsTheRuleAndNeverCastsNaN)
{
    struct Case { int shapes; float v; int index; };
    const Case cases[] = { { 0, 0.5f, 0 }, { 1, 0.7f, 0 }, { 1, 1.0f, 0 }, { 3, 0.0f, 0 }, { 3, 1.0f, 2 },
                           { 3, 0.24f, 0 }, { 3, 0.25f, 1 }, { 3, 0.74f, 1 }, { 3, 0.76f, 2 }, { 4, 0.3f, 1 },
                           { 3, -0.5f, 0 }, { 3, 2.0f, 2 }, { 10, 0.999f, 9 },
                           { 3, std::numeric_limits<float>::quiet_NaN(), 0 },
                           { 3, std::numeric_limits<float>::infinity(), 2 } };
    for (const auto& c : cases)
    {
        SG sg;
        // Clears whatever a new node holds, so the shape count comes from the case alone.
        sg.clear_SG_LFO_SHAPE();
        for (int i = 0; i < c.shapes; ++i)
            sg.SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store());
        sg.data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = c.v;
        EXPECT_EQ (ShapeEditor_selected_index (&sg), c.index) << c.shapes << " " << c.v;
    }
    EXPECT_EQ (ShapeEditor_selected_index (nullptr), 0);
}

// A plain step goes to the neighbour in a list of grid sizes (16 up to 24, down to 12), a fine
// step changes the size by one (16 to 17 or 15), and both wrap between 2 and 64. Sizes outside
// that range still land on a valid one: 1000 goes up to 2 or down to 64, 0 goes down to 64, and
// anything below 2 goes up to 3, as 2 itself does.
TEST (ShapeEditorCommands, GridStepsWalkTheListAndWrap)
{
    struct Case { int from; bool up, fine; int to; };
    const Case cases[] = { { 16, true, false, 24 },  { 16, false, false, 12 }, { 64, true, false, 2 },
                           { 2, false, false, 64 },  { 3, false, false, 2 },   { 2, true, false, 3 },
                           { 5, true, false, 6 },    { 5, false, false, 4 },   { 16, true, true, 17 },
                           { 16, false, true, 15 },  { 64, true, true, 2 },    { 2, false, true, 64 },
                           { 1000, true, false, 2 }, { 1000, false, false, 64 }, { 0, false, false, 64 },
                           { 1, true, false, 3 },    { 0, true, false, 3 },     { -3, true, false, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ (ShapeEditorGrid_step (c.from, c.up, c.fine), c.to) << c.from << (c.up ? " up" : " down") << (c.fine ? " fine" : "");
}

TEST (ShapeEditorCommands, ToolNumberingsMapBothWays)
{
    // The position is the button and the value its pencil mode. Only buttons 2, 3 and 4 differ
    // from their modes (4, 2 and 3), so mixing up the two numberings would go unnoticed on the
    // others.
    const int modes[] = { 0, 1, 4, 2, 3, 5 };
    for (int b = 0; b < 6; ++b)
    {
        EXPECT_EQ (ShapeEditorPanel_pencil_mode_of_button (b), modes[b]);
        EXPECT_EQ (ShapeEditorPanel_button_of_pencil_mode (modes[b]), b);
    }
    // Numbers outside 0 to 5 give -1 in both directions, which keeps them apart from the valid
    // button and mode 0.
    for (int bad : { -1, 6, 1000 })
    {
        EXPECT_EQ (ShapeEditorPanel_pencil_mode_of_button (bad), -1);
        EXPECT_EQ (ShapeEditorPanel_button_of_pencil_mode (bad), -1);
    }
}

TEST (ShapeEditorCommands, HelpTextsOfButtonsAndCanvas)
{
    // A text is a title, a line break and a hint. The break stays when there is no hint, as in
    // "UNDO\n", and a number without a text gives an empty string.
    EXPECT_EQ (ShapeEditorPanel_button_help (14), "RANDOMIZE\n(STEP RANDOM FULL)");
    EXPECT_EQ (ShapeEditorPanel_button_help (1), "LINE PENCIL\n(CTRL)");
    EXPECT_EQ (ShapeEditorPanel_button_help (29), "UNDO\n");
    EXPECT_TRUE (ShapeEditorPanel_button_help (31).isEmpty());
    EXPECT_EQ (ShapeEditorFrame_hover_help (0), "DRAG Point(s)\n(click to erase)");
    EXPECT_EQ (ShapeEditorFrame_hover_help (9), "Drag to select MODE\n");
    EXPECT_EQ (ShapeEditorFrame_hover_help (21), "MOUSEWHEEL ZOOM\nMousewheel to Zoom");
    EXPECT_TRUE (ShapeEditorFrame_hover_help (22).isEmpty());
    EXPECT_TRUE (ShapeEditorFrame_hover_help (-1).isEmpty());
}

TEST_F (EngineCommands, GridChangesFollowTheLinkInTheCopyAndTheEngine)
{
    // The link is set on both sides by hand, so no link record gets into the codes checked below.
    copy->data->SG_GRID_XY_LINK = 1;
    node->data->SG_GRID_XY_LINK = 1;
    ShapeEditorPanel_set_grid (queue, *copy, true, ShapeEditorGrid_step (copy->data->SG_GRID_X, true, false));
    EXPECT_EQ (run_queue(), (std::vector<int> { 1057, 1058 }));
    EXPECT_EQ (copy->data->SG_GRID_X, 24);
    EXPECT_EQ (copy->data->SG_GRID_Y, 24);
    EXPECT_EQ (node->data->SG_GRID_X, 24);
    EXPECT_EQ (node->data->SG_GRID_Y, 24);

    // Grid Y first, then X when linked.
    ShapeEditorPanel_set_grid (queue, *copy, false, 8);
    // The axis that was set is posted first and the linked one follows, so the order of the two
    // codes shows which axis the user changed.
    EXPECT_EQ (run_queue(), (std::vector<int> { 1058, 1057 }));

    ShapeEditorPanel_set_grid_link (queue, *copy, false);
    // With the link off, X goes to 32 alone and Y keeps the 8 from the step before. That
    // difference is what makes the relinking below visible.
    ShapeEditorPanel_set_grid (queue, *copy, true, 32);
    EXPECT_EQ (run_queue(), (std::vector<int> { 1059, 1057 }));
    EXPECT_EQ (node->data->SG_GRID_X, 32);
    EXPECT_EQ (node->data->SG_GRID_Y, 8);

    ShapeEditorPanel_set_grid_link (queue, *copy, true); // grid Y takes grid X
    EXPECT_EQ (run_queue(), (std::vector<int> { 1059, 1058 }));
    EXPECT_EQ (copy->data->SG_GRID_Y, 32);
    EXPECT_EQ (node->data->SG_GRID_Y, 32);
}

TEST_F (EngineCommands, AddShapeReadsTheButtonsAndStopsAtTen)
{
    struct Case { juce::ModifierKeys held; bool posted; float f0; };
    const Case cases[] = { { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), true, 0.0f },
                           { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), true, 1.0f },
                           { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier), true, 1.5f },
                           { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier), true, 2.0f },
                           { juce::ModifierKeys(), false, 0.0f } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ShapeEditorPanel_add_shape (queue, *copy, 4, c.held), c.posted);
        // The records are taken out without being dispatched, so the engine's strip keeps its four
        // shapes for each case. The test then has to free them itself.
        auto records = shape_editor_commands_test::take_posts (queue);
        ASSERT_EQ (records.size(), c.posted ? 1u : 0u);
        if (c.posted)
        {
            EXPECT_EQ (records[0]->code, 1037);
            EXPECT_EQ (records[0]->f0, c.f0);
            EXPECT_EQ (records[0]->i0, 0);
        }
        KALB_free_all (records);
    }

    // Through the engine: a flat shape at height 1 after the selected shape.
    ShapeEditorPanel_add_shape (queue, *copy, 4,
                                juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier));
    // Kind 2 gives the flat shape at height 1. It lands at index 1, right behind shape 0, and the
    // strip grows from four to five.
    run_queue();
    const auto levels = levels_of (node);
    ASSERT_EQ (levels.size(), 5u);
    EXPECT_NEAR (levels[1], 1.0f, 1e-6f);

    // A full strip asks the engine to say so instead (ids -1, nothing else).
    EXPECT_FALSE (ShapeEditorPanel_add_shape (queue, *copy, 10, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    auto records = shape_editor_commands_test::take_posts (queue);
    ASSERT_EQ (records.size(), 1u);
    EXPECT_EQ (records[0]->code, 1046);
    EXPECT_EQ (records[0]->id0, -1);
    EXPECT_EQ (records[0]->id3, -1);
    KALB_free_all (records);
}

// Each deletion moves the later shapes down by one, so a batch repeats an index instead of
// counting up. Keeping shape 1 of 4 gives 2, 2, 0: the shapes behind it go first, while its own
// index still holds, then the one before it. Only the first record carries the undo mark, so a
// single undo brings back the whole batch. An index outside the strip or an unknown menu item
// gives an empty batch.
TEST (ShapeEditorCommands, DeleteBatchesStoreTheUndoStepWithTheirFirstRecord)
{
    using R = ShapeEditorDeleteRecord;
    auto same = [] (const std::vector<R>& a, const std::vector<R>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].index != b[i].index || a[i].undo_step != b[i].undo_step)
                return false;
        return true;
    };
    // `item` is the menu choice, `k` the shape it was opened on and `t` the number of shapes.
    struct Case { int item, k, t; std::vector<R> batch; };
    const Case cases[] = {
        { SHAPE_EDITOR_DELETE_AFTER, 0, 4, { { 1, 1 }, { 1, 0 }, { 1, 0 } } },
        { SHAPE_EDITOR_DELETE_BEFORE, 2, 4, { { 0, 1 }, { 0, 0 } } },
        { SHAPE_EDITOR_DELETE_OTHERS, 1, 4, { { 2, 1 }, { 2, 0 }, { 0, 0 } } },
        // The last shape: no record deletes after it, and the first before-record keeps the undo.
        { SHAPE_EDITOR_DELETE_OTHERS, 3, 4, { { 0, 1 }, { 0, 0 }, { 0, 0 } } },
        { SHAPE_EDITOR_DELETE_BEFORE, 0, 4, {} },
        { SHAPE_EDITOR_DELETE_AFTER, 3, 4, {} },
        { SHAPE_EDITOR_DELETE_OTHERS, 0, 1, {} },
        { SHAPE_EDITOR_DELETE_OTHERS, 4, 4, {} },
        { SHAPE_EDITOR_DELETE_OTHERS, -1, 4, {} },
        { 7, 1, 4, {} }
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same (ShapeEditorPanel_delete_batch (c.item, c.k, c.t), c.batch)) << c.item << " " << c.k << "/" << c.t;

    juce::String title, text;
    // The counts follow from the position: 4 - 1 = 3 others, and below, 4 - 1 - 1 = 2 shapes after
    // shape 1.
    ShapeEditorPanel_delete_question (SHAPE_EDITOR_DELETE_OTHERS, 1, 4, title, text);
    EXPECT_EQ (title, "Delete Other shapes ?");
    EXPECT_EQ (text, "The 3 other shapes will be deleted.\n\nPress OK to proceed.");
    ShapeEditorPanel_delete_question (SHAPE_EDITOR_DELETE_AFTER, 1, 4, title, text);
    EXPECT_EQ (text, "The 2 shapes after this one will be deleted.\n\n Press OK to proceed.");
}

TEST_F (EngineCommands, DeletingTheOthersOfTheLastShapeCanBeUndoneInTheEngine)
{
    // Shape 3 is the last of four, so the batch is index 0 three times. That removes 0.1, 0.2 and
    // 0.3 and leaves 0.4. With no record behind the shape, the undo mark has to sit on the first
    // of these.
    ShapeEditorPanel_post_deletes (queue, *copy, ShapeEditorPanel_delete_batch (SHAPE_EDITOR_DELETE_OTHERS, 3, 4));
    run_queue();
    const auto left = levels_of (node);
    ASSERT_EQ (left.size(), 1u);
    EXPECT_NEAR (left[0], 0.4f, 1e-6f);
    ASSERT_NE (node->shape_backup, nullptr);
    dispatch (record_for (1041, node, 1));
    // One undo restores all four shapes, not just the one deleted last.
    EXPECT_EQ (levels_of (node).size(), 4u);
}

TEST_F (EngineCommands, DeleteMenuActsOnlyOnALiveOwnerWithTheSameShapes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    KALB_GUI_SERVICES_SCOPE restore;
    std::function<void (int)> menu_answer;
    std::function<void (bool)> box_answer;
    juce::String box_title;
    auto& services = KALB_GUI_SERVICES::get();
    // The hooks keep the callbacks instead of answering at once, so the test can destroy the owner
    // or change the shapes while a question is still open.
    services.show_menu = [&] (juce::PopupMenu, juce::Component*, int, std::function<void (int)> done) { menu_answer = done; };
    services.ask_ok_cancel = [&] (const juce::String& title, const juce::String&, std::function<void (bool)> done) {
        box_title = title;
        box_answer = done;
    };

    struct Case { const char* what; int change; bool posted; };
    // change: 0 nothing, 1 the owner goes, 2 the copy is rebound with another shape count.
    const Case cases[] = { { "answered", 0, true }, { "owner gone", 1, false }, { "shapes changed", 2, false } };
    for (const auto& c : cases)
    {
        // An answered case leaves a single shape, so each case rebuilds the four. The copy is
        // refreshed last because it is made from the node.
        node->clear_SG_LFO_SHAPE();
        set_flat_shapes (node, 4);
        refresh_copy();
        auto owner = std::make_unique<juce::Component>();
        ShapeEditorPanel_delete_menu (*owner, queue, *copy, 3, 4, [this] { return copy.get(); });
        // Opening the menu selects the shape straight away, before any item is picked, so 1044 is
        // sent even if the user then cancels.
        EXPECT_EQ (run_queue(), (std::vector<int> { 1044 })) << c.what;
        ASSERT_TRUE (menu_answer) << c.what;
        menu_answer (SHAPE_EDITOR_DELETE_OTHERS);
        ASSERT_TRUE (box_answer) << c.what;
        EXPECT_EQ (box_title, "Delete Other shapes ?");
        if (c.change == 1)
            owner.reset();
        if (c.change == 2)
        {
            // Deleting one shape leaves three. A batch worked out for four would now hit the wrong
            // shapes, so the late OK must post nothing.
            dispatch (record_for (1040, node, 0));
            refresh_copy();
        }
        box_answer (true);
        const auto codes = run_queue();
        EXPECT_EQ (codes.size(), c.posted ? 3u : 0u) << c.what;
        if (c.posted)
        {
            // i1 is the undo mark, set on the first record of the batch.
            EXPECT_EQ (sent[0]->i1, 1);
            EXPECT_EQ (levels_of (node).size(), 1u);
        }
        // Emptied so that the ASSERT_TRUE checks of the next case cannot pass on a callback left
        // over from this one.
        menu_answer = nullptr;
        box_answer = nullptr;
    }

    // A single shape: only the selection, no menu.
    ShapeEditorPanel_delete_menu (*std::make_unique<juce::Component>(), queue, *copy, 0, 1, [this] { return copy.get(); });
    // With one shape there is nothing else to delete, so the menu hook is not called and
    // `menu_answer` stays empty.
    EXPECT_EQ (run_queue(), (std::vector<int> { 1044 }));
    EXPECT_FALSE (menu_answer);
}

// An order is posted only if it names each of the four indices exactly once. A short, long or
// empty list, a duplicate and an index outside the strip are refused, since each would lose or
// repeat a shape.
TEST_F (EngineCommands, ReorderGoesOnlyWithACompletePermutation)
{
    struct Case { std::vector<int> order; bool posted; };
    const Case cases[] = { { { 3, 2, 1, 0 }, true }, { { 0, 1, 2 }, false }, { { 0, 1, 2, 3, 4 }, false },
                           { { 0, 0, 1, 2 }, false }, { { 0, 1, 2, 7 }, false }, { { -1, 0, 1, 2 }, false },
                           { {}, false } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ShapeEditorPanel_reorder (queue, *copy, c.order), c.posted);
        const auto codes = run_queue();
        EXPECT_EQ (codes.size(), c.posted ? 1u : 0u);
    }
    const auto levels = levels_of (node);
    ASSERT_EQ (levels.size(), 4u);
    // Only the first case reached the engine, so the strip is reversed once: 0.4 is now in front
    // and 0.1 at the end.
    EXPECT_NEAR (levels[0], 0.4f, 1e-6f);
    EXPECT_NEAR (levels[3], 0.1f, 1e-6f);

    EXPECT_TRUE (ShapeEditorPanel_select (queue, *copy, 2, 4));
    EXPECT_FALSE (ShapeEditorPanel_select (queue, *copy, 4, 4));
    EXPECT_FALSE (ShapeEditorPanel_select (queue, *copy, -1, 4));
    EXPECT_EQ (run_queue(), (std::vector<int> { 1044 }));
    // Selecting shape 2 of 4 sets the morph value to 2 / (4 - 1), the inverse of the rule for the
    // selected index.
    EXPECT_NEAR (morph_of (node), 2.0f / 3.0f, 1e-6f);

    // With shapes 1 and 3 marked, the call posts one deletion, for the higher index, and returns
    // that index. It returns -1 and posts nothing when no shape is marked or when the strip has
    // only one.
    EXPECT_EQ (ShapeEditorPanel_delete_marked (queue, *copy, { false, true, false, true }, true), 3);
    EXPECT_EQ (ShapeEditorPanel_delete_marked (queue, *copy, { true }, true), -1);
    EXPECT_EQ (ShapeEditorPanel_delete_marked (queue, *copy, { false, false }, true), -1);
    EXPECT_EQ (run_queue(), (std::vector<int> { 1040 }));
    EXPECT_EQ (sent[0]->i0, 3);
    EXPECT_EQ (sent[0]->i1, 1);
    EXPECT_EQ (levels_of (node).size(), 3u);
}

TEST (ShapeEditorCommands, CopyAndPasteGoThroughTheClipboardFile)
{
    ostrel_test::ScopedTestHome home (true);
    SG sg;
    CommandsCanvas source;
    const auto clipboard = ShapeEditorFrame_clipboard_file();

    // Missing clipboard: nothing, and no undo step.
    CommandsCanvas target;
    EXPECT_EQ (ShapeEditorFrame_paste (target), SHAPE_EDITOR_PASTE_NOTHING);
    EXPECT_EQ (target.history.get_undo_count(), 0);

    // The block range 0.25..0.5 of the ramp, written to the clipboard.
    source.block_mode = true;
    // The ends are reversed on purpose: a selection may be dragged from right to left, and the
    // copy must still run from 0.25 up to 0.5.
    source.sel_start = 0.5f;
    source.sel_end = 0.25f;
    ASSERT_TRUE (ShapeEditorFrame_copy (source, sg));
    ASSERT_TRUE (clipboard.existsAsFile());
    juce::String path = clipboard.getFullPathName();
    std::unique_ptr<KALB_SHAPE_Store> held (SG::Load_Current_Shape_from_Path (path));
    ASSERT_NE (held, nullptr);
    ASSERT_FALSE (held->segments.empty());
    EXPECT_NEAR (held->segments.front()->y1, 0.25f, 1e-4f);
    EXPECT_NEAR (held->segments.back()->y2, 0.5f, 1e-4f);

    // Pasted into 0.5..1 of a flat shape: the ramp part lands there; the left half stays.
    target.shape.clear_segments();
    target.shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.9f, 0.5f, 0.5f, 1.0f, 0.9f));
    target.block_mode = true;
    target.sel_start = 0.5f;
    target.sel_end = 1.0f;
    EXPECT_EQ (ShapeEditorFrame_paste (target), SHAPE_EDITOR_PASTE_DONE);
    EXPECT_NEAR (target.at (0.25f), 0.9f, 1e-4f);
    // 0.75 is halfway through the target range 0.5 to 1, so it shows the middle of the copied
    // heights: (0.25 + 0.5) / 2 = 0.375.
    EXPECT_NEAR (target.at (0.75f), 0.375f, 2e-3f);
    EXPECT_EQ (target.history.get_undo_count(), 1);
    ASSERT_GE (target.posts.size(), 2u);
    // Only the first and the last post are fixed; the ones between them are left open.
    EXPECT_EQ (target.posts.front(), 5046);
    EXPECT_EQ (target.posts.back(), 5005);

    // An empty range (both ends equal, not 0) does nothing, not even an undo step.
    target.sel_start = target.sel_end = 0.3f;
    target.posts.clear();
    EXPECT_EQ (ShapeEditorFrame_paste (target), SHAPE_EDITOR_PASTE_NOTHING);
    EXPECT_EQ (target.history.get_undo_count(), 1);
    EXPECT_TRUE (target.posts.empty());
    EXPECT_FALSE (ShapeEditorFrame_copy (target, sg));

    // Without the block selection the whole shape is copied.
    source.block_mode = false;
    ASSERT_TRUE (ShapeEditorFrame_copy (source, sg));
    held.reset (SG::Load_Current_Shape_from_Path (path));
    ASSERT_NE (held, nullptr);
    EXPECT_NEAR (held->segments.front()->y1, 0.0f, 1e-4f);
    EXPECT_NEAR (held->segments.back()->y2, 1.0f, 1e-4f);

    // A clipboard that does not read as a shape, or a folder in its place: reported, nothing changes.
    for (int kind = 0; kind < 2; ++kind)
    {
        // Works on a file as well as on a folder, so the second round can put a folder where the
        // corrupt file was.
        clipboard.deleteRecursively();
        if (kind == 0)
            ASSERT_TRUE (clipboard.replaceWithText ("corrupt"));
        else
            ASSERT_TRUE (clipboard.createDirectory());
        KALB_SHAPE before (&target.shape);
        EXPECT_EQ (ShapeEditorFrame_paste (target), SHAPE_EDITOR_PASTE_UNREADABLE) << kind;
        EXPECT_TRUE (target.shape.same_geometry (&before));
        // The count stays at 1, so a failed read must be noticed before an undo step is stored.
        // Otherwise the user would get an undo that changes nothing.
        EXPECT_EQ (target.history.get_undo_count(), 1);
    }

    KALB_GUI_SERVICES_SCOPE restore;
    juce::String title, text;
    KALB_GUI_SERVICES::get().show_box = [&] (const juce::String& t, const juce::String& x) { title = t; text = x; };
    ShapeEditorFrame_report_unreadable_clipboard();
    EXPECT_EQ (title, "Paste");
    EXPECT_EQ (text, "The shape clipboard could not be read.");
}

// Each edit stores the shape it replaces. After the edits to 0.2, 0.4 and 0.6 the undo list holds
// the ramp, 0.2 and 0.4, and three undos lead back to the ramp.
TEST (ShapeEditorCommands, UndoAndRedoStepThroughWholeShapes)
{
    CommandsCanvas c;
    std::vector<float> heights = { 0.2f, 0.4f, 0.6f };
    for (float h : heights)
        c.run_edit ([&] {
            c.shape.clear_segments();
            c.shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, h, 0.5f, 0.5f, 1.0f, h));
        });
    EXPECT_NEAR (c.at (0.5f), 0.6f, 1e-4f);
    c.posts.clear();

    EXPECT_EQ (ShapeEditorFrame_undo (c, false), SHAPE_EDITOR_UNDO_STEPPED);
    EXPECT_NEAR (c.at (0.5f), 0.4f, 1e-4f);
    EXPECT_EQ (c.posts, (std::vector<int> { 5005 }));
    for (const auto* s : c.shape.segments)
        EXPECT_EQ (s->glow_start, 1.0f);
    EXPECT_TRUE (ShapeEditorFrame_redo (c));
    EXPECT_NEAR (c.at (0.5f), 0.6f, 1e-4f);
    // The first redo used up the only step, so a second one reports false and leaves the shape
    // alone.
    EXPECT_FALSE (ShapeEditorFrame_redo (c));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (ShapeEditorFrame_undo (c, false), SHAPE_EDITOR_UNDO_STEPPED);
    EXPECT_NEAR (c.at (0.5f), 0.5f, 1e-4f); // the ramp the canvas started with
    EXPECT_EQ (ShapeEditorFrame_undo (c, false), SHAPE_EDITOR_UNDO_NOTHING);
    // The flag matters only once the canvas has no steps left: with it the caller is told to offer
    // the undo across several shapes, without it nothing happens.
    EXPECT_EQ (ShapeEditorFrame_undo (c, true), SHAPE_EDITOR_UNDO_ASK_GLOBAL);
    EXPECT_EQ (c.history.get_redo_count(), 3);

    // In the block selection the restored shape's selection is rebuilt and 5095 follows.
    c.block_mode = true;
    c.sel_start = 0.2f;
    c.sel_end = 0.6f;
    c.posts.clear();
    EXPECT_TRUE (ShapeEditorFrame_redo (c));
    // The old range 0.2 to 0.6 belonged to the shape before the redo, so it is not kept.
    EXPECT_EQ (c.sel_start, 0.0f);
    EXPECT_EQ (c.sel_end, 0.0f);
    EXPECT_EQ (c.tool, 5);
    EXPECT_EQ (c.posts, (std::vector<int> { 5005, 5095 }));
}

// The record is posted only when the answer is OK and the frame still exists. The third case
// destroys the frame while the question is open, so the late answer must find that out without
// touching it.
TEST_F (EngineCommands, GlobalUndoIsAskedAndPostedOnlyOnOkWithTheFrameAlive)
{
    juce::ScopedJuceInitialiser_GUI gui;
    KALB_GUI_SERVICES_SCOPE restore;
    std::function<void (bool)> answer;
    juce::String asked;
    KALB_GUI_SERVICES::get().ask_ok_cancel = [&] (const juce::String& title, const juce::String&, std::function<void (bool)> done) {
        asked = title;
        answer = done;
    };
    struct Case { bool ok; bool frame_gone; bool posted; };
    const Case cases[] = { { true, false, true }, { false, false, false }, { true, true, false } };
    for (const auto& c : cases)
    {
        auto frame = std::make_unique<juce::Component>();
        ShapeEditorFrame_ask_global_undo (*frame, queue, [this] { return copy.get(); });
        EXPECT_EQ (asked, "Undo Last Action on Multiple Shapes?");
        ASSERT_TRUE (answer);
        if (c.frame_gone)
            frame.reset();
        answer (c.ok);
        const auto codes = run_queue();
        EXPECT_EQ (codes, c.posted ? std::vector<int> { 1041 } : std::vector<int> {});
        if (c.posted)
        {
            EXPECT_EQ (sent[0]->i0, 1);
        }
        answer = nullptr;
    }
}

TEST_F (EngineCommands, SendShapeReplacesTheSelectedShapeInTheEngine)
{
    CommandsCanvas c;
    c.shape.clear_segments();
    c.shape.push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.7f, 0.5f, 0.5f, 1.0f, 0.7f));
    // With four shapes, 1/3 times 3 is 1, so shape 1 is the selected one and its index is the
    // result of the call.
    copy->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 1.0f / 3.0f;
    EXPECT_EQ (ShapeEditorFrame_send_shape (queue, *copy, c), 1);
    EXPECT_EQ (run_queue(), (std::vector<int> { 1030 }));
    const auto levels = levels_of (node);
    ASSERT_EQ (levels.size(), 4u);
    EXPECT_NEAR (levels[1], 0.7f, 1e-6f);
    // The neighbour keeps its 0.1 and the count stays at four: the shape is replaced, not
    // inserted.
    EXPECT_NEAR (levels[0], 0.1f, 1e-6f);
    EXPECT_FALSE (with_code (504).empty()); // the engine sends the shape back
}

TEST_F (EngineCommands, SaveMorphWritesOneFilePerShapeAndShiftOptimisePostsEachThroughTheClipboard)
{
    // The mode chooses the library folder, and `folder` is filled in by the call.
    copy->data->SG_MODE = 2;
    juce::String folder;
    ASSERT_TRUE (ShapeEditorFrame_save_morph (*copy, folder));
    EXPECT_EQ (folder, ShapeLibrary_kind_folder (2));
    const auto listing = ShapeLibrary_read_folder (folder);
    EXPECT_EQ (listing.files.size(), 4u);
    const auto entries = ShapeLibrary_group (listing.files);
    // The four files are recognised as one morph set. Its members are indices into
    // `listing.files`, in strip order, which the heights 0.1 to 0.4 confirm.
    ASSERT_EQ (entries.size(), 1u);
    ASSERT_EQ (entries[0].members.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR (listing.files[(size_t) entries[0].members[k]].shape->segments[0]->y1, 0.1f * (float) (k + 1), 1e-4f);

    copy->data->SG_MODE = 42; // no folder for this kind
    EXPECT_FALSE (ShapeEditorFrame_save_morph (*copy, folder));

    KALB_GUI_SERVICES_SCOPE restore;
    juce::String title, text;
    KALB_GUI_SERVICES::get().show_box = [&] (const juce::String& t, const juce::String& x) { title = t; text = x; };
    ShapeEditorFrame_report_save_failure ("/some/folder/");
    EXPECT_EQ (title, "Save Morph");
    EXPECT_EQ (text, "The shapes could not be saved in /some/folder/");

    copy->data->SG_GRID_X = 8;
    // Returns the number of shapes posted. Each record carries its shape index in i0 and the
    // copy's grid X, here 8, in i1.
    EXPECT_EQ (ShapeEditorFrame_shift_optimise (queue, *copy), 4);
    EXPECT_EQ (run_queue(), (std::vector<int> (4, 1032)));
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (sent[(size_t) k]->i0, k);
        EXPECT_EQ (sent[(size_t) k]->i1, 8);
    }
    juce::String path = ShapeEditorFrame_clipboard_file().getFullPathName();
    std::unique_ptr<KALB_SHAPE_Store> last (SG::Load_Current_Shape_from_Path (path));
    ASSERT_NE (last, nullptr);
    // Each shape overwrites the clipboard file in turn, so whatever the user had copied before
    // this pass is gone afterwards.
    EXPECT_NEAR (last->segments[0]->y1, 0.4f, 1e-4f); // the clipboard holds the last shape
    // The four records work on the existing shapes, so the strip does not grow.
    EXPECT_EQ (levels_of (node).size(), 4u);
}
