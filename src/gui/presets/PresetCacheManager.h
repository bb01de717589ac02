#pragma once

#include "shell/KALBAudioProcessor.h"

#include <juce_core/juce_core.h>

/// Limits on what the preset list reads from disk.
constexpr juce::int64 kPresetCacheTailBytes = 4096;             ///< a preset's tail is read from its last 4 KB
constexpr juce::int64 kPresetCacheMaxFileBytes = 64 * 1024 * 1024; ///< a larger cache file is unreadable

/// Splits a preset tail or list entry at its tag: the tag is the text between the last "(" and the
/// last ")", the name what precedes that "(" (names keep their own parentheses). False when the
/// text has no "(" before a ")".
bool PresetTag_split (const juce::String& text, juce::String& name, juce::String& tag);

/// Reads one preset file's tail (after its last ":END", within its last 4 KB) into a record:
/// "Unknown" and "F00" when there is none, or when the path is no regular file.
PresetInfo parsePresetMetadata (const juce::File& presetFile);

/// The preset list behind the preset bar: one record per preset file of the Presets folder and its
/// packs (its direct sub-folders), kept in name order and persisted as "presets_cache.json" in the
/// Preferences folder. Message thread only.
class PresetCacheManager
{
public:
    /// The Preferences and Presets folders of the data folder; rebuilds when the cache file is
    /// missing, a folder, or no JSON array.
    PresetCacheManager();
    /// Explicit folders (tests, benchmarks); no rebuild.
    PresetCacheManager (juce::File cache, juce::File presets);

    /// Replaces the list by the cache file's records; an unreadable file or one that is no JSON
    /// array (over 64 MB, nested deeper than two levels) leaves the list as it was.
    void loadCache();
    /// Writes the list (atomically: a failed write keeps the old file), sorts it, sets `cacheChanged`.
    void saveCache();
    /// Adds one file's record unless its path is listed (exact comparison); saves. Refuses a path
    /// outside the Presets folder and its packs.
    void addNewPreset (const juce::File& presetFile);
    /// Removes the record of that path (exact comparison) and saves; writes nothing when not listed.
    void removePreset (const juce::File& presetFile);
    /// Rebuilds the list from the Presets folder and its direct sub-folders ("*.txt" regular files;
    /// the folder's own "INIT.txt" first in the file, other INIT files left out); saves.
    void rebuildCacheFromDisk();
    /// Sorts the list by name, ignoring case.
    void sortPresetsByName();

    /// True when the cache file reads as a JSON array within the limits.
    bool cacheFileIsReadable() const;
    /// Whether `file` lies in the Presets folder itself or in one of its direct sub-folders.
    bool isInPresetsFolder (const juce::File& file) const;

    /// The file-name order of a rebuilt cache file: a < b.
    static bool comesBeforeByFileName (const juce::String& a, const juce::String& b);
    /// The name order of the list: a < b, upper-cased code points, a prefix first.
    static bool comesBeforeByName (const juce::String& a, const juce::String& b);

    bool cacheChanged = false;
    juce::File cacheFile;
    juce::File presetsFolder;
    juce::Array<PresetInfo> presets;

private:
    bool readCacheFile (juce::var& result) const;
};
