// The preset bar's own click targets: undo and redo, the lock, the logo, the link mark and the star.

#include "gui/KALB_GUI_PRESET.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "gui/presets/PresetFileRewrite.h"

namespace kalb_bar_clicks
{
const char* const kMakerSite = "https://vexo-audio.example/";
const char* const kMakerVideos = "https://vexo-audio.example/videos";
} // namespace kalb_bar_clicks

// A filled factory_done_text marks an installation asked for in mouseDown. It is emptied once
// shown, so later rebuilds stay silent.
void KALB_GUI_PRESET::rebuild_cache_from_disk()
{
    cache_manager->rebuildCacheFromDisk();
    // The engine has written the factory presets now: the box can say so.
    if (factory_done_text.isNotEmpty())
    {
        KALB_GUI_SERVICES::get().show_box ("Done !", factory_done_text);
        factory_done_text.clear();
    }
}

// Tests the click zones in a fixed order. The lock and the narrow link strip return at once; the
// undo pair and the left zone run on to the star test at the end.
void KALB_GUI_PRESET::mouseDown (const juce::MouseEvent& e)
{
    wake();
    const int W = getWidth(), H = getHeight();
    const int x = e.x, y = e.y;
    const auto round = [] (double v) { return juce::roundToInt (v); };
    auto& services = KALB_GUI_SERVICES::get();

    const auto pair = undo_redo_area.toNearestInt();
    if (pair.contains (x, y))
    {
        // The left half is undo, the right half redo; with a width of 41, undo has 20 pixels and
        // redo 21. The comma ties the post and the flash into one statement, so each branch needs
        // no braces. The command is posted even when nothing can be undone, but the button then
        // does not flash.
        if (x < pair.getX() + pair.getWidth() / 2)
            ___POST (true, kCommandKnobUndo, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr,
                     nullptr),
                undo_flash = undo_available;
        else
            ___POST (true, kCommandKnobRedo, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr,
                     nullptr),
                redo_flash = redo_available;
    }

    if (lock_area.contains ((float) x, (float) y))
    {
        // A left click steps 0, 1, 2, 3, 4 and back to 0. Once a preset was loaded with the lock
        // on, lock_used_on_load shortens the round: 2 goes to 0 instead of 3. A right click jumps
        // straight to 4, or from 4 to 0.
        int next = 0;
        if (e.mods.isRightButtonDown())
            next = lock_mode == 4 ? 0 : 4;
        else if (lock_mode == 4)
            next = 0;
        else if (lock_mode == 3)
            next = 4;
        else if (lock_mode == 1)
            next = 2;
        else
            next = lock_used_on_load ? 0 : lock_mode + 1;
        // Reaching 0 ends the shortened round, so the next one passes through all modes until
        // another load happens under the lock.
        if (next == 0)
            lock_used_on_load = false;
        lock_mode = next;
        repaint();
        // Modes 0 to 4 go out as 5111 to 5115.
        KALB_post_to_parent (*this, 5111 + next);
        resized();
        return;
    }

    // The left 8 percent of the width and the upper 80 percent of the height: in a bar of 1000 by
    // 50, x from 0 to 79 and y from 0 to 39.
    if (x >= 0 && x < round (0.08 * W) && y >= 0 && y < round (0.8 * H))
    {
        const auto mods = services.modifier_keys();
        const bool left = e.mods.isLeftButtonDown();
        // The question is answered later, when the bar may already be deleted; the callbacks test
        // this pointer before they touch a member.
        juce::Component::SafePointer<KALB_GUI_PRESET> self (this);
        if (left && mods.isShiftDown())
        {
            services.ask_ok_cancel ("Install New Factory Presets ?",
                                    "This action will install or re-install all factory presets.\n\nIf there are new factory "
                                    "presets available in this version, they will be installed. \n\nAll your user presets "
                                    "will remain intact.\n\nProceed?",
                                    [self] (bool ok)
            {
                if (! ok || self == nullptr)
                    return;
                // Set before the command is posted, because rebuild_cache_from_disk shows the box
                // only if the text is already there.
                self->factory_done_text = "All VEXO Ostrel 15 factory preset have been installed.";
                self->___POST (true, kCommandFactoryPresets, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0,
                               0, nullptr, nullptr);
            });
        }
        else if (left && mods.isAltDown())
        {
            // Unlike the shift-click, OK here empties the whole presets folder, packs and the
            // user's own presets included, before the engine is asked to write the factory set.
            services.ask_ok_cancel ("Restore Factory Presets ?",
                                    "This operation will remove all current presets and perform a clean reinstallation of "
                                    "the factory presets.\n\nProceed?",
                                    [self] (bool ok)
            {
                if (! ok || self == nullptr)
                    return;
                // Links inside are removed, never followed.
                self->cache_manager->presetsFolder.deleteRecursively (false);
                self->factory_done_text = "All VEXO Ostrel 15 factory preset have been re-installed.";
                self->___POST (true, kCommandFactoryPresets, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0,
                               0, nullptr, nullptr);
            });
        }
        else
            KALB_post_to_parent (*this, 5087);
    }

    const int lx = round (0.086 * W);
    if (x >= lx && x < lx + round (0.017 * W) && y >= 0 && y < H)
    {
        const auto mods = services.modifier_keys();
        // Any modifier or the right button picks the second page; a plain click opens the first.
        const bool other = mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()
                           || e.mods.isRightButtonDown();
        services.launch_url (other ? kalb_bar_clicks::kMakerVideos : kalb_bar_clicks::kMakerSite);
        resized();
        repaint();
        return;
    }

    // The hover flag decides here, not the position of this click, so it must be up to date when
    // the button goes down.
    if (star_hover)
        toggle_favourite();
}

void KALB_GUI_PRESET::mouseUp (const juce::MouseEvent&)
{
    wake();
    undo_flash = redo_flash = false;
}

// Changes the favourite mark of the selected entry in the list, then in its file, then in the
// cache. False means the mark was not stored, and toggle_favourite then takes its own change back.
bool KALB_GUI_PRESET::retag_current (bool favourite_now)
{
    auto& sel = *selector;
    if (sel.current_index < 0 || sel.current_index >= sel.entries.size())
        return false;
    // Kept because the next call changes the entry in place; if the file cannot be written, this
    // copy puts the list back in line with the disk.
    const auto entry_before = sel.entries[sel.current_index];
    juce::String old_entry, new_entry, path_out;
    sel.set_is_favorite_and_kind (-1, favourite_now, old_entry, new_entry, path_out, 0);
    if (new_entry.length() < 2)
        return false;
    juce::String name, tag;
    if (! PresetTag_split (new_entry, name, tag))
        return false;
    const juce::File file (presets_folder_path() + path_out + ".txt");
    // The tail is rebuilt from the relative name and the new tag; a failed write changes nothing.
    if (! PresetFile_rewrite_tail (file, path_out, tag))
    {
        sel.entries.set (sel.current_index, entry_before);
        return false;
    }
    // Comes after the file write, so the cache does not record a mark the file lacks.
    resave_cache_when_changing_rank (file.getFullPathName());
    return true;
}

// The bar and the engine switch at once, before the file is touched; finish then writes the mark,
// or flips both back if that fails.
void KALB_GUI_PRESET::toggle_favourite()
{
    favourite = ! favourite;
    ___POST (true, kCommandPresetFavourite, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, favourite ? 1 : 0, 0, 0,
             nullptr, nullptr);

    const auto finish = [this] (bool save)
    {
        juce::String save_as;
        const bool in_pack = selector->get_File_Save_As_Text (save_as);
        const auto relative = save_as;
        // retag_current works on the selected index, so the list must be filled and the entry
        // selected before it runs.
        if (selector->entries.isEmpty())
            refresh_preset_list (nullptr);
        selector->set_current_selection_from_preset_name (relative);
        if (! retag_current (favourite))
        {
            // The file keeps its mark: so do the bar and the engine.
            favourite = ! favourite;
            ___POST (true, kCommandPresetFavourite, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, favourite ? 1 : 0,
                     0, 0, nullptr, nullptr);
            repaint();
            return;
        }
        // The mark is already in the file here; this step has the engine write the edited sound
        // over it, then clears the edited state in the engine and in the selector.
        if (save)
        {
            const auto target = presets_folder_path() + relative + ".txt";
            ___POST (true, kCommandPresetSave, false, 0, 0, 0, 0, in_pack ? 1.0f : 0.0f, 0.0f, 0.0f, 1, 1,
                     1, nullptr,
                     COMMAND_POST_copy_text (target.toRawUTF8(), 512));
            ___POST (true, kCommandPresetName, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr,
                     COMMAND_POST_copy_text (relative.toRawUTF8(), 512));
            ___POST (true, kCommandPresetModified, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr,
                     nullptr);
            selector->modified = false;
            selector->repaint();
        }
        refresh_preset_list (relative.toRawUTF8());
        repaint();
    };
    // Only setting the mark on an edited preset asks about saving; removing it goes straight on
    // without a save.
    if (selector->modified && favourite)
    {
        juce::Component::SafePointer<KALB_GUI_PRESET> self (this);
        KALB_GUI_SERVICES::get().ask_ok_cancel ("Save Favorite Preset ?",
                                                "This favorite preset has been edited.\n\nPress 'OK' to save this preset.",
                                                [self, finish] (bool ok)
                                                {
                                                    // Cancel also runs finish: the mark is still written
                                                    // and only the edits stay unsaved. The test comes
                                                    // first because finish holds a bare this.
                                                    if (self != nullptr)
                                                        finish (ok);
                                                });
        return;
    }
    finish (false);
}
