#pragma once

// The page-up and page-down keys as the Live Control units see them: one state for the whole
// process, like the keyboard itself. On Linux a thread of its own reads the keyboard from the X
// server every few milliseconds (its own connection, so the keys count whichever window has the
// focus, the host's included) while a Live Control unit exists. Without an X server the units
// take the keys the editor's timer publishes (the keys JUCE sees held down, so only while a
// plug-in window has the focus). A test installs a source of its own. The units read the state
// once per block on the audio thread.

#include <atomic>

/// A source of the two keys' state; read on the audio thread, so it never blocks or allocates.
class Live_Control_Key_Source
{
public:
    virtual ~Live_Control_Key_Source() = default;
    /// The keys' state now.
    virtual void read_keys (bool& pageUp, bool& pageDown) = 0;
};

namespace live_control_keys
{
/// Stores the keys' state for the units (message thread: the editor's timer).
void publish (bool pageUp, bool pageDown);
/// Makes the units read `source` instead of the published state; null restores the published
/// state. The source must outlive its use by every unit.
void install_source (Live_Control_Key_Source* source);
/// The keys' state from the installed source, the X server's keyboard, or the published one.
void read (bool& pageUp, bool& pageDown);

/// True while the keyboard thread holds a working X connection (its keys then win over the
/// published ones).
bool reading_x_keyboard();
/// How many keyboard reads the thread has published since it started (0 while none runs).
unsigned long x_keyboard_reads();

/// Held by every Live Control unit: the first one starts the keyboard thread, the last one stops
/// and joins it. Never built or destroyed on the audio thread (the units are created and deleted
/// with the slot, off it).
class Keyboard_User
{
public:
    Keyboard_User();
    ~Keyboard_User();
    Keyboard_User (const Keyboard_User&) = delete;
    Keyboard_User& operator= (const Keyboard_User&) = delete;
};
} // namespace live_control_keys
