#pragma once

/// The factory presets carried by the plug-in: complete preset text files, "INIT" first.
extern const char* const PRESET_BUNDLE_STRINGS[];
/// Number of entries of PRESET_BUNDLE_STRINGS.
extern const int PRESET_BUNDLE_COUNT;
