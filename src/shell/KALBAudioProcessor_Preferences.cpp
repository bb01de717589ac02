/*
 * Keeps preferences as small text files and mirrors some of them in member flags. A change takes
 * three steps in order: prepare picks the file and its text, write replaces the file, apply posts
 * the result and updates the running engine. set_VEXO_Preference runs them in one go, while
 * run_file_command takes the engine lock for the last step alone, so disk work never holds up a
 * block.
 */
#include "shell/KALBAudioProcessor.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "files/SafeFileIO.h"
#include "files/DataFolders.h"
#include "files/Preferences.h"

bool KALBAudioProcessor::get_VEXO_Preference (int index)
{
    if (index < 0 || index >= KALB_PREFERENCE_COUNT)
        return false;

    const juce::File file (preferences_path + KALB_PREFERENCES[index].file_name);
    bool value = KALB_PREFERENCES[index].default_value;
    if (index == KALB_PREFERENCE_EXPORT_PATH)
    {
        // The export path counts as on when its file names a folder other than the desktop,
        // ignoring case; a missing file reads off, whatever the table's default.
        value = file.existsAsFile()
                && ! KALB_read_preference_file (file).equalsIgnoreCase (KALB_get_desktop_folder().getFullPathName());
    }
    else if (file.existsAsFile())
    {
        // Exactly the two bytes "ON": a line end, a byte-order mark or anything after a NUL reads off.
        value = file.getSize() == 2 && KALB_read_preference_file (file) == "ON";
    }

    // Reading also refreshes these three flags; for other indexes the caller gets just the return
    // value.
    switch (index)
    {
        case 1: preference_opengl_fast = value; break;
        case 2: preference_midi_to_note = value; break;
        case 4: preference_midi_preset_load = value; break;
        default: break;
    }
    return value;
}

void KALBAudioProcessor::set_VEXO_Preference (int index, bool value, char* path)
{
    if (index < 0 || index >= KALB_PREFERENCE_COUNT)
        return;
    const auto write = prepare_VEXO_Preference (index, value, path);
    write_VEXO_Preference (write);
    apply_VEXO_Preference (index, value, write.posted);
}

// The index is not checked here, so callers must test its range first.
KALBAudioProcessor::PreferenceWrite KALBAudioProcessor::prepare_VEXO_Preference (int index, bool value,
                                                                                 const char* path) const
{
    PreferenceWrite write;
    write.file = juce::File (preferences_path + KALB_PREFERENCES[index].file_name);
    write.text = value ? "ON" : "OFF";
    write.posted = value ? 1 : 0;
    if (index == KALB_PREFERENCE_EXPORT_PATH)
    {
        const auto given = path != nullptr ? juce::String::fromUTF8 (path) : juce::String();
        // The absolute test comes before juce::File is built, which expects a full path. A
        // relative "Samples" therefore stores the desktop and posts 0, even when value is true.
        if (given.isNotEmpty() && juce::File::isAbsolutePath (given) && juce::File (given).isDirectory())
        {
            write.text = given;
            write.posted = 1;
        }
        else
        {
            write.text = KALB_get_desktop_folder().getFullPathName();
            write.posted = 0;
        }
    }
    return write;
}

bool KALBAudioProcessor::write_VEXO_Preference (const PreferenceWrite& write)
{
    // A failed write leaves the old file in place; the running instance still uses the new value.
    return PresetText_replace_file (write.file, write.text);
}

void KALBAudioProcessor::apply_VEXO_Preference (int index, bool value, int posted)
{
    ___POST (false, kPostPreferenceApplied, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, index, posted, 0, nullptr,
             nullptr);

    // Indexes without a case are just stored and posted.
    switch (index)
    {
        case 1: preference_opengl_fast = value; break;
        case 2: preference_midi_to_note = value; break;
        case 4: preference_midi_preset_load = value; break;
        case 13: preference_fast_animation = value; break;
        case 20: preference_note_to_host = value; break;
        case 21: preference_midi_out_777 = value; break;
        case 9:
            if (root_chain != nullptr)
                root_chain->set_PREFERENCES_Compute_Waveforms (value);
            break;
        default: break;
    }
}
