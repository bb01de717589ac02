#pragma once

#include <juce_core/juce_core.h>

// The per-user data folder tree. Every function replaces `path` with its folder's full path,
// ending with the separator, and creates the folder (and any missing parent) when it is not there.

/// The maker folder "VEXO Audio" in the user application data folder.
void _get_path_VEXO (juce::String& path);
/// The product folder "VEXO Ostrel 15" in the maker folder.
void _get_path_VEXO_CURRENT_PLUGIN (juce::String& path);
/// The Preferences folder; writes "helpactive.txt" when it has to create the folder.
void _get_path_VEXO_CURRENT_PLUGIN_Preferences (juce::String& path);
/// The Presets folder; true when it already existed as a folder.
bool _get_path_VEXO_CURRENT_PLUGIN_Presets (juce::String& path, juce::String& unused);
/// The Updates folder; true when it already existed as a folder.
bool _get_path_VEXO_CURRENT_PLUGIN_Updates (juce::String& path, juce::String& unused);
/// "Shapes" in the maker folder, with its "LFO", "SEQ" and "ENV" sub-folders.
void _get_path_VEXO_SHAPES (juce::String& path);
void _get_path_VEXO_SHAPES_LFO (juce::String& path);
void _get_path_VEXO_SHAPES_SEQ (juce::String& path);
void _get_path_VEXO_SHAPES_ENV (juce::String& path);
/// The grid folder "TESSEL" in the Preferences folder.
void _get_path_VEXO_SHAPES_TESSEL (juce::String& path);
/// The training folder "AI Training" in the product folder.
void _get_path_VEXO_SHAPES_TESSEL_DEEP_LEARN (juce::String& path);

/// The user's desktop folder, or the home folder where no desktop folder exists.
juce::File KALB_get_desktop_folder();

/// Bytes of the engine's preset save buffer, the terminating zero included.
constexpr size_t kPresetSavePathBytes = 512;

/// Whether the engine's preset save may write `path`: an absolute path that fits the save buffer
/// whole and, with every link resolved, names a file below the Presets folder, or a ".txt" file right
/// in the desktop folder (the preset bar's export).
bool KALB_is_preset_save_path (const char* path);
