#pragma once

#include <juce_core/juce_core.h>

/// The "folder/name" (or the name alone) of a preset text: the text after its last ":END", up to
/// the last "(" of that tail. Empty when the text has no ":END".
juce::String factory_preset_name (const juce::String& text);

/// Writes the texts whose file is missing into `presetsFolder` as "<folder/name>.txt" (only "INIT"
/// with `onlyInit`), creating a preset's folder on first use. Existing files are never touched;
/// a file or folder that cannot be made, or a name that would leave the Presets folder, is
/// skipped. Returns the number of files written.
int write_factory_presets (const juce::File& presetsFolder, const char* const* texts, int count, bool onlyInit);
