// The editor as a drop target: update packages, preset packs, preset files and MIDI grooves.
#include "gui/KALBAudioProcessorEditor.h"

#include "gui/KALB_DROPPED_FILES.h"
#include "gui/KALB_GUI_MAIN.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "files/DataFolders.h"

#include <cstring>

namespace kalb_editor_drops
{
/// The one dragged file, when exactly one regular file is dragged.
juce::File single_regular_file (const juce::StringArray& files)
{
    // The absolute-path test runs before a juce::File is built, since that class expects a full
    // path. Every rejection yields an empty File, whose file name is empty, and that is how the
    // four drop tests recognise "no usable file".
    if (files.size() != 1 || ! juce::File::isAbsolutePath (files[0]))
        return {};
    const juce::File f (files[0]);
    return KALB_is_regular_file (f) ? f : juce::File();
}

// Joins the fixed start of the package names to a kind such as "_UPDATE_" or "_PACK_". Callers
// match the result case-sensitively and cut it off by its length.
juce::String product_prefix (const char* kind)
{
    return juce::String ("VEXO Ostrel 15") + kind;
}

/// A hit is a text of two characters or more.
bool hits (const juce::String& s)
{
    // An empty string is the name tests' "no match", and a single character counts as no match
    // too: "A.txt" gives "A" and is not taken as a preset.
    return s.length() > 1;
}

/// A new zero-filled 512-byte text holding `s`, or null when it needs more than 511 bytes.
char* text_512 (const juce::String& s)
{
    // The byte count leaves out the terminating zero, so 511 bytes of text plus the zero fill the
    // 512 exactly. The limit is on UTF-8 bytes, so accented characters use it up faster.
    if (s.getNumBytesAsUTF8() > 511)
        return nullptr;
    // The empty parentheses zero the array, which is what terminates the text after the memcpy.
    // The caller owns the array and must release it with delete[] or hand it on.
    auto* text = new char[512]();
    std::memcpy (text, s.toRawUTF8(), s.getNumBytesAsUTF8());
    return text;
}
} // namespace kalb_editor_drops

int KALBAudioProcessorEditor::is_VEXO_Update (const juce::StringArray& files) const
{
    const auto f = kalb_editor_drops::single_regular_file (files);
    const auto prefix = kalb_editor_drops::product_prefix ("_UPDATE_");
    const auto name = f.getFileName();
    if (name.isEmpty() || ! name.startsWith (prefix) || ! name.endsWith (".zip"))
        return -1;
    // The text parsed still carries the extension, for example "105.zip". A result of 100 or 200
    // lies outside the range and gives -1, the value callers compare against.
    const int n = KALB_atoi (name.substring (prefix.length()));
    return n >= 101 && n <= 199 ? n : -1;
}

juce::String KALBAudioProcessorEditor::is_VEXO_Preset_Pack (const juce::StringArray& files) const
{
    const auto f = kalb_editor_drops::single_regular_file (files);
    const auto prefix = kalb_editor_drops::product_prefix ("_PACK_");
    const auto name = f.getFileName();
    if (name.isEmpty() || ! name.startsWith (prefix) || ! name.endsWith (".zip"))
        return {};
    const auto rest = name.substring (prefix.length());
    // Only the last ".zip" is cut: "Warm.zip.zip" becomes "Warm.zip". A name with nothing between
    // prefix and extension leaves an empty string, which is no hit.
    const auto pack = rest.substring (0, rest.lastIndexOfIgnoreCase (".zip"));
    // The pack becomes a folder name inside Presets.
    if (pack == "." || pack == ".." || pack.containsAnyOf ("/\\") || pack.containsChar (0))
        return {};
    return pack;
}

juce::String KALBAudioProcessorEditor::is_VEXO_Preset (const juce::StringArray& files) const
{
    const auto f = kalb_editor_drops::single_regular_file (files);
    const auto name = f.getFileName();
    if (name.isEmpty() || ! name.endsWith (".txt"))
        return {};
    // Holding Shift skips the device name check, and the file's start is then not read at all. The
    // key is looked at on every call, so hovering and dropping can give different answers if it is
    // pressed or released in between.
    if (! KALB_GUI_SERVICES::get().shift_down() && ! KALB_file_starts_with_device_name (f, device_name))
        return {};
    return name.substring (0, name.lastIndexOfIgnoreCase (".txt"));
}

juce::String KALBAudioProcessorEditor::is_MIDI_Groove (const juce::StringArray& files) const
{
    const auto f = kalb_editor_drops::single_regular_file (files);
    return f.getFileName().endsWith (".mid") ? f.getFullPathName() : juce::String();
}

bool KALBAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    using kalb_editor_drops::hits;
    return is_VEXO_Update (files) != -1 || hits (is_VEXO_Preset_Pack (files)) || hits (is_VEXO_Preset (files))
        || hits (is_MIDI_Groove (files));
}

void KALBAudioProcessorEditor::fileDragEnter (const juce::StringArray& files, int, int)
{
    using kalb_editor_drops::hits;
    if (main_window == nullptr || main_window->front_panel == nullptr)
        return;
    auto& panel = *main_window->front_panel;
    // The first matching test wins, and its result is stored on the panel until
    // clear_drop_indication resets it. A MIDI file sets no indication.
    if (const int n = is_VEXO_Update (files); n != -1)
        panel.UPDATE_DROP_VERSION = n;
    else if (const auto pack = is_VEXO_Preset_Pack (files); hits (pack))
        panel.PACK_DROP_SHOWN = true, panel.PACK_DROP_NAME = pack;
    else if (const auto preset = is_VEXO_Preset (files); hits (preset))
        panel.PRESET_DROP_SHOWN = true, panel.PRESET_DROP_NAME = preset;
    panel.repaint();
}

void KALBAudioProcessorEditor::clear_drop_indication()
{
    if (main_window == nullptr || main_window->front_panel == nullptr)
        return;
    auto& panel = *main_window->front_panel;
    // -1 stands for no update, matching the "no match" result of is_VEXO_Update.
    panel.UPDATE_DROP_VERSION = -1;
    panel.PACK_DROP_SHOWN = panel.PRESET_DROP_SHOWN = false;
    panel.PACK_DROP_NAME.clear();
    panel.PRESET_DROP_NAME.clear();
    panel.repaint();
}

void KALBAudioProcessorEditor::fileDragExit (const juce::StringArray&)
{
    clear_drop_indication();
}

void KALBAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    using kalb_editor_drops::hits;
    // A drop ends the drag without a fileDragExit call, so the indication has to be cleared here
    // as well.
    clear_drop_indication();
    // The tests are repeated on the dropped list instead of relying on the hover. A hit also
    // proves that the list holds exactly one absolute path to a regular file, which makes files[0]
    // valid in each branch.
    if (is_VEXO_Update (files) != -1)
    {
        install_update (juce::File (files[0]));
    }
    else if (hits (is_VEXO_Preset_Pack (files)))
    {
        if (main_window != nullptr && main_window->preset_bar != nullptr)
            main_window->preset_bar->import_PRESET_Pack (files[0]);
    }
    else if (hits (is_VEXO_Preset (files)))
    {
        copy_and_load_preset (juce::File (files[0]));
    }
}

void KALBAudioProcessorEditor::install_update (const juce::File& package)
{
    juce::String path, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Updates (path, unused);
    // Drops the last slash and whatever follows it: "/data/Updates/" becomes "/data/Updates".
    const juce::File updates (path.upToLastOccurrenceOf ("/", false, false));
    const auto result = KALB_install_update_package (package, updates);
    if (result == KALB_UPDATE_RESULT::gone)
        return;
    auto& services = KALB_GUI_SERVICES::get();
    if (result == KALB_UPDATE_RESULT::failed)
    {
        services.show_box (juce::translate ("Couldn't Install update"),
                           juce::translate ("Update couldn't be Installed (could not write file), Please check your "
                                            "permissions."));
        return;
    }
    // The note is looked up by the package's own name: "X_105.zip" leads to "X_105_ReadMe.txt" in
    // the updates folder.
    const auto readme = updates.getChildFile (package.getFileNameWithoutExtension() + "_ReadMe.txt");
    juce::String text;
    if (KALB_is_regular_file (readme))
    {
        // The read is capped, and it must come before the deletion below because the message box
        // shows this text. Without a note the box appears with an empty body.
        text = KALB_read_file_head (readme, KALB_UPDATE_LIMITS::max_readme_bytes)
             + juce::translate ("\n\nPlease save and reload your project to apply changes.\n\n");
        readme.deleteFile();
    }
    services.show_box (juce::translate ("New update Successfully installed"), text);
}

void KALBAudioProcessorEditor::copy_and_load_preset (const juce::File& source)
{
    if (main_window == nullptr || main_window->preset_bar == nullptr)
        return;
    auto& bar = *main_window->preset_bar;
    const auto n = source.getFileNameWithoutExtension();

    juce::String folder, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (folder, unused);
    const auto section = bar.selector->get_preset_section();
    const bool in_pack = bar.selector->section_is_pack;
    // A preset dropped while a pack is selected goes into that pack's subfolder, otherwise
    // directly into the presets folder.
    if (in_pack)
        folder += section + "/";
    const juce::File destination (folder + n + ".txt");

    const auto result = KALB_copy_preset_file (source, destination);
    char* path_text = kalb_editor_drops::text_512 (destination.getFullPathName());
    char* name_text = kalb_editor_drops::text_512 (n);
    // Both texts must exist before anything is posted, so a failure leaves the current preset and
    // its name alone. Either pointer may be null here, which delete[] accepts.
    if (result == KALB_COPY_RESULT::failed || path_text == nullptr || name_text == nullptr)
    {
        delete[] path_text;
        delete[] name_text;
        KALB_GUI_SERVICES::get().show_box (juce::translate ("Could not copy & load Preset"),
                                           juce::translate ("Could not copy & load Preset."));
        return;
    }
    // The text travels as the record's payload and is not freed in this method.
    bar.___POST (true, kCommandPresetLoad, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr, path_text);
    bar.preset_cache_add_or_delete (destination.getFullPathName(), true);
    // Inside a pack the selection name carries the section, for example "Pads/Glass", while the
    // name posted below is just "Glass".
    bar.selector->set_current_selection_from_preset_name (in_pack ? section + "/" + n : n);
    bar.___POST (true, kCommandPresetName, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr, name_text);
}
