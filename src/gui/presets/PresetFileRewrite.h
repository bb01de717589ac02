#pragma once

#include <juce_core/juce_core.h>

/// Builds a preset file's new text: everything up to and including its last ":END", then
/// `name` + "(" + `tag` + ")". False (and `out` untouched) for a file that cannot be read within
/// the preset size limit or has no ":END".
bool PresetFile_retail (const juce::File& file, const juce::String& name, const juce::String& tag,
                        juce::MemoryBlock& out);

/// Rewrites `file`'s tail as `name` + "(" + `tag` + ")" in place, atomically; false changes nothing.
bool PresetFile_rewrite_tail (const juce::File& file, const juce::String& name, const juce::String& tag);

/// The tag of a preset file's tail (between its last "(" and last ")"), or "" when none.
juce::String PresetFile_read_tag (const juce::File& file);
