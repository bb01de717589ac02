// The X declarations JUCE keeps to itself (its window system and symbol table) come with its module
// header only when asked for, so this file compiles on its own, outside the unity batches.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "gui/KALB_WINDOW_EVENTS.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace kalb_window_events
{
bool dispatch_posted = false; // message thread only

::Display* display()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}
} // namespace kalb_window_events

void KALB_hand_queued_window_events_to_the_event_loop()
{
    using namespace kalb_window_events;
    auto* d = display();
    if (d == nullptr || dispatch_posted)
        return;
    int queued = 0;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = juce::X11Symbols::getInstance()->xEventsQueued (d, QueuedAlready);
    }
    if (queued <= 0)
        return;
    dispatch_posted = true;
    // A posted message that never runs (the message loop shut down before it, as when the last
    // editor of a library goes) must not leave the flag set for the editors that come after it.
    struct Posted
    {
        ~Posted() { dispatch_posted = false; }
    };
    // Outside the caller (a timer of a component the events may delete): JUCE's own handler for the
    // connection takes every queued event.
    juce::MessageManager::callAsync ([posted = std::make_shared<Posted>()]
    {
        dispatch_posted = false;
        if (auto* now = display())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (now));
    });
}
#else
void KALB_hand_queued_window_events_to_the_event_loop() {}
#endif
