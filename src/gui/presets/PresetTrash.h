#pragma once

#include <juce_core/juce_core.h>

/// The user's trash ("$XDG_DATA_HOME/Trash", else "~/.local/share/Trash").
juce::File PresetTrash_folder();

/// Moves `file` into the user's trash the freedesktop way: the file goes to "files/" under a free
/// name and "info/" gets its ".trashinfo". A rename only: a trash on another file system, or any
/// other failure, leaves the file where it was and returns false.
bool PresetTrash_move (const juce::File& file);
