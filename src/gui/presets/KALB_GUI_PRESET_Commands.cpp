// The preset bar's messages: help and settings, meters, and the preset commands (load, save,
// replace, export, delete, move, auto-save).

#include "gui/KALB_GUI_PRESET.h"

#include "engine/chain/PresetText.h"
#include "gui/CustomPopupMenu.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/presets/PresetFileRewrite.h"
#include "gui/presets/PresetTrash.h"
#include "files/DataFolders.h"

namespace kalb_bar_commands
{
/// Paths of 512 bytes or more cannot be saved, nor file names whose temporary sibling would pass the
/// file system's 255 bytes: refused, never cut.
bool name_fits (const juce::String& path)
{
    // Counts bytes, not characters: an accented letter can take two. The box is shown here, so
    // callers just return on false.
    const juce::File file (path);
    if (path.getNumBytesAsUTF8() > 511 || file.getFileName().getNumBytesAsUTF8() > kSafeFileMaxNameBytes)
    {
        KALB_GUI_SERVICES::get().show_box ("Preset Name too Long", "Preset Name is too long.");
        return false;
    }
    return true;
}

// Callers pass paths that name_fits has accepted, or names shorter than such a path, so the text
// stays below this bound.
char* text_512 (const juce::String& s)
{
    return COMMAND_POST_copy_text (s.toRawUTF8(), 512);
}

/// The preset's XML read ahead of the load, or null when the file is no preset of this device.
juce::XmlElement* read_ahead (const juce::String& path, const char* device)
{
    juce::MemoryBlock text;
    if (PresetText_read_file (path.toRawUTF8(), text) != PRESET_TEXT_OK || text.getSize() < 10)
        return nullptr;
    const auto head = juce::String::fromUTF8 (static_cast<const char*> (text.getData()),
                                              (int) juce::jmin ((size_t) 512, text.getSize()));
    // The text before the first colon must be the device name plus _PRESET in any letter case: for
    // a device ABC, a file starting with abc_preset: passes.
    if (! head.upToFirstOccurrenceOf (":", false, false).equalsIgnoreCase (juce::String::fromUTF8 (device) + "_PRESET"))
        return nullptr;
    std::unique_ptr<juce::XmlElement> element;
    if (PresetText_decode (static_cast<const char*> (text.getData()), text.getSize(), element) != PRESET_TEXT_OK)
        return nullptr;
    // The caller becomes the owner of the bare pointer; load_chosen_preset hands it on through
    // COMMAND_POST_owned.
    return element.release();
}
} // namespace kalb_bar_commands

// Ends in a slash, so callers can append a name such as Pack/Name directly.
juce::String KALB_GUI_PRESET::presets_folder_path() const
{
    return cache_manager->presetsFolder.getFullPathName() + "/";
}

// Sorts messages into three groups: the help and settings panels, codes passed on unchanged to the
// parent, and the bar's own commands in the switch. Other codes fall through without effect.
void KALB_GUI_PRESET::handleCommandMessage (int code)
{
    wake();
    if (code >= 5089 && code <= 5092)
    {
        // The two panels exclude each other; each button keeps its own state, so closing one
        // panel brings the other back when its button is still on.
        bool post_help = true, post_settings = true;
        // 5090 opens help and 5092 opens settings, each hiding the other panel. 5089 closes help
        // and 5091 closes settings, and the hidden panel returns if its button is on. The post
        // flags stay true unless a closing leaves the other panel hidden, as then nothing changed
        // there to report.
        if (code == 5090)
            help_open = true, settings_open = false;
        else if (code == 5089)
            help_open = false, settings_open = settings_button->open, post_settings = settings_open;
        else if (code == 5092)
            settings_open = true, help_open = false;
        else
            settings_open = false, help_open = help_button->active, post_help = help_open;
        if (help_panel->help_open != help_open)
            help_panel->set_help_active (help_open);
        // The message can arrive without a click on the button, so the button is switched on to
        // match. Otherwise closing help later would not bring settings back.
        if (code == 5092 && ! settings_button->open)
            settings_button->open = true, settings_button->repaint();
        if (code != 5089 || settings_open)
            settings_panel->restart_gear_turn();
        wake();
        auto post_flag = [this] (int command, bool open)
        { ___POST (true, command, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, open ? 1 : 0, 0, 0, nullptr, nullptr); };
        // With the settings button on, closing help posts settings 1 and then help 0; with it off,
        // only help 0 goes out.
        if (code == 5089)
        {
            if (post_settings)
                post_flag (kCommandPresetFlag2, true);
            post_flag (kCommandPresetFlag1, false);
        }
        else
        {
            if (post_help)
                post_flag (kCommandPresetFlag1, help_open);
            post_flag (kCommandPresetFlag2, settings_open);
        }
        // Closing help also removes its marker file from the preferences folder; if the file is
        // not there, nothing happens.
        if (code == 5089)
        {
            juce::String folder;
            _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
            juce::File (folder + "helpactive.txt").deleteFile();
        }
        KALB_post_to_parent (*this, code);
        return;
    }
    // The preset menu's "Import Pack(s) Manually..." (5081) and the sound-design page (5082) are
    // the main window's.
    if ((code >= 5111 && code <= 5114) || (code >= 5130 && code <= 5194) || code == 5081 || code == 5082)
    {
        KALB_post_to_parent (*this, code);
        return;
    }
    switch (code)
    {
        case 5263:
        case 5264:
        {
            // A click on either meter first goes back to both meters; from both, it enlarges the
            // clicked one.
            if (meter_selection == 1 || meter_selection == 2)
                meter_selection = 0;
            else if (meter_selection == 0)
                meter_selection = code == 5263 ? 1 : 2;
            else
                break;
            // Selection 0 shows both meters, 1 enlarges the input and 2 the output. From 0, code
            // 5264 gives 2, and a following 5263 gives 0, not 1. Any other selection leaves the
            // switch before this point.
            meter_in->enlarged = meter_selection == 1;
            meter_out->enlarged = meter_selection == 2;
            meter_in->wake();
            meter_out->wake();
            ___POST (true, kCommandPresetNumber, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, meter_selection, 0, 0,
                     nullptr, nullptr);
            resized();
            break;
        }
        case 5117: Export_favorite_as_Pack(); break;
        case 5118: toggle_auto_save(); break;
        case 5123: load_chosen_preset(); break;
        case 5124:
            // The list is refreshed before the menu opens, so the menu is not built from an old
            // one.
            refresh_preset_list (nullptr);
            selector->set_position (0, selector->current_index);
            selector->show_preset_menu();
            break;
        case 5125:
        case 5126:
        case 5127:
            refresh_preset_list (nullptr);
            // The selector has its own codes for these: 5125 becomes 5105, 5126 becomes 5106 and
            // 5127 becomes 5109. An empty list ignores them.
            if (! selector->entries.isEmpty())
                selector->handleCommandMessage (code == 5125 ? 5105 : (code == 5126 ? 5106 : 5109));
            break;
        case 5253: selector->Set_Edit_Name_For_Save(); break;
        case 5254: move_into_pack(); break;
        case 5255: save_preset(); break;
        case 5256: export_preset_to_desktop(); break;
        case 5257: delete_current_preset(); break;
        default: break;
    }
}

// Sends the bar's present favourite state along with the path, so a call must come while that
// state still belongs to the preset being written. That is why load_chosen_preset auto-saves the
// old preset before it works out the mark of the new one.
void KALB_GUI_PRESET::post_save (const juce::String& target, bool in_pack, bool quiet)
{
    ___POST (true, kCommandPresetSave, false, 0, 0, 0, 0, in_pack ? 1.0f : 0.0f, 0.0f, 0.0f, 1,
             favourite ? 1 : 0, quiet ? 1 : 0,
             nullptr, kalb_bar_commands::text_512 (target));
}

// Loads the entry selected in the list. An empty or overlong name returns before the current path,
// the lock state or the engine is touched.
void KALB_GUI_PRESET::load_chosen_preset()
{
    if (selector->entries.isEmpty())
        refresh_preset_list (nullptr);
    // A choice was made: the bar names the chosen entry again.
    selector->unlisted_name.clear();
    const auto name = selector->get_Current_Selected_char();
    if (name.isEmpty())
        return;
    const auto path = presets_folder_path() + name + ".txt";
    if (! kalb_bar_commands::name_fits (path))
        return;
    // Remembered for the lock button, whose round of clicks gets shorter after a load under the
    // lock.
    lock_used_on_load = lock_mode > 0;

    // Auto-save: the edited preset goes over its own file before the next one loads (posts keep
    // their order). The engine writes beside the file and renames, so nothing is deleted first.
    if (auto_save_session && selector->modified && current_preset_path.isNotEmpty()
        && juce::File (current_preset_path).existsAsFile())
        post_save (current_preset_path, current_in_pack, true);

    // Must stay below the auto-save, which still needs the path and pack state of the preset being
    // left.
    current_preset_path = path;
    current_in_pack = name.contains ("/");

    // A null result is posted as well; the path goes with it in the same command.
    auto* element = kalb_bar_commands::read_ahead (path, device_name);
    ___POST_4VALUE (true, kCommandPresetLoad, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 3, 0, 0, 0, nullptr,
                    kalb_bar_commands::text_512 (path), COMMAND_POST_owned (element));
    ___POST (true, kCommandPresetName, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr,
             kalb_bar_commands::text_512 (name));

    bool fav = false;
    // The mark comes from the list entry, not from the file; with no valid index the preset counts
    // as not a favourite.
    if (selector->current_index >= 0 && selector->current_index < selector->entries.size())
    {
        auto entry = selector->entries[selector->current_index];
        fav = KALB_SG_SELECTOR::check_if_tagged (entry, KALB_SG_SELECTOR::kSectionFavourites, true);
    }
    // Posted only on a change, while the cleared edited state below is posted on each load.
    if (fav != favourite)
    {
        favourite = fav;
        ___POST (true, kCommandPresetFavourite, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, fav ? 1 : 0, 0, 0,
                 nullptr, nullptr);
    }
    repaint();
    if (selector->modified)
        selector->modified = false, selector->repaint();
    ___POST (true, kCommandPresetModified, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr, nullptr);
}

void KALB_GUI_PRESET::save_preset()
{
    auto& sel = *selector;
    // The typed name wins; if none was typed, the displayed one is saved again. In a pack section
    // the pack goes in front: Bass and Pad give Bass/Pad.
    const auto typed = sel.entered_name.isNotEmpty() ? sel.entered_name : sel.displayed_name;
    juce::String relative = typed;
    bool in_pack = false;
    if (sel.section_is_pack)
    {
        relative = sel.get_preset_section() + "/" + typed;
        in_pack = true;
    }
    // A name of which clean_typed_name leaves nothing is dropped without a box.
    if (KALB_SG_SELECTOR::clean_typed_name (typed).isEmpty())
        return;
    const auto target = presets_folder_path() + relative + ".txt";
    if (! kalb_bar_commands::name_fits (target))
        return;

    // Holds copies of the name and path, because the answer to the replace question can come after
    // the selection has changed. The save is posted first, then the name and the cleared edited
    // state.
    const auto finish = [this, relative, target, in_pack] (bool quiet)
    {
        post_save (target, in_pack, quiet);
        ___POST (true, kCommandPresetName, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr,
                 kalb_bar_commands::text_512 (relative));
        if (selector->modified)
            selector->modified = false, selector->repaint();
        // The name is backed by a file again, so the name kept after a deletion is no longer
        // needed.
        selector->unlisted_name.clear();
        ___POST (true, kCommandPresetModified, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr,
                 nullptr);
        // Auto-save now follows the preset saved last.
        current_preset_path = target;
        current_in_pack = in_pack;
        repaint();
    };
    // A new name is saved at once; only an existing file leads to the question below.
    if (! juce::File (target).existsAsFile())
    {
        finish (false);
        return;
    }
    juce::Component::SafePointer<KALB_GUI_PRESET> self (this);
    KALB_GUI_SERVICES::get().ask_ok_cancel (
        "Replace Preset ?",
        juce::File (target).getFileNameWithoutExtension() + " already exists.\n\nPress 'OK' to overwrite this preset ?",
        [self, finish] (bool ok)
        {
            // The engine writes beside the file and renames it: the old preset stays until then.
            if (ok && self != nullptr)
                finish (false);
        });
}

// Has the engine save to a path on the desktop instead of copying the preset's file. The current
// path and the edited state are left alone, so auto-save still follows the preset in the presets
// folder.
void KALB_GUI_PRESET::export_preset_to_desktop()
{
    auto name = selector->get_Current_Selected_char();
    // The pack is dropped from the file name: Bass/Pad is exported as Pad.txt.
    if (name.contains ("/"))
        name = name.fromFirstOccurrenceOf ("/", false, false);
    if (name.isEmpty())
        return;
    const auto target = KALB_get_desktop_folder().getFullPathName() + "/" + name + ".txt";
    if (! kalb_bar_commands::name_fits (target))
        return;
    juce::Component::SafePointer<KALB_GUI_PRESET> self (this);
    auto& services = KALB_GUI_SERVICES::get();
    services.ask_ok_cancel ("Export Preset to Desktop?", "Export preset called " + name + " to desktop ?\n\nClick OK to export.",
                            [self, name, target] (bool ok)
    {
        // Whether the file exists is tested after the first OK, so a file that appeared while the
        // question was open still leads to the second one.
        if (! ok || self == nullptr)
            return;
        // A file outside the Presets folder: no answers wanted, the cache takes none.
        if (! juce::File (target).existsAsFile())
        {
            self->post_save (target, false, true);
            return;
        }
        KALB_GUI_SERVICES::get().ask_ok_cancel ("Replace file ?",
                                                "A preset called " + name + " is already on desktop ?\n\nReplace file ?",
                                                [self, target] (bool replace)
        {
            if (replace && self != nullptr)
                self->post_save (target, false, true);
        });
    });
}

// Moves the selected preset's file to the trash after a question. INIT is refused in any letter
// case, and the comparison covers the whole relative name, pack included.
void KALB_GUI_PRESET::delete_current_preset()
{
    const auto name = selector->get_Current_Selected_char();
    if (name.isEmpty() || name.equalsIgnoreCase ("INIT"))
        return;
    juce::Component::SafePointer<KALB_GUI_PRESET> self (this);
    KALB_GUI_SERVICES::get().ask_ok_cancel ("Delete Preset ?",
                                            "Delete preset called " + name + " ?\n\nClick OK to move file to trash.",
                                            [self, name] (bool ok)
    {
        if (! ok || self == nullptr)
            return;
        // Uses the name captured when the question was asked, so a selection changed in the
        // meantime does not redirect the deletion.
        const juce::File file (self->presets_folder_path() + name + ".txt");
        if (! PresetTrash_move (file))
        {
            KALB_GUI_SERVICES::get().show_box ("Delete Preset", "Could not move preset called " + name + " to trash.");
            return;
        }
        // The cache and the list change only after the file has really moved; on a failure both
        // still show it.
        self->preset_cache_add_or_delete (file.getFullPathName(), false);
        self->refresh_preset_list (nullptr);
        self->show_deleted_preset_as_unsaved (name);
    });
}

void KALB_GUI_PRESET::show_deleted_preset_as_unsaved (const juce::String& name)
{
    // Nothing is loaded: the deleted preset still sounds, so the bar keeps its name, marked as
    // edited (a save writes it back), until the next load or save.
    auto& sel = *selector;
    sel.unlisted_name = name;
    // With auto-save on, this mark alone does not bring the file back at the next load, because
    // load_chosen_preset also requires the current file to exist.
    sel.modified = true;
    sel.repaint();
    ___POST (true, kCommandPresetModified, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 1, 0, 0, nullptr, nullptr);
    repaint();
}

// Moves the preset's file between the top level and a pack, in steps that can each wait for an
// answer: the menu, then perhaps a replace question. Edited presets are turned away first, since
// the move works on the file and would leave the edits out.
void KALB_GUI_PRESET::move_into_pack()
{
    auto& services = KALB_GUI_SERVICES::get();
    if (selector->modified)
    {
        services.show_box ("Please save first",
                           "This preset has been edited, please save this edited preset before moving it.");
        selector->Set_Edit_Name_For_Save();
        return;
    }
    // With no pack to offer, the name editor opens instead of an empty menu.
    if (pack_names.isEmpty())
    {
        selector->Set_Edit_Name_For_Save();
        return;
    }
    CustomPopupMenu menu;
    // Ids start at 1 because a menu closed without a choice reports 0. Id k stands for
    // pack_names[k - 1], and the first one is set apart by a separator because it means the top
    // level.
    for (int k = 1; k <= pack_names.size(); ++k)
    {
        menu.addItem (k, "Move To " + pack_names[k - 1]);
        if (k == 1)
            menu.addSeparator();
    }
    juce::Component::SafePointer<KALB_GUI_PRESET> self (this);
    services.show_menu (menu, nullptr, 0, [self] (int k)
    {
        // The pack list may have become shorter while the menu was open, so the id is checked
        // against its present size.
        if (self == nullptr || k <= 0 || k > self->pack_names.size())
            return;
        auto& bar = *self;
        if (bar.selector->entries.isEmpty())
            bar.refresh_preset_list (nullptr);
        auto& sel = *bar.selector;
        // The shown name is preferred; without one, or with an empty list, the displayed name
        // stands in. If no file has that name, the loaded preset's own path is tried next.
        const auto base = (sel.shown_name.isEmpty() || sel.entries.isEmpty()) ? sel.displayed_name : sel.shown_name;
        const auto old_name = sel.section_is_pack ? sel.section_name + "/" + base : base;
        juce::File source (bar.presets_folder_path() + old_name + ".txt");
        if (! source.existsAsFile() && bar.current_preset_path.isNotEmpty())
            source = juce::File (bar.current_preset_path);
        if (! source.existsAsFile())
            return;
        const auto file_name = source.getFileNameWithoutExtension();
        // For a preset Pad and packs Top, Bass and Keys, choice 3 gives Keys/Pad and choice 1
        // gives just Pad.
        const auto new_name = k == 1 ? file_name : bar.pack_names[k - 1] + "/" + file_name;
        const juce::File destination (bar.presets_folder_path() + new_name + ".txt");
        // Choosing the place where the preset already is ends here, before a replace question
        // about itself could appear.
        if (destination == source || ! kalb_bar_commands::name_fits (destination.getFullPathName()))
            return;

        // Runs at once or after the replace question, so it tests the bar itself and works on
        // captured paths.
        const auto move = [self, source, destination, new_name]
        {
            if (self == nullptr)
                return;
            // The tag is read from the source and written into the new text, so the preset keeps
            // its marks under its new relative name. The text is built in memory first, and the
            // first failing step ends the move with the source untouched.
            auto tag = PresetFile_read_tag (source);
            juce::MemoryBlock text;
            // The destination gets the rewritten text first; the source goes only once it is there.
            if (! destination.getParentDirectory().createDirectory() || ! PresetFile_retail (source, new_name, tag, text)
                || ! PresetText_replace_file (destination, text.getData(), text.getSize()))
            {
                KALB_GUI_SERVICES::get().show_box ("Move Preset", "Could not move preset " + source.getFileName() + ".");
                return;
            }
            // If the source cannot be deleted, the new file is removed again, so the preset does
            // not appear in two places.
            if (! source.deleteFile())
            {
                destination.deleteFile();
                KALB_GUI_SERVICES::get().show_box ("Move Preset", "Could not move preset " + source.getFileName() + ".");
                return;
            }
            // The destination is removed from the cache too before it is added, because a file
            // that was replaced may already be listed there.
            self->cache_manager->removePreset (source);
            self->cache_manager->removePreset (destination);
            self->cache_manager->addNewPreset (destination);
            // If the moved file is the loaded one, auto-save must follow it; at the old path it
            // would find no file and skip the save.
            if (self->current_preset_path == source.getFullPathName())
                self->current_preset_path = destination.getFullPathName(), self->current_in_pack = new_name.contains ("/");
            self->refresh_preset_list (new_name.toRawUTF8());
        };
        if (! destination.existsAsFile())
        {
            move();
            return;
        }
        KALB_GUI_SERVICES::get().ask_ok_cancel ("Replace Preset ?",
                                                destination.getFileNameWithoutExtension()
                                                    + " already exists.\n\nPress 'OK' to overwrite this preset ?",
                                                [move] (bool ok)
                                                {
                                                    if (ok)
                                                        move();
                                                });
    });
}

// Switches off without a question and on only after OK. The flag is read in load_chosen_preset, so
// switching off writes nothing: pending edits simply stay unsaved.
void KALB_GUI_PRESET::toggle_auto_save()
{
    if (auto_save_session)
    {
        auto_save_session = false;
        repaint();
        return;
    }
    juce::Component::SafePointer<KALB_GUI_PRESET> self (this);
    KALB_GUI_SERVICES::get().ask_ok_cancel (
        "Start Auto-Save Session?",
        "Until you close the GUI, any modification made to a preset will be auto-saved when loading a new one, allowing "
        "you to make global changes more efficiently. \n\nThe preset browser border will turn reddish to indicate that "
        "you are in an Auto-Save session.",
        [self] (bool ok)
        {
            // The comma keeps both the flag and the repaint under the test, so a cancelled
            // question or a deleted bar changes nothing.
            if (ok && self != nullptr)
                self->auto_save_session = true, self->repaint();
        });
}
