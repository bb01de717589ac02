// A mouse press and release that another call's reply read into the window system's queue (so the
// connection's socket holds nothing more) still reach the component: the editor's tick hands such
// waiting events to the event loop, which wakes only for data on the socket. Without that hand-over
// a release waited for the next mouse move, and a knob's host gesture stayed open until then.
// (Compiled on its own: it includes JUCE's module header with the X declarations asked for.)
// GoogleTest comes before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "BareXServer.h"
#include "TestHome.h"
#include "gui/KALB_WINDOW_EVENTS.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// JUCE's own event loop step (juce_events, Linux): false when nothing was waiting.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace window_events_test
{
struct Clicks : juce::Component
{
    int downs = 0, ups = 0;
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
};

/// Everything that waits for the message loop now, until nothing is left.
void deliver_waiting()
{
    for (int i = 0; i < 100000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/// A window of its own on the X display, and a press and release sent to it that a round trip has
/// already read into the client's queue, so the connection's socket holds nothing more.
struct QueuedClick
{
    Clicks clicks;

    bool open()
    {
        clicks.setBounds (100, 100, 200, 100);
        clicks.addToDesktop (0);
        clicks.setVisible (true);
        if (clicks.getPeer() == nullptr || display() == nullptr)
            return false;
        {
            // The window is on the server before anything is sent to it.
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xSync (display(), False);
        }
        deliver_waiting();
        return true;
    }

    static ::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

    void queue()
    {
        auto& x = *juce::X11Symbols::getInstance();
        const auto window = (::Window) clicks.getPeer()->getNativeHandle();
        auto send = [&] (int type)
        {
            XEvent e {};
            e.xbutton.type = type;
            e.xbutton.display = display();
            e.xbutton.window = window;
            e.xbutton.root = x.xDefaultRootWindow (display());
            e.xbutton.x = 20, e.xbutton.y = 20, e.xbutton.x_root = 120, e.xbutton.y_root = 120;
            e.xbutton.button = Button1;
            e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            e.xbutton.same_screen = True;
            x.xSendEvent (display(), window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        };
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        send (ButtonPress);
        send (ButtonRelease);
        x.xSync (display(), False);
    }
};
} // namespace window_events_test

using namespace window_events_test;

TEST (WindowEventsDisplay, DisplayButtonEventsAlreadyQueuedReachTheComponent)
{
    ostrel_test::ScopedTestHome home;
    ostrel_test::prepare_bare_x_server();
    {
        // A hand-over is posted, and the message loop ends before it runs (the last editor closed):
        // the editors that come after it still get theirs.
        juce::ScopedJuceInitialiser_GUI gui;
        QueuedClick window;
        ASSERT_TRUE (window.open()) << "needs an X display";
        window.queue();
        KALB_hand_queued_window_events_to_the_event_loop();
    }
    juce::ScopedJuceInitialiser_GUI gui;
    QueuedClick window;
    ASSERT_TRUE (window.open());
    window.queue();
    deliver_waiting();
    EXPECT_EQ (window.clicks.ups, 0) << "queued events do not wake the event loop by themselves";

    KALB_hand_queued_window_events_to_the_event_loop();
    deliver_waiting();
    EXPECT_EQ (window.clicks.downs, 1);
    EXPECT_EQ (window.clicks.ups, 1) << "the release came without another event behind it";
}
