/*
 * Feeds the main window the records that the engine sends to the editor, codes 505 to 566, and
 * checks what each changes in the panel, the preset bar and the shape editor. Records are built by
 * post, given a payload where the code needs one, and mostly executed directly, without the ring.
 * A few tests go through the processor or ring_a and a timer tick, where batching and re-entry
 * matter. A handled record is left with pending false, and payload ownership is part of what is
 * tested: a payload is either kept by the window or freed once. Many shape editor tests depend on
 * a 540 record having opened it first.
 */
#include "GuiTestSupport.h"

#include "engine/chain/KALB_HOST_PARAM.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

using namespace gui_test;

namespace
{
// The list and its elements are allocated here and belong to the caller until
// FFX_Element_List_payload wraps them for a record. The count is free so that tests can pass the
// limit of 255.
FFX_Element_List* make_list (int elements)
{
    auto* list = new FFX_Element_List();
    for (int i = 0; i < elements; ++i)
    {
        auto* e = new FFX_Element();
        e->kind = FFX_TYPE_KNOB;
        std::strcpy (e->label, "Knob");
        list->push_back (e);
    }
    return list;
}

// One segment is enough for a store that is not empty; the caller owns it until it is attached to
// a record.
KALB_SHAPE_Store* make_store()
{
    auto* store = new KALB_SHAPE_Store();
    store->add_segment_abcdef (0.0, 0.0, 0.5, 0.5, 1.0, 1.0);
    return store;
}

// The level is what edits of this generator later carry back to the engine as id1. Mode 1 is an
// LFO and mode 0 a follower, which decides how the canvas shows live state.
SG* make_sg (int level, int mode = 1)
{
    auto* sg = new SG();
    sg->data->ID_LV = level;
    sg->data->SG_MODE = mode;
    return sg;
}

/// A record of `code` with the payload the engine sends with it.
COMMAND_POST* record_with_payload (int code)
{
    // The numbers are plain valid values that suit every code in the loop. The third integer, 1,
    // also matters to 512, which refuses a list sent with 0 there.
    auto* r = post (code, 0, 1, 1, 1, 0.5f, 0.25f, 0.75f, 1.0f);
    switch (code)
    {
        // The payload type must match the code, because the receiver casts the pointer by code
        // alone. Codes that reach the default case carry numbers only.
        case 507: case 508: case 511: case 521: case 538: case 564:
            r->text = text ("Warm Pad");
            break;
        case 512:
            COMMAND_POST_attach (*r, FFX_Element_List_payload (make_list (3)));
            break;
        case 514:
            // 514 is the one code here with two payloads: the shape goes in the first slot and the
            // animation in the second, each with its own owner.
            COMMAND_POST_attach (*r, COMMAND_POST_owned (make_store()));
            COMMAND_POST_attach2 (*r, COMMAND_POST_owned (new KALB_KNOB_ANIMATION()));
            break;
        case 540: case 543:
            COMMAND_POST_attach (*r, COMMAND_POST_owned (make_sg (27)));
            break;
        case 546: case 548:
            COMMAND_POST_attach (*r, COMMAND_POST_owned (make_store()));
            break;
        case 562:
            COMMAND_POST_attach (*r, COMMAND_POST_owned (new SG_EDITOR_PROPERTY_SNAPSHOT()));
            break;
        default:
            break;
    }
    return r;
}

struct PostsFixture : public EditorFixture
{
    void open_shape_editor()
    {
        // Executes the record directly, so the editor exists when this returns and no tick or
        // engine answer has to be awaited.
        execute ({ record_with_payload (540) });
        ASSERT_NE (main().shape_editor, nullptr);
    }
};
} // namespace

TEST_F (PostsFixture, EveryCodeIsConsumedAndEveryPayloadFreedOnce)
{
    // Twice: without a shape editor, then with one; ASan and LeakSanitizer check the frees.
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
            open_shape_editor();
        // Codes run upwards, so in the first round 505 to 539 meet no shape editor, and 540 then
        // opens one for the codes after it.
        for (int code = 505; code <= 566; ++code)
        {
            std::vector<COMMAND_POST*> records { record_with_payload (code) };
            main().COMMAND_execute_GUI_POST (&records);
            // The record itself outlives its execution, which is why pending can still be read
            // here; KALB_free_all then releases it. A payload that the window has kept must have
            // left the record by then, or it would be freed twice.
            EXPECT_FALSE (records[0]->pending) << code;
            KALB_free_all (records);
        }
    }
    desktop.boxes.clear();
}

TEST_F (PostsFixture, PostsWithoutPayloadsOrWithBadIndicesChangeNothingElse)
{
    const float proportion = main().panel_proportion;
    // This is a copy of the container, so the later comparison shows that the panel still holds
    // the same elements in the same order.
    const auto elements = panel().FFX_ALL_ELEMENTS;
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
            open_shape_editor();
        for (int code = 505; code <= 566; ++code)
        {
            // An index below 0, one far past any list, a NaN and two huge values, all without a
            // payload: each handler has to check its input before using it.
            std::vector<COMMAND_POST*> records { post (code, -7, 9999, 1, -1, std::numeric_limits<float>::quiet_NaN(),
                                                       1e30f, -1e30f, 0.0f) };
            main().COMMAND_execute_GUI_POST (&records);
            EXPECT_FALSE (records[0]->pending) << code;
            KALB_free_all (records);
        }
    }
    EXPECT_EQ (main().panel_proportion, proportion) << "a NaN proportion is ignored";
    EXPECT_EQ (panel().FFX_ALL_ELEMENTS, elements) << "no list came, so the panel keeps its own";
    desktop.boxes.clear();
}

TEST_F (PostsFixture, OtherRecordsAreLeftAlone)
{
    Records r;
    // 503 and 504 lie just below the handled range, 600 and 1005 above it. The 509 at the end
    // shows that the null entry and the foreign codes do not stop the loop.
    r.list = { nullptr, post (503), post (504), post (600), post (1005), post (509) };
    COMMAND_POST_attach (*r.list[2], COMMAND_POST_owned (make_store()));
    auto* not_pending = post (521);
    // The code of this record is handled, but a record that is no longer pending counts as done,
    // so its text must stay.
    not_pending->pending = false;
    not_pending->text = text ("kept");
    r.list.push_back (not_pending);
    main().COMMAND_execute_GUI_POST (&r.list);
    main().COMMAND_execute_GUI_POST (nullptr);
    EXPECT_TRUE (r.list[1]->pending);
    EXPECT_TRUE (r.list[2]->pending);
    EXPECT_NE (r.list[2]->payload, nullptr) << "the editor frees a thumbnail's store";
    EXPECT_TRUE (r.list[3]->pending);
    EXPECT_TRUE (r.list[4]->pending);
    EXPECT_FALSE (r.list[5]->pending);
    EXPECT_STREQ (not_pending->text, "kept");
}

TEST_F (PostsFixture, MetersRiseClampedAndShowTheHostStoppedMark)
{
    auto& in = *bar().meter_in;
    auto& out = *bar().meter_out;
    // Starting below 0 makes the clamp visible: -0.2 becomes 0, which is a rise from -0.5. From a
    // level of 0 it would look as if nothing had happened.
    in.level_right = -0.5f;
    execute ({ post (509, 1, 1, 0, 0, 1.4f, -0.2f) });
    EXPECT_EQ (in.level_left, 1.0f);
    EXPECT_EQ (in.level_right, 0.0f) << "a level below 0 rises to 0";
    EXPECT_TRUE (in.host_stopped);
    EXPECT_FALSE (panel().HOST_PLAYING);
    EXPECT_TRUE (panel().FOLLOWS_TRANSPORT);
    // 0.5 is below the 1.0 already shown, so the level stays; the flags are still taken from this
    // post.
    execute ({ post (509, 0, 0, 0, 0, 0.5f, std::numeric_limits<float>::quiet_NaN()) });
    EXPECT_EQ (in.level_left, 1.0f) << "levels only rise here";
    EXPECT_FALSE (in.host_stopped);
    EXPECT_TRUE (panel().HOST_PLAYING);

    out.host_stopped = true;
    // The first flag is 1, which would set the mark in a 509, yet here the mark goes off.
    execute ({ post (510, 1, 0, 0, 0, 0.3f, 0.4f) });
    EXPECT_FALSE (out.host_stopped) << "510 only clears the output meter's mark";
    EXPECT_EQ (out.level_left, 0.3f);
    EXPECT_EQ (out.level_right, 0.4f);
}

TEST_F (PostsFixture, ErrorPostsRaiseOneAsynchronousBoxEach)
{
    execute ({ post (526), post (535) });
    ASSERT_EQ (desktop.boxes.size(), 2u);
    EXPECT_EQ (desktop.boxes[0].first, "Failed to Load...");
    // The number shown is the code minus 524: 526 gives error 2 and 535 gives error 11.
    EXPECT_EQ (desktop.boxes[0].second, "Could not load Preset...(error 2)");
    EXPECT_EQ (desktop.boxes[1].second, "Could not load Preset...(error 11)");
}

TEST_F (PostsFixture, ABoxRaisedInATickDoesNotReenterIt)
{
    // A box that pumps the editor's timer from inside (as a modal loop would) must find the tick closed.
    int reentries = 0;
    KALB_GUI_SERVICES::get().show_box = [this, &reentries] (const juce::String&, const juce::String&)
    {
        ++reentries;
        editor->timerCallback();
    };
    // These go through the processor and a tick, not through execute, because only a real tick can
    // be entered again. The 521 stands behind the record that raises the box, so it is still to be
    // handled when the nested call comes.
    processor->___POST (false, 527, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    processor->___POST (false, 521, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, text ("after"));
    shell_test::run_block (*processor, 256);
    tick();
    EXPECT_EQ (reentries, 1);
    EXPECT_EQ (processor->ring_a.get_fill(), 0);
}

TEST_F (PostsFixture, ElementListIsKeptAndAnOverfullOneFreedWhole)
{
    execute ({ record_with_payload (512) });
    ASSERT_EQ (panel().FFX_ALL_ELEMENTS.size(), 3u);
    // A new list changes what has to be drawn, so the panel marks this layer for repainting.
    EXPECT_TRUE (panel().LAYER_DIRTY[5]);

    auto* overfull = post (512, 0, 0, 1);
    COMMAND_POST_attach (*overfull, FFX_Element_List_payload (make_list (256)));
    execute ({ overfull });
    EXPECT_EQ (panel().FFX_ALL_ELEMENTS.size(), 3u) << "a list over 255 elements is refused";

    // Two ways to send no usable list: one with its flag at 0, then a flag of 1 without a list.
    // The panel must keep its three elements after both.
    auto* unflagged = post (512, 0, 0, 0);
    COMMAND_POST_attach (*unflagged, FFX_Element_List_payload (make_list (2)));
    execute ({ unflagged, post (512, 0, 0, 1) });
    EXPECT_EQ (panel().FFX_ALL_ELEMENTS.size(), 3u);

    // Indices out of range are skipped.
    auto* update = post (514, 99);
    COMMAND_POST_attach (*update, COMMAND_POST_owned (make_store()));
    // With three elements the valid indices are 0 to 2, so -1 and 3 are the nearest ones outside.
    execute ({ update, post (515, -1, 1), post (515, 3, 0) });
    auto* label = post (521, 1, 1);
    label->text = text (juce::String::repeatedString ("\xc3\xa9", 100).toRawUTF8()); // 200 bytes
    execute ({ label });
    // Each character takes two bytes, so a cut at 127 would split the 64th; 63 whole characters
    // make 126 bytes.
    EXPECT_EQ (std::strlen (panel().FFX_ALL_ELEMENTS[1]->value_text), 126u) << "127 bytes at most, whole characters";
}

TEST_F (PostsFixture, UndoStatePostReachesTheBarAndRestoresAKnob)
{
    execute ({ record_with_payload (512) });
    ASSERT_NE (processor->host_params, nullptr);
    ASSERT_FALSE (processor->host_params->empty());
    // The knob finds its host parameter through this list and its own host_param_index, so both
    // are set before the undo post arrives.
    panel().HOST_PARAMS = processor->host_params;
    panel().FFX_ALL_ELEMENTS[2]->host_param_index = 0;
    auto* parameter = (*processor->host_params)[0]->get_parameter();
    ASSERT_NE (parameter, nullptr);
    execute ({ post (522, 2, 1, 0, 0, 0.6f) });
    EXPECT_TRUE (bar().undo_available);
    EXPECT_FALSE (bar().redo_available);
    EXPECT_EQ (panel().FFX_ALL_ELEMENTS[2]->value, 0.6f) << "the undo result restores the knob";
    // A parameter may snap to its own steps, so 0.6 is converted to a real value and back to get
    // what it can actually hold.
    EXPECT_NEAR (parameter->getValue(), parameter->convertTo0to1 (parameter->convertFrom0to1 (0.6f)), 1e-6f)
        << "and its host parameter";
}

TEST_F (PostsFixture, CachedPreferencesReachANewShapeEditor)
{
    // These arrive before a shape editor exists, so they can reach it only through pref_cache. 16
    // is the one sent as 0, and wheel zoom is the one expected to be off.
    execute ({ post (566, 7, 1), post (566, 16, 0), post (566, 22, 1) });
    EXPECT_TRUE (main().pref_cache[7]);
    open_shape_editor();
    auto& editor_ = *main().shape_editor;
    EXPECT_TRUE (editor_.properties->wheel_knobs);
    EXPECT_FALSE (editor_.canvas->wheel_zoom_pref);
    EXPECT_TRUE (editor_.canvas->wheel_open_pref);
    EXPECT_FALSE (panel().isVisible()) << "the shape editor covers the window";

    const bool before = main().pref_cache[23];
    execute ({ post (566, 23, 1) });
    EXPECT_TRUE (panel().preferences[23]);
    EXPECT_EQ (main().pref_cache[23], before) << "23 reaches only the front panel";
    // No expectation follows: these two indices only have to be executed without harm.
    execute ({ post (566, 24, 1), post (566, -1, 1) });
}

TEST_F (PostsFixture, LiveStateMovesTheLfoPlayheadAndTheFollowerCrosshair)
{
    // The node reads its shape at in, finds out there and hands on follow: three distinct values.
    const auto live = []
    {
        auto* r = post (562);
        auto* snapshot = new SG_EDITOR_PROPERTY_SNAPSHOT();
        // The flag marks the snapshot as meant for an open editor; the three numbers differ so
        // that a mixed-up field shows in the result.
        snapshot->record.editor_on = true;
        snapshot->record.in = 0.3f;
        snapshot->record.out = 0.6f;
        snapshot->record.follow = 0.7f;
        COMMAND_POST_attach (*r, COMMAND_POST_owned (snapshot));
        return r;
    };
    open_shape_editor();
    auto& canvas = *main().shape_editor->canvas;
    ASSERT_EQ (canvas.sg_mode, 1);
    execute ({ live() });
    EXPECT_TRUE (canvas.live_display);
    EXPECT_FLOAT_EQ (canvas.live_position, 0.3f) << "an LFO's playhead is where it reads its shape";
    EXPECT_FLOAT_EQ (canvas.live_value, 0.7f);

    // 543 gives the open shape editor another generator, here in mode 0, so the same snapshot is
    // now read as a follower's.
    auto* rebind = post (543, 0, 27, 0, 0);
    COMMAND_POST_attach (*rebind, COMMAND_POST_owned (make_sg (27, 0)));
    execute ({ rebind });
    ASSERT_EQ (canvas.sg_mode, 0);
    execute ({ live() });
    EXPECT_FLOAT_EQ (canvas.live_phase, 0.3f) << "a follower's crosshair stands at its input";
    EXPECT_FLOAT_EQ (canvas.live_level, 0.6f) << "and at the curve's value there";
    EXPECT_FLOAT_EQ (canvas.live_value, 0.7f);
}

TEST_F (PostsFixture, LiveStateGivesAUnisonFollowerItsVoices)
{
    const auto live = [] (int voices)
    {
        auto* r = post (562);
        auto* snapshot = new SG_EDITOR_PROPERTY_SNAPSHOT();
        snapshot->record.editor_on = true;
        // The count goes in as given, even 1000 or -4, while the loop fills no more than the array
        // holds. It is the receiver's limit that is tested.
        snapshot->record.unison_count = voices;
        // The third value is a pitch offset with 65536 to the octave: voice 1 lies 5461.33 up,
        // voice 2 10922.67.
        for (int k = 0; k < juce::jmin (voices, SG_EDITOR_SGC_FOR_GUI_UPDATE::kUnisonVoices); ++k)
            snapshot->record.unison[k] = { 0.2f * (float) k, 0.5f, 65536.0 / 12.0 * k, 440.0 };
        COMMAND_POST_attach (*r, COMMAND_POST_owned (snapshot));
        return r;
    };
    open_shape_editor();
    auto& canvas = *main().shape_editor->canvas;
    auto* rebind = post (543, 0, 27, 0, 0);
    auto* follower = make_sg (27, 0);
    // The canvas recognises a unison follower by the ISUNISON mark inside the label, not by its
    // mode.
    std::strcpy (follower->data->SG_FINAL_LABEL, "Voices:ISUNISON:");
    COMMAND_POST_attach (*rebind, COMMAND_POST_owned (follower));
    execute ({ rebind });
    ASSERT_TRUE (canvas.is_unison);

    execute ({ live (3) });
    ASSERT_EQ (canvas.live_points.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        const auto& v = canvas.live_points[(size_t) k];
        EXPECT_FLOAT_EQ (std::get<0> (v), 0.2f * (float) k);
        EXPECT_FLOAT_EQ (std::get<1> (v), 0.5f);
        EXPECT_DOUBLE_EQ (std::get<2> (v), 65536.0 / 12.0 * k) << "a semitone per voice";
        EXPECT_DOUBLE_EQ (std::get<3> (v), 440.0);
    }
    // The version tells that the voices have changed; it must stay for equal data and move when a
    // voice goes.
    const auto version = canvas.live_points_version;
    execute ({ live (3) });
    EXPECT_EQ (canvas.live_points_version, version) << "the same voices are no change";
    execute ({ live (2) });
    EXPECT_EQ (canvas.live_points.size(), 2u);
    EXPECT_NE (canvas.live_points_version, version);
    execute ({ live (1000) });
    EXPECT_EQ ((int) canvas.live_points.size(), SG_EDITOR_SGC_FOR_GUI_UPDATE::kUnisonVoices) << "a count past the room";
    execute ({ live (-4) });
    EXPECT_TRUE (canvas.live_points.empty());
}

TEST_F (PostsFixture, MorphPreviewShapeIsRepairedBeforeItIsShown)
{
    open_shape_editor();
    auto& canvas = *main().shape_editor->canvas;
    // A morph result with a gap between its segments, a first point off x = 0, a last one off
    // x = 1 and a level above the top.
    auto* store = new KALB_SHAPE_Store();
    // As x and level, this segment runs from (0.1, 0.3) to (0.4, 0.2) and the next from (0.6, 0.8)
    // to (0.9, 1.4). The repair moves the first one's end to the start of the next, (0.6, 0.8),
    // and stretches the outer ends to x = 0 and x = 1.
    store->push_segment (new KALB_SHAPE_SEGMENT_Store (0.1f, 0.3f, 0.5f, 0.5f, 0.4f, 0.2f));
    store->push_segment (new KALB_SHAPE_SEGMENT_Store (0.6f, 0.8f, 0.5f, 0.5f, 0.9f, 1.4f));
    auto* r = post (548, 0, 27, 0, 0, 0.0f);
    COMMAND_POST_attach (*r, COMMAND_POST_owned (store));
    execute ({ r });
    ASSERT_TRUE (canvas.morph_shape_shown);
    ASSERT_EQ (canvas.morph_shape.count(), 2);
    const auto& a = *canvas.morph_shape.segments[0];
    const auto& b = *canvas.morph_shape.segments[1];
    EXPECT_EQ (a.x1, 0.0f) << "the shape starts at 0";
    EXPECT_FLOAT_EQ (a.x2, 0.6f) << "the first segment ends where the next begins";
    EXPECT_FLOAT_EQ (a.y2, 0.8f);
    EXPECT_EQ (b.x2, 1.0f) << "the shape ends at 1";
    EXPECT_LE (b.y2, 1.0f) << "levels stay inside 0..1";
}

TEST_F (PostsFixture, AShapeEditorOpenedAfterTheCoverHasGoneIsNotLeftBlack)
{
    // The click's cover fades out before the engine answers: the new editor shows at once.
    main().black_cover = 0.0f;
    open_shape_editor();
    // A new shape editor takes its darkness from the cover as it is when the editor opens: 0 here,
    // 1 in the next test.
    EXPECT_EQ (main().shape_editor->canvas->dim_level, 0.0f);
    EXPECT_EQ (main().shape_editor->properties->dim_level, 0.0f);
}

TEST_F (PostsFixture, AShapeEditorOpenedUnderTheCoverStartsBlack)
{
    main().black_cover = 1.0f;
    open_shape_editor();
    EXPECT_EQ (main().shape_editor->canvas->dim_level, 1.0f) << "the cover's fade lowers it";
    EXPECT_EQ (main().shape_editor->properties->dim_level, 1.0f);
}

TEST_F (PostsFixture, ShapeStoreWithAnIndexPastTheShapesIsFreedUnused)
{
    open_shape_editor();
    const int shapes = (int) main().edited_sg->SG_LFO_SHAPE.size();
    // An index equal to the count is the first one past the end, so the store must neither replace
    // a shape nor be added as a new one.
    auto* r = post (546, shapes);
    COMMAND_POST_attach (*r, COMMAND_POST_owned (make_store()));
    execute ({ r });
    EXPECT_EQ ((int) main().edited_sg->SG_LFO_SHAPE.size(), shapes);
}

TEST_F (PostsFixture, ZoomPostKeepsTheWindowInsideAndAtLeastOneHundredthWide)
{
    open_shape_editor();
    auto& canvas = *main().shape_editor->canvas;
    struct Case { float f0, f1, start, end; };
    // A window over an edge is shifted and keeps its width: -0.1..0.3 becomes 0..0.4, and 0.8..1.3
    // becomes 0.5..1. One that is too narrow is widened to 0.01, to the left for 0.7..0.705 and to
    // the right for 0.2..0.201.
    for (const auto& c : { Case { -0.1f, 0.3f, 0.0f, 0.4f }, Case { 0.7f, 0.705f, 0.695f, 0.705f },
                           Case { 0.2f, 0.201f, 0.2f, 0.21f }, Case { 0.8f, 1.3f, 0.5f, 1.0f } })
    {
        execute ({ post (554, 0, 0, 0, 0, c.f0, c.f1, 1.0f) });
        EXPECT_NEAR (canvas.zoom_start, c.start, 1e-6f) << c.f0;
        EXPECT_NEAR (canvas.zoom_end, c.end, 1e-6f) << c.f0;
        EXPECT_EQ (canvas.view_start, c.f0) << "the shown window keeps the posted values";
        EXPECT_TRUE (canvas.close_on_unzoom);
    }
    execute ({ post (554, 0, 0, 0, 0, std::numeric_limits<float>::quiet_NaN(), 0.3f) });
    // 0.8 is the start posted by the last case of the loop, so neither number of the NaN post was
    // taken.
    EXPECT_EQ (canvas.view_start, 0.8f) << "a NaN window is ignored";
}

TEST_F (PostsFixture, ClosingTheShapeEditorBringsThePanelBack)
{
    execute ({ record_with_payload (512) });
    open_shape_editor();
    // Set to 1 first, so that the zeros below must come from the return to the panel.
    std::fill (panel().VALUE_SHOW_TIME.begin(), panel().VALUE_SHOW_TIME.end(), 1.0f);
    execute ({ post (565) });
    EXPECT_FALSE (main().shape_editor->isVisible());
    EXPECT_TRUE (panel().isVisible());
    ASSERT_EQ (panel().VALUE_SHOW_TIME.size(), 3u);
    for (float t : panel().VALUE_SHOW_TIME)
        EXPECT_EQ (t, 0.0f);
    execute ({ post (565) }); // while hidden: only a refresh
    auto* rebind = record_with_payload (543);
    // The pointer is fetched before execution, since the record gives up its payload. The window
    // must then edit this very object, not a copy.
    auto* sg = static_cast<SG*> (rebind->payload);
    execute ({ rebind });
    EXPECT_EQ (main().edited_sg, sg);
    // 565 hides the shape editor without destroying it, and binding a generator with 543 shows it
    // again.
    EXPECT_TRUE (main().shape_editor->isVisible());
}

TEST_F (PostsFixture, CanvasEditsReachTheEngineThroughTheFrame)
{
    open_shape_editor();
    auto& frame = *main().shape_editor;
    ASSERT_NE (frame.SG_Current, nullptr);
    std::vector<COMMAND_POST*> drained;
    // Opening the editor may queue records of its own; taking them out first makes the count of
    // three below exact. The caller owns what it receives and has to free it.
    frame.fill_all_posts (&drained); // what binding the editor posted
    KALB_free_all (drained);

    // Before a change, while dragging and when finished: 1042, then the shape twice as 1030.
    frame.handleCommandMessage (5046);
    frame.handleCommandMessage (5004);
    frame.handleCommandMessage (5005);
    std::vector<COMMAND_POST*> posts;
    frame.fill_all_posts (&posts);
    ASSERT_EQ (posts.size(), 3u);
    EXPECT_EQ (posts[0]->code, 1042);
    EXPECT_EQ (posts[0]->i0, 1);
    for (size_t k : { (size_t) 1, (size_t) 2 })
    {
        EXPECT_EQ (posts[k]->code, 1030);
        EXPECT_EQ (posts[k]->id1, 27) << "the edited generator's level";
        const auto* sent = static_cast<const KALB_SHAPE_Store*> (posts[k]->payload);
        ASSERT_NE (sent, nullptr);
        // Each 1030 carries a whole store, with as many segments as the canvas shows, and not just
        // the segment that changed.
        EXPECT_EQ (sent->segments.size(), (size_t) frame.canvas->shape.count());
    }
    KALB_free_all (posts);
}

TEST_F (PostsFixture, PresetStatePostShowsNameAndMarks)
{
    // Set beforehand so that the post has something to clear; the one 0 among its flags is what
    // should do it.
    panel().LOCK_MODE_FLAGS[2] = true;
    auto* r = post (538, 1, 1, 0, 1);
    r->text = text ("Warm Pad");
    execute ({ r });
    EXPECT_EQ (bar().preset_name, "Warm Pad");
    EXPECT_TRUE (bar().selector->modified);
    EXPECT_TRUE (bar().help_open);
    EXPECT_TRUE (bar().favourite);
    EXPECT_FALSE (panel().LOCK_MODE_FLAGS[2]);
    EXPECT_TRUE (panel().HELP_OR_SETTINGS_OPEN);
}

// After a MIDI switch the engine names the preset as the selector does: a preset inside a pack
// by its pack-relative name, which selects that entry and not one of the same bare name.
TEST_F (PostsFixture, MidiSwitchPostSelectsThePresetByItsPackRelativeName)
{
    auto& selector = *bar().selector;
    selector.clear_selections();
    // All four entries end in "=Lead", so comparing only the end or the bare name would pick a
    // wrong one. The selection starts at 0, which none of the cases expects.
    for (const char* entry : { "Big =Lead", "My Pack/=Lead", "=Lead", "Other Pack/=Lead" })
        selector.add_selection (entry, "(A00)");
    selector.current_index = 0;
    bar().current_preset_path = "/somewhere/Big =Lead.txt";

    struct Case
    {
        const char* posted;
        int selected;
    };
    // The last case matches no entry, so the selection stays at 3 from the case before it.
    for (const Case c : { Case { "My Pack/=Lead", 1 }, Case { "=Lead", 2 }, Case { "Other Pack/=Lead", 3 },
                          Case { "Missing Pack/=Lead", 3 } })
    {
        auto* r = post (511);
        r->text = text (c.posted);
        execute ({ r });
        EXPECT_EQ (selector.current_index, c.selected) << c.posted;
        EXPECT_TRUE (bar().current_preset_path.isEmpty());
    }
}

TEST_F (PostsFixture, MessageTextIsUtf8)
{
    open_shape_editor();
    auto* r = post (564);
    // The literal is split because "e" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    r->text = text ("Gr\xc3\xbc\xc3\x9f"
                    "e");
    execute ({ r });
    EXPECT_EQ (main().shape_editor->properties->value_label->text, juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f"
                                                                                                  "e")));
    EXPECT_EQ (main().shape_editor->properties->value_label->fade, 4.0f);
    EXPECT_FALSE (main().shape_editor->properties->value_label->fading_in);
}

TEST_F (PostsFixture, FourThousandNinetySevenRecordsInOneTickKeepTheNewest)
{
    std::vector<COMMAND_POST*> batch;
    // One more than the 4096 records a single pump executes. Values rise from 0 to 1, so the
    // newest is 1.0 and the one before it 0.99976, which the tolerance below tells apart.
    for (int i = 0; i < 4097; ++i)
    {
        batch.push_back (post (514, 0, 0, 0, 0, (float) i / 4096.0f));
        COMMAND_POST_attach (*batch.back(), COMMAND_POST_owned (make_store()));
    }
    processor->ring_a.push_all (batch);
    // The list is executed directly while the batch still waits in the ring, so element 0 exists
    // when the tick brings its updates.
    execute ({ record_with_payload (512) });
    tick();
    EXPECT_EQ (processor->ring_a.get_fill(), 0);
    EXPECT_NEAR (panel().FFX_ALL_ELEMENTS[0]->value, 1.0f, 1e-6f);
}
