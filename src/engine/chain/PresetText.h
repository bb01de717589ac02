#pragma once

#include "files/SafeFileIO.h"
#include "messages/COMMAND_CODES.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// The preset text format: device name, "_PRESET:", the Base64 of a ZIP holding the binary preset
// XML, ":END", the folder and name, and the tag "(A<first flag><favourite>)". One line, UTF-8,
// no byte-order mark, no line end.

/// Limits on outside input: a preset text file and the archive entry inside it.
constexpr juce::int64 kPresetTextMaxFileBytes = 16 * 1024 * 1024;
constexpr juce::int64 kPresetTextMaxEntryBytes = 8 * 1024 * 1024;

/// Load failures, as the codes posted to the editor (the editor shows code - 524).
enum PresetTextError
{
    PRESET_TEXT_OK = 0,
    PRESET_TEXT_NO_END = kPostLoadFailedNoEnd,         ///< no ":END" right after the archive
    PRESET_TEXT_BAD_BASE64 = kPostLoadFailedBadBase64,     ///< the archive text is not Base64
    PRESET_TEXT_NO_ENTRY = kPostLoadFailedNoEntry,       ///< no "_PRESET:", or not a ZIP with an entry
    PRESET_TEXT_ENTRY_MISSING = kPostLoadFailedEntryMissing,  ///< the first entry cannot be found
    PRESET_TEXT_ENTRY_UNOPENED = kPostLoadFailedEntryUnopened, ///< the first entry cannot be opened
    PRESET_TEXT_ENTRY_LENGTH = kPostLoadFailedEntryLength,   ///< the first entry is empty or too large
    PRESET_TEXT_NOT_XML = kPostLoadFailedNotXml,        ///< the first entry is not binary XML
    PRESET_TEXT_NOT_PRESET = kPostLoadFailedNotPreset,     ///< the root element is not "PRESET"
    PRESET_TEXT_NO_FILE = kPostLoadFailedNoFile,        ///< the path names no file
    PRESET_TEXT_UNREADABLE = kPostLoadFailedUnreadable      ///< under 10 characters, or over the file limit
};

/// Builds the whole text of a preset file: `deviceName` "_PRESET:" Base64(ZIP) ":END" `tailName` tag.
/// The ZIP holds one entry `entryName` with `binaryXml`, deflated at level 9 and stamped with a
/// fixed time, so the same state always gives the same text.
juce::String PresetText_build (const juce::String& deviceName, const juce::MemoryBlock& binaryXml,
                               const juce::String& entryName, const juce::String& tailName, bool firstFlag,
                               bool favourite);

/// Decodes a preset text (raw bytes, any device name, any tail) into its XML element. Returns
/// PRESET_TEXT_OK with `result` set, or the code of the first check that failed (526..532).
int PresetText_decode (const char* text, size_t length, std::unique_ptr<juce::XmlElement>& result);

/// `juce::AudioProcessor::getXmlFromBinary` for outside data (preset archives, host state): null
/// for anything the check above refuses.
std::unique_ptr<juce::XmlElement> PresetText_xml_from_binary (const void* data, size_t size);

/// Reads a preset text file: at most kPresetTextMaxFileBytes, retried while shorter than 10 characters (10
/// tries more, 1 ms apart). Returns PRESET_TEXT_OK, kPostLoadFailedNoFile or kPostLoadFailedUnreadable.
int PresetText_read_file (const char* path, juce::MemoryBlock& text);

/// Number of UTF-8 characters in `text`, counted up to `limit`.
size_t PresetText_count_characters (const char* text, size_t length, size_t limit);

/// `path` with its file extension `from` (exact case) replaced by `to`; folder names stay as they are.
juce::String PresetText_swap_extension (const juce::String& path, const char* from, const char* to);

/// True when `folder` may stand in a preset's tail as its folder: relative, "/"-separated, without
/// "." or ".." parts, backslashes, a drive prefix or a leading separator.
bool PresetText_is_safe_folder_text (const juce::String& folder);

/// True when the preset path may be written: no "." or ".." part, no backslash in its file name.
bool PresetText_is_safe_preset_path (const juce::String& path);
