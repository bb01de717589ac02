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

/// Where audio exports go and whether that is another folder than the one asked for.
struct KALB_Export_Folder
{
    juce::File folder;     ///< the folder exports are written to (absolute, existing or the home folder)
    juce::String asked;    ///< the folder asked for: the stored preference text, else the desktop's path
    bool fell_back = false; ///< `folder` is not `asked` (a relative, missing or non-folder preference,
                            ///< or no desktop folder)
};

/// The export folder of preference 11 as `_get_VEXO_Preference_text (11)` gives it, with the
/// folder asked for and whether the result fell back from it.
KALB_Export_Folder KALB_resolve_export_folder();
