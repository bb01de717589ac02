#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Checks and writes for files that come from outside or must never be left half-written: preset
// texts, host state, shape files, small preference files.

/// False when JUCE's XML reader cannot take the binary XML's text safely: broken or cut UTF-8 (the
/// reader would run past the text's end), elements nested over 256 levels deep (it descends once
/// per level on the calling thread's stack), a "<?" after the first element (it never returns), a
/// document type, or an "&" that starts no reference (the reader parses "&<...;" as elements from
/// a string of its own and runs past its end).
bool PresetText_is_safe_binary_xml (const void* data, size_t size);

/// Writes `size` bytes to a fresh hidden sibling of `target`, then renames it over `target`; the old
/// file stays untouched when anything fails. Returns true when `target` holds the new bytes. A
/// symbolic link at `target` is replaced by the file itself; the link's target is never written.
bool PresetText_replace_file (const juce::File& target, const void* data, size_t size);
