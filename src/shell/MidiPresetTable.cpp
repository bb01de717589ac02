/*
 * Scans a preset folder for files whose names start with "=" and fills fixed rows with the path
 * and the MIDI note or program the name asks for. The rebuild empties the table first, then has
 * the token reader write straight into the row at count; that row is in use only once count goes
 * up. The last function works apart from the table and turns a file into its selector name.
 */
#include "shell/MidiPresetTable.h"

#include "labels/KALB_Labels.h"

#include <cstring>

void KALB_MIDI_PRESET_TABLE::clear()
{
    std::memset (path, 0, sizeof (path));
    for (int i = 0; i < max_entries; ++i)
    {
        note[i] = -1;
        program[i] = -1;
    }
    count = 0;
}

void KALB_read_midi_preset_token (const juce::String& fullPath, int32_t& note, int32_t& program)
{
    note = -1;
    program = -1;

    const auto separator = juce::File::getSeparatorString();
    const auto marker = separator + "Presets" + separator + "=";
    // The "=" must follow the Presets folder directly: "Presets/=C3 Lead.txt" leaves "C3
    // Lead.txt", cut at the space to "C3", while "=17.txt" has no space and is cut at ".txt" to
    // "17".
    const int at = fullPath.indexOfIgnoreCase (marker);
    juce::String token;
    if (at >= 0)
    {
        token = fullPath.substring (at + marker.length());
        token = token.upToFirstOccurrenceOf (" ", false, true);
        token = token.upToFirstOccurrenceOf (".txt", false, true);
    }

    for (int n = 0; n < 128; ++n)
    {
        juce::String name;
        UNIT_note_to_string (name, n);
        if (token.equalsIgnoreCase (name))
        {
            note = n;
            return;
        }
    }

    // A decimal integer (an optional minus sign, then leading digits), read with an overflow guard;
    // a token without digits reads as 0. Values outside 0..127 leave both at -1.
    auto p = token.getCharPointer();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int64_t value = 0;
    for (; p.isDigit(); ++p)
    {
        value = value * 10 + (*p - '0');
        // Leaving at the first value above 127 keeps value below 1280, so a long row of digits
        // cannot overflow it; "200" stops at its third digit with program still -1.
        if (value > 127)
            return;
    }
    if (negative && value != 0)
        return;
    program = (int32_t) value;
}

void KALB_MIDI_PRESET_TABLE::rebuild (const juce::File& presetsFolder)
{
    clear();

    // noCycles: a link that points back up the tree must not make the scan endless.
    for (const auto& entry : juce::RangedDirectoryIterator (presetsFolder, true, "=*.txt",
                                                            juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        const auto file = entry.getFile();
        if (! file.getFileNameWithoutExtension().startsWith ("="))
            continue;

        const auto fullPath = file.getFullPathName();
        // A cut path would name another file; such files are left out.
        if ((int) fullPath.getNumBytesAsUTF8() >= path_bytes)
            continue;
        if (count >= max_entries)
            break;

        // The length tested above excludes the terminator, so at most 511 bytes and the zero land
        // in the 512-byte row.
        fullPath.copyToUTF8 (path[count], path_bytes);
        KALB_read_midi_preset_token (fullPath, note[count], program[count]);
        ++count;
    }
}

juce::String KALB_midi_preset_name (const juce::File& file, const juce::File& presetsFolder)
{
    if (! file.isAChildOf (presetsFolder))
        return file.getFileNameWithoutExtension();
    // Windows separators become "/", so a preset in a pack has the same name on each platform.
    auto relative = file.getRelativePathFrom (presetsFolder).replaceCharacter ('\\', '/');
    if (relative.endsWithIgnoreCase (".txt"))
        relative = relative.dropLastCharacters (4);
    return relative;
}
