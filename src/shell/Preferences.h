#pragma once

#include <juce_core/juce_core.h>

/// The 24 user preferences, each a small file in the Preferences folder.
struct KALB_PREFERENCE
{
    const char* file_name;  ///< file in the Preferences folder
    bool default_value;     ///< value when the file is missing
};

constexpr int KALB_PREFERENCE_COUNT = 24;
constexpr int KALB_PREFERENCE_EXPORT_PATH = 11;

/// The preference table, indexed 0..23.
extern const KALB_PREFERENCE KALB_PREFERENCES[KALB_PREFERENCE_COUNT];

/// Reads a small text file; empty when it is missing, a folder, or too large to be a preference.
juce::String KALB_read_preference_file (const juce::File& file);

/// The export folder: the stored folder of "OSRexportpath.txt" when it exists, else the desktop.
juce::String _get_VEXO_Preference_text (int index);
