#pragma once

#include <juce_core/juce_core.h>

/// Preset packs: a pack is a direct sub-folder of the Presets folder; it travels as a ZIP archive
/// of preset text files named "VEXO Ostrel 15_PACK_" + pack name + ".zip".

/// The text every pack archive's name carries: the product name followed by "_PACK_".
juce::String PresetPack_marker();

/// The address the import's error box sends the user to.
constexpr const char* kPresetPackSupportAddress = "support@vexo-audio.example";

/// Limits of an imported archive: entries listed, bytes of its preset entries together.
constexpr int kPresetPackMaxEntries = 10000;
constexpr juce::int64 kPresetPackMaxArchiveBytes = 256 * 1024 * 1024;

/// The import's error codes as the error box shows them.
enum PresetPackError
{
    PRESET_PACK_OK = 0,
    PRESET_PACK_NO_ARCHIVE = 1,     ///< no readable ZIP, or no preset entry in it
    PRESET_PACK_NO_FOLDER = 2,      ///< the pack folder cannot be created
    PRESET_PACK_ENTRY_UNOPENED = 3, ///< an entry cannot be opened
    PRESET_PACK_ENTRY_DATA = 4,     ///< an entry is empty, over the preset size limit, or not its stated size
    PRESET_PACK_WRITE = 5,          ///< a target cannot be written
    PRESET_PACK_TOO_LARGE = 6       ///< too many entries, or too many bytes in the archive
};

/// The pack name an archive's file name gives: its base name with every occurrence of the marker
/// (exact case) removed. False for a name without the marker (any case), or one that leaves an
/// empty, "." or ".." pack name.
bool PresetPack_name_from_archive (const juce::File& archive, juce::String& pack_name);

/// The file name an archive entry is written under: the text after the entry name's last "/" or
/// "\", its ".txt" extension in lower case. Empty for an entry the import skips: not ending in
/// ".txt" (any case), inside "__MACOSX" (any case), a "._" file, or a name of only "." or "..".
juce::String PresetPack_entry_file_name (const juce::String& entry_name);

/// What an import did: the error (PRESET_PACK_OK when none) and the files written before it.
struct PresetPackImport
{
    int error = PRESET_PACK_OK;
    int written = 0;
};

/// Extracts the preset entries of `archive` into `pack_folder` (made only when an entry is about to
/// be written), each a direct child of it, through a hidden sibling renamed over the target. An
/// entry is read through a stream capped at the preset size limit; the first error stops.
PresetPackImport PresetPack_extract (const juce::File& archive, const juce::File& pack_folder);

/// A pack name as typed on export: characters outside the allowed set (and "/") removed, blanks
/// trimmed at both ends.
juce::String PresetPack_clean_typed_name (const juce::String& typed);

/// A tag with its user and favourite marks cleared: the first character, "00", then the fourth
/// character when there is one; an empty tag stays empty.
juce::String PresetPack_cleared_tag (const juce::String& tag);

/// Moves one preset file to `destination` and rewrites its tail as prefix + "/" + the destination's
/// name + "(" + cleared tag + ")". The destination gets the new bytes first (atomically); the source
/// goes only after that. `destination` may be `source` (a rewrite in place). False changes nothing:
/// a source that is no file, cannot be read within the preset size limit or has no ":END", or a
/// destination that cannot be written.
bool PresetPack_move_and_retag (const juce::File& source, const juce::File& destination, const juce::String& prefix);

/// `folder` + `name` + ".txt" when that is free, else the first free "name 2", "name 3"...
juce::File PresetPack_free_destination (const juce::File& folder, const juce::String& name);

/// Writes `files` into a ZIP archive at `archive` (each stored under its file name, compression
/// level 9) through a sibling that replaces the old archive only once complete.
bool PresetPack_write_archive (const juce::Array<juce::File>& files, const juce::File& archive);
