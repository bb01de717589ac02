/*
 * Holds the table of preference files and works out the folder for audio exports. The resolver
 * takes the file's name from the table, reads it through the size-limited reader and accepts the
 * text only as an absolute path to an existing folder; the text getter passes on that result's
 * path. Nothing is cached, so each resolve goes to the disk again.
 */
#include "files/Preferences.h"

#include "files/DataFolders.h"

// The position is the preference's index: "OSRexportpath.txt" has to stay at 11, the value of
// KALB_PREFERENCE_EXPORT_PATH, so a line inserted above it would break the lookup.
const KALB_PREFERENCE KALB_PREFERENCES[KALB_PREFERENCE_COUNT] = {
    { "Allow_ESC_Key.txt", true },
    { "OpenGLFast.txt", false },
    { "use_MIDIINNOTE.txt", true },
    { "show_clicksforOBS.txt", false },
    { "use_PRESETCH2.txt", false },
    { "show_Animation.txt", true },
    { "openglactive.txt", false },
    { "MouseWheel.txt", false },
    { "Latency.txt", true },
    { "Waveform.txt", true },
    { "MouseHide.txt", false },
    { "OSRexportpath.txt", false },
    { "Hideglow.txt", true },
    { "fastanimation.txt", true },
    { "Halfglow.txt", false },
    { "AutoOpt.txt", true },
    { "MWheelZoom.txt", false },
    { "of2routing.txt", true },
    { "contrastedlabels.txt", false },
    { "rclickmenu.txt", true },
    { "notetohost.txt", true },
    { "midiout777.txt", false },
    { "mwheelopen.txt", false },
    { "vfrevealrec.txt", false },
};

juce::String KALB_read_preference_file (const juce::File& file)
{
    // A flag file holds "ON" or "OFF" and the export path file one folder path: anything larger
    // is not a preference and is not read into memory.
    constexpr juce::int64 largest = 64 * 1024;
    // The size is checked before loading; a file of exactly 65536 bytes is still read.
    if (! file.existsAsFile() || file.getSize() > largest)
        return {};
    return file.loadFileAsString();
}

juce::String _get_VEXO_Preference_text (int index)
{
    if (index != KALB_PREFERENCE_EXPORT_PATH)
        return {};

    return KALB_resolve_export_folder().folder.getFullPathName();
}

KALB_Export_Folder KALB_resolve_export_folder()
{
    KALB_Export_Folder result;
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    const juce::File file (folder + KALB_PREFERENCES[KALB_PREFERENCE_EXPORT_PATH].file_name);
    const juce::String stored = file.existsAsFile() ? KALB_read_preference_file (file) : juce::String();
    // The absolute test comes first, so a relative text never reaches the juce::File constructor.
    if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
    {
        result.folder = juce::File (stored);
        result.asked = stored;
        return result;
    }
    // No usable stored folder: the desktop, or the home folder where there is no desktop folder.
    const juce::File desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    result.folder = KALB_get_desktop_folder();
    result.asked = stored.isNotEmpty() ? stored : desktop.getFullPathName();
    // With nothing stored, this is true only when the home folder stood in for the desktop. A
    // stored "exports" is relative, so it gives the desktop, `asked` "exports" and true.
    result.fell_back = stored.isNotEmpty() || result.folder != desktop;
    return result;
}
