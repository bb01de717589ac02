// The strip container: sizes by child count, press and hold, drag reorder with its report, right
// presses, drops, and strips whose children come or go during a drag.

#include "GuiTestSupport.h"
#include "gui/KALB_ARRAY.h"

#include <gtest/gtest.h>

namespace strip_test
{
struct Owner : juce::Component
{
    std::vector<int> codes;
    void handleCommandMessage (int code) override { codes.push_back (code); }
    int count (int code) const { return (int) std::count (codes.begin(), codes.end(), code); }
};

// SourceDetails carries its source as a juce::Component pointer, so a drag source with drop codes
// has to be a component as well as a Source.
struct DragSource : juce::Component, KALB_ARRAY::Source
{
};

struct StripFixture : ::testing::Test
{
    ostrel_test::ScopedTestHome home;
    // Members are constructed in the order written and destroyed in reverse, so JUCE is running
    // before the owner and the strip exist and until after they are gone. Keep components below
    // this line.
    juce::ScopedJuceInitialiser_GUI gui;
    gui_test::FakeDesktop desktop;
    Owner owner;
    std::unique_ptr<KALB_ARRAY> strip = std::make_unique<KALB_ARRAY> (0, 0, 0, 0, 0, 0, false, 0, 0, false);
    std::vector<std::unique_ptr<juce::Component>> children;

    void SetUp() override
    {
        owner.setBounds (0, 0, 600, 2000);
        owner.addAndMakeVisible (*strip);
    }

    // The children are declared after the strip, so default destruction would delete them first.
    // Resetting the strip here lets it go while the components it refers to still exist.
    void TearDown() override
    {
        strip.reset();
        children.clear();
    }

    // Gives the children the ids 100, 101 and so on in the order they are added, so a later list
    // of ids shows how far the order has moved. At the default width of 300, up to ten children
    // come out 200 high, which is where the y positions in the tests come from.
    void fill (int n, int width = 300, int height = 1200)
    {
        strip->setBounds (0, 0, width, height);
        for (int k = 0; k < n; ++k)
        {
            children.push_back (std::make_unique<juce::Component>());
            strip->COMP_ADD (children.back().get(), 0.0f, 100 + k);
        }
        strip->refresh_comp_sizes();
    }

    // The press position is passed apart from the current one, so a drag can be measured from
    // where it began. The event counts as dragged as soon as the two differ.
    juce::MouseEvent event (juce::Point<float> p, juce::Point<float> down, juce::ModifierKeys mods)
    {
        const auto t = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0, 0, 0, 0, 0, strip.get(),
                                 strip.get(), t, down, t, 1, p != down);
    }
    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }

    // Reads the ids in the strip's present order, while the children vector keeps the order of
    // adding.
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (auto& item : strip->items)
            out.push_back (item->id);
        return out;
    }

    // Runs 200 steps of 0.015 s, three seconds of strip time, for glides and fades to finish, then
    // delivers the codes posted on the way.
    void settle()
    {
        for (int k = 0; k < 200; ++k)
            strip->step (0.015f);
        gui_test::deliver_messages();
    }
};
} // namespace strip_test

using namespace strip_test;

TEST_F (StripFixture, ChildrenAreSizedByTheirCount)
{
    // Ten children give a divisor of 1.5, so each is 300 / 1.5 = 200 high, the fourth starts at 3
    // * 200 = 600 and the total is 2000. The eleventh raises the divisor to 1.65, and 300 / 1.65 =
    // 181.8 is cut to 181.
    fill (10);
    EXPECT_EQ (strip->items[0]->size_divisor, 1.5f);
    EXPECT_EQ (strip->items[3]->component->getBounds(), juce::Rectangle<int> (0, 600, 300, 200));
    EXPECT_EQ (strip->get_Current_Size(), 2000);
    children.push_back (std::make_unique<juce::Component>());
    strip->COMP_ADD (children.back().get(), 0.0f, 110);
    strip->refresh_comp_sizes();
    EXPECT_FLOAT_EQ (strip->items[0]->size_divisor, 1.65f);
    EXPECT_EQ (strip->items[1]->component->getHeight(), (int) (300.0f / 1.65f));

    // Lying down, the strip sizes its children from its height: 150 / 1.5 = 100 wide, so the
    // second starts at x = 100. No refresh is called here, so COMP_ADD has to lay the children out
    // itself.
    auto horizontal = std::make_unique<KALB_ARRAY> (0, 0, 0, 0, 0, 0, false, 0, 0, false);
    horizontal->vertical = false;
    horizontal->setBounds (0, 0, 1000, 150);
    juce::Component a, b;
    horizontal->COMP_ADD (&a, 0.0f, 1);
    horizontal->COMP_ADD (&b, 0.0f, 2);
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (100, 0, 100, 150));
    EXPECT_EQ (KALB_ARRAY (0, 0, 0, 0, 0, 0, false, 0, 0, false).get_Current_Size(), 0);
}

TEST_F (StripFixture, DraggingTheFirstOfFourIntoTheThirdSlotReportsTheNewOrderOnce)
{
    fill (4, 300, 800); // children 200 high
    const juce::Point<float> down (150.0f, 100.0f);
    strip->mouseDown (event (down, down, left()));
    EXPECT_EQ (strip->clicked_index, 0);
    strip->mouseDrag (event ({ 150.0f, 130.0f }, down, left()));
    EXPECT_EQ (strip->drag_index, -1) << "30 pixels is not beyond a fifth of 200";
    // The move is 141 - 100 = 41 pixels, just beyond the threshold of 200 / 5 = 40.
    strip->mouseDrag (event ({ 150.0f, 141.0f }, down, left()));
    EXPECT_EQ (strip->drag_index, 0);
    // With slots 200 high, y = 450 falls in 400 to 600, the third slot, whose index is 2.
    strip->mouseDrag (event ({ 150.0f, 450.0f }, down, left()));
    EXPECT_EQ (strip->drag_slot, 2);
    for (int k = 0; k < 5; ++k)
        strip->step (0.015f);
    EXPECT_GT (strip->items[0]->lift, 0.0f);
    EXPECT_TRUE (strip->shadow->isVisible());
    strip->mouseUp (event ({ 150.0f, 450.0f }, down, left()));
    // The order lists the old index found at each new place: old children 1 and 2 move up and old
    // child 0 lands third. The ids below show the same change applied to the items.
    EXPECT_EQ (strip->last_order, (std::vector<int> { 1, 2, 0, 3 }));
    EXPECT_EQ (strip->last_order_count, 4);
    EXPECT_EQ (ids(), (std::vector<int> { 101, 102, 100, 103 }));
    gui_test::deliver_messages();
    EXPECT_EQ (owner.count (5265), 0) << "reported only once everything is still";
    settle();
    EXPECT_EQ (owner.count (5265), 1);
    EXPECT_GT (owner.count (2069), 0);
    EXPECT_FALSE (strip->shadow->isVisible());
    // The children vector is not reordered, so index 0 is still the dragged component, now at 2 *
    // 200 = 400.
    EXPECT_EQ (children[0]->getY(), 400) << "the dragged child glided into the third slot";
    EXPECT_EQ (children[1]->getY(), 0);
}

TEST_F (StripFixture, HoldingStillStartsADragAndRightPressesNeverDo)
{
    fill (3, 300, 600);
    const juce::Point<float> down (150.0f, 250.0f);
    strip->mouseDown (event (down, down, left()));
    // 22 steps make 0.33 s, just short of the 0.35 s hold; the three after them bring it to 0.375
    // s.
    for (int k = 0; k < 22; ++k)
        strip->step (0.015f);
    EXPECT_EQ (strip->drag_index, -1);
    for (int k = 0; k < 3; ++k)
        strip->step (0.015f);
    EXPECT_EQ (strip->drag_index, 1) << "0.35 s of holding lifts the child";
    EXPECT_EQ (strip->drag_slot, 1);
    strip->mouseUp (event (down, down, left()));
    // A lift without a move still records an order on release, here the unchanged one.
    EXPECT_EQ (strip->last_order, (std::vector<int> { 0, 1, 2 }));
    settle();

    owner.codes.clear();
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    strip->mouseDown (event ({ 150.0f, 450.0f }, { 150.0f, 450.0f }, right));
    strip->mouseDrag (event ({ 150.0f, 50.0f }, { 150.0f, 450.0f }, right));
    EXPECT_EQ (strip->drag_index, -1);
    EXPECT_EQ (strip->clicked_index, 2);
    strip->mouseDoubleClick (event ({ 150.0f, 450.0f }, { 150.0f, 450.0f }, left()));
    strip->mouseUp (event ({ 150.0f, 50.0f }, { 150.0f, 450.0f }, right));
    gui_test::deliver_messages();
    // The comparison covers the whole list, so it also proves that neither the right press nor the
    // double click posted a selection code 5266.
    EXPECT_EQ (owner.codes, (std::vector<int> { 5267, 5268 }));

    // A locked strip must not report a selection, even for a plain left press on a child.
    strip->locked = true;
    strip->mouseDown (event ({ 150.0f, 50.0f }, { 150.0f, 50.0f }, left()));
    gui_test::deliver_messages();
    EXPECT_EQ (owner.count (5266), 0);
}

TEST_F (StripFixture, ManyChildrenDragWithoutLimitAndACountChangeCancelsTheDrag)
{
    for (int n : { 0, 1, 33, 200 })
    {
        // The assignment destroys the old strip while its children still exist; they are cleared
        // two lines below. Swapping these steps would leave the old strip holding deleted
        // components.
        strip = std::make_unique<KALB_ARRAY> (0, 0, 0, 0, 0, 0, false, 0, 0, false);
        owner.addAndMakeVisible (*strip);
        children.clear();
        fill (n, 300, 2000);
        const juce::Point<float> down (150.0f, 5.0f);
        strip->mouseDown (event (down, down, left()));
        // The drag takes the child under the pointer once it is past the threshold.
        const int expected = strip->child_at (150, 60);
        strip->mouseDrag (event ({ 150.0f, 60.0f }, down, left()));
        EXPECT_EQ (strip->drag_index, expected) << n;
        // The order tables are quadratic in the count and no larger: one order of n children and
        // one position list of n + 1 per target slot (bench/gui/StripDragBench.cpp times them).
        if (n > 0)
        {
            ASSERT_EQ (strip->drag_orders.size(), (size_t) n);
            ASSERT_EQ (strip->drag_positions.size(), (size_t) n);
            size_t entries = 0;
            for (int slot = 0; slot < n; ++slot)
                entries += strip->drag_orders[(size_t) slot].size() + strip->drag_positions[(size_t) slot].size();
            // Each of the n slots holds n order entries and n + 1 positions, so the sum is n * (2n
            // + 1): 3 for one child, 2211 for 33 and 80200 for 200.
            EXPECT_EQ (entries, (size_t) n * (size_t) (2 * n + 1)) << n;
        }
        strip->mouseDrag (event ({ 150.0f, 100000.0f }, down, left()));
        strip->mouseUp (event ({ 150.0f, 100000.0f }, down, left()));
        // With no children there is no last item, and calling back() on an empty vector is
        // undefined.
        if (n > 0)
        {
            EXPECT_EQ (strip->last_order_count, n);
            EXPECT_EQ (strip->items.back()->id, 100 + expected) << "dropped past the end: the last slot";
        }
        settle();
    }

    // A child removed during a drag gives the drag up: nothing is reordered, nothing is lost.
    strip = std::make_unique<KALB_ARRAY> (0, 0, 0, 0, 0, 0, false, 0, 0, false);
    owner.addAndMakeVisible (*strip);
    children.clear();
    fill (5, 300, 1000);
    const juce::Point<float> down (150.0f, 5.0f);
    strip->mouseDown (event (down, down, left()));
    strip->mouseDrag (event ({ 150.0f, 46.0f }, down, left()));
    strip->mouseDrag (event ({ 150.0f, 500.0f }, down, left()));
    ASSERT_EQ (strip->drag_index, 0);
    // This takes the child out of the strip, but the vector still owns it, so the component stays
    // valid until the vector is cleared.
    strip->removeChildComponent (children[4].get());
    strip->mouseDrag (event ({ 150.0f, 600.0f }, down, left()));
    EXPECT_EQ (strip->drag_index, -1);
    EXPECT_EQ (strip->items.size(), 4u);
    strip->mouseUp (event ({ 150.0f, 500.0f }, down, left()));
    EXPECT_EQ (ids(), (std::vector<int> { 100, 101, 102, 103 }));
    EXPECT_EQ (strip->drags_cancelled, 1);

    // A child added during a drag does the same.
    strip->mouseDown (event (down, down, left()));
    strip->mouseDrag (event ({ 150.0f, 46.0f }, down, left()));
    strip->mouseDrag (event ({ 150.0f, 500.0f }, down, left()));
    ASSERT_EQ (strip->drag_index, 0);
    settle();
    children.push_back (std::make_unique<juce::Component>());
    strip->COMP_ADD (children.back().get(), 0.0f, 200);
    // No mouseDrag comes between the added child and this release, so the release must not apply
    // the order worked out for four children. The new child simply stays at the end.
    strip->mouseUp (event ({ 150.0f, 500.0f }, down, left()));
    EXPECT_EQ (ids(), (std::vector<int> { 100, 101, 102, 103, 200 }));
}

TEST_F (StripFixture, EveryDragIsTakenAndAForeignOneHintsAndSelectsButPostsNoDropCode)
{
    fill (2, 300, 1000); // children at 0..200 and 200..400
    DragSource thumbnail;
    juce::Component other;
    struct Case { const char* description; juce::Component* source; };
    const Case cases[] = { { "VEXO CURVE", &thumbnail }, { "VEXO CURVE", &other }, { "VEXO CURVE", nullptr },
                           { "", &thumbnail }, { "Some Text", &other }, { "/tmp/a file.wav", nullptr } };
    for (const auto& c : cases)
        EXPECT_TRUE (strip->isInterestedInDragSource ({ juce::var (c.description), c.source, { 150, 100 } })) << c.description;

    // A text or file dragged from another component: over empty strip the "+" hint, over a child
    // that child is selected (5266); the drop itself has no code to post.
    for (auto* source : { &other, (juce::Component*) nullptr })
    {
        owner.codes.clear();
        const juce::DragAndDropTarget::SourceDetails beside (juce::var ("Some Text"), source, { 150, 700 });
        const juce::DragAndDropTarget::SourceDetails over_second (juce::var ("Some Text"), source, { 150, 250 });
        strip->itemDragEnter (beside);
        EXPECT_TRUE (strip->drop_hover);
        EXPECT_FALSE (strip->relayout_on_exit);
        for (int k = 0; k < 14; ++k)
            strip->step (0.015f);
        EXPECT_EQ (strip->drop_hover_alpha, 1.0f) << "the hint fades in at 5 per second";
        strip->itemDragMove (over_second);
        EXPECT_FALSE (strip->drop_hover);
        EXPECT_EQ (strip->clicked_index, 1);
        strip->itemDropped (over_second);
        strip->itemDragEnter (beside);
        strip->itemDropped (beside);
        EXPECT_FALSE (strip->drop_hover);
        gui_test::deliver_messages();
        // One selection code arrives, although both the move and the drop were over the second
        // child.
        EXPECT_EQ (owner.codes, (std::vector<int> { 5266 }));
        // The fade must start from zero in the second round too, or its check for full alpha would
        // prove nothing.
        strip->drop_hover_alpha = 0.0f;
    }
}

TEST_F (StripFixture, DropsReportTheSourcesCodes)
{
    fill (2, 300, 1000); // children at 0..200 and 200..400
    DragSource plain, linked;
    plain.drop_on_child = 7001, plain.drop_elsewhere = 7002;
    linked.link = &linked;
    linked.drop_on_child = 7003, linked.drop_elsewhere = 7004;
    // The two children end at y = 400, so 100 and 250 are over a child and 700 is over empty
    // strip.
    auto details = [this] (DragSource& s, int y) { return juce::DragAndDropTarget::SourceDetails ({}, &s, { 150, y }); };

    strip->itemDragEnter (details (plain, 250));
    EXPECT_FALSE (strip->drop_hover);
    EXPECT_EQ (strip->clicked_index, 1);
    strip->itemDragMove (details (plain, 700));
    EXPECT_TRUE (strip->drop_hover);
    strip->itemDropped (details (plain, 700));
    EXPECT_FALSE (strip->drop_hover);
    strip->itemDropped (details (plain, 100));
    strip->itemDragEnter (details (linked, 100));
    EXPECT_TRUE (strip->drop_hover);
    EXPECT_TRUE (strip->relayout_on_exit);
    strip->itemDragExit (details (linked, 100));
    EXPECT_FALSE (strip->drop_hover);
    EXPECT_FALSE (strip->relayout_on_exit);
    strip->itemDropped (details (linked, 700));
    gui_test::deliver_messages();
    // Entering over the second child gives 5266, then the plain source's drops give 7002 on empty
    // strip and 7001 on a child. The linked source gives its child code 7003 even at y = 700,
    // where there is no child.
    EXPECT_EQ (owner.codes, (std::vector<int> { 5266, 7002, 7001, 7003 }));

    // The drop hint fades in at 5 per second and is drawn as a "+" at the bottom.
    strip->drop_hover = true;
    // 14 steps are 0.21 s, which at 5 per second would reach 1.05; the alpha stops at exactly 1.
    for (int k = 0; k < 14; ++k)
        strip->step (0.015f);
    EXPECT_EQ (strip->drop_hover_alpha, 1.0f);
    juce::Image image (juce::Image::ARGB, 300, 1000, true);
    juce::Graphics g (image);
    strip->paint (g);
    // The image starts fully transparent, so a pixel with alpha in the middle column of the lower
    // part must come from paint.
    bool plus = false;
    for (int y = 700; y < 1000 && ! plus; ++y)
        plus = image.getPixelAt (150, y).getAlpha() > 0;
    EXPECT_TRUE (plus);
}

TEST_F (StripFixture, AStripAtRestStopsItsTimerAndAPressOrADragWakesIt)
{
    owner.setVisible (true); // a hidden owner stops the strip's timer for that reason alone
    fill (3);
    ASSERT_TRUE (strip->isTimerRunning());
    strip->timerCallback();
    EXPECT_TRUE (strip->at_rest());
    EXPECT_FALSE (strip->isTimerRunning()) << "nothing pressed, moving or fading: no ticks";

    // A press wakes it (holding still starts a drag after 0.35 s, which only ticks can count).
    strip->mouseDown (event ({ 150, 100 }, { 150, 100 }, left()));
    EXPECT_TRUE (strip->isTimerRunning());
    EXPECT_FALSE (strip->at_rest());
    strip->mouseUp (event ({ 150, 100 }, { 150, 100 }, left()));
    strip->timerCallback();
    EXPECT_FALSE (strip->isTimerRunning());

    // A drag and its reorder keep it ticking until the moves, the lift and the report are done.
    strip->mouseDown (event ({ 150, 100 }, { 150, 100 }, left()));
    // 50 pixels pass the threshold of 40 and start the drag; the next move to y = 500 aims at the
    // third slot.
    strip->mouseDrag (event ({ 150, 150 }, { 150, 100 }, left()));
    strip->mouseDrag (event ({ 150, 500 }, { 150, 100 }, left()));
    ASSERT_GE (strip->drag_index, 0);
    strip->mouseUp (event ({ 150, 500 }, { 150, 100 }, left()));
    EXPECT_TRUE (strip->isTimerRunning());
    // The loop ends when the strip stops its own timer. The bound of 200 ticks keeps a strip that
    // never rests from hanging the test, and the check below then fails.
    for (int k = 0; k < 200 && strip->isTimerRunning(); ++k)
    {
        desktop.now += 15;
        strip->timerCallback();
    }
    EXPECT_FALSE (strip->isTimerRunning());
    gui_test::deliver_messages();
    EXPECT_EQ (owner.count (5265), 1) << "the new order was reported before the strip slept";

    // A paint wakes it, as it wakes a strip stopped while hidden.
    juce::Image image (juce::Image::ARGB, 300, 1200, true);
    juce::Graphics g (image);
    strip->paint (g);
    EXPECT_TRUE (strip->isTimerRunning());
}
