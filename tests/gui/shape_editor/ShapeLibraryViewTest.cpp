// The shape library view: its layout and paging, the thumbnails' ids, the gestures that reach the
// engine (double-click, drag onto the strip and beside it, morph entries), the strip's own
// gestures, trash mode, the sort selector with "SORT.txt", and kind folders holding files that do
// not read as shapes. The display tests run the real processor, editor and main window in a window
// under xvfb-run, with gestures through the window's peer and drags through the library's own
// drag container; screenshots go to test-artifacts/library/ in the working folder.
#include "../GuiTestSupport.h"

#include "BareXServer.h"
#include "FileAccessCounter.h"
#include "gui/KALB_FONTS.h"
#include "gui/presets/PresetTrash.h"
#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"
#include "gui/shape_editor/KALB_SG_EDITOR_LOAD.h"
#include "gui/shape_editor/ShapeEditorLayout.h"
#include "gui/shape_editor/ShapeEditorPanelCommands.h"
#include "gui/shape_editor/ShapeLibraryFiles.h"
#include "modulation/FactoryShapes.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"
#include "modulation/SG_Data.h"
#include "files/DataFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace shape_library_view_test
{
/// Writes a set of `shapes` shape files "<base>_0.xml", "<base>_1.xml"... into `folder`; shape k
/// ends at height `tag` + 0.01 k so that files and sets can be told apart.
void lib_view_write_set (const juce::File& folder, const juce::String& base, int shapes, float tag = 0.5f)
{
    SG sg;
    sg.clear_SG_LFO_SHAPE();
    for (int k = 0; k < shapes; ++k)
    {
        auto* s = new KALB_SHAPE_Store();
        s->segments.push_back (new KALB_SHAPE_SEGMENT_Store (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, tag + 0.01f * (float) k));
        sg.SG_LFO_SHAPE.push_back (s);
    }
    for (int k = 0; k < shapes; ++k)
    {
        juce::String path = folder.getChildFile (base + "_" + juce::String (k) + ".xml").getFullPathName();
        ASSERT_TRUE (sg.Save_Shape_to_Path (path, k));
    }
}

void lib_view_save_shot (const juce::Image& image, const juce::String& name)
{
    gui_test::save_screenshot (image, "test-artifacts/library", name + ".png");
}

juce::File lib_view_sort_file()
{
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    return juce::File (folder).getChildFile ("SORT.txt");
}

/// The codes a library queued, taken out and freed.
std::vector<int> lib_view_take_codes (POST_COMMAND& queue, std::vector<COMMAND_POST*>* keep = nullptr)
{
    std::vector<COMMAND_POST*> records;
    queue.fill_all_posts (&records);
    std::vector<int> codes;
    for (auto* r : records)
        codes.push_back (r->code);
    if (keep != nullptr)
        keep->insert (keep->end(), records.begin(), records.end());
    else
        KALB_free_all (records);
    return codes;
}

/// A parent that records what the library posts to it.
struct LibViewParent : public juce::Component
{
    std::vector<int> messages;
    void handleCommandMessage (int code) override { messages.push_back (code); }
};

/// A generator of `n` one-segment shapes with the given ids.
std::unique_ptr<SG> lib_view_generator (int n, int mode = 1)
{
    auto sg = std::make_unique<SG>();
    sg->clear_SG_LFO_SHAPE();
    for (int i = 0; i < n; ++i)
    {
        auto* s = new KALB_SHAPE_Store();
        s->segments.push_back (new KALB_SHAPE_SEGMENT_Store (0.0f, 0.1f * (float) i, 0.5f, 0.5f, 1.0f, 0.1f * (float) i));
        sg->SG_LFO_SHAPE.push_back (s);
    }
    sg->data->SG_MODE = mode;
    sg->data->ID_RK = 0, sg->data->ID_LV = 27, sg->data->ID_FX = 0, sg->data->ID_SG = 3;
    return sg;
}

/// A library in a recording parent, without a window, bound to a generator of its own.
struct LibViewHeadless : public ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    std::unique_ptr<SG> sg = lib_view_generator (3);
    LibViewParent parent;
    std::unique_ptr<KALB_SG_EDITOR_LOAD> library;

    void SetUp() override
    {
        const int address[4] = { 0, 0, 0, 0 };
        library = std::make_unique<KALB_SG_EDITOR_LOAD> (address, sg.get(), nullptr);
        parent.setSize (1056, 600);
        library->setBounds (parent.getLocalBounds());
        parent.addAndMakeVisible (*library);
        library->update_SG_Current (sg.get());
    }
    void TearDown() override { library.reset(); }

    juce::File kind_folder() const { return juce::File (ShapeLibrary_kind_folder (sg->data->SG_MODE)); }
    std::vector<int> codes (std::vector<COMMAND_POST*>* keep = nullptr) { return lib_view_take_codes (*library, keep); }
};
} // namespace shape_library_view_test

using shape_library_view_test::LibViewHeadless;

// ---------------------------------------------------------------------------------------------
// Without a window

TEST_F (LibViewHeadless, ConstructionStateAndStripFollowTheBoundGenerator)
{
    EXPECT_TRUE (library->show_factory);
    EXPECT_EQ (library->selected_morph, -1);
    EXPECT_TRUE (library->factory_shapes.empty()) << "no thumbnails before the first load";
    EXPECT_EQ (library->sort_mode, 0);
    EXPECT_EQ (library->SG_address[1], 27);
    EXPECT_EQ (library->SG_address[3], 3);
    ASSERT_NE (library->strip, nullptr);
    EXPECT_EQ (library->strip->items.size(), 3u);
    EXPECT_EQ (library->strip->getParentComponent(), library.get());

    // Rebinding: the strip is built anew from the new generator, at most ten thumbnails.
    struct Case { int shapes; size_t strip; };
    for (const Case c : { Case { 12, 10u }, Case { 0, 0u }, Case { 10, 10u }, Case { 1, 1u } })
    {
        auto other = shape_library_view_test::lib_view_generator (c.shapes, 3);
        library->update_SG_Current (other.get());
        EXPECT_EQ (library->strip->items.size(), c.strip) << c.shapes;
        EXPECT_EQ (library->sg_kind, 3);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (library->strip_thumbnails[i] != nullptr, i < (int) c.strip) << c.shapes << " slot " << i;
        for (size_t i = 0; i < library->strip->items.size(); ++i)
            EXPECT_EQ (library->strip->items[i]->component, library->strip_thumbnails[i].get());
        library->update_SG_Current (sg.get());
    }
}

TEST_F (LibViewHeadless, TheFactoryHeaderHoldsItsTextAndTheStripsFrameStaysInside)
{
    library->Load_All_Shapes();
    ASSERT_EQ (library->factory_count, 12);
    const auto level = [] (juce::Colour c) { return (int) c.getRed(); }; // the library is drawn in greys
    for (const auto size : { juce::Point<int> (1056, 600), juce::Point<int> (1055, 425), juce::Point<int> (1300, 800),
                             juce::Point<int> (700, 420) })
    {
        const int W = size.x, H = size.y;
        parent.setSize (W, H);
        library->setBounds (parent.getLocalBounds());
        juce::Image image (juce::Image::RGB, W, H, true);
        {
            juce::Graphics g (image);
            library->paintEntireComponent (g, false);
        }
        const auto where = juce::String (W) + " x " + juce::String (H);

        // The header: its grey box, and the black text wholly inside it.
        const int b = juce::roundToInt (0.03 * H);
        const int top = juce::roundToInt ((library->upper_top + 0.005) * H);
        const int middle = top + b / 2;
        int box_right = -1;
        for (int x = 0; x < W / 2; ++x)
            if (std::abs (level (image.getPixelAt (x, middle)) - 0xB5) < 8)
                box_right = x;
        ASSERT_GT (box_right, 0) << where;
        int text_right = -1, outside = 0;
        for (int y = top; y < top + b; ++y)
            for (int x = 0; x < W / 2; ++x)
                if (level (image.getPixelAt (x, y)) < 0x18)
                {
                    if (x > box_right)
                        ++outside;
                    else
                        text_right = std::max (text_right, x);
                }
        EXPECT_EQ (outside, 0) << where << ": no letter stands outside the box";
        const auto font = KALB_font ("Tahoma", "Regular", 0.9f * (float) b);
        const float whole = (float) juce::roundToInt (0.01 * W) + font.getStringWidthFloat ("Factory / Individual Shapes");
        EXPECT_GE ((float) text_right, whole - 0.3f * (float) b) << where << ": the whole header shows";
        EXPECT_GE (box_right - text_right, juce::roundToInt (0.005 * W) / 2) << where << ": with a margin";

        // The frame around the strip: its right side is drawn between the strip and the edge.
        const auto strip = library->strip->getBounds();
        int frame = 0;
        for (int x = strip.getRight(); x < W; ++x)
            if (level (image.getPixelAt (x, strip.getCentreY())) > 0x40)
                ++frame;
        EXPECT_GT (frame, 0) << where << ": the frame's right side shows";
        EXPECT_GT (strip.getX(), library->factory_shapes[11]->getRight()) << where;
    }
}

TEST_F (LibViewHeadless, IdsAndDragSourcesOfEveryList)
{
    shape_library_view_test::lib_view_write_set (kind_folder(), "A", 3, 0.3f);
    shape_library_view_test::lib_view_write_set (kind_folder(), "B", 1, 0.6f);
    library->Load_All_Shapes();
    ASSERT_EQ (library->factory_shapes.size(), 12u);
    EXPECT_EQ (library->factory_count, 12);
    EXPECT_EQ (library->single_count, 4);
    ASSERT_EQ (library->morph_count, 2);
    for (int n = 0; n < 12; ++n)
    {
        auto& t = *library->factory_shapes[(size_t) n];
        EXPECT_TRUE (t.library_flag);
        EXPECT_EQ (t.press_id, 10000 + n);
        EXPECT_EQ (t.drop_on_child, 20000 + n);
        EXPECT_EQ (t.drop_elsewhere, 30000 + n);
        EXPECT_EQ (t.double_click_id, 30000 + n);
        EXPECT_EQ (t.link, nullptr) << "a single shape is a plain source";
        // The thumbnail shows the factory shape itself.
        KALB_SHAPE_Store expected;
        _fill_factory_shape (&expected, n, false, false);
        EXPECT_EQ (t.shape->segments.size(), expected.segments.size()) << n;
    }
    for (int m = 0; m < 2; ++m)
    {
        auto& e = *library->morph_shapes[(size_t) m];
        EXPECT_EQ (e.press_id, 40000 + m);
        EXPECT_EQ (e.drop_on_child, 50000 + m);
        EXPECT_EQ (e.drop_elsewhere, 50000 + m) << "an entry dropped anywhere on the strip replaces all shapes";
        EXPECT_EQ (e.double_click_id, 60000 + m);
        EXPECT_NE (e.link, nullptr);
        EXPECT_EQ (e.position, m);
    }
    for (auto& s : library->single_shapes)
        EXPECT_FALSE (s->isVisible()) << "single files are never shown";

    // Selecting entry A fills the upper area with its three shapes, ids 10000 + i.
    int a = library->morph_shapes[0]->shape_name == "A_0" ? 0 : 1;
    library->handleCommandMessage (40000 + a);
    EXPECT_FALSE (library->show_factory);
    EXPECT_EQ (library->selected_morph, a);
    ASSERT_EQ (library->selected_shapes.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (library->selected_shapes[(size_t) i]->press_id, 10000 + i);
        EXPECT_TRUE (library->selected_shapes[(size_t) i]->isVisible());
        EXPECT_NEAR (library->selected_shapes[(size_t) i]->shape->segments[0]->y2, 0.3 + 0.01 * i, 1e-4);
    }
    for (auto& f : library->factory_shapes)
        EXPECT_FALSE (f->isVisible());
    EXPECT_TRUE (library->morph_shapes[(size_t) a]->selection_highlight);
    EXPECT_EQ (library->drags_started, 0) << "no button held: no drag";
}

TEST_F (LibViewHeadless, MessagesPostTheirEngineCommands)
{
    using namespace shape_library_view_test;
    lib_view_write_set (kind_folder(), "Set", 4, 0.2f);
    library->Load_All_Shapes();
    ASSERT_EQ (library->morph_count, 1);
    codes();

    // `size`: the payload's segment count (factory shapes: square 4, sine 8, ramp 2), or the
    // shape count of a whole set.
    struct Case { const char* what; float select; std::vector<int> messages; std::vector<int> expected; int i0; size_t size; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "factory dropped on a strip thumbnail: shape at the selected index", 0.5f, { 20002 }, { 1032 }, 1, 8 },
        { "NaN shape select counts as 0", nan, { 20002 }, { 1032 }, 0, 8 },
        { "select above 1 is the last", 7.0f, { 20000 }, { 1032 }, 2, 4 },
        { "factory dropped beside: appended", 0.0f, { 30004 }, { 1039 }, 0, 2 },
        { "entry dropped on the strip: all shapes", 0.0f, { 50000 }, { 1035 }, 0, 4 },
        { "positions beyond the lists post nothing", 0.0f, { 20012, 30012, 50001, 60001, 9999, 70000 }, {}, 0, 0 },
        { "strip reorder before any drag: nothing", 0.0f, { 5265 }, {}, 0, 0 },
        { "released thumbnail: nothing", 0.0f, { 5260 }, {}, 0, 0 },
    };
    for (const auto& c : cases)
    {
        sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = c.select;
        for (int m : c.messages)
            library->handleCommandMessage (m);
        std::vector<COMMAND_POST*> kept;
        EXPECT_EQ (codes (&kept), c.expected) << c.what;
        if (! kept.empty())
        {
            EXPECT_EQ (kept[0]->i0, c.i0) << c.what;
            EXPECT_EQ (kept[0]->id1, 27) << c.what;
            EXPECT_EQ (kept[0]->id3, 3) << c.what;
            ASSERT_NE (kept[0]->payload, nullptr) << c.what;
            if (kept[0]->code == 1035)
                EXPECT_EQ (static_cast<SG*> (kept[0]->payload)->SG_LFO_SHAPE.size(), c.size) << c.what;
            else
                EXPECT_EQ (static_cast<KALB_SHAPE_Store*> (kept[0]->payload)->segments.size(), c.size) << c.what;
        }
        KALB_free_all (kept);
    }
    EXPECT_TRUE (parent.messages.empty());

    // The double-click on an entry loads it and closes the library; the close button closes it.
    library->handleCommandMessage (60000);
    EXPECT_EQ (codes(), (std::vector<int> { 1035 }));
    EXPECT_EQ (library->selected_morph, 0);
    library->handleCommandMessage (5000);
    gui_test::deliver_messages();
    EXPECT_EQ (parent.messages, (std::vector<int> { 5283, 5283 }));

    // With the entry's shapes shown, a double-click on one appends it and rebuilds the upper area.
    library->handleCommandMessage (30001);
    EXPECT_EQ (codes(), (std::vector<int> { 1039 }));
    EXPECT_FALSE (library->show_factory);
    EXPECT_EQ (library->selected_shapes.size(), 4u);

    // Ten shapes: nothing more is appended.
    auto full = lib_view_generator (10);
    library->update_SG_Current (full.get());
    library->handleCommandMessage (30000);
    EXPECT_TRUE (codes().empty());

    // The strip's close crosses: nothing with one shape; the highest marked one with more.
    auto one = lib_view_generator (1);
    library->update_SG_Current (one.get());
    library->strip_thumbnails[0]->delete_mark = true;
    library->handleCommandMessage (5259);
    EXPECT_TRUE (codes().empty());
    EXPECT_FALSE (library->strip_thumbnails[0]->delete_mark) << "marks are cleared";
    library->update_SG_Current (sg.get());
    library->strip_thumbnails[0]->delete_mark = true;
    library->strip_thumbnails[2]->delete_mark = true;
    library->handleCommandMessage (5259);
    std::vector<COMMAND_POST*> kept;
    EXPECT_EQ (codes (&kept), (std::vector<int> { 1040 }));
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_EQ (kept[0]->i0, 2);
    EXPECT_EQ (kept[0]->i1, 0) << "the library's delete asks for no undo step of all shapes";
    KALB_free_all (kept);

    // A strip order that is no permutation of the generator's shapes is never posted.
    library->strip->last_order = { 0, 0, 1 };
    library->strip->last_order_count = 3;
    library->handleCommandMessage (5265);
    EXPECT_TRUE (codes().empty());
    library->strip->last_order = { 2, 0, 1 };
    library->handleCommandMessage (5265);
    EXPECT_EQ (codes (&kept), (std::vector<int> { 1043 }));
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_EQ (kept[0]->i0, 3);
    EXPECT_EQ (static_cast<int32_t*> (kept[0]->payload)[0], 2);
    KALB_free_all (kept);
}

TEST_F (LibViewHeadless, SortSelectorStoresTheModeAndReordersEntries)
{
    using namespace shape_library_view_test;
    // Sets of 2, 5, 1 and 3 shapes.
    const std::pair<const char*, int> sets[] = { { "S2", 2 }, { "S5", 5 }, { "S1", 1 }, { "S3", 3 } };
    for (const auto& s : sets)
        lib_view_write_set (kind_folder(), s.first, s.second);
    library->Load_All_Shapes();
    ASSERT_EQ (library->morph_count, 4);
    auto counts = [this] {
        std::vector<int> out;
        for (auto& e : library->morph_shapes)
            out.push_back ((int) e->entry_generator->SG_LFO_SHAPE.size());
        return out;
    };
    struct Case { int mode; std::vector<int> counts; };
    for (const auto& c : { Case { 3, { 1, 2, 3, 5 } }, Case { 4, { 5, 3, 2, 1 } } })
    {
        library->sort_selector->current_index = c.mode;
        library->handleCommandMessage (5104);
        EXPECT_EQ (library->sort_mode, c.mode);
        EXPECT_EQ (counts(), c.counts) << c.mode;
        EXPECT_EQ (lib_view_sort_file().loadFileAsString(), juce::String (c.mode));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (library->morph_shapes[(size_t) i]->press_id, 40000 + i) << "renumbered";
    }
    // The same mode again neither rewrites the file nor sorts.
    ASSERT_TRUE (lib_view_sort_file().deleteFile());
    library->handleCommandMessage (5104);
    EXPECT_FALSE (lib_view_sort_file().exists());

    // FAVORITE reads the ratings the thumbnails hold now (a star set after the load counts).
    ASSERT_TRUE (KALB_SHAPE_PREVIEW_CONTAINER::write_rating_file (
        KALB_SHAPE_PREVIEW_CONTAINER::get_rating_file (library->morph_shapes[3]->preview_path), 4));
    library->morph_shapes[3]->rating = 4;
    library->sort_selector->current_index = 2;
    library->handleCommandMessage (5104);
    EXPECT_EQ (counts().front(), 1);

    // A new library reads the stored mode.
    const int address[4] = { 0, 0, 0, 0 };
    EXPECT_EQ (KALB_SG_EDITOR_LOAD (address, sg.get(), nullptr).sort_mode, 2);
}

TEST_F (LibViewHeadless, StoredSortModesOutsideTheItems)
{
    struct Case { const char* text; int mode; int shown; };
    const Case cases[] = { { "7", 7, 4 }, { "-3", -3, 0 }, { "  2", 2, 2 }, { "text", 0, 0 }, { "", 0, 0 } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (shape_library_view_test::lib_view_sort_file().replaceWithText (c.text));
        const int address[4] = { 0, 0, 0, 0 };
        KALB_SG_EDITOR_LOAD other (address, sg.get(), nullptr);
        EXPECT_EQ (other.sort_mode, c.mode) << c.text;
        EXPECT_EQ (other.sort_selector->current_index, c.shown) << c.text;
    }
    // Mode 7 leaves the listing's order: the entries come as the folder lists their "_0" files.
    shape_library_view_test::lib_view_write_set (kind_folder(), "P", 2);
    shape_library_view_test::lib_view_write_set (kind_folder(), "Q", 3);
    ASSERT_TRUE (shape_library_view_test::lib_view_sort_file().replaceWithText ("7"));
    const int address[4] = { 0, 0, 0, 0 };
    KALB_SG_EDITOR_LOAD other (address, sg.get(), nullptr);
    other.setSize (1056, 600);
    other.update_SG_Current (sg.get());
    other.Load_All_Shapes();
    const auto listing = ShapeLibrary_read_folder (kind_folder().getFullPathName() + "/");
    const auto groups = ShapeLibrary_group (listing.files);
    ASSERT_EQ (other.morph_shapes.size(), groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ (other.morph_shapes[i]->shape_name, listing.files[(size_t) groups[i].members[0]].name);
}

TEST_F (LibViewHeadless, FoldersWithFilesThatAreNoShapes)
{
    using namespace shape_library_view_test;
    const auto dir = kind_folder();
    lib_view_write_set (dir, "Good", 2);
    // Names that nearly match the set: they read as shapes but join nothing.
    for (const char* name : { "Good_01.xml", "Good_10.xml" })
        ASSERT_TRUE (dir.getChildFile ("Good_0.xml").copyFileTo (dir.getChildFile (name)));
    ASSERT_TRUE (dir.getChildFile ("Good_1.xml").copyFileTo (dir.getChildFile ("Upper_0.XML")));
    ASSERT_TRUE (dir.getChildFile ("empty.xml").create());
    juce::MemoryBlock noise (3000);
    juce::Random random (7);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    ASSERT_TRUE (dir.getChildFile ("noise.xml").replaceWithData (noise.getData(), noise.getSize()));
    juce::MemoryBlock good;
    ASSERT_TRUE (dir.getChildFile ("Good_0.xml").loadFileAsData (good));
    ASSERT_TRUE (dir.getChildFile ("truncated_0.xml").replaceWithData (good.getData(), good.getSize() / 2));
    ASSERT_TRUE (dir.getChildFile ("other_root.xml").replaceWithText ("<Other><A/></Other>"));
    ASSERT_TRUE (dir.getChildFile ("Folder_0.xml").createDirectory());
    {
        // 100 MB that take no room: a sparse file.
        juce::FileOutputStream out (dir.getChildFile ("huge.xml"));
        ASSERT_TRUE (out.openedOk());
    }
    ASSERT_EQ (::truncate (dir.getChildFile ("huge.xml").getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);
    ASSERT_EQ (::mkfifo (dir.getChildFile ("fifo_0.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", dir.getChildFile ("zero_0.xml").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("cycle_b.xml", dir.getChildFile ("cycle_a.xml").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("cycle_a.xml", dir.getChildFile ("cycle_b.xml").getFullPathName().toRawUTF8()), 0);
    const juce::String latin1 = dir.getFullPathName() + "/\xe9t\xe9_0.xml";
    {
        const int fd = ::open (latin1.toRawUTF8(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE (fd, 0);
        ::write (fd, good.getData(), good.getSize());
        ::close (fd);
    }

    // Nothing endless is read: the FIFO and the device are never opened, the huge file is cut at
    // the reader's cap (1 MB and a byte), the rest are small.
    ostrel_test::start_counting_file_access();
    library->Load_All_Shapes();
    EXPECT_LE (ostrel_test::stop_counting_file_access_detail().bytes_read, 2 * 1024 * 1024);

    // Read as shapes: Good_0, Good_1, Good_01, Good_10. Everything else is counted, not shown.
    EXPECT_EQ (library->single_count, 4);
    ASSERT_EQ (library->morph_count, 1);
    EXPECT_EQ (library->morph_shapes[0]->shape_name, "Good_0");
    EXPECT_EQ (library->morph_shapes[0]->entry_generator->SG_LFO_SHAPE.size(), 2u);
    EXPECT_GE (library->unreadable_count, 9);
    for (auto& s : library->single_shapes)
        EXPECT_FALSE (s->shape->segments.empty()) << s->shape_name;
    EXPECT_TRUE (library->page_text().startsWith ("1/1"));
    EXPECT_TRUE (library->page_text().endsWith (juce::String (library->unreadable_count) + " unreadable"))
        << library->page_text();
    // Nothing was touched.
    EXPECT_EQ (dir.getChildFile ("empty.xml").getSize(), 0);
    EXPECT_EQ (dir.getChildFile ("noise.xml").getSize(), 3000);
    EXPECT_TRUE (dir.getChildFile ("Folder_0.xml").isDirectory());
    EXPECT_EQ (dir.getChildFile ("huge.xml").getSize(), 100 * 1024 * 1024);

    // Empty kind folder, and a kind without a folder: no entries, no header, no pager.
    for (int kind : { 2, 9 })
    {
        auto other = lib_view_generator (2, kind);
        library->update_SG_Current (other.get());
        library->Load_All_Shapes();
        EXPECT_EQ (library->single_count, 0) << kind;
        EXPECT_EQ (library->morph_count, 0) << kind;
        EXPECT_EQ (library->unreadable_count, 0) << kind;
        EXPECT_EQ (library->factory_count, 12) << kind;
        EXPECT_FALSE (library->page_left->isVisible());
        EXPECT_FALSE (library->page_right->isVisible());
    }
    library->update_SG_Current (sg.get());
}

// ---------------------------------------------------------------------------------------------
// In a window, through the real processor, editor and main window

namespace shape_library_view_test
{
constexpr int kLibViewEntries = 170;

struct ShapeLibraryViewDisplay : public gui_test::EditorFixture
{
    juce::int64 time = 1000000;
    KALB_SG_EDITOR_LOAD* library = nullptr;

    void SetUp() override
    {
        unsetenv ("XDG_DATA_HOME"); // the trash lives under the test's own home
        ostrel_test::prepare_bare_x_server();
        EditorFixture::SetUp();
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        gui_test::deliver_messages();
    }

    /// Runs the editor's drive (and with it the engine) until `done` holds; false after 400 ticks.
    template <typename Done>
    bool run_until (Done done)
    {
        for (int i = 0; i < 400; ++i)
        {
            if (done())
                return true;
            drive_once();
        }
        return done();
    }

    void drive_once()
    {
        clock.now += 20;
        desktop.now += 20;
        editor->timerCallback();
        gui_test::deliver_messages();
    }

    /// Opens the shape editor on the master shape generator and shows the library view, with the
    /// kind folder filled by `fill` first.
    template <typename Fill>
    void open_library (Fill fill)
    {
        clock.now += 2000; // no audio blocks: the editor drives the engine itself
        main().handleCommandMessage (5001);
        ASSERT_TRUE (run_until ([this] {
            return main().shape_editor != nullptr && main().shape_editor->library->SG_Current != nullptr
                   && main().shape_editor->library->strip != nullptr
                   && ! main().shape_editor->library->strip->items.empty();
        }));
        library = main().shape_editor->library.get();
        fill (juce::File (ShapeLibrary_kind_folder (library->sg_kind)));
        // Opened as the LOAD MORPH button opens it, so that the frame's later layouts keep it shown.
        auto& frame = *main().shape_editor;
        frame.handleCommandMessage (5043);
        ASSERT_TRUE (frame.library_shown);
        ASSERT_TRUE (library->isVisible());
        // Past the editor's fade-in, so that the screenshots show the library.
        desktop.now += 1000;
        main().timerCallback();
        bar().timerCallback();
        gui_test::deliver_messages();
    }

    int engine_shape_count()
    {
        auto* sg = library->SG_Current;
        return sg != nullptr ? (int) sg->SG_LFO_SHAPE.size() : -1;
    }

    juce::Point<float> at (juce::Component& c, juce::Point<int> local)
    {
        return editor->getLocalPoint (&c, local).toFloat();
    }
    juce::Point<float> centre_of (juce::Component& c) { return at (c, c.getLocalBounds().getCentre()); }
    void mouse (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        time += 30;
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, time);
    }
    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    void click (juce::Point<float> p)
    {
        mouse (p);
        mouse (p, left());
        gui_test::deliver_messages();
        mouse (p);
        gui_test::deliver_messages();
        time += 1000;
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
    }
    /// Presses on `from`, lets the library answer the press (it starts the drag), moves to `to` in
    /// steps and releases there.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        mouse (from);
        mouse (from, left());
        gui_test::deliver_messages();
        for (int k = 1; k <= 8; ++k)
        {
            mouse (from + (to - from) * ((float) k / 8.0f), left());
            // The engine answers on the way (a strip thumbnail entered selects its shape).
            drive_once();
        }
        // A short rest over the target before the release, as a hand makes.
        for (int k = 0; k < 4; ++k)
            drive_once();
        mouse (to);
        gui_test::deliver_messages();
        time += 1000;
    }
    juce::Image shot() { return library->createComponentSnapshot (library->getLocalBounds()); }
};
} // namespace shape_library_view_test

using shape_library_view_test::ShapeLibraryViewDisplay;

TEST_F (ShapeLibraryViewDisplay, LayoutFollowsTheGridAndPagesTurnWithTheArrows)
{
    using namespace shape_library_view_test;
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    open_library ([] (const juce::File& dir) {
        // More entries than two pages of the editor's window hold: copies of one set's files.
        lib_view_write_set (dir, "Set000", 2, 0.3f);
        juce::MemoryBlock first, second;
        ASSERT_TRUE (dir.getChildFile ("Set000_0.xml").loadFileAsData (first));
        ASSERT_TRUE (dir.getChildFile ("Set000_1.xml").loadFileAsData (second));
        for (int i = 1; i < kLibViewEntries; ++i)
        {
            const auto base = "Set" + juce::String (i).paddedLeft ('0', 3);
            ASSERT_TRUE (dir.getChildFile (base + "_0.xml").replaceWithData (first.getData(), first.getSize()));
            if (i % 7 == 0)
            {
                ASSERT_TRUE (dir.getChildFile (base + "_1.xml").replaceWithData (second.getData(), second.getSize()));
            }
        }
    });
    ASSERT_NE (library, nullptr);
    const int W = library->getWidth(), H = library->getHeight();
    ASSERT_GT (W, 0);
    EXPECT_EQ (library->morph_count, kLibViewEntries);
    EXPECT_EQ (library->factory_count, 12);

    // Fixed children where the layout puts them.
    const auto layout = ShapeLibrary_layout (W, H, 12);
    EXPECT_EQ (library->close_button->getBounds(), layout.close);
    EXPECT_EQ (library->strip->getBounds(), layout.strip);
    EXPECT_EQ (library->sort_selector->getBounds(), layout.sort_selector);
    EXPECT_FLOAT_EQ (library->morph_top, layout.morph_top);
    EXPECT_GT (library->morph_top, library->upper_top);

    // Thirteen columns: the twelve factory shapes fill one row, left to right at the cell width.
    const auto upper = ShapeLibrary_grid (W, H, library->library_width, library->upper_top, 12, false, 0);
    for (int n = 0; n < 12; ++n)
    {
        EXPECT_EQ (library->factory_shapes[(size_t) n]->getBounds(), upper.bounds[(size_t) n]) << n;
        EXPECT_TRUE (library->factory_shapes[(size_t) n]->isVisible());
    }
    EXPECT_EQ (upper.bounds[1].getX() - upper.bounds[0].getX(), upper.bounds[0].getWidth());
    EXPECT_LT (upper.bounds[11].getRight(), library->strip->getX()) << "the grid stays left of the strip";

    // Pages: only the entries of the current page are shown; the arrows show where pages are.
    const int per_page = library->per_page;
    ASSERT_GT (per_page, 0);
    ASSERT_GE (kLibViewEntries, 2 * per_page + 1) << "three pages at least";
    EXPECT_EQ (library->last_page, (kLibViewEntries - 1) / per_page);
    auto shown_range = [this] {
        int first = -1, last = -1, count = 0;
        for (int i = 0; i < (int) library->morph_shapes.size(); ++i)
            if (library->morph_shapes[(size_t) i]->isVisible())
                last = i, first = first < 0 ? i : first, ++count;
        return std::tuple<int, int, int> (first, last, count);
    };
    lib_view_save_shot (shot(), "library_page_1");
    for (int p = 0; p <= library->last_page; ++p)
    {
        EXPECT_EQ (library->page, p);
        const auto [first, last, count] = shown_range();
        EXPECT_EQ (first, p * per_page) << p;
        EXPECT_EQ (count, std::min (per_page, kLibViewEntries - p * per_page)) << p;
        EXPECT_EQ (last, first + count - 1);
        EXPECT_EQ (library->page_left->isVisible(), p > 0) << p;
        EXPECT_EQ (library->page_right->isVisible(), p < library->last_page) << p;
        EXPECT_EQ (library->page_text(), juce::String (p + 1) + "/" + juce::String (library->last_page + 1));
        if (p < library->last_page)
            click (centre_of (*library->page_right));
    }
    lib_view_save_shot (shot(), "library_last_page");
    // At the last page the right arrow is gone; the left one leads back.
    click (centre_of (*library->page_left));
    EXPECT_EQ (library->page, library->last_page - 1);

    // A click on the background brings back the factory shapes after an entry was chosen.
    const auto [first, last, count] = shown_range();
    (void) last, (void) count;
    click (centre_of (*library->morph_shapes[(size_t) first]));
    EXPECT_FALSE (library->show_factory);
    EXPECT_EQ (library->selected_morph, first);
    EXPECT_EQ (library->selected_shapes.size(), library->morph_shapes[(size_t) first]->entry_generator->SG_LFO_SHAPE.size());
    lib_view_save_shot (shot(), "library_entry_selected");
    click (at (*library, { library->getWidth() / 2, library->getHeight() - 3 }));
    EXPECT_TRUE (library->show_factory);
    EXPECT_EQ (library->selected_morph, -1);
    for (auto& e : library->morph_shapes)
        EXPECT_FALSE (e->selection_highlight);
    EXPECT_TRUE (library->factory_shapes[0]->isVisible());
}

TEST_F (ShapeLibraryViewDisplay, DoubleClicksDragsAndStripGesturesReachTheShapeGenerator)
{
    using namespace shape_library_view_test;
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    open_library ([] (const juce::File& dir) { lib_view_write_set (dir, "Pair", 2, 0.7f); });
    ASSERT_NE (library, nullptr);
    const int n0 = engine_shape_count();
    ASSERT_GE (n0, 1);
    ASSERT_LT (n0, 9);

    // Double-click on the triangle: appended; the copy of the generator comes back with it.
    double_click (centre_of (*library->factory_shapes[10]));
    ASSERT_TRUE (run_until ([&] { return engine_shape_count() == n0 + 1; }));
    EXPECT_EQ ((int) library->strip->items.size(), n0 + 1);
    EXPECT_EQ (library->SG_Current->SG_LFO_SHAPE.back()->segments.size(), 2u) << "the triangle's two segments";

    // Dragged onto a strip thumbnail: the strip selects that shape on the way in, and the square
    // replaces the shape at the selected index.
    auto& target = *library->strip_thumbnails[0];
    const int before_drags = library->drags_started;
    drag (centre_of (*library->factory_shapes[0]), centre_of (target));
    EXPECT_EQ (library->drags_started, before_drags + 1) << "the drag went through the library's container";
    ASSERT_TRUE (run_until ([&] {
        auto* sg = library->SG_Current;
        return ShapeEditor_selected_index (sg) == 0 && sg->SG_LFO_SHAPE[0]->segments.size() == 4u;
    }));
    EXPECT_EQ (engine_shape_count(), n0 + 1) << "replaced, not added";

    // Dragged beside the strip's thumbnails (below the last one, still on the strip): appended.
    const auto strip_bottom = at (*library->strip, { library->strip->getWidth() / 2, library->strip->getHeight() - 2 });
    drag (centre_of (*library->factory_shapes[4]), strip_bottom);
    ASSERT_TRUE (run_until ([&] { return engine_shape_count() == n0 + 2; }));
    EXPECT_EQ (library->SG_Current->SG_LFO_SHAPE.back()->segments.size(), 2u) << "the ramp";

    // A drop outside the strip does nothing.
    drag (centre_of (*library->factory_shapes[1]), at (*library, { 5, library->getHeight() - 5 }));
    for (int i = 0; i < 20; ++i)
        drive_once();
    EXPECT_EQ (engine_shape_count(), n0 + 2);

    // The morph entry dragged anywhere on the strip replaces every shape with its two.
    drag (centre_of (*library->morph_shapes[0]), strip_bottom);
    ASSERT_TRUE (run_until ([&] { return engine_shape_count() == 2; }));
    EXPECT_NEAR (library->SG_Current->SG_LFO_SHAPE[1]->segments.back()->y2, 0.71, 1e-5);
    lib_view_save_shot (shot(), "library_after_drops");

    // A third shape, then a click on the second strip thumbnail selects it.
    double_click (centre_of (*library->factory_shapes[2]));
    ASSERT_TRUE (run_until ([&] { return engine_shape_count() == 3 && library->strip->items.size() == 3u; }));
    click (centre_of (*library->strip_thumbnails[1]));
    ASSERT_TRUE (run_until ([&] { return ShapeEditor_selected_index (library->SG_Current) == 1; }));
    lib_view_save_shot (shot(), "library_strip_selected");

    // The strip's committed order (as after a drag within it) moves the engine's shapes.
    const float first_end = library->SG_Current->SG_LFO_SHAPE[0]->segments.back()->y2;
    library->strip->last_order = { 2, 1, 0 };
    library->strip->last_order_count = 3;
    library->postCommandMessage (5265);
    ASSERT_TRUE (run_until ([&] {
        return library->SG_Current->SG_LFO_SHAPE.size() == 3u
               && library->SG_Current->SG_LFO_SHAPE[2]->segments.back()->y2 == first_end;
    }));

    // The close cross of a strip thumbnail, shown under the pointer, deletes that shape.
    auto& first = *library->strip_thumbnails[0];
    mouse (centre_of (first));
    gui_test::deliver_messages();
    ASSERT_TRUE (first.close_button->isVisible()) << "the strip shows the cross of the thumbnail under the pointer";
    click (centre_of (*first.close_button));
    ASSERT_TRUE (run_until ([&] { return engine_shape_count() == 2; }));
    EXPECT_EQ (library->strip->items.size(), 2u);

    // Double-click on the entry: its set is loaded again.
    double_click (centre_of (*library->factory_shapes[3]));
    ASSERT_TRUE (run_until ([&] { return engine_shape_count() == 3; }));
    double_click (centre_of (*library->morph_shapes[0]));
    ASSERT_TRUE (run_until ([&] { return engine_shape_count() == 2; }));
}

TEST_F (ShapeLibraryViewDisplay, SortSelectorAndTrashModeThroughTheWindow)
{
    using namespace shape_library_view_test;
    ASSERT_NE (editor->getPeer(), nullptr) << "needs an X display";
    open_library ([] (const juce::File& dir) {
        lib_view_write_set (dir, "Three", 3, 0.2f);
        lib_view_write_set (dir, "One", 1, 0.4f);
        lib_view_write_set (dir, "Z", 2, 0.3f);
        ASSERT_TRUE (dir.getChildFile ("Z_0.txt").replaceWithText ("3"));
    });
    ASSERT_NE (library, nullptr);
    ASSERT_EQ (library->morph_count, 3);
    const auto dir = juce::File (ShapeLibrary_kind_folder (library->sg_kind));

    // The selector's menu chooses LESS SHAPES (its fourth item): stored and sorted.
    desktop.menu_answers.push_back (4);
    click (centre_of (*library->sort_selector));
    gui_test::deliver_messages();
    EXPECT_EQ (library->sort_mode, 3);
    EXPECT_EQ (lib_view_sort_file().loadFileAsString(), "3");
    const char* less[] = { "One_0", "Z_0", "Three_0" };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (library->morph_shapes[(size_t) i]->shape_name, less[i]);

    // Any of the modifier keys puts the library into trash mode; releasing them ends it.
    PresetTrash_folder().getChildFile ("files").createDirectory();
    struct Case { juce::ModifierKeys keys; bool trash; };
    const Case cases[] = { { juce::ModifierKeys::shiftModifier, true }, { {}, false },
                           { juce::ModifierKeys::ctrlModifier, true }, { juce::ModifierKeys::altModifier, true },
                           { {}, false } };
    for (const auto& c : cases)
    {
        desktop.modifiers = c.keys;
        library->timerCallback(); // a tick of the 10 ms timer samples the keys
        EXPECT_EQ (library->trash_mode, c.trash) << c.keys.getRawFlags();
        for (auto& e : library->morph_shapes)
            EXPECT_EQ (e->trash_look, c.trash);
    }

    // With Shift held, a click moves the entry's whole set with its ratings to the trash.
    desktop.modifiers = juce::ModifierKeys::shiftModifier;
    library->timerCallback();
    lib_view_save_shot (shot(), "library_trash_mode");
    click (centre_of (*library->morph_shapes[1]));
    ASSERT_EQ (library->morph_count, 2) << "reloaded without the entry";
    EXPECT_EQ (library->morph_shapes[0]->shape_name, "One_0");
    EXPECT_EQ (library->morph_shapes[1]->shape_name, "Three_0");
    EXPECT_FALSE (dir.getChildFile ("Z_0.xml").exists());
    EXPECT_FALSE (dir.getChildFile ("Z_0.txt").exists());
    EXPECT_FALSE (dir.getChildFile ("Z_1.xml").exists()) << "the other files of the set go with it";
    EXPECT_TRUE (PresetTrash_folder().getChildFile ("files/Z_1.xml").existsAsFile());
    EXPECT_TRUE (PresetTrash_folder().getChildFile ("files/Z_0.xml").existsAsFile());
    EXPECT_TRUE (PresetTrash_folder().getChildFile ("files/Z_0.txt").existsAsFile());
    EXPECT_TRUE (library->trash_mode) << "still held";
    for (auto& e : library->morph_shapes)
        EXPECT_TRUE (e->trash_look) << "the reloaded entries show the trash look too";

    // Released: a click selects again and moves nothing.
    desktop.modifiers = {};
    library->timerCallback();
    click (centre_of (*library->morph_shapes[0]));
    EXPECT_EQ (library->morph_count, 2);
    EXPECT_EQ (library->selected_morph, 0);
    EXPECT_TRUE (dir.getChildFile ("One_0.xml").existsAsFile());

    // A press acts on the keys held at the press: Shift let go after the last poll moves nothing.
    desktop.modifiers = juce::ModifierKeys::shiftModifier;
    library->timerCallback();
    ASSERT_TRUE (library->trash_mode);
    desktop.modifiers = {};
    library->handleCommandMessage (40000 + 1); // the second entry, pressed
    EXPECT_FALSE (library->trash_mode);
    EXPECT_EQ (library->morph_count, 2);
    EXPECT_EQ (library->selected_morph, 1);
    EXPECT_TRUE (dir.getChildFile ("Three_0.xml").existsAsFile());
}
