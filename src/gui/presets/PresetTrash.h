#pragma once

#include <juce_core/juce_core.h>

/// The user's trash ("$XDG_DATA_HOME/Trash", else "~/.local/share/Trash").
juce::File PresetTrash_folder();

/// Moves `file` into the user's trash the freedesktop way: the file goes to "files/" under a free
/// name and "info/" gets its ".trashinfo". A rename only: a trash on another file system, or any
/// other failure, leaves the file where it was and returns false.
bool PresetTrash_move (const juce::File& file);

/// Moves every file of `files` into the trash as `PresetTrash_move` does, all or none: when one
/// cannot be moved, those already moved go back to their places (their trash records removed) and
/// the result is false. Files that do not exist are passed over.
bool PresetTrash_move_together (const juce::Array<juce::File>& files);
