#pragma once

#include <juce_core/juce_core.h>

/// File work behind the editor's drop target, kept apart from the component so each rule can be
/// tested on real files.

/// Limits of an update package: entries, stated bytes per entry and in all, and the read-me shown.
struct KALB_UPDATE_LIMITS
{
    static constexpr int max_entries = 1024;
    static constexpr juce::int64 max_entry_bytes = 64ll * 1024 * 1024;
    static constexpr juce::int64 max_total_bytes = 256ll * 1024 * 1024;
    static constexpr int max_readme_bytes = 64 * 1024;
};

/// Outcome of an update install.
enum class KALB_UPDATE_RESULT
{
    installed,   ///< every entry written
    failed,      ///< refused or not written: "Couldn't Install update"
    gone         ///< the package vanished: nothing to say
};

/// Installs `package` into `updates` (an existing folder). Nothing is written unless the file opens
/// as a ZIP of at least one entry and every entry stays inside `updates` (no absolute name, no
/// "..", backslash as separator, no path through a link), is not a link, the counts and stated sizes
/// keep the limits and each entry's data has exactly its stated length. Files go through a temporary
/// sibling and a rename.
KALB_UPDATE_RESULT KALB_install_update_package (const juce::File& package, const juce::File& updates);

/// Why a preset copy failed, or that it did not need to copy.
enum class KALB_COPY_RESULT
{
    copied,      ///< the destination holds the new copy
    same_file,   ///< source and destination are one file: nothing was touched
    failed       ///< refused or failed: the old destination is unchanged
};

/// Copies a preset file: refused for a source that is not a regular file or is over 16 MB, or a
/// destination path over 511 bytes; one file under two names is left alone; otherwise the copy goes
/// to a temporary sibling renamed over the destination.
KALB_COPY_RESULT KALB_copy_preset_file (const juce::File& source, const juce::File& destination);

/// Whether the path names a regular file (a link to one counts; folders, FIFOs and devices do not).
bool KALB_is_regular_file (const juce::File& file);

/// Whether the file's text, cut before its first "_PRESET:" (found ignoring case), is exactly
/// `device_name`; reads only the bytes of the name and the marker.
bool KALB_file_starts_with_device_name (const juce::File& file, const char* device_name);

/// Reads at most `max_bytes` of a regular file as UTF-8 (empty for anything else).
juce::String KALB_read_file_head (const juce::File& file, int max_bytes);

/// The C `atoi` value of a text (white space, sign, digits; the rest ignored; saturates).
int KALB_atoi (const juce::String& text);
