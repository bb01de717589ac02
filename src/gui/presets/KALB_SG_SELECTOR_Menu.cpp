// The preset selector's menu, its sections and packs, and the arrows and dice that move through them.

#include "gui/KALB_SG_SELECTOR.h"

#include "gui/CustomPopupMenu.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/presets/PresetBrowserResources.h"
#include "files/SafeFileIO.h"
#include "files/DataFolders.h"

#include <algorithm>

namespace kalb_preset_menu
{
// Preset items use the id section * 10000 + index + 1. The highest one, section 1999 with index
// 9999, is 20000000, so ids from 20000001 up are free for commands.
constexpr int kSoundDesignId = 20000001;
constexpr int kImportPacksId = 20000003;
constexpr int kRevealId = 20000005;
constexpr int kSubmenusOptionId = 20000010;
// This id and the next lie within the numeric range of preset ids: (99999 - 1) / 10000 gives
// section 9. act_on_menu_result must therefore match them before it decodes a section.
constexpr int kExportFavouritesId = 99999;
constexpr int kAutoSaveId = 99998;
/// Pack sections stay below the first special id's section (2000).
constexpr int kMaxMenuPacks = 2000 - KALB_SG_SELECTOR::kPackSection;

// The option is stored as the mere existence of this file; its text is not read here. The file
// name is appended without a separator, so the folder string has to end with one.
juce::File submenus_option_file()
{
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    return juce::File (folder + "allpresetsubmenus.txt");
}

/// The entry's relative name: everything before its last "(".
juce::String relative_name_of (const juce::String& entry)
{
    // Searching from the end keeps brackets that belong to the name: "Pad (soft)(x)" gives "Pad
    // (soft)".
    const int open = entry.lastIndexOfChar ('(');
    return open >= 0 ? entry.substring (0, open) : entry;
}
} // namespace kalb_preset_menu

// The first call claims the object for its pack and folder. Later calls return false for another
// pack name, compared without case, so a caller can try the next object; for the same pack the
// folder argument is ignored.
bool PRESET_PACK::blind_add_preset (const juce::String& name, const juce::String& folder, const juce::String& preset)
{
    if (! claimed)
    {
        claimed = true;
        pack_name = name;
        pack_folder = folder;
        preset_names.add (preset);
        return true;
    }
    if (! pack_name.equalsIgnoreCase (name))
        return false;
    // A name already present in any case is not added twice, but the call still returns true
    // because the preset belongs to this pack.
    if (! preset_names.contains (preset, true))
        preset_names.add (preset);
    return true;
}

// Returns ascending indices into entries, not names. An entry left with an empty name counts only
// in the section of all presets.
std::vector<int> KALB_SG_SELECTOR::section_members (int section) const
{
    std::vector<int> members;
    for (int j = 0; j < entries.size(); ++j)
    {
        auto entry = entries[j];
        if (check_if_tagged (entry, section, true) && (section == kSectionAll || entry.isNotEmpty()))
            members.push_back (j);
    }
    return members;
}

void KALB_SG_SELECTOR::set_position (int section, int index)
{
    position_section = section;
    position_index = index;
    // The combined value holds only an index below 10000, since a larger one would run into the
    // next section: section 3 with index 25 gives 30025. Otherwise it is -1, while the two
    // separate fields keep what was passed.
    position = (section >= 0 && index >= 0 && index < 10000) ? section * 10000 + index : -1;
}

// Section numbers address packs by their place in this list, so sorting changes which pack a
// number means. Packs whose names differ only in case keep their order.
void KALB_SG_SELECTOR::sort_packs()
{
    std::stable_sort (packs.begin(), packs.end(), [] (const auto& a, const auto& b)
                      { return a->pack_name.compareIgnoreCase (b->pack_name) < 0; });
}

// Moves the index to the given entry but stays in the section the user is browsing. Below
// kPackSection the index counts in entries; in a pack it counts in that pack's preset_names.
void KALB_SG_SELECTOR::follow_selection (int entry)
{
    if (entry < 0 || entry >= entries.size() || position_section < 0)
        return;
    if (position_section < kPackSection)
    {
        set_position (position_section, entry);
        return;
    }
    const int p = position_section - kPackSection;
    int k = -1;
    if (p < (int) packs.size())
    {
        const auto relative = kalb_preset_menu::relative_name_of (entries[entry]);
        const auto prefix = packs[(size_t) p]->pack_name + "/";
        // With the pack "Bass", the entry "Bass/Deep" is looked up as "Deep", first in exact case
        // and then in any case. An entry from elsewhere leaves k at -1.
        if (relative.startsWithIgnoreCase (prefix))
        {
            const auto bare = relative.substring (prefix.length());
            k = packs[(size_t) p]->preset_names.indexOf (bare);
            if (k < 0)
                k = packs[(size_t) p]->preset_names.indexOf (bare, true);
        }
    }
    // With k at -1 the section is kept but no preset in it counts as current.
    set_position (position_section, k);
}

// The exact pass covers the whole list before case is ignored, so "pad" finds its own entry even
// when "Pad" comes earlier. Returns -1 when neither pass matches.
int KALB_SG_SELECTOR::find_entry (const juce::String& name) const
{
    for (int j = 0; j < entries.size(); ++j)
        if (kalb_preset_menu::relative_name_of (entries[j]) == name)
            return j;
    for (int j = 0; j < entries.size(); ++j)
        if (kalb_preset_menu::relative_name_of (entries[j]).equalsIgnoreCase (name))
            return j;
    return -1;
}

// Builds the whole menu from entries and packs, and sorts the packs on the way. The ids set here
// are decoded in act_on_menu_result, so the two must change together.
juce::PopupMenu KALB_SG_SELECTOR::build_preset_menu()
{
    using namespace kalb_preset_menu;
    const int n = entries.size();
    const bool option_file = submenus_option_file().existsAsFile();
    // Above 1400 presets the submenus are on whatever the file says; from 201 to 1400 the file
    // decides, and up to 200 there are no letter menus.
    const bool option_on = n > 1400 || option_file;
    const bool letters = n > 200 && option_on;
    const int current_section = juce::jmax (0, position_section);

    CustomPopupMenu sections[3];
    CustomPopupMenu letter_menus[26];
    int favourites = 0;
    for (int s = 0; s < 3; ++s)
    {
        int listed = 0;
        for (int j = 0; j < n; ++j)
        {
            auto bare = entries[j];
            if (! check_if_tagged (bare, s, true))
                continue;
            // Counted before the limit on listed items, so the export item below knows about
            // favourites the menu does not show.
            if (s == kSectionFavourites)
                ++favourites;
            // Ids hold the index below 10000: later members are reached by the arrows and the dice.
            if (j >= kMenuMembersPerSection || listed >= kMenuMembersPerSection)
                continue;
            ++listed;
            // An item is ticked when its name is the shown one or when it sits at the current
            // position, so more than one item can carry a tick.
            const bool ticked = bare.equalsIgnoreCase (shown_name) || (position_section == s && position_index == j);
            // The added 1 keeps 0 free, which JUCE reports when a menu is dismissed. Section 2
            // with index 5 becomes 20006.
            const int id = s * 10000 + j + 1;
            if (s == kSectionAll && letters && bare != "INIT")
            {
                const auto first = bare[0];
                // Only capitals B to Z get their own letter; digits, lower case and other
                // characters fall under A together with A itself. "Choir" gives 2, the C menu,
                // while INIT stays outside the letters.
                const int letter = (first >= 'B' && first <= 'Z') ? (int) (first - 'A') : 0;
                letter_menus[letter].addItem (id, bare, true, ticked);
            }
            else
                sections[s].addItem (id, bare, true, ticked);
        }
    }
    if (letters)
        for (int l = 0; l < 26; ++l)
            sections[0].addSubMenu (juce::String::charToString ((juce::juce_wchar) ('A' + l)), letter_menus[l]);

    CustomPopupMenu menu;
    menu.addSubMenu ("All Presets (" + juce::String (n) + ")", sections[0], true, nullptr, current_section == 0);
    menu.addSubMenu ("User", sections[1], true, nullptr, current_section == kSectionUser);
    menu.addSubMenu ("Favorites", sections[2], true, nullptr, current_section == kSectionFavourites);

    if (! packs.empty())
    {
        // Sorting has to come before the loop, because the ids take the pack's place in the sorted
        // list.
        sort_packs();
        menu.addSeparator();
        const auto icon = PresetBrowser_pack_icon();
        for (int p = 0; p < (int) packs.size() && p < kMaxMenuPacks; ++p)
        {
            const int s = kPackSection + p;
            CustomPopupMenu pack_menu;
            const auto& names = packs[(size_t) p]->preset_names;
            // Here the index counts in the pack's own names, unlike the first three sections,
            // whose ids carry an index into entries.
            for (int k = 0; k < names.size() && k < kMenuMembersPerSection; ++k)
                pack_menu.addItem (s * 10000 + k + 1, names[k], true, position_section == s && position_index == k);
            menu.addSubMenu (packs[(size_t) p]->pack_name, pack_menu, true,
                             icon != nullptr ? icon->createCopy() : nullptr, position_section == s);
        }
    }

    menu.addSeparator();
    menu.addItem (kSoundDesignId, "LOAM AUDIO Facebook...");
    menu.addSeparator();
    CustomPopupMenu options;
    options.addItem (kRevealId, "Reveal Presets Location...");
    if (n > 200)
    {
        options.addSeparator();
        options.addItem (kSubmenusOptionId, "Organize All Presets in Submenus", true, option_on);
    }
    options.addSeparator();
    options.addItem (kImportPacksId, "Import Pack(s) Manually...");
    menu.addSubMenu ("Options", options);

    const auto mods = KALB_GUI_SERVICES::get().modifier_keys();
    // The export and auto-save items appear only if a modifier key is down while the menu is being
    // built.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
    {
        menu.addSeparator();
        menu.addItem (kExportFavouritesId, "Export Favorite as Pack...", favourites >= 1);
        menu.addSeparator();
        menu.addItem (kAutoSaveId, "Start/Stop Auto Save Session...");
    }
    return std::move (menu);
}

// The result arrives through a callback, so nothing is selected yet when this returns. An empty
// list opens no menu.
void KALB_SG_SELECTOR::show_preset_menu()
{
    if (entries.isEmpty())
        return;
    auto menu = build_preset_menu();
    juce::Component::SafePointer<KALB_SG_SELECTOR> self (this);
    KALB_GUI_SERVICES::get().show_menu (menu, this, getWidth(), [self] (int result)
    {
        // The editor may have closed while the menu was open.
        if (self != nullptr)
            self->act_on_menu_result (result);
    });
}

// Handles the command ids first and treats any other positive id as a preset: it sets the position
// and current_index, then tells the parent. Zero or less means nothing was chosen.
void KALB_SG_SELECTOR::act_on_menu_result (int N)
{
    using namespace kalb_preset_menu;
    if (N <= 0)
        return;
    switch (N)
    {
        case kSoundDesignId: KALB_post_to_parent (*this, 5082); return;
        case kImportPacksId: KALB_post_to_parent (*this, 5081); return;
        case kExportFavouritesId: KALB_post_to_parent (*this, 5117); return;
        case kAutoSaveId: KALB_post_to_parent (*this, 5118); return;
        case kRevealId:
        {
            juce::String plugin;
            _get_path_VEXO_CURRENT_PLUGIN (plugin);
            KALB_GUI_SERVICES::get().reveal_file (juce::File (plugin + "Presets" + "/" + "INIT.txt"));
            return;
        }
        case kSubmenusOptionId:
        {
            const auto file = submenus_option_file();
            // Choosing the item while the option is on removes the file, otherwise the file is
            // created. Above 1400 presets it can only remove the file, and the menu stays
            // organised.
            if (entries.size() > 1400 || file.existsAsFile())
                file.deleteFile();
            else
                PresetText_replace_file (file, juce::String ("On\r\n"));
            return;
        }
        default: break;
    }
    // Reverses the id built for the menu: 20006 gives section 2 and index 5.
    const int s = (N - 1) / 10000, k = (N - 1) % 10000;
    set_position (s, k);
    // The section's name is not worked out here but at the next get_preset_section call.
    section_pending = true;
    if (s >= kPackSection)
    {
        // Cleared first because select_pack_name leaves current_index alone when it finds nothing;
        // without this the previous preset would seem to be the chosen one.
        current_index = -1;
        select_pack_name (s - kPackSection, k);
    }
    else
        current_index = k < entries.size() ? k : -1;
    // Position and index are set before the message goes out, so the parent finds the new choice
    // in place.
    KALB_post_to_parent (*this, command_id);
    repaint();
}

// Translates a place in a pack into an index into entries, by way of the relative name
// "pack/preset". A place out of range or a name without an entry changes nothing.
void KALB_SG_SELECTOR::select_pack_name (int pack, int k)
{
    if (pack < 0 || pack >= (int) packs.size() || k < 0 || k >= packs[(size_t) pack]->preset_names.size())
        return;
    const auto& wanted = packs[(size_t) pack]->preset_names[k];
    const auto prefix = packs[(size_t) pack]->pack_name + "/";
    // The pack's own preset: its relative name is the pack folder and the name.
    const int found = find_entry (prefix + wanted);
    if (found >= 0)
        current_index = found;
}

juce::String KALB_SG_SELECTOR::get_preset_section()
{
    // The name is rebuilt only after a menu choice has set the flag; other calls return the stored
    // one. If the section points past the packs, the old name stays but no longer counts as a
    // pack.
    if (section_pending)
    {
        section_pending = false;
        section_is_pack = false;
        if (position_section <= kSectionAll)
            section_name = "All Presets";
        else if (position_section == kSectionUser)
            section_name = "User";
        else if (position_section == kSectionFavourites)
            section_name = "Favorites";
        else if (position_section >= kPackSection && position_section - kPackSection < (int) packs.size())
        {
            section_name = packs[(size_t) (position_section - kPackSection)]->pack_name;
            section_is_pack = true;
        }
    }
    return section_name;
}

// Moves one preset forward or back within the current section, without wrapping at the ends. With
// no position yet it works in the section of all presets, and with no entries it only sends the
// parent a message for the direction.
void KALB_SG_SELECTOR::step_in_section (bool next)
{
    if (entries.isEmpty())
    {
        KALB_post_to_parent (*this, next ? 5126 : 5125);
        return;
    }
    const int count = entries.size();
    const int s = juce::jmax (0, position_section);
    if (s == kSectionAll)
    {
        // With a single preset the index stays put, but the message is still sent.
        if (count > 1)
        {
            // At either end the step stops here, before any message. From an index of -1, a step
            // forward leads to 0.
            if (next ? current_index >= count - 1 : current_index < 1)
                return;
            current_index += next ? 1 : -1;
        }
        set_position (kSectionAll, current_index);
        KALB_post_to_parent (*this, command_id);
        repaint();
        return;
    }
    if (s < kPackSection)
    {
        const int e = juce::jmax (0, position_index);
        const auto accepts = [this, s] (int d)
        {
            auto entry = entries[d];
            return check_if_tagged (entry, s, true) && entry.isNotEmpty();
        };
        int found = -1;
        if (next)
        {
            // Scans entries upwards from the one after the current position. At the end of the
            // list the start is held at the last entry, which is then tested again.
            for (int d = juce::jmin (e + 1, count - 1); d <= count - 1 && found < 0; ++d)
                if (accepts (d))
                    found = d;
        }
        else
        {
            for (int d = juce::jmax (0, e - 1); d >= 0 && found < 0; --d)
                if (accepts (d))
                    found = d;
        }
        // No tagged entry in that direction: position and current preset stay as they are and no
        // message is sent.
        if (found < 0)
            return;
        current_index = found;
        set_position (s, found);
        KALB_post_to_parent (*this, command_id);
        repaint();
        return;
    }
    const int p = s - kPackSection;
    if (p >= (int) packs.size())
        return;
    const int names = packs[(size_t) p]->preset_names.size();
    const int k = juce::jmax (0, position_index);
    int target;
    if (next)
    {
        target = k + 1;
        if (target >= names)
            return;
    }
    else
    {
        if (k < 1)
            return;
        // An index beyond the pack's end is pulled back first: with 5 names and k = 9 the target
        // is 4, the last one.
        target = juce::jmin (k, names) - 1;
    }
    select_pack_name (p, target);
    set_position (s, target);
    KALB_post_to_parent (*this, command_id);
    repaint();
}

// The cursor runs through 0 to 9999 and wraps both ways. Adding 9999 steps back by one without
// going negative, so 0 becomes 9999, which reads table slot 783. Going back repeats the numbers
// just passed, as long as the table is unchanged.
int KALB_SG_SELECTOR::random_step (bool forward)
{
    random_cursor = forward ? (random_cursor + 1) % 10000 : (random_cursor + 9999) % 10000;
    return random_table[(size_t) (random_cursor % 1024)];
}

// Picks a preset from the current section using the shared table cursor, so rolling back retraces
// the cursor's path. The result depends on the section and its size at that moment.
void KALB_SG_SELECTOR::dice_step (bool forward)
{
    if (entries.isEmpty())
    {
        KALB_post_to_parent (*this, 5127);
        return;
    }
    const int s = juce::jmax (0, position_section);
    if (s == kSectionAll)
    {
        // The roll may land on the preset already current; the message is sent all the same.
        current_index = random_step (forward) % entries.size();
        set_position (kSectionAll, current_index);
        repaint();
        KALB_post_to_parent (*this, command_id);
        return;
    }
    if (s < kPackSection)
    {
        const auto members = section_members (s);
        // With fewer than two members there is nothing else to roll to, and the cursor does not
        // move.
        if (members.size() < 2)
            return;
        // The number selects a place among the members, which in turn holds the index into
        // entries: for members 3, 8 and 12 the number 7 gives 7 % 3 = 1, so entry 8.
        int pick = members[(size_t) (random_step (forward) % (int) members.size())];
        // The table holds 1024 numbers: a full round that keeps hitting the current preset ends.
        for (int tries = 0; pick == current_index && tries < 10000; ++tries)
            pick = members[(size_t) (random_step (forward) % (int) members.size())];
        if (pick == current_index)
            return;
        current_index = pick;
        set_position (s, pick);
        KALB_post_to_parent (*this, command_id);
        repaint();
        return;
    }
    const int p = s - kPackSection;
    if (p >= (int) packs.size() || packs[(size_t) p]->preset_names.isEmpty())
        return;
    // Within a pack the roll is not repeated if it hits the current preset. The empty-pack check
    // above also keeps this remainder from dividing by zero.
    const int k = random_step (forward) % packs[(size_t) p]->preset_names.size();
    select_pack_name (p, k);
    set_position (s, k);
    KALB_post_to_parent (*this, command_id);
    repaint();
}
