// The shape editor's properties panel, headless: in the real editor with the real processor (the
// editor's pump carries the panel's posts to the engine and the engine's answers back) for what
// reaches the engine, and alone in a recording parent for the messages it sends the frame.
// Covers the layout rows and header, the fixed visibility, the header text, the wheel, the 10 ms
// timer and the modifier latches, binding, grid steps, the tool map, add, the delete menu, reorder,
// select, rate and the hover help.

#include "../GuiTestSupport.h"

#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"
#include "gui/shape_editor/KALB_LEVEL_COLOR.h"
#include "gui/shape_editor/KALB_SG_EDITOR_PROPS.h"
#include "gui/shape_editor/ShapeEditorPanelCommands.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace shape_props_panel_test
{
using gui_test::Records;

/// The records a queue holds, taken out.
Records props_take (POST_COMMAND& queue)
{
    // Taking the records out empties the queue, so a check sees just the posts made since the last
    // call. Tests also call this and drop the result to clear posts they do not care about.
    Records r;
    queue.fill_all_posts (&r.list);
    return r;
}

std::vector<int> props_codes (const Records& r)
{
    // The codes keep the queue's order, so one comparison covers which posts were made, how many,
    // and in what sequence.
    std::vector<int> codes;
    for (auto* p : r.list)
        codes.push_back (p->code);
    return codes;
}

/// A generator copy with `n` flat shapes (shape k at level (k + 1) / 10) and the given ids.
std::unique_ptr<SG> props_make_sg (int n, int level = 27, int index = 3)
{
    // The new generator's shape list is emptied first, so the copy ends up with exactly n shapes,
    // also for n = 0.
    auto sg = std::make_unique<SG>();
    sg->clear_SG_LFO_SHAPE();
    for (int k = 0; k < n; ++k)
    {
        KALB_SHAPE s;
        const float y = (float) (k + 1) / 10.0f;
        // Start and end share the level y, so the shape is flat and its level serves as its
        // identity: shape 0 is 0.1, shape 1 is 0.2, and so on. The KALB_SHAPE is a local, so what
        // goes into the list is a Store built from it.
        s.push_segment (new KALB_SHAPE_SEGMENT (0.0f, y, 0.5f, 0.5f, 1.0f, y));
        sg->SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (&s));
    }
    auto& d = *sg->data;
    // Level and index differ from 0 so that a post carrying them can be told from one carrying a
    // default address. The wheel test expects 27 in id1 and 3 in id3.
    d.ID_RK = 0, d.ID_LV = level, d.ID_FX = 0, d.ID_SG = index;
    d.SG_MODE = 1;
    d.SG_GRID_X = d.SG_GRID_Y = 16;
    d.SG_GRID_XY_LINK = 1;
    d.SG_PENCIL_MODE = 0;
    std::strncpy (d.SG_NAME, "Wobble_1", sizeof (d.SG_NAME));
    return sg;
}

/// Delivers the component messages already posted (nothing here waits for time).
void props_deliver()
{
    gui_test::deliver_messages();
}

/// The panel's parent: records every message the panel sends it.
struct PropsRecordingParent : public juce::Component
{
    std::vector<int> messages;
    void handleCommandMessage (int code) override { messages.push_back (code); }
};

/// A panel alone in a recording parent, bound to its own generator copy, its timer stopped so the
/// test runs it.
struct PropsAloneFixture : public ::testing::Test
{
    // Members are destroyed in reverse order, so the JUCE initialiser and the fake desktop outlive
    // the generator, the parent and the panel. Keep that order when adding members.
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    std::unique_ptr<SG> sg = props_make_sg (3);
    PropsRecordingParent parent;
    std::unique_ptr<KALB_SG_EDITOR_PROPS> props;

    void SetUp() override
    {
        // These zeros are not the address that later posts carry: the wheel test finds 27 and 3
        // there, which come from the bound generator's data.
        const int address[4] = { 0, 0, 0, 0 };
        props = std::make_unique<KALB_SG_EDITOR_PROPS> (address, sg.get(), nullptr);
        // From here timerCallback runs when a test calls it, so no timer tick slips extra posts or
        // latch changes between two checks.
        props->stopTimer();
        parent.setSize (400, 800);
        parent.setVisible (true); // a shown frame, off the desktop
        parent.addAndMakeVisible (*props);
        props->setBounds (0, 0, 400, 800);
        // Construction binds the generator, and a bind announces its tool to the parent. Both the
        // delivered messages and the queued posts are dropped, so a test starts from empty
        // records.
        messages(); // what the construction sent
        props_take (*props);
    }
    // The panel goes first, while the generator it points to and the parent it sits in still
    // exist.
    void TearDown() override { props.reset(); }

    /// The messages that reached the parent since the last call.
    std::vector<int> messages()
    {
        // Command messages are asynchronous, so they are delivered before the parent's list is
        // read. The list is then cleared, so two calls in a row give the second one just what is
        // new.
        props_deliver();
        auto m = parent.messages;
        parent.messages.clear();
        return m;
    }
    /// Sends `code` to the panel as its children do and delivers it.
    void send (int code)
    {
        // The message is posted rather than handled directly, so it passes through JUCE's queue as
        // it would from a child. On return the panel has handled it, and what the panel forwarded
        // to the parent may still be waiting for messages().
        props->postCommandMessage (code);
        props_deliver();
    }
    // Buttons 0 to 5 are the drawing tools, of which one at most should be lit. The result is the
    // lit button, -1 when none is lit, or -2 when several are, so a double selection cannot pass
    // for a valid one.
    int tool_on() const
    {
        int on = -1, count = 0;
        for (int b = 0; b <= 5; ++b)
            if (props->tool_buttons[b]->state == 1)
                on = b, ++count;
        return count == 1 ? on : (count == 0 ? -1 : -2);
    }
};

/// The real processor and editor, the shape editor opened by the engine on a generator of the
/// structure; `exchange` runs the pump, one engine block and the pump again.
struct PropsEditorFixture : public gui_test::EditorFixture
{
    // The engine's own generator. The panel works on the editor's copy of it (SG_Current), so a
    // change made on one side shows on the other after exchange() has carried it across.
    SG* node = nullptr;

    void SetUp() override
    {
        gui_test::EditorFixture::SetUp();
        // The first generator with SG_MODE 1 and at least one shape is taken. An empty one would
        // leave the panel without thumbnails to act on.
        for (auto* candidate : *processor->root_chain->SG_LIST)
            if (candidate != nullptr && candidate->data != nullptr && candidate->data->SG_MODE == 1
                && ! candidate->SG_LFO_SHAPE.empty())
            {
                node = candidate;
                break;
            }
        ASSERT_NE (node, nullptr) << "the structure holds an LFO generator";
        const auto& d = *node->data;
        // Post 1002 with the generator's address asks the engine to open the shape editor on it.
        // The answer has to travel back before the window exists, hence the rounds of exchange
        // that follow.
        main().___POST (true, 1002, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        exchange (3);
        ASSERT_NE (main().shape_editor, nullptr);
        ASSERT_TRUE (main().shape_editor->isVisible());
        // The timer can be stopped once the editor has been created. Left running, it would ask
        // for the first shape and read the modifier keys in the middle of a test.
        props().stopTimer();
        ASSERT_EQ (props().SG_Current, main().edited_sg);
    }

    KALB_SG_EDITOR_PROPS& props() { return *main().shape_editor->properties; }

    void exchange (int rounds = 2)
    {
        for (int i = 0; i < rounds; ++i)
        {
            // The order matters: delivering the messages lets the panel turn them into posts, the
            // first tick carries these to the engine, the block lets the engine act on them, and
            // the second tick brings its answers back. An answer that itself triggers messages
            // needs a further round.
            gui_test::deliver_messages();
            tick();
            shell_test::run_block (*processor, 256);
            tick();
        }
    }
    /// Gives the engine's generator `n` shapes and reopens the editor on it.
    void set_engine_shapes (int n)
    {
        // The stores are held by raw pointer, so they are deleted before the list is cleared. This
        // edits the engine's list directly, between the blocks that exchange() runs, and the
        // editor's copy knows nothing of it until the reopening below.
        for (auto* s : node->SG_LFO_SHAPE)
            delete s;
        node->SG_LFO_SHAPE.clear();
        for (int k = 0; k < n; ++k)
        {
            KALB_SHAPE s;
            const float y = (float) (k + 1) / 10.0f;
            s.push_segment (new KALB_SHAPE_SEGMENT (0.0f, y, 0.5f, 0.5f, 1.0f, y));
            node->SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (&s));
        }
        // A shape select of 0 means the first shape, which exists for any n used here. A value
        // left from a longer list would otherwise carry over.
        node->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.0f;
        const auto& d = *node->data;
        main().___POST (true, 1002, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        exchange (2);
        // The check is made on the panel's copy, so it proves the new shapes came back from the
        // engine. A failed ASSERT leaves this helper but not the calling test.
        ASSERT_EQ ((int) props().SG_Current->SG_LFO_SHAPE.size(), n);
    }
    /// The levels of the engine's shapes, in order (each shape is flat).
    std::vector<float> engine_levels() const
    {
        // Reads the engine's list, not the copy. Because the levels double as identities, { 0.4,
        // 0.3, 0.2, 0.1 } after set_engine_shapes (4) means the four shapes were reversed. A shape
        // without segments reads as -1, a level no test creates.
        std::vector<float> out;
        for (auto* s : node->SG_LFO_SHAPE)
            out.push_back (s->segments.empty() ? -1.0f : s->segments.front()->y1);
        return out;
    }
};
} // namespace shape_props_panel_test

using namespace shape_props_panel_test;

// The expected rectangles follow from the measures by rounding at the end. Button 29 in row 1: x =
// 8.67 + 1.02 = 9.69, so 10; width = 0.375 x 275.128 - 2 x 1.02 = 101.13, so 101; y = 120 + 1.224,
// so 121; height = 68 - 2 x 1.224 = 65.55, so 66. Row r starts at 120 + (r - 1) x 68, which puts
// row 6 at 460.
TEST_F (PropsAloneFixture, RowsHeaderAndHiddenChildrenFollowTheMeasures)
{
    // 400 x 800: hdr 56, c 120, V 680, s = trunc(744 / 10 x 1.5) = 111, L = 8.67, X = 275.128;
    // row height 68, inset dx 1.02, dy 1.224.
    struct Case
    {
        int item;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { 29, { 10, 121, 101, 66 } },  // row 1, [0, 0.375]
        { 6, { 113, 121, 67, 66 } },   // row 1, [0.375, 0.625]
        { 0, { 78, 257, 136, 66 } },   // row 3, [0.25, 0.75]
        { 14, { 216, 461, 67, 66 } },  // row 6, last quarter
        { 28, { 147, 733, 136, 66 } }, // row 10, [0.5, 1]
    };
    for (const auto& c : cases)
        EXPECT_EQ (props->tool_buttons[c.item]->getBounds(), c.bounds) << "button " << c.item;
    // Row 5 starts at 120 + 4 x 68 = 392. The width 289 is what the strip leaves of the panel: 400
    // - 111.
    EXPECT_EQ (props->help_panel->getBounds(), juce::Rectangle<int> (0, 392, 289, 68)) << "over row 5";
    EXPECT_EQ (props->close_button->getBounds(), juce::Rectangle<int> (348, 4, 47, 47));
    EXPECT_EQ (props->thumb_strip->getBounds(), juce::Rectangle<int> (289, 56, 111, 744));
    EXPECT_EQ (props->value_label->getBounds(), juce::Rectangle<int> (4, 120, 160, 48));
    EXPECT_EQ (props->attack_knob->getBounds(), props->get_cell_bounds (31));

    // Too small for controls: the buttons keep their bounds, help and close button move.
    const auto before = props->tool_buttons[29]->getBounds();
    // At this size the cells come out empty. The buttons then keep their last bounds instead of
    // collapsing, while the close button still follows the header and shrinks to nothing.
    props->setBounds (0, 0, 120, 40); // V = 34
    EXPECT_EQ (props->tool_buttons[29]->getBounds(), before);
    EXPECT_TRUE (props->get_cell_bounds (29).isEmpty());
    EXPECT_EQ (props->close_button->getBounds(), juce::Rectangle<int> (120 - 2 + 4, 4, 0, 0)) << "hdr 2: no room";
    // Passing through an empty size must leave nothing behind: back at 400 x 800, the button has
    // to return to its first bounds.
    props->setBounds (0, 0, 0, 0);
    props->setBounds (0, 0, 400, 800);
    EXPECT_EQ (props->tool_buttons[29]->getBounds(), cases[0].bounds);
}

TEST_F (PropsAloneFixture, VisibilityIsFixedWhateverKindOrTool)
{
    // Buttons 10 and 20 exist and keep their state but are never shown here, and the same holds
    // for the strip, the add button, the value label, the kind selector, the pencil knobs and the
    // port tabs. Tests drive those children directly or by message code.
    const auto check = [this] (const char* when) {
        for (int b = 0; b < KALB_SG_EDITOR_PROPS::kButtonCount; ++b)
            EXPECT_EQ (props->tool_buttons[b]->isVisible(), b != 10 && b != 20) << when << ": button " << b;
        EXPECT_TRUE (props->close_button->isVisible()) << when;
        EXPECT_TRUE (props->help_panel->isVisible()) << when;
        for (juce::Component* hidden : { (juce::Component*) props->thumb_strip.get(), (juce::Component*) props->add_button.get(),
                                         (juce::Component*) props->value_label.get(), (juce::Component*) props->kind_selector.get(),
                                         (juce::Component*) props->attack_knob.get(), (juce::Component*) props->decay_knob.get() })
            EXPECT_FALSE (hidden->isVisible()) << when;
        for (auto& tab : props->port_tabs)
        {
            EXPECT_FALSE (tab->isVisible()) << when;
            EXPECT_FALSE (tab->isEnabled()) << when;
        }
    };
    check ("after construction");
    // The kinds are paired with pencil modes by mode % 6, giving 0, 2, 3 and 0, so the pencil mode
    // stays within the tool map while the kind reaches 6.
    for (int mode : { 0, 2, 3, 6 })
    {
        sg->data->SG_MODE = mode;
        sg->data->SG_PENCIL_MODE = mode % 6;
        props->update_SG_Current (sg.get());
        check ("after a bind");
    }
    // The attack pencil is the tool most likely to bring up the attack and decay knobs; they stay
    // hidden. The message and the refresh below likewise must not reveal the value label.
    send (5010);
    check ("after the attack pencil");
    props->value_label->show_message ("engine message");
    props->Update_SHAPE_DRAW (false);
    check ("after a pencil refresh");
}

// The order of the two cuts matters. "a_b:c_d" loses its last underscore part first, giving
// "a_b:c", and then everything from the first colon, giving "a_b". Cutting at the colon first
// would leave "a_b", whose last underscore would then cut it down to "a".
TEST_F (PropsAloneFixture, HeaderShowsTheNameCutAtItsLastUnderscoreThenItsFirstColon)
{
    struct Case
    {
        const char* name;
        bool show_value;
        float value;
        const char* header;
    };
    // The value replaces the name when show_value is set and the value is not 0: 0.456 reads
    // "0.46" with two decimals, while 0.0 still shows the name. With show_value off, a value of
    // 0.5 is ignored.
    const Case cases[] = {
        { "Wobble_1", false, 0.0f, "WOBBLE" },    { "Pad:Soft_2", false, 0.0f, "PAD" },
        { "a_b:c_d", false, 0.0f, "A_B" },        { "plain", false, 0.0f, "PLAIN" },
        { "x_y_z", false, 0.0f, "X_Y" },          { "", false, 0.0f, "" },
        { "Wobble_1", true, 0.0f, "WOBBLE" },     { "Wobble_1", true, 0.456f, "0.46" },
        { "Wobble_1", true, -1.0f, "-1.00" },     { "Wobble_1", false, 0.5f, "WOBBLE" },
    };
    for (const auto& c : cases)
    {
        // The whole field is cleared and one byte is left out of the copy, so the name ends in a
        // zero and nothing of a longer earlier name remains.
        std::memset (sg->data->SG_NAME, 0, sizeof (sg->data->SG_NAME));
        std::strncpy (sg->data->SG_NAME, c.name, sizeof (sg->data->SG_NAME) - 1);
        props->show_value = c.show_value;
        props->shown_value = c.value;
        EXPECT_EQ (props->get_header_text(), juce::String (c.header)) << c.name;
    }
    // A name field without its terminating zero, and one that is not UTF-8, read within the field.
    std::memset (sg->data->SG_NAME, 'q', sizeof (sg->data->SG_NAME));
    props->show_value = false;
    // With no zero in the field the reader has to stop at the field's size, so the header has
    // exactly as many letters as the field has bytes.
    EXPECT_EQ (props->get_header_text(), juce::String::repeatedString ("Q", (int) sizeof (sg->data->SG_NAME)));
    std::memset (sg->data->SG_NAME, 0, sizeof (sg->data->SG_NAME));
    std::strcpy (sg->data->SG_NAME, "caf\xe9_1");
    // The byte e9 followed by an underscore is not valid UTF-8, so the field is read one byte per
    // character and e9 becomes U+00E9. The expected text spells the same character in UTF-8 as c3
    // a9.
    EXPECT_EQ (props->get_header_text(), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")).toUpperCase())
        << "read byte by byte";

    // The header strip: a press there posts 5001; elsewhere nothing.
    props->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 60.0f }, {}, 0.0f, 0.0f,
                                        0.0f, 0.0f, 0.0f, props.get(), props.get(), juce::Time(), {}, juce::Time(), 1, false));
    // The press above, at y = 60, falls in the header, below the top bar of 56 and above the rows
    // that begin at 120. This one, at y = 200, falls among the rows, so a single 5001 is expected
    // for the two.
    props->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 200.0f }, {}, 0.0f, 0.0f,
                                        0.0f, 0.0f, 0.0f, props.get(), props.get(), juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ (messages(), std::vector<int> ({ 5001 }));
}

// A wheel event adds d to wheel_accumulator, and a step happens once the sum reaches 1 in size:
// negative sums step up, positive ones down. Two small turns of 0.1 and 0.15 give -0.5 and then
// -1.25, which moves 16 to 24 and leaves -0.25 for the next event.
TEST_F (PropsAloneFixture, WheelStepsGridXThroughTheListAndFollowsTheLink)
{
    const auto wheel = [this] (float dy, bool reversed = false) {
        juce::MouseWheelDetails w {};
        w.deltaY = dy;
        w.isReversed = reversed;
        props->mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 300.0f }, {}, 0.0f,
                                                 0.0f, 0.0f, 0.0f, 0.0f, props.get(), props.get(), juce::Time(), {},
                                                 juce::Time(), 1, false),
                               w);
    };
    // Without the reversed preference a wheel turned up (positive delta) steps up: d = -5 dy.
    wheel (0.1f); // d = -0.5: not yet
    EXPECT_EQ (props->tool_buttons[7]->number, 16);
    EXPECT_TRUE (props_take (*props).list.empty());
    wheel (0.15f); // accumulated -1.25: one step up
    EXPECT_EQ (props->tool_buttons[7]->number, 24);
    EXPECT_EQ (props->tool_buttons[9]->number, 24) << "linked";
    EXPECT_EQ (sg->data->SG_GRID_Y, 24);
    {
        auto r = props_take (*props);
        // Grid X was the axis turned, so its post comes first and the linked grid Y follows. The
        // grid button test shows the opposite order when Y is the one stepped.
        ASSERT_EQ (props_codes (r), std::vector<int> ({ 1057, 1058 }));
        EXPECT_EQ (r.list[0]->i0, 24);
        EXPECT_EQ (r.list[1]->i0, 24);
        EXPECT_EQ (r.list[0]->id1, 27);
        EXPECT_EQ (r.list[0]->id3, 3);
    }
    EXPECT_NEAR (props->wheel_accumulator, -0.25f, 1e-5f) << "the rest stays";

    sg->data->SG_GRID_XY_LINK = 0;
    // The sum is now -0.25 + 5 = 4.75, well past the threshold, yet the number moves just one
    // place in the list, from 24 to 16. A fast turn cannot skip values within one event.
    wheel (-1.0f); // +5: one step down per event only
    EXPECT_EQ (props->tool_buttons[7]->number, 16);
    EXPECT_EQ (props->tool_buttons[9]->number, 24) << "unlinked, grid Y stays";
    EXPECT_EQ (props_codes (props_take (*props)), std::vector<int> ({ 1057 }));
    // The event's own isReversed flag flips the sign, so a positive delta now steps down, from 16
    // to 12.
    wheel (0.2f, true); // reported reversed: d = +1 plus the rest
    EXPECT_EQ (props->tool_buttons[7]->number, 12);

    // Preference 16 reverses the direction for ordinary events. The accumulator is zeroed so that
    // the 1.5 from this event alone decides the step, from 12 to 8.
    props->set_Preference (16, true);
    props->wheel_accumulator = 0.0f;
    wheel (0.3f); // reversed preference: d = +1.5, down
    EXPECT_EQ (props->tool_buttons[7]->number, 8);

    // Wrapping at both ends, and by one while Shift is held.
    props->wheel_accumulator = 0.0f;
    props->set_Preference (16, false);
    // Setting the number on the button is enough to choose the starting point. Up from 64, the top
    // of the list, goes to 2, and down from 2 goes back to 64.
    props->tool_buttons[7]->number = 64;
    wheel (0.3f);
    EXPECT_EQ (props->tool_buttons[7]->number, 2);
    props->wheel_accumulator = 0.0f;
    wheel (-0.3f);
    EXPECT_EQ (props->tool_buttons[7]->number, 64);
    // The latch is set by hand because the timer, which sets it from the Shift key, is stopped. It
    // replaces the list step by a step of one: 16 goes to 17 instead of 24.
    props->fine_latch = true;
    props->tool_buttons[7]->number = 16;
    props->wheel_accumulator = 0.0f;
    wheel (0.3f);
    EXPECT_EQ (props->tool_buttons[7]->number, 17);
    props->wheel_accumulator = 0.0f;
    // A NaN added to the accumulator would stay there, and no later event could bring the sum back
    // to a step. The sum therefore has to remain 0.
    wheel (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (props->wheel_accumulator, 0.0f) << "a delta that is not a number moves nothing";
}

TEST_F (PropsAloneFixture, GridButtonsStepAndLinkBothAxes)
{
    struct Case
    {
        int start;
        bool fine;
        int code;
        int expect;
    };
    // Code 5015 steps grid X down and 5016 up. Starting values outside 2 to 64 behave as if first
    // brought to the nearest end: 0 up gives 3, as 2 would; 0 down wraps to 64; 1000 up wraps to
    // 2. The fine step wraps at the same ends, so 64 up is 2, not 65.
    const Case cases[] = {
        { 2, false, 5015, 64 }, { 64, false, 5016, 2 }, { 16, true, 5016, 17 }, { 16, false, 5016, 24 },
        { 3, false, 5015, 2 },  { 2, false, 5016, 3 },  { 1000, false, 5016, 2 }, { 0, false, 5015, 64 },
        { 64, true, 5016, 2 },  { 2, true, 5015, 64 },  { 1, false, 5016, 3 },   { 0, false, 5016, 3 },
        { -7, false, 5016, 3 },
    };
    sg->data->SG_GRID_XY_LINK = 0;
    for (const auto& c : cases)
    {
        // The step starts from the button's number: SG_GRID_X still holds the previous case's
        // result at this point. The new value is then written to the button, the generator copy
        // and the post alike.
        props->tool_buttons[7]->number = c.start;
        props->fine_latch = c.fine;
        send (c.code);
        EXPECT_EQ (props->tool_buttons[7]->number, c.expect) << c.start << " code " << c.code;
        EXPECT_EQ (sg->data->SG_GRID_X, c.expect);
        auto r = props_take (*props);
        ASSERT_EQ (props_codes (r), std::vector<int> ({ 1057 }));
        EXPECT_EQ (r.list[0]->i0, c.expect);
    }
    props->fine_latch = false;

    // Linked: grid Y posts first, then grid X follows with the same value.
    sg->data->SG_GRID_XY_LINK = 1;
    // Code 5018 steps grid Y up, from 16 to 24. Because Y leads here, 1058 precedes 1057, and X
    // takes over Y's value instead of stepping by itself.
    props->tool_buttons[9]->number = 16;
    send (5018);
    {
        auto r = props_take (*props);
        ASSERT_EQ (props_codes (r), std::vector<int> ({ 1058, 1057 }));
        EXPECT_EQ (r.list[1]->i0, 24);
    }
    EXPECT_EQ (props->tool_buttons[7]->number, 24);
    EXPECT_EQ (sg->data->SG_GRID_X, 24);

    // Switching the link on copies grid X into grid Y.
    send (5020);
    EXPECT_EQ (props_codes (props_take (*props)), std::vector<int> ({ 1059 }));
    props->tool_buttons[7]->number = 8;
    // With the link off, grid X can part from grid Y. That difference is needed to see the copy
    // when the link is switched on again.
    send (5016); // 12, grid Y stays 24
    EXPECT_EQ (props->tool_buttons[9]->number, 24);
    props_take (*props);
    send (5019);
    auto r = props_take (*props);
    // The link state goes out before the copied grid Y value, with i0 = 1 for on. Grid Y drops
    // from 24 to 12, so X is the axis that wins when the two differ.
    ASSERT_EQ (props_codes (r), std::vector<int> ({ 1059, 1058 }));
    EXPECT_EQ (r.list[0]->i0, 1);
    EXPECT_EQ (r.list[1]->i0, 12);
    EXPECT_EQ (props->tool_buttons[9]->number, 12);
    EXPECT_EQ (sg->data->SG_GRID_Y, 12);
    EXPECT_TRUE (messages().empty()) << "grid changes are the engine's only";
}

TEST_F (PropsAloneFixture, ToolMessagesSelectOneButtonTellTheFrameAndMapToThePencilModes)
{
    struct Case
    {
        int code, button, mode;
        std::vector<int> to_parent;
    };
    // Buttons and pencil modes are numbered differently: buttons 2, 3 and 4 stand for modes 4, 2
    // and 3, while 0, 1 and 5 match. Codes 5011 and 5012 both lead to button 5, but each is
    // forwarded unchanged. Buttons 3 and 4 are followed by 5103, which is also what a finished
    // pencil knob change sends.
    const Case cases[] = {
        { 5006, 0, 0, { 5006 } },       { 5007, 1, 1, { 5007 } }, { 5008, 2, 4, { 5008 } },
        { 5009, 3, 2, { 5009, 5103 } }, { 5010, 4, 3, { 5010, 5103 } },
        { 5011, 5, 5, { 5011 } },       { 5012, 5, 5, { 5012 } },
    };
    for (const auto& c : cases)
    {
        send (c.code);
        EXPECT_EQ (props->clicked_tool, c.button) << c.code;
        EXPECT_EQ (tool_on(), c.button) << c.code;
        EXPECT_EQ (messages(), c.to_parent) << c.code;
        auto r = props_take (*props);
        ASSERT_EQ (props_codes (r), std::vector<int> ({ 1056 })) << c.code;
        EXPECT_EQ (r.list[0]->i0, c.mode) << c.code;
    }
    send (5000);
    EXPECT_EQ (messages(), std::vector<int> ({ 5000 })) << "the close button goes to the frame unchanged";

    // Snap switch, morph mode and the MORPH tab reach the engine only.
    send (5013);
    send (5014);
    send (5061);
    props->port_tabs[KALB_SG_EDITOR_PROPS::kMorphTab]->set_port_value (0.25f);
    send (5200);
    send (5238);
    auto r = props_take (*props);
    ASSERT_EQ (props_codes (r), std::vector<int> ({ 1060, 1060, 1055, 1063, 1065 }));
    EXPECT_EQ (r.list[0]->i0, 1);
    EXPECT_EQ (r.list[1]->i0, 0);
    EXPECT_EQ (r.list[2]->i0, 1);
    EXPECT_EQ (r.list[3]->i0, 4);
    EXPECT_FLOAT_EQ (r.list[3]->f0, 0.25f);
    // The two snap codes are also passed on to the frame. Codes 5061, 5200 and 5238 leave no trace
    // there, which the exact list confirms.
    EXPECT_EQ (messages(), std::vector<int> ({ 5013, 5014 }));
}

TEST_F (PropsAloneFixture, BindReadsToolGridLinkMorphModeAndColoursFromTheGenerator)
{
    struct Case
    {
        int pencil, expect_button, expect_message;
    };
    // This is the tool map read backwards, from pencil mode to button: mode 4 lights button 2 and
    // mode 2 lights button 3. A mode outside 0 to 5 lights no button and sends the frame nothing.
    const Case cases[] = { { 0, 0, 5006 }, { 1, 1, 5007 }, { 2, 3, 5009 }, { 3, 4, 5010 },
                           { 4, 2, 5008 }, { 5, 5, 5011 }, { 6, -1, 0 },   { -3, -1, 0 } };
    for (const auto& c : cases)
    {
        sg->data->SG_PENCIL_MODE = c.pencil;
        // The fields are set to values a bind has to clear. The clicked tool goes to 0 even when
        // another button is lit: pencil mode 5 lights button 5 and still leaves clicked_tool at 0.
        props->clicked_tool = 3;
        props->alt_latch = props->fine_latch = props->command_latch = true;
        props->update_SG_Current (sg.get());
        EXPECT_EQ (tool_on(), c.expect_button) << "pencil mode " << c.pencil;
        EXPECT_EQ (messages(), c.expect_message != 0 ? std::vector<int> ({ c.expect_message }) : std::vector<int>());
        EXPECT_EQ (props->clicked_tool, 0);
        EXPECT_FALSE (props->alt_latch || props->fine_latch || props->command_latch);
    }
    EXPECT_TRUE (props_take (*props).list.empty()) << "a bind tells the engine nothing";

    auto other = props_make_sg (2, 12, 5);
    auto& d = *other->data;
    d.SG_GRID_SNAP = 1, d.SG_GRID_X = 8, d.SG_GRID_Y = 32, d.SG_GRID_XY_LINK = 0, d.SG_SHAPE_MORPH_MODE = 2;
    // The colour is looked up by the generator's level, here 12. A stored 0 means no colour of its
    // own, so the default number 3 picks one from the level colours; any other value, such as the
    // one set further down, is used directly as ARGB.
    d.SG_COLOR_[12] = 0;
    d.SG_COLOR_DEFAULT = 3;
    // A port counts as wired when its entry is not -1. All are cleared first, so that tab 2 is the
    // one expected to report a wire.
    for (auto& wire : d.SGC_P)
        wire = -1;
    d.SGC_P[2] = 7;
    d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 1.0f;
    props->show_value = true;
    props->update_SG_Current (other.get());
    EXPECT_EQ (props->SG_Current, other.get());
    EXPECT_EQ (props->SG_address[1], 12);
    EXPECT_EQ (props->SG_address[3], 5);
    EXPECT_FALSE (props->show_value);
    EXPECT_EQ (props->tool_buttons[6]->state, 1);
    EXPECT_EQ (props->tool_buttons[7]->number, 8);
    EXPECT_EQ (props->tool_buttons[9]->number, 32);
    EXPECT_EQ (props->tool_buttons[8]->state, 0);
    EXPECT_EQ (props->tool_buttons[10]->state, 2);
    EXPECT_EQ (props->tool_buttons[5]->level_colour, _get_Level_Color (3));
    EXPECT_TRUE (props->port_tabs[2]->wired);
    EXPECT_FALSE (props->port_tabs[3]->wired);
    EXPECT_FLOAT_EQ (props->port_tabs[KALB_SG_EDITOR_PROPS::kMorphTab]->port_value, 1.0f);
    d.SG_COLOR_[12] = (int32_t) 0xff204060;
    d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = std::numeric_limits<float>::quiet_NaN();
    props->update_SG_Current (other.get());
    EXPECT_EQ (props->tool_buttons[5]->level_colour, juce::Colour (0xff204060));
    EXPECT_FLOAT_EQ (props->port_tabs[KALB_SG_EDITOR_PROPS::kMorphTab]->port_value, 0.0f) << "NaN reads as 0";

    // Values outside their ranges: the kind clamps to the selector's items, the shape select to 0..1.
    struct Range
    {
        int kind, expect_item;
        float select, expect_value;
    };
    // Kind 99 ends at item 6 and -5 at item 0, while 3 passes unchanged. A select of 7 becomes 1
    // and -2 becomes 0.
    for (const auto c : { Range { 99, 6, 7.0f, 1.0f }, Range { -5, 0, -2.0f, 0.0f }, Range { 3, 3, 0.25f, 0.25f } })
    {
        d.SG_MODE = c.kind;
        d.SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = c.select;
        props->update_SG_Current (other.get());
        EXPECT_EQ (props->kind_selector->current_index, c.expect_item) << "kind " << c.kind;
        EXPECT_FLOAT_EQ (props->port_tabs[KALB_SG_EDITOR_PROPS::kMorphTab]->port_value, c.expect_value);
    }
}

// A bind discards the thumbnails and builds new ones, so running flashes and visible crosses have
// to be carried over by position. Without that, an engine answer that rebinds the panel would cut
// a flash short and hide the cross under the pointer.
TEST_F (PropsAloneFixture, BindRebuildsTheStripWithTheFirstTenShapesAndKeepsFlashesAndCrosses)
{
    EXPECT_EQ (props->get_strip_count(), 3);
    props->thumbnails[1]->start_flash (0.6f);
    props->thumbnails[2]->close_button->setVisible (true);
    auto* old_strip = props->thumb_strip.get();
    // A SafePointer turns null when its component is deleted. That tells a rebuilt thumbnail from
    // one that was kept and updated, which comparing plain addresses could not do.
    juce::Component::SafePointer<juce::Component> old_thumb (props->thumbnails[0].get());
    props->update_SG_Current (sg.get());
    EXPECT_EQ (old_thumb.getComponent(), nullptr) << "the thumbnails are rebuilt";
    (void) old_strip;
    EXPECT_EQ (props->get_strip_count(), 3);
    EXPECT_FLOAT_EQ (props->thumbnails[1]->flash_level, 0.6f);
    EXPECT_EQ (props->thumbnails[0]->flash_level, 0.0f);
    EXPECT_TRUE (props->thumbnails[2]->close_button->isVisible());
    EXPECT_FALSE (props->thumbnails[0]->close_button->isVisible());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (props->thumbnails[i]->getParentComponent(), props->thumb_strip.get());
        // The strip's item id, the slot in the thumbnails array and the thumbnail's own position
        // have to agree, since select, reorder and delete refer to a shape by this number.
        EXPECT_EQ (props->thumb_strip->items[(size_t) i]->id, i);
        EXPECT_EQ (props->thumbnails[i]->position, i);
    }

    struct Case
    {
        int shapes, expect;
    };
    // The strip has ten slots, so thirteen shapes give ten thumbnails. The slots past the count
    // have to be null, and code that walks the array has to test for that.
    for (const auto c : { Case { 0, 0 }, Case { 1, 1 }, Case { 10, 10 }, Case { 13, 10 } })
    {
        auto many = props_make_sg (c.shapes);
        // The flag is set before the bind because the new thumbnails take their rate display from
        // it as they are made.
        props->show_points = c.shapes == 10;
        props->update_SG_Current (many.get());
        EXPECT_EQ (props->get_strip_count(), c.expect) << c.shapes << " shapes";
        for (int i = 0; i < KALB_SG_EDITOR_PROPS::kSlotCount; ++i)
        {
            EXPECT_EQ (props->thumbnails[i] != nullptr, i < c.expect);
            if (props->thumbnails[i] != nullptr)
            {
                EXPECT_EQ (props->thumbnails[i]->rate_shown, props->show_points);
            }
        }
        EXPECT_EQ (props->thumb_strip->getWidth(), 111) << "the strip width counts ten slots";
        props->timerCallback(); // no shapes, or any count: no out-of-range access
        // The generator made in this pass dies at the end of the loop body, so the panel is bound
        // back to the fixture's own before that. Otherwise SG_Current would point to a deleted
        // object.
        props->update_SG_Current (sg.get());
    }
    props->update_SG_Current (nullptr);
    EXPECT_EQ (props->get_strip_count(), 0);
    props->timerCallback();
    send (5253);
    send (5266);
    // The queue has not been read since the test began, so this also covers the earlier binds and
    // timer runs, which must not have posted anything either.
    EXPECT_TRUE (props_take (*props).list.empty()) << "unbound, nothing reaches the engine";
}

// While the shape select points past the first shape, a timer run posts 1044 with index 0. No
// engine answers in this fixture, so the value stays at 1 and the request is repeated on each of
// the three runs.
TEST_F (PropsAloneFixture, TimerKeepsTheFirstShapeAndLatchesPickTemporaryTools)
{
    sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 1.0f;
    for (int k = 0; k < 3; ++k)
    {
        props->timerCallback();
        auto r = props_take (*props);
        ASSERT_EQ (props_codes (r), std::vector<int> ({ 1044 }));
        EXPECT_EQ (r.list[0]->i0, 0);
    }
    // The panel falls asleep at the timer run after it was hidden, not at the moment of hiding.
    // Making the panel itself visible wakes it without further help.
    props->setVisible (false);
    props->timerCallback();
    EXPECT_TRUE (props->is_asleep());
    props->setVisible (true);
    EXPECT_FALSE (props->is_asleep());
    parent.setEnabled (false);
    props->timerCallback();
    parent.setEnabled (true);
    parent.setVisible (false);
    props->timerCallback();
    EXPECT_TRUE (props->is_asleep()) << "the frame hidden";
    parent.setVisible (true);
    // Showing a parent does not call visibilityChanged on its children in JUCE, so the panel
    // cannot notice it by itself. The test calls resume_tick in the frame's place.
    props->resume_tick(); // the frame's showing
    EXPECT_TRUE (props_take (*props).list.empty()) << "hidden or disabled: nothing";
    sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.0f;
    props->timerCallback();
    EXPECT_TRUE (props_take (*props).list.empty());

    // Shift snaps while held.
    desktop.modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // Two runs with Shift held give one 5013 in the list below, so the latch acts on the change of
    // the key and not on its state. The release then sends one 5014.
    props->timerCallback();
    props->timerCallback();
    EXPECT_TRUE (props->fine_latch);
    EXPECT_EQ (props->tool_buttons[6]->state, 1);
    desktop.modifiers = {};
    props->timerCallback();
    EXPECT_EQ (props->tool_buttons[6]->state, 0);
    EXPECT_EQ (messages(), std::vector<int> ({ 5013, 5014 }));

    struct Case
    {
        int clicked;
        int modifier;
        int held_tool, held_message;
        int after_tool;
    };
    // Alt holds tool 2 and Ctrl tool 1. On release the clicked tool returns, so 5 with Alt goes 5,
    // 2, 5. When the clicked tool is the held one there is nothing to return to, and tool 0 is
    // chosen: 2 with Alt goes 2, 2, 0.
    const Case cases[] = {
        { 5, juce::ModifierKeys::altModifier, 2, 5008, 5 },     // block selection comes back
        { 2, juce::ModifierKeys::altModifier, 2, 5008, 0 },     // the step pencil hands to the point editor
        { 3, juce::ModifierKeys::ctrlModifier, 1, 5007, 3 },
        { 1, juce::ModifierKeys::ctrlModifier, 1, 5007, 0 },
    };
    for (const auto& c : cases)
    {
        // Codes 5006 to 5011 match buttons 0 to 5 in order, so the sum is the message of a real
        // click. What the click sends is dropped next, leaving the latch's own messages to be
        // compared.
        send (5006 + c.clicked);
        messages();
        props_take (*props);
        desktop.modifiers = juce::ModifierKeys (c.modifier);
        props->timerCallback();
        EXPECT_EQ (tool_on(), c.held_tool) << "clicked " << c.clicked;
        EXPECT_EQ (props->clicked_tool, c.clicked) << "a temporary tool is no click";
        desktop.modifiers = {};
        props->timerCallback();
        EXPECT_EQ (tool_on(), c.after_tool);
        EXPECT_EQ (props->clicked_tool, c.after_tool);
        EXPECT_EQ (messages(), std::vector<int> ({ c.held_message, 5006 + c.after_tool }));
        // The frame switches its tool, but no 1056 is posted, so a tool held for a moment does not
        // overwrite the pencil mode stored with the generator.
        EXPECT_TRUE (props_take (*props).list.empty()) << "the engine is not told";
    }
}

// On 5027 the panel looks for the button whose is_hover is set and takes text and function from
// it. The frame gets 5055 when hovered_function changes, not for each hover message. Button 14
// counts as a function; undo, button 29, does not and gives 255.
TEST_F (PropsAloneFixture, HoverHelpNamesTheButtonAndTellsTheFrameOfFunctionChanges)
{
    props->tool_buttons[14]->is_hover = true;
    send (5027);
    EXPECT_EQ (props->help_panel->help_text.upToFirstOccurrenceOf ("\n", false, false), "RANDOMIZE");
    EXPECT_TRUE (props->help_panel->help_text.contains ("(STEP RANDOM FULL)"));
    EXPECT_EQ (props->hovered_function, 14);
    EXPECT_EQ (messages(), std::vector<int> ({ 5055 }));
    send (5027);
    EXPECT_TRUE (messages().empty()) << "unchanged: no second 5055";
    props->tool_buttons[14]->is_hover = false;
    props->tool_buttons[29]->is_hover = true;
    send (5027);
    EXPECT_TRUE (props->help_panel->help_text.startsWith ("UNDO"));
    EXPECT_EQ (props->hovered_function, 255);
    EXPECT_EQ (messages(), std::vector<int> ({ 5055 }));
    props->tool_buttons[29]->is_hover = false;
    // Neither the text nor hovered_function is reset when the pointer is between buttons, so the
    // help does not flicker and the frame hears nothing.
    send (5027);
    EXPECT_TRUE (props->help_panel->help_text.startsWith ("UNDO")) << "nothing hovered leaves the text";
    EXPECT_TRUE (messages().empty());

    struct Case
    {
        int code;
        const char* title;
    };
    // These codes select their text directly, with no child marked as hovered.
    for (const auto c : { Case { 5029, "ADD NEW SHAPE" }, Case { 5030, "SHAPE MANAGER" }, Case { 5031, "CLOSE" } })
    {
        send (c.code);
        EXPECT_TRUE (props->help_panel->help_text.startsWith (c.title)) << c.code;
    }
    send (5028);
    EXPECT_TRUE (props->help_panel->help_text.startsWith ("CLOSE")) << "only while the MORPH tab is hovered";
}

TEST_F (PropsAloneFixture, FunctionMessagesGoToTheFrameFirstAndFlashThumbnails)
{
    // With three shapes, 0.5 selects the middle one, so 5032 flashes thumbnail 1 alone at 0.8.
    // Code 5057 flashes all three at 0.5, and thumbnail 1 takes that new level although its old
    // one was higher.
    sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.5f; // shape 1 of 3
    send (5032);
    EXPECT_EQ (messages(), std::vector<int> ({ 5032 }));
    EXPECT_FLOAT_EQ (props->thumbnails[1]->flash_level, 0.8f);
    EXPECT_EQ (props->thumbnails[0]->flash_level, 0.0f);
    send (5057);
    EXPECT_EQ (messages(), std::vector<int> ({ 5057 }));
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (props->thumbnails[i]->flash_level, 0.5f);
    for (int code : { 5046, 5047, 5055, 5056, 5100, 5275, 4999 })
        send (code);
    EXPECT_TRUE (messages().empty()) << "codes the panel does not handle are ignored";
    EXPECT_TRUE (props_take (*props).list.empty());
}

TEST_F (PropsEditorFixture, ClickedToolAndGridReachTheEngine)
{
    // Both messages are posted before the exchange, so one run carries a tool change and a grid
    // step together. The grid is compared with whatever the button shows, because the starting
    // value comes from the real structure.
    props().postCommandMessage (5010);
    props().postCommandMessage (5016);
    exchange();
    EXPECT_EQ (node->data->SG_PENCIL_MODE, 3) << "the attack pencil";
    const int x = props().tool_buttons[7]->number;
    EXPECT_EQ (node->data->SG_GRID_X, x);
    EXPECT_EQ (props().SG_Current->data->SG_GRID_X, x);
}

TEST_F (PropsEditorFixture, TimerBringsTheEngineBackToTheFirstShape)
{
    set_engine_shapes (3);
    // Only the editor's copy is moved to the last shape; set_engine_shapes left the engine's value
    // at 0. The copy returning to index 0 therefore shows that the request went out and the answer
    // came back.
    main().edited_sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 1.0f;
    props().timerCallback();
    exchange();
    EXPECT_FLOAT_EQ (node->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH], 0.0f);
    EXPECT_EQ (props().get_current_shape_index(), 0) << "the engine's answer reached the copy";
    props().timerCallback();
    // With the copy back at the first shape the timer has nothing to ask for, unlike in the
    // recording fixture, where no answer arrives and 1044 repeats.
    Records r;
    props().fill_all_posts (&r.list);
    EXPECT_TRUE (r.list.empty()) << "and the timer stops asking";
}

TEST_F (PropsEditorFixture, AddShapeDuplicatesOrInitsAndStopsAtTen)
{
    set_engine_shapes (2);
    // The panel reads the mouse buttons and keys when 5253 is delivered, not when it is posted.
    // They have to stay set until exchange() has run.
    desktop.modifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier);
    props().postCommandMessage (5253);
    exchange();
    ASSERT_EQ ((int) node->SG_LFO_SHAPE.size(), 3);
    EXPECT_EQ (props().get_strip_count(), 3) << "the engine's answer rebuilt the strip";
    desktop.modifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    props().postCommandMessage (5253);
    exchange();
    EXPECT_EQ ((int) node->SG_LFO_SHAPE.size(), 4);
    desktop.modifiers = {};
    props().postCommandMessage (5253);
    exchange();
    EXPECT_EQ ((int) node->SG_LFO_SHAPE.size(), 4) << "no button held: nothing";

    set_engine_shapes (10);
    desktop.modifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    props().postCommandMessage (5253);
    // Messages are delivered without a tick, so the post stays in the panel's queue where it can
    // be read. At ten shapes it is a 1046 with -1 in the address fields checked here, which names
    // no generator, in place of a request to add.
    gui_test::deliver_messages();
    Records r;
    props().fill_all_posts (&r.list);
    ASSERT_EQ (props_codes (r), std::vector<int> ({ 1046 }));
    EXPECT_EQ (r.list[0]->id0, -1);
    EXPECT_EQ (r.list[0]->id3, -1);
}

TEST_F (PropsEditorFixture, StripSelectReorderAndDeleteMenuActOnTheEngineShapes)
{
    set_engine_shapes (4);
    auto& strip = *props().thumb_strip;

    // The test writes the index a click on the strip would leave and then sends the strip's
    // message. With four shapes, 2 is accepted and 9 is dropped without moving the selection.
    strip.clicked_index = 2;
    props().postCommandMessage (5266);
    exchange();
    // The engine's answer (551) carries the selection into the editor's copy.
    EXPECT_EQ (props().get_current_shape_index(), 2);
    EXPECT_EQ (ShapeEditor_selected_index (main().edited_sg), 2);
    strip.clicked_index = 9;
    props().postCommandMessage (5266);
    exchange();
    EXPECT_EQ (props().get_current_shape_index(), 2) << "out of range: nothing";

    // Reorder: a complete permutation only.
    props().thumb_strip->last_order = { 3, 2, 1, 0 };
    props().thumb_strip->last_order_count = 4;
    props().postCommandMessage (5265);
    exchange();
    EXPECT_EQ (engine_levels(), std::vector<float> ({ 0.4f, 0.3f, 0.2f, 0.1f }));
    props().thumb_strip->last_order = { 0, 0, 1, 2 };
    props().thumb_strip->last_order_count = 4;
    props().postCommandMessage (5265);
    props().thumb_strip->last_order = { 1, 0 };
    props().thumb_strip->last_order_count = 2;
    props().postCommandMessage (5265);
    exchange();
    EXPECT_EQ (engine_levels(), std::vector<float> ({ 0.4f, 0.3f, 0.2f, 0.1f })) << "no partial or repeated order";

    // The delete menu on the first of four: "Delete Before..." disabled; "Delete After..." asks,
    // and OK deletes the three after it, the first record storing the undo step.
    props().thumb_strip->clicked_index = 0;
    // The answers are queued before the menu opens, as the fake desktop replies from these lists
    // instead of waiting for a user. Extra rounds of exchange leave time for the menu, then the
    // question, then the deletes.
    desktop.menu_answers.push_back (SHAPE_EDITOR_DELETE_AFTER);
    desktop.question_answers.push_back (true);
    props().postCommandMessage (5267);
    exchange (3);
    ASSERT_EQ (desktop.menus.size(), 1u);
    juce::StringArray items;
    gui_test::list_menu (desktop.menus[0], items);
    EXPECT_EQ (items.joinIntoString ("|"), "1 Delete Before... -|---|2 Delete Other shapes...|---|3 Delete After...");
    ASSERT_EQ (desktop.questions.size(), 1u);
    EXPECT_EQ (desktop.questions[0].first, "Delete After this shape ?");
    EXPECT_TRUE (desktop.questions[0].second.startsWith ("The 3 shapes after"));
    // The first shape is 0.4 because of the reversal above; 0.3, 0.2 and 0.1 came after it and are
    // gone.
    EXPECT_EQ (engine_levels(), std::vector<float> ({ 0.4f }));

    // One thumbnail: only the select, no menu.
    props().thumb_strip->clicked_index = 0;
    // No answer is queued for this click, and the menu count stays at the 1 of the earlier click.
    props().postCommandMessage (5267);
    exchange();
    EXPECT_EQ (desktop.menus.size(), 1u);
}

TEST_F (PropsEditorFixture, DeleteMenuCancelledOrOutlivedChangesNothing)
{
    set_engine_shapes (3);
    // With the last of three clicked, the other two are named in the question. The menu choice
    // alone deletes nothing: the false answer to the box leaves all three in place.
    props().thumb_strip->clicked_index = 2;
    desktop.menu_answers.push_back (SHAPE_EDITOR_DELETE_OTHERS);
    desktop.question_answers.push_back (false);
    props().postCommandMessage (5267);
    exchange (3);
    ASSERT_EQ (desktop.questions.size(), 1u);
    EXPECT_EQ (desktop.questions[0].second, "The 2 other shapes will be deleted.\n\nPress OK to proceed.");
    EXPECT_EQ ((int) node->SG_LFO_SHAPE.size(), 3) << "Cancel";

    // The editor closes while the box is open: the answer finds no panel and posts nothing.
    props().thumb_strip->clicked_index = 1;
    desktop.menu_answers.push_back (SHAPE_EDITOR_DELETE_OTHERS);
    desktop.question_answers.push_back (true);
    // The message is handled directly, so the menu opens now, while the panel exists, and its
    // answer is delivered after close_editor() has destroyed the panel. The callback must
    // therefore check that the panel is still there before touching it.
    props().handleCommandMessage (5267); // the menu's answer is still queued
    close_editor();
    gui_test::deliver_messages();
    // The engine gets a block to act on any delete that had been posted, so the unchanged count
    // means that none was.
    shell_test::run_block (*processor, 256);
    EXPECT_EQ ((int) node->SG_LFO_SHAPE.size(), 3);
}

TEST_F (PropsEditorFixture, ThumbnailCloseAndRateReachTheEngine)
{
    set_engine_shapes (3);
    // The cross of thumbnail 1: its mark is read and cleared, shape 1 goes.
    props().thumbnails[1]->handleCommandMessage (5000);
    exchange();
    EXPECT_EQ (engine_levels(), std::vector<float> ({ 0.1f, 0.3f }));
    // The answer has rebuilt the strip with two thumbnails, and the remaining slots are null. A
    // mark left set would make the next close message delete a second shape.
    for (auto& t : props().thumbnails)
        if (t != nullptr)
        {
            EXPECT_FALSE (t->delete_mark);
        }

    // Thumbnail 1 now stands for the shape at level 0.3, so the new rate has to land on the
    // engine's second shape and leave the first at 1.
    props().thumbnails[1]->rate_editor->set_CURRENT_SHAPE_SPEED (7.0f, true);
    exchange();
    EXPECT_FLOAT_EQ (node->SG_LFO_SHAPE[1]->speed, 7.0f);
    EXPECT_FLOAT_EQ (node->SG_LFO_SHAPE[0]->speed, 1.0f);

    // With a single shape the close request is refused, yet the mark is still cleared, so it
    // cannot take effect later when more shapes exist.
    set_engine_shapes (1);
    props().thumbnails[0]->handleCommandMessage (5000);
    exchange();
    EXPECT_EQ ((int) node->SG_LFO_SHAPE.size(), 1) << "the last shape stays";
    EXPECT_FALSE (props().thumbnails[0]->delete_mark);
}

TEST_F (PropsEditorFixture, MainWindowFadeMessagesAndPreferencesReachThePanel)
{
    // The window's black cover fades the panel with it.
    execute ({ gui_test::post (505) });
    // The fade follows the desktop's clock, which the test moves by hand. The next main timer run
    // computes the cover's opacity for that moment and passes it on to the panel.
    desktop.now += 100;
    main().timerCallback();
    EXPECT_FLOAT_EQ (props().dim_level, main().get_cover_opacity());
    EXPECT_LT (props().dim_level, 1.0f);
    // Preference 7 turns on the wheel for the knobs and 10 hides the pointer while they are used.
    // The panel passes both on to its port tabs; a few tabs are sampled, and switching 7 off has
    // to reach them as well.
    main().route_preference (7, true, true);
    main().route_preference (10, true, true);
    EXPECT_TRUE (props().wheel_knobs);
    EXPECT_TRUE (props().port_tabs[0]->knob->wheel_enabled);
    EXPECT_TRUE (props().port_tabs[17]->knob->hide_pointer);
    main().route_preference (7, false, true);
    EXPECT_FALSE (props().port_tabs[3]->knob->wheel_enabled);

    // 553 picks the block selection tool, in the engine too.
    execute ({ gui_test::post (553) });
    exchange();
    EXPECT_EQ (props().clicked_tool, 5);
    EXPECT_EQ (node->data->SG_PENCIL_MODE, 5);
}

TEST_F (PropsAloneFixture, PencilKnobsAndShapeSelectFollowTheirModels)
{
    // The pencil knobs' models set the pattern's widths; a finished change tells the frame.
    props->attack_model->pos_current_in = 0.3f;
    props->decay_model->pos_current_in = 0.6f;
    send (0);
    EXPECT_FLOAT_EQ (props->pencil_data.rise_width, 0.3f);
    EXPECT_FLOAT_EQ (props->pencil_data.fall_width, 0.6f);
    EXPECT_FLOAT_EQ (props->attack_model->pos_current_out, 0.3f);
    EXPECT_TRUE (messages().empty()) << "a value change alone is not sent";
    // The widths are limited to 0 to 1: NaN becomes 0 and 4 becomes 1. A NaN passes through
    // ordinary comparisons, so it needs its own handling.
    props->attack_model->pos_current_in = std::numeric_limits<float>::quiet_NaN();
    props->decay_model->pos_current_in = 4.0f;
    send (2);
    EXPECT_EQ (messages(), std::vector<int> ({ 5103 }));
    EXPECT_EQ (props->pencil_data.rise_width, 0.0f) << "widths stay within a cell";
    EXPECT_EQ (props->pencil_data.fall_width, 1.0f);

    // The MORPH tab follows the shape-select value unless its knob is held.
    auto& morph = *props->port_tabs[KALB_SG_EDITOR_PROPS::kMorphTab];
    sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.5f;
    sg->data->SGC_GUI_FOLLOW_OUT[SG_PORT_MORPH] = 0.4f;
    props->reset_SG_SHAPE_SELECT();
    EXPECT_FLOAT_EQ (morph.port_value, 0.5f);
    EXPECT_FLOAT_EQ (morph.model->pos_current_in, 0.5f);
    EXPECT_FLOAT_EQ (morph.port_follow, 0.4f);
    // While the knob is pressed the generator's 0.75 is not taken over. Otherwise a value arriving
    // from the engine would pull the knob away from the hand turning it.
    morph.knob->is_pressed = true;
    sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH] = 0.75f;
    props->reset_SG_SHAPE_SELECT();
    EXPECT_FLOAT_EQ (morph.port_value, 0.5f) << "held: the user's value stays";
    morph.knob->is_pressed = false;

    // Its hover help shows only while the tab is hovered.
    morph.is_hover = true;
    send (5028);
    EXPECT_TRUE (props->help_panel->help_text.startsWith ("SHAPE SELECT"));
    EXPECT_TRUE (props->help_panel->help_text.contains ("Morph (SHIFT to see points)"));
}
