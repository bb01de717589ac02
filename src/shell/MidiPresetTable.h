#pragma once

#include <juce_core/juce_core.h>

/// Preset files bound to a MIDI note or program by their names ("=C3 Lead.txt", "=17 Pad.txt").
/// A fixed block, so the block road reads it without allocating.
struct KALB_MIDI_PRESET_TABLE
{
    static constexpr int max_entries = 64;
    static constexpr int path_bytes = 512;

    char path[max_entries][path_bytes] = {};  ///< full path, UTF-8, zero-terminated
    int32_t note[max_entries] = {};           ///< note 0..127 that selects the entry, -1 for none
    int32_t program[max_entries] = {};        ///< program 0..127 that selects the entry, -1 for none
    int32_t count = 0;                        ///< entries in use

    /// Empties the table: zero paths, notes and programs -1, count 0.
    void clear();

    /// Rebuilds the table from the "=" files found below `presetsFolder`.
    void rebuild (const juce::File& presetsFolder);
};

/// Reads the token of a "=" file name: a note name gives the note, else leading digits give the
/// program. Sets both to -1 first; a number outside 0..127 leaves both at -1.
void KALB_read_midi_preset_token (const juce::String& fullPath, int32_t& note, int32_t& program);

/// The name the preset selector gives `file`: its path below `presetsFolder` without the ".txt"
/// ("My Pack/=C3 Lead" for a preset in a pack), or its bare file name when it lies elsewhere.
juce::String KALB_midi_preset_name (const juce::File& file, const juce::File& presetsFolder);
