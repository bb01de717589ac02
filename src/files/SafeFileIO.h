#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

// Checks and writes for files that come from outside or must never be left half-written: preset
// texts, host state, shape files, small preference files.

/// False when JUCE's XML reader cannot take the binary XML's text safely: broken or cut UTF-8 (the
/// reader would run past the text's end), elements nested over 256 levels deep (it descends once
/// per level on the calling thread's stack), a "<?" after the first element (it never returns), a
/// document type, or an "&" that starts no reference (the reader parses "&<...;" as elements from
/// a string of its own and runs past its end).
bool PresetText_is_safe_binary_xml (const void* data, size_t size);

/// Bytes that the temporary sibling of a replace adds to the target's file name: "." before it,
/// "." with eight hex digits and ".tmp" after it. File systems take names of at most 255 bytes, so
/// a file whose name is longer than kSafeFileMaxNameBytes cannot be replaced.
constexpr int kSafeFileTemporaryNameExtra = 14;
constexpr int kSafeFileMaxNameBytes = 255 - kSafeFileTemporaryNameExtra;

/// The one way every file of the plug-in is written: `write` fills a fresh hidden sibling of
/// `target` (created for this write alone, in the target's existing folder); the sibling is flushed
/// and must report no error and hold every byte the stream took; then it is renamed over `target`.
/// On any failure (a full disk, a quota, a file-size limit, a name too long) the sibling is removed
/// and `target` is left exactly as it was. Returns true when `target` holds the new content. A
/// symbolic link at `target` is replaced by the file itself; the link's target is never written.
bool PresetText_replace_file (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write);

/// Replaces `target` with `size` bytes (as above); zero bytes give an empty file.
bool PresetText_replace_file (const juce::File& target, const void* data, size_t size);

/// Replaces `target` with the UTF-8 bytes of `text`, as they are: no byte-order mark, line ends
/// untouched.
bool PresetText_replace_file (const juce::File& target, const juce::String& text);

/// Replaces `target` with a copy of the regular file `source` of at most `maxBytes` bytes (as above:
/// the old `target` stays when the copy fails). One file under two names is never touched: false.
bool PresetText_copy_file (const juce::File& source, const juce::File& target, juce::int64 maxBytes);
