// The preset bar's packs: the favourites exported as a pack (folder and archive) and the import of
// a pack archive.

#include "gui/KALB_GUI_PRESET.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "gui/presets/PresetPacks.h"
#include "files/SafeFileIO.h"
#include "files/DataFolders.h"

namespace kalb_bar_packs
{
/// Paths of 512 bytes or more and file names without room for their temporary sibling cannot be
/// written whole: refused.
bool names_fit (std::initializer_list<juce::File> files)
{
    for (const auto& file : files)
        if (file.getFullPathName().getNumBytesAsUTF8() > 511
            || file.getFileName().getNumBytesAsUTF8() > kSafeFileMaxNameBytes)
        {
            KALB_GUI_SERVICES::get().show_box ("Preset Name too Long", "Preset Name is too long.");
            return false;
        }
    return true;
}

void show_export_failure (const juce::File& file)
{
    KALB_GUI_SERVICES::get().show_box ("Export Favorite as Pack",
                                       "Could not export preset " + file.getFileName() + " into the pack.");
}
} // namespace kalb_bar_packs

bool KALB_GUI_PRESET::Move_Change_TAGS_remove_User_And_Set_Prefix (juce::String source, juce::String destination,
                                                                  juce::String prefix, bool)
{
    return PresetPack_move_and_retag (juce::File (source), juce::File (destination), prefix);
}

void KALB_GUI_PRESET::Export_favorite_as_Pack()
{
    juce::Component::SafePointer<KALB_GUI_PRESET> self (this);
    KALB_GUI_SERVICES::get().ask_text ("Set PACK Name...", "Please enter a name for PACK.", "PACK NAME",
                                       "Name Pack Here", [self] (bool ok, juce::String typed)
                                       {
                                           if (ok && self != nullptr)
                                               self->export_favourites_to_pack (typed);
                                       });
}

void KALB_GUI_PRESET::export_favourites_to_pack (const juce::String& typed)
{
    auto& services = KALB_GUI_SERVICES::get();
    const auto pack = PresetPack_clean_typed_name (typed);
    if (pack.isEmpty())
    {
        services.show_box ("Pack Name too Short", "Pack Name is too short. Please enter at least 1 character.");
        return;
    }
    const auto device = device_name[0] != 0 ? juce::String::fromUTF8 (device_name) : juce::String ("VEXO Ostrel 15");
    const auto presets = cache_manager->presetsFolder;
    const auto folder = presets.getChildFile (pack);
    const auto archive = KALB_get_desktop_folder().getChildFile (device + "_PACK_" + pack + ".zip");
    if (! kalb_bar_packs::names_fit ({ folder.getChildFile ("x.txt"), archive }))
        return;
    if (folder.getParentDirectory() != presets || ! folder.createDirectory())
    {
        services.show_box ("Cant create folder for pack", "Cant create folder for pack");
        return;
    }

    if (selector->entries.isEmpty())
        refresh_preset_list (nullptr);
    // The bar goes on naming the preset it shows, under its new name when it moves into the pack.
    auto shown = selector->get_Current_Selected_char();

    // Whatever stopped the export, the list shows the files where they are now.
    const auto finish = [this, &shown]
    {
        rebuild_cache_from_disk();
        refresh_preset_list (shown.isNotEmpty() ? shown.toRawUTF8() : nullptr);
    };
    juce::StringArray favourites;
    for (const auto& entry : selector->entries)
    {
        auto name = entry;
        if (KALB_SG_SELECTOR::check_if_tagged (name, KALB_SG_SELECTOR::kSectionFavourites, false))
            favourites.add (name);
    }

    // Each favourite goes into the pack under a free name (one already in the pack stays where it
    // is), re-tagged with both marks cleared; the Presets folder keeps its own INIT.
    bool current_moved = false;
    for (const auto& relative : favourites)
    {
        const juce::File source (presets_folder_path() + relative + ".txt");
        if (! source.existsAsFile() || relative == "INIT")
            continue;
        const auto destination = source.getParentDirectory() == folder
                                     ? source
                                     : PresetPack_free_destination (folder, source.getFileNameWithoutExtension());
        if (! kalb_bar_packs::names_fit ({ destination }))
        {
            finish();
            return;
        }
        if (! Move_Change_TAGS_remove_User_And_Set_Prefix (source.getFullPathName(), destination.getFullPathName(), pack,
                                                           false))
        {
            kalb_bar_packs::show_export_failure (source);
            finish();
            return;
        }
        if (current_preset_path == source.getFullPathName())
            current_preset_path = destination.getFullPathName(), current_in_pack = true, current_moved = true;
        if (relative == shown)
            shown = pack + "/" + destination.getFileNameWithoutExtension();
    }
    if (current_moved && favourite)
    {
        favourite = false;
        ___POST (true, kCommandPresetFavourite, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr,
                 nullptr);
        repaint();
    }

    // The pack's presets, old and new, take the pack's tail and go into the archive. Only regular
    // files directly in the folder count: a deeper or linked file is no preset of the pack.
    juce::Array<juce::File> members;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.txt", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        if (entry.isHidden() || file.isSymbolicLink() || ! file.existsAsFile())
            continue;
        if (! Move_Change_TAGS_remove_User_And_Set_Prefix (file.getFullPathName(), file.getFullPathName(), pack, false))
        {
            kalb_bar_packs::show_export_failure (file);
            finish();
            return;
        }
        members.add (file);
    }
    if (! PresetPack_write_archive (members, archive))
        services.show_box ("Export Favorite as Pack", "Could not write the pack file " + archive.getFullPathName() + ".");
    finish();
}

void KALB_GUI_PRESET::import_PRESET_Pack (juce::String path)
{
    auto& services = KALB_GUI_SERVICES::get();
    const juce::File archive (path);
    if (! archive.existsAsFile())
        return;
    const auto presets = cache_manager->presetsFolder;
    juce::String pack;
    const bool named = PresetPack_name_from_archive (archive, pack);
    const auto folder = presets.getChildFile (pack);
    // The pack folder is a direct child of the Presets folder, never the folder itself or above it.
    if (! named || folder.getParentDirectory() != presets)
    {
        services.show_box ("Not a Preset PACK", "This file is not a Preset PACK. \n\nPlease choose another file.\n\n\n"
                                                "Note : file name should start with \n\""
                                                    + PresetPack_marker() + "\".");
        return;
    }

    const auto result = PresetPack_extract (archive, folder);
    if (result.error != PRESET_PACK_OK)
    {
        services.show_box ("Something went wrong when extracting.",
                           "Extraction went wrong when trying to unzip to: \n\n" + folder.getFullPathName() + "/"
                               + "\n\nPlease check your pack file, maybe try to download it again. Please send us an "
                                 "email at "
                               + kPresetPackSupportAddress + " to get further help.\n\nError Code:"
                               + juce::String (result.error));
        return;
    }
    rebuild_cache_from_disk();
    services.show_box (pack + " PACK added !", juce::String (result.written) + " presets added to " + "VEXO Ostrel 15" + ".");
    refresh_preset_list (nullptr);
}
