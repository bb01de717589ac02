// A first session with the shape editor, in the real editor window under xvfb-run: the real
// processor (driven by the editor's idle drive), its editor and main window, a fresh home folder,
// every gesture through the window's peer. A click on a front-panel shape display opens the editor,
// a drag on the canvas reaches the engine's generator, the library's strip adds, reorders and
// deletes shapes, "SAVE MORPH" writes the set, "LOAD MORPH" shows it as an entry that a
// double-click loads into another knob's generator, copy and paste carry part of a shape into
// another, a Shift-click moves the entry to the trash and the close cross leaves the editor.
// Screenshots go to test-artifacts/walk/ in the working folder.
#include "../GuiTestSupport.h"

#include "BareXServer.h"
#include "gui/presets/PresetTrash.h"
#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"
#include "gui/shape_editor/KALB_SG_EDITOR_LOAD.h"
#include "gui/shape_editor/KALB_SG_EDITOR_PROPS.h"
#include "gui/shape_editor/ShapeEditorFrameCommands.h"
#include "gui/shape_editor/ShapeEditorPanelCommands.h"
#include "gui/shape_editor/ShapeLibraryFiles.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/SG_Data.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace shape_editor_walk_test
{
/// Whether two stored shapes have the same points (within `tol`).
bool walk_same_shape (const KALB_SHAPE_Store& a, const KALB_SHAPE_Store& b, float tol = 1e-5f)
{
    if (a.segments.size() != b.segments.size())
        return false;
    for (size_t k = 0; k < a.segments.size(); ++k)
    {
        const auto &p = *a.segments[k], &q = *b.segments[k];
        if (std::abs (p.x1 - q.x1) > tol || std::abs (p.y1 - q.y1) > tol || std::abs (p.x2 - q.x2) > tol
            || std::abs (p.y2 - q.y2) > tol)
            return false;
    }
    return true;
}

struct ShapeEditorWalkDisplay : public gui_test::EditorFixture
{
    juce::int64 time = 3000000;

    void SetUp() override
    {
        unsetenv ("XDG_DATA_HOME"); // the trash lives under the test's own home
        ostrel_test::prepare_bare_x_server();
        EditorFixture::SetUp();
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        gui_test::deliver_messages();
        ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
        clock.now += 2000; // no audio blocks: the editor drives the engine itself
        ASSERT_TRUE (run_until ([this] { return ! panel().FFX_ALL_ELEMENTS.empty(); })) << "the front panel is built";
        fade_in();
    }

    // ---- driving

    template <typename Done>
    bool run_until (Done done, int rounds = 300)
    {
        for (int i = 0; i < rounds; ++i)
        {
            if (done())
                return true;
            drive_once();
        }
        return done();
    }
    /// One pass of the editor's timer (the real one runs every millisecond, so every gesture of a
    /// hand is followed by at least one).
    void drive_once()
    {
        clock.now += 20;
        desktop.now += 20;
        editor->timerCallback();
        // The library strip's own 15 ms timer (a held thumbnail lifts, thumbnails move), ticked here
        // on the desktop clock.
        if (auto* f = frame(); f != nullptr && f->library != nullptr && f->library->strip != nullptr
                               && f->library->strip->isTimerRunning())
            f->library->strip->timerCallback();
        gui_test::deliver_messages();
    }
    /// The black cover of the window runs out.
    void fade_in()
    {
        desktop.now += 6000;
        main().timerCallback();
        gui_test::deliver_messages();
    }

    // ---- gestures through the peer

    juce::Point<float> at (juce::Component& c, juce::Point<float> local) { return editor->getLocalPoint (&c, local); }
    juce::Point<float> centre_of (juce::Component& c) { return at (c, c.getLocalBounds().getCentre().toFloat()); }
    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    void mouse (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        time += 30;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, time);
    }
    void click (juce::Point<float> p)
    {
        mouse (p);
        mouse (p, left());
        gui_test::deliver_messages();
        mouse (p);
        gui_test::deliver_messages();
        time += 1000;
        drive_once();
    }
    void double_click (juce::Point<float> p)
    {
        mouse (p);
        mouse (p, left());
        mouse (p);
        mouse (p, left());
        mouse (p);
        gui_test::deliver_messages();
        time += 1000;
        drive_once();
    }
    void drag (juce::Point<float> from, juce::Point<float> to, int steps = 6)
    {
        mouse (from);
        mouse (from, left());
        for (int k = 1; k <= steps; ++k)
            mouse (from + (to - from) * ((float) k / (float) steps), left());
        mouse (to);
        gui_test::deliver_messages();
        time += 1000;
        drive_once();
    }

    // ---- what the user sees

    KALB_SG_EDITOR_COMMON* frame() { return main().shape_editor.get(); }
    KALB_SG_EDITOR_PROPS& props() { return *frame()->props; }
    KALB_SG_EDITOR_LOAD& library() { return *frame()->library; }
    KALB_SG_EDITOR_CURVE_GL& canvas() { return *frame()->canvas; }
    bool editor_open() { return frame() != nullptr && frame()->isVisible(); }
    bool library_open() { return editor_open() && library().isVisible() && ! canvas().isVisible(); }

    /// The front panel's visible shape displays, in panel order.
    std::vector<int> shape_displays()
    {
        std::vector<int> out;
        auto& p = panel();
        for (int i = 0; i < (int) p.FFX_ALL_ELEMENTS.size(); ++i)
            if (auto* e = p.FFX_ALL_ELEMENTS[(size_t) i]; e != nullptr && (e->kind == 9 || e->kind == 10) && e->visible
                && e->w * (float) p.getWidth() > 8.0f && e->h * (float) p.getHeight() > 8.0f)
                out.push_back (i);
        return out;
    }
    juce::Point<float> display_centre (int index)
    {
        const auto& e = *panel().FFX_ALL_ELEMENTS[(size_t) index];
        const float W = (float) panel().getWidth(), H = (float) panel().getHeight();
        return at (panel(), { std::floor ((e.x + 0.5f * e.w) * W), std::floor ((e.y + 0.5f * e.h) * H) });
    }

    /// The engine's own generator that the editor is bound to.
    SG* engine_sg()
    {
        if (frame() == nullptr || processor->root_chain == nullptr)
            return nullptr;
        const int* a = frame()->SG_address;
        return processor->root_chain->get_SG (a[0], a[1], a[2], a[3]);
    }
    int engine_count()
    {
        auto* sg = engine_sg();
        return sg != nullptr ? (int) sg->SG_LFO_SHAPE.size() : -1;
    }
    bool engine_holds_canvas_shape()
    {
        auto* sg = engine_sg();
        if (sg == nullptr)
            return false;
        const int index = KALB_SG_EDITOR_COMMON::selected_shape_index (sg);
        if (index < 0 || index >= (int) sg->SG_LFO_SHAPE.size())
            return false;
        const KALB_SHAPE_Store drawn (&canvas().shape);
        return walk_same_shape (*sg->SG_LFO_SHAPE[(size_t) index], drawn);
    }
    /// Editor pixels of a shape point of the canvas.
    juce::Point<float> canvas_point (float x, float y)
    {
        auto& c = canvas();
        const float W = (float) c.getWidth(), H = (float) c.getHeight();
        const float mx = (((x - c.view_start) / c.view_width - 0.5f) * c.area_fx + 0.5f) * W;
        const float my = (((1.0f - y) - 0.5f) * c.area_fy + 0.5f) * H;
        return at (c, { std::round (mx), std::round (my) });
    }
    juce::File kind_folder() { return juce::File (ShapeLibrary_kind_folder (frame()->SG_Current->data->SG_MODE)); }
    juce::Array<juce::File> saved_files()
    {
        auto files = kind_folder().findChildFiles (juce::File::findFiles, false, "Curve *.xml");
        files.sort();
        return files;
    }
    void shot (const juce::String& name)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("test-artifacts/walk");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (editor->createComponentSnapshot (editor->getLocalBounds()), out);
        std::cout << "screenshot: " << file.getFullPathName() << std::endl;
    }

    /// Clicks "LOAD MORPH" in the panel and waits for the library view.
    void open_library()
    {
        ASSERT_TRUE (props().tool_buttons[27]->isShowing());
        click (centre_of (*props().tool_buttons[27]));
        ASSERT_TRUE (run_until ([this] { return library_open(); })) << "LOAD MORPH shows the library";
        ASSERT_NE (library().strip, nullptr);
    }
    /// The library's close cross leads back to the canvas.
    void leave_library()
    {
        click (centre_of (*library().close_button));
        ASSERT_TRUE (run_until ([this] { return editor_open() && canvas().isVisible() && ! library().isVisible(); }));
    }
    /// Clicks the front-panel display `index` and waits for the editor on its generator.
    void open_display (int index)
    {
        click (display_centre (index));
        const auto& e = *panel().FFX_ALL_ELEMENTS[(size_t) index];
        ASSERT_TRUE (run_until ([&] { return editor_open() && engine_sg() != nullptr && props().isShowing()
                                             && frame()->SG_address[1] == e.sg_level && frame()->SG_address[3] == e.sg_index; }))
            << "the click on the display opens the shape editor";
        fade_in();
    }
    /// Leaves the editor with its close cross and opens it on the front-panel display `index`; with
    /// no such display (-1), the header opens the other knob of the editor instead.
    void switch_knob (int index)
    {
        if (index >= 0)
        {
            click (centre_of (*props().close_button));
            ASSERT_TRUE (run_until ([this] { return ! editor_open() && panel().isVisible(); })) << "the editor closes";
            ASSERT_NO_FATAL_FAILURE (open_display (index));
            return;
        }
        const int level = frame()->SG_address[1];
        click (at (props(), { 10.0f, 3.0f }));
        ASSERT_TRUE (run_until ([&] { return frame()->SG_address[1] != level && engine_sg() != nullptr; }))
            << "the header opens the other knob";
    }
    float canvas_value (float x) { return canvas().shape.get_value_at_X_Position (x, canvas().bezier); }
    /// The block tool, then a drag from x `a` to x `b` at a height away from the curve.
    void select_block (float a, float b)
    {
        click (centre_of (*props().tool_buttons[5]));
        const float m = 0.5f * (canvas_value (a) + canvas_value (b));
        const float y = m < 0.5f ? 0.97f : 0.03f;
        drag (canvas_point (a, y), canvas_point (b, y));
        const float lo = std::min (canvas().sel_start, canvas().sel_end), hi = std::max (canvas().sel_start, canvas().sel_end);
        EXPECT_NEAR (lo, a, 0.03f) << "the block range follows the drag";
        EXPECT_NEAR (hi, b, 0.03f);
    }
    int morph_entry_named (const juce::String& base)
    {
        for (int i = 0; i < (int) library().morph_shapes.size(); ++i)
            if (library().morph_shapes[(size_t) i]->shape_name == base + "_0")
                return i;
        return -1;
    }
};
} // namespace shape_editor_walk_test

using shape_editor_walk_test::ShapeEditorWalkDisplay;

TEST_F (ShapeEditorWalkDisplay, DisplayFirstSessionFromKnobToTrash)
{
    using shape_editor_walk_test::walk_same_shape;
    const auto displays = shape_displays();
    ASSERT_FALSE (displays.empty()) << "the template shows a shape display";
    const int first_display = displays.front();

    // 1. A click on the front panel's shape display opens the shape editor on its generator.
    ASSERT_NO_FATAL_FAILURE (open_display (first_display));
    const auto& e0 = *panel().FFX_ALL_ELEMENTS[(size_t) first_display];
    EXPECT_EQ (frame()->SG_address[1], e0.sg_level);
    EXPECT_EQ (frame()->SG_address[3], e0.sg_index);
    EXPECT_EQ (frame()->getBounds(), main().getLocalBounds());
    SG* first_sg = engine_sg();

    // 2. The point tool, then a drag of the first point up or down: the engine takes the shape.
    click (centre_of (*props().tool_buttons[0]));
    ASSERT_FALSE (canvas().shape.segments.empty());
    const float x0 = canvas().shape.segments.front()->x1, y0 = canvas().shape.segments.front()->y1;
    const float target = y0 < 0.5f ? y0 + 0.4f : y0 - 0.4f;
    drag (canvas_point (x0, y0), canvas_point (x0, target));
    EXPECT_NEAR (canvas().shape.segments.front()->y1, target, 0.03f) << "the point follows the pointer";
    ASSERT_TRUE (run_until ([this] { return engine_holds_canvas_shape(); })) << "the drawn shape reached the engine";
    shot ("walk_1_drawn");

    // 3. In the library: a double-click on a factory shape adds it to the strip and the generator.
    ASSERT_NO_FATAL_FAILURE (open_library());
    const int n0 = engine_count();
    ASSERT_GE (n0, 1);
    ASSERT_LE (n0, 8);
    double_click (centre_of (*library().factory_shapes[10]));
    ASSERT_TRUE (run_until ([&] { return engine_count() == n0 + 1 && (int) library().strip->items.size() == n0 + 1; }))
        << "the triangle is appended";
    EXPECT_EQ (engine_sg()->SG_LFO_SHAPE.back()->segments.size(), 2u) << "the triangle's two segments";
    const KALB_SHAPE_Store added (engine_sg()->SG_LFO_SHAPE.back());
    const KALB_SHAPE_Store first_shape (engine_sg()->SG_LFO_SHAPE.front());

    // Reorder: the last thumbnail held, then dragged to the top of the strip.
    auto& strip = *library().strip;
    auto& last_thumb = *library().strip_thumbnails[n0];
    auto& top_thumb = *library().strip_thumbnails[0];
    const auto from = centre_of (last_thumb);
    const auto to = at (top_thumb, { (float) top_thumb.getWidth() / 2.0f, 2.0f });
    mouse (from);
    mouse (from, left());
    for (int k = 0; k < 30 && strip.drag_index < 0; ++k)
        drive_once(); // the strip lifts a thumbnail held for a moment
    EXPECT_GE (strip.drag_index, 0) << "the held thumbnail is lifted";
    for (int k = 1; k <= 8; ++k)
    {
        mouse (from + (to - from) * ((float) k / 8.0f), left());
        drive_once();
    }
    mouse (to);
    gui_test::deliver_messages();
    time += 1000;
    ASSERT_TRUE (run_until ([&] {
        auto* sg = engine_sg();
        return sg != nullptr && (int) sg->SG_LFO_SHAPE.size() == n0 + 1 && walk_same_shape (*sg->SG_LFO_SHAPE.front(), added);
    })) << "the engine's shapes follow the strip's new order";
    EXPECT_TRUE (walk_same_shape (*engine_sg()->SG_LFO_SHAPE[1], first_shape)) << "the others move down one";
    shot ("walk_2_reordered");

    // Delete: the cross of the thumbnail under the pointer removes that shape (the triangle, now first).
    auto& doomed = *library().strip_thumbnails[0];
    mouse (centre_of (doomed));
    gui_test::deliver_messages();
    ASSERT_TRUE (doomed.close_button != nullptr && doomed.close_button->isVisible());
    click (centre_of (*doomed.close_button));
    ASSERT_TRUE (run_until ([&] { return engine_count() == n0 && (int) library().strip->items.size() == n0; }));
    EXPECT_TRUE (walk_same_shape (*engine_sg()->SG_LFO_SHAPE.front(), first_shape)) << "the triangle is gone";

    // 4. "SAVE MORPH" in the edit view writes one file per shape.
    ASSERT_NO_FATAL_FAILURE (leave_library());
    ASSERT_TRUE (saved_files().isEmpty());
    click (centre_of (*props().tool_buttons[28]));
    const auto files = saved_files();
    ASSERT_EQ (files.size(), n0);
    EXPECT_TRUE (desktop.boxes.empty()) << "saved without complaint";
    const auto base = files[0].getFileNameWithoutExtension().upToLastOccurrenceOf ("_", false, false);
    for (int k = 0; k < n0; ++k)
    {
        EXPECT_TRUE (kind_folder().getChildFile (base + "_" + juce::String (k) + ".xml").existsAsFile()) << k;
        juce::String path = kind_folder().getChildFile (base + "_" + juce::String (k) + ".xml").getFullPathName();
        std::unique_ptr<KALB_SHAPE_Store> reread (SG::Load_Current_Shape_from_Path (path));
        ASSERT_NE (reread, nullptr) << k;
        EXPECT_TRUE (walk_same_shape (*reread, *engine_sg()->SG_LFO_SHAPE[(size_t) k])) << k;
    }
    std::vector<std::unique_ptr<KALB_SHAPE_Store>> saved;
    for (auto* s : engine_sg()->SG_LFO_SHAPE)
        saved.push_back (std::make_unique<KALB_SHAPE_Store> (s));

    // 5. "LOAD MORPH": the set is an entry.
    ASSERT_NO_FATAL_FAILURE (open_library());
    const int entry = morph_entry_named (base);
    ASSERT_GE (entry, 0) << "the saved set is listed";
    EXPECT_EQ ((int) library().morph_shapes[(size_t) entry]->entry_generator->SG_LFO_SHAPE.size(), n0);
    shot ("walk_3_library_with_set");

    // Leave the library, then the editor, and open another knob's shape from the front panel (or,
    // with a single display, the other knob through the editor's header).
    ASSERT_NO_FATAL_FAILURE (leave_library());
    int second_display = -1;
    for (int d : displays)
    {
        const auto& e = *panel().FFX_ALL_ELEMENTS[(size_t) d];
        if (e.sg_level != e0.sg_level || e.sg_index != e0.sg_index)
        {
            second_display = d;
            break;
        }
    }
    ASSERT_NO_FATAL_FAILURE (switch_knob (second_display));
    SG* second_sg = engine_sg();
    ASSERT_NE (second_sg, first_sg) << "another generator";

    // Again in the library: a double-click on the entry loads the set into this generator.
    ASSERT_NO_FATAL_FAILURE (open_library());
    const int entry_again = morph_entry_named (base);
    ASSERT_GE (entry_again, 0);
    double_click (centre_of (*library().morph_shapes[(size_t) entry_again]));
    ASSERT_TRUE (run_until ([&] {
        auto* sg = engine_sg();
        if (sg != second_sg || (int) sg->SG_LFO_SHAPE.size() != n0)
            return false;
        for (int k = 0; k < n0; ++k)
            if (! walk_same_shape (*sg->SG_LFO_SHAPE[(size_t) k], *saved[(size_t) k]))
                return false;
        return true;
    })) << "the second knob's generator holds the saved set";
    ASSERT_TRUE (run_until ([this] { return editor_open() && canvas().isVisible() && ! library().isVisible(); }))
        << "loading an entry closes the library";

    // 6. Copy part of this shape: the block tool, a drag over its right half away from the curve.
    ASSERT_TRUE (run_until ([&] { return walk_same_shape (KALB_SHAPE_Store (&canvas().shape), *saved[0]); }))
        << "the canvas shows the loaded set's first shape";
    select_block (0.5f, 0.98f);
    const float copied_start = canvas_value (0.505f);
    const auto clipboard = ShapeEditorFrame_clipboard_file();
    clipboard.deleteFile();
    click (centre_of (*props().tool_buttons[25]));
    ASSERT_TRUE (clipboard.existsAsFile()) << "COPY writes the clipboard";

    // ... and paste it over the left half of the first knob's shape.
    ASSERT_NO_FATAL_FAILURE (switch_knob (first_display));
    ASSERT_EQ (engine_sg(), first_sg);
    const KALB_SHAPE_Store before_paste (&canvas().shape);
    KALB_SHAPE unpasted;
    for (auto* g : canvas().shape.segments)
        unpasted.push_segment (new KALB_SHAPE_SEGMENT (g, false, false));
    select_block (0.02f, 0.5f);
    click (centre_of (*props().tool_buttons[26]));
    EXPECT_TRUE (desktop.boxes.empty()) << "the clipboard reads";
    EXPECT_FALSE (walk_same_shape (KALB_SHAPE_Store (&canvas().shape), before_paste)) << "PASTE changes the shape";
    const float pasted_lo = std::min (canvas().sel_start, canvas().sel_end);
    EXPECT_NEAR (canvas_value (pasted_lo + 0.005f), copied_start, 0.05f)
        << "the pasted part starts where the copied part did";
    EXPECT_NEAR (canvas_value (0.9f), unpasted.get_value_at_X_Position (0.9f, canvas().bezier), 0.02f) << "outside the range nothing moves";
    ASSERT_TRUE (run_until ([this] { return engine_holds_canvas_shape(); })) << "the pasted shape reached the engine";
    shot ("walk_4_pasted");

    // 7. With Shift held, a click on the entry moves its set of files to the trash.
    ASSERT_NO_FATAL_FAILURE (open_library());
    PresetTrash_folder().getChildFile ("files").createDirectory();
    desktop.modifiers = juce::ModifierKeys::shiftModifier;
    ASSERT_TRUE (run_until ([this] { return library().trash_mode; })) << "Shift shows the trash mode";
    const int doomed_entry = morph_entry_named (base);
    ASSERT_GE (doomed_entry, 0);
    const int entries = library().morph_count;
    click (centre_of (*library().morph_shapes[(size_t) doomed_entry]));
    EXPECT_EQ (library().morph_count, entries - 1);
    EXPECT_LT (morph_entry_named (base), 0) << "the entry is gone";
    EXPECT_FALSE (kind_folder().getChildFile (base + "_0.xml").exists());
    EXPECT_TRUE (PresetTrash_folder().getChildFile ("files/" + base + "_0.xml").existsAsFile());
    EXPECT_FALSE (kind_folder().getChildFile (base + "_1.xml").exists()) << "the set's other files go with it";
    EXPECT_TRUE (PresetTrash_folder().getChildFile ("files/" + base + "_1.xml").existsAsFile());
    // The entry chosen before (the one loaded) is gone: the upper area shows the factory shapes again.
    EXPECT_EQ (library().selected_morph, -1);
    EXPECT_TRUE (library().show_factory);
    for (auto& t : library().factory_shapes)
        EXPECT_TRUE (t->isVisible());
    desktop.modifiers = {};
    ASSERT_TRUE (run_until ([this] { return ! library().trash_mode; }));
    shot ("walk_5_trashed");

    // 8. Close: the library, then the editor's cross; the front panel is back.
    ASSERT_NO_FATAL_FAILURE (leave_library());
    click (centre_of (*props().close_button));
    ASSERT_TRUE (run_until ([this] { return ! editor_open(); })) << "the close cross closes the editor";
    EXPECT_TRUE (panel().isVisible());
}

// The window closes while the shape editor shows: the shape editor closes with it (the engine
// leaves shape editing, so no preview holds the sound while nobody sees it) and the next window
// opens it again on the same node, the engine's state matching the screen. A shape editor the
// user closed stays closed in the next window.
TEST_F (ShapeEditorWalkDisplay, DisplayShapeEditorClosesWithTheWindowAndShowsAgainInTheNext)
{
    const auto reopen_window = [this]
    {
        open_editor();
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        gui_test::deliver_messages();
        ASSERT_NE (editor->getPeer(), nullptr);
        ASSERT_TRUE (run_until ([this] { return ! panel().FFX_ALL_ELEMENTS.empty(); }));
        fade_in();
    };
    auto& root = *processor->root_chain;

    const auto displays = shape_displays();
    ASSERT_FALSE (displays.empty());
    ASSERT_NO_FATAL_FAILURE (open_display (displays[0]));
    const int rack = frame()->SG_address[0], level = frame()->SG_address[1], index = frame()->SG_address[3];
    ASSERT_TRUE (processor->shape_editor_open);
    ASSERT_TRUE (root.shape_editor_open) << "the node plays its preview";
    shot ("reopen_1_shape_editor_open");

    close_editor();
    EXPECT_FALSE (processor->shape_editor_open) << "the engine left shape editing with the window";
    EXPECT_FALSE (root.shape_editor_open) << "no preview holds the sound while the window is closed";
    EXPECT_EQ (root.shape_editor_node[1], -1);
    EXPECT_FALSE (processor->knob_feed_blocked);

    ASSERT_NO_FATAL_FAILURE (reopen_window());
    ASSERT_TRUE (run_until ([&] { return editor_open() && engine_sg() != nullptr && props().isShowing(); }))
        << "the next window shows the shape editor again";
    EXPECT_EQ (frame()->SG_address[0], rack);
    EXPECT_EQ (frame()->SG_address[1], level);
    EXPECT_EQ (frame()->SG_address[3], index);
    EXPECT_FALSE (panel().isVisible()) << "the shape editor covers the front panel";
    EXPECT_TRUE (processor->shape_editor_open) << "the engine edits the shown node again";
    EXPECT_EQ (processor->shape_editor_rack, rack);
    EXPECT_EQ (processor->shape_editor_level, level);
    EXPECT_EQ (processor->shape_editor_generator, index);
    EXPECT_TRUE (root.shape_editor_open) << "the shown node plays its preview";
    EXPECT_EQ (root.shape_editor_node[0], rack);
    EXPECT_EQ (root.shape_editor_node[1], level);
    EXPECT_EQ (root.shape_editor_node[2], index);
    EXPECT_TRUE (engine_holds_canvas_shape()) << "the canvas shows the node's selected shape";
    shot ("reopen_2_shown_again");

    click (centre_of (*props().close_button));
    ASSERT_TRUE (run_until ([this] { return ! editor_open() && panel().isVisible(); })) << "the user closes it";
    EXPECT_FALSE (processor->shape_editor_open);
    close_editor();
    ASSERT_NO_FATAL_FAILURE (reopen_window());
    for (int i = 0; i < 20; ++i)
        drive_once();
    EXPECT_FALSE (editor_open()) << "closed by the user, it stays closed";
    EXPECT_TRUE (panel().isVisible());
    EXPECT_FALSE (processor->shape_editor_open);
    EXPECT_FALSE (root.shape_editor_open);
    shot ("reopen_3_front_panel");
}
