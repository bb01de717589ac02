#pragma once

// The page-up and page-down keys as the Live Control units see them: one state for the whole
// process, like the keyboard itself. The editor's timer publishes the keys JUCE sees held down (so
// they reach the units only while a plug-in window has keyboard focus); a test installs a source
// of its own. The units read the state once per block on the audio thread.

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
/// The keys' state from the installed source, or the published one.
void read (bool& pageUp, bool& pageDown);
} // namespace live_control_keys
