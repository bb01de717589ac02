/*
 * Holds the two key states and an optional source pointer in process-wide atomics, so one thread
 * can write while another reads without a mutex.
 */
#include "effects/Live_Control_Keys.h"

namespace live_control_keys
{
namespace state
{
std::atomic<bool> page_up { false };
std::atomic<bool> page_down { false };
std::atomic<Live_Control_Key_Source*> source { nullptr };
} // namespace state

void publish (bool pageUp, bool pageDown)
{
    state::page_up.store (pageUp, std::memory_order_relaxed);
    state::page_down.store (pageDown, std::memory_order_relaxed);
}

void install_source (Live_Control_Key_Source* source)
{
    // Release pairs with the acquire load in read(), so a source's setup is visible before its
    // first use.
    state::source.store (source, std::memory_order_release);
}

void read (bool& pageUp, bool& pageDown)
{
    if (auto* s = state::source.load (std::memory_order_acquire))
    {
        s->read_keys (pageUp, pageDown);
        return;
    }
    // The flags load separately, so a concurrent publish can yield one old and one new value.
    pageUp = state::page_up.load (std::memory_order_relaxed);
    pageDown = state::page_down.load (std::memory_order_relaxed);
}
} // namespace live_control_keys
