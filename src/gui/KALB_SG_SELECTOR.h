#pragma once

#include "messages/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

/// The previous / next arrow (kind 0) and the dice (kind 1) of a selector.
class KALB_SG_SELECTOR_ARROW : public juce::Component
{
public:
    KALB_SG_SELECTOR_ARROW (int kind, bool points_right);
    ~KALB_SG_SELECTOR_ARROW() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool points_right = false;
    int kind = 0;
    bool hover = false, pressed = false;
    juce::Path left_path, right_path;
};

/// The label that takes a typed preset name: return posts 5107 to the selector and keeps the editor open.
class mylabel : public juce::Label
{
public:
    using juce::Label::Label;
    ~mylabel() override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    juce::String returned_text;
};

/// One preset pack found in a sub-folder of the Presets folder.
struct PRESET_PACK
{
    /// Claims an unclaimed record; otherwise accepts `preset` (once, ignoring case) when `name`
    /// equals the pack's name ignoring case.
    bool blind_add_preset (const juce::String& name, const juce::String& folder, const juce::String& preset);

    bool claimed = false;
    juce::String pack_name;
    juce::String pack_folder;
    juce::StringArray preset_names;
};

/// The selector: mode 0 a list with arrows, mode 1 the settings toggle, mode 3 the preset selector
/// with its menu, arrows, dice and name entry. Changes post `command_id` to the parent.
class KALB_SG_SELECTOR : public juce::Component,
                         public POST_COMMAND,
                         public juce::Label::Listener,
                         public juce::Timer
{
public:
    /// Menu sections: all presets, user presets, favourites; packs from kPackSection on.
    static constexpr int kSectionAll = 0, kSectionUser = 1, kSectionFavourites = 2, kPackSection = 11;
    /// A section's menu lists this many members; the rest are reached by arrows and dice.
    static constexpr int kMenuMembersPerSection = 9999;

    KALB_SG_SELECTOR (int id, int mode);
    ~KALB_SG_SELECTOR() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void handleCommandMessage (int code) override;
    void labelTextChanged (juce::Label* label) override;
    void timerCallback() override;

    /// Appends text + suffix to the list (mode 3: suffix "(" + tag + ")").
    void add_selection (const juce::String& text, const juce::String& suffix);
    /// Empties the list of entries.
    void clear_selections();
    /// The current entry: mode 3 without its tag (the relative path); `displayed_name` without one.
    juce::String get_Current_Selected_char() const;
    /// Shows `name` (a pack preset "pack/preset"); true when the list must be rebuilt to hold it.
    bool set_Displayed_preset_when_not_refreshed_yet (juce::String& name);
    /// Selects the entry whose relative name is `name`, exactly, else ignoring case.
    void set_current_selection_from_preset_name (juce::String name);
    /// Re-tags entry `index` (-1 the current one) with the favourite mark; see the preset bar's star.
    void set_is_favorite_and_kind (int index, bool favourite, juce::String& old_entry, juce::String& new_entry,
                                   juce::String& path_out, int);
    /// Index of the entry whose relative name equals `name`, exactly, else ignoring case; -1 none.
    int find_entry (const juce::String& name) const;

    // -- the preset menu and section navigation
    /// Builds and shows the menu; the choice arrives later (nothing while the list is empty).
    void show_preset_menu();
    /// Builds the menu without showing it.
    juce::PopupMenu build_preset_menu();
    /// Acts on a menu result (0 or less: nothing).
    void act_on_menu_result (int result);
    /// The current section's name; brings it up to date after a menu choice.
    juce::String get_preset_section();
    /// Previous / next in the current section.
    void step_in_section (bool next);
    /// A dice step forward or backward in the current section.
    void dice_step (bool forward);
    /// The entry indices of a section 0..2 (all, user, favourites) in list order.
    std::vector<int> section_members (int section) const;
    /// Sets `position` from a section and its index.
    void set_position (int section, int index);
    /// Puts the packs in the menu's order (by name, ignoring case).
    void sort_packs();
    /// After the list was rebuilt: the current section's place of the entry now selected
    /// (in a pack, its index among the pack's names; none when the pack does not hold it).
    void follow_selection (int entry);

    // -- name entry and tags
    /// Opens the name entry (or posts 5256 / 5257 when Alt / Shift is held).
    void Set_Edit_Name_For_Save();
    /// Cleans a typed name and posts 5255, or shows the "too short" box.
    void User_entered_Text (juce::String& text);
    /// Whether `entry` belongs to `section`; reduces `entry` to its name (without folder when asked).
    static bool check_if_tagged (juce::String& entry, int section, bool strip_folder);
    /// The relative save name of the shown preset; true when it lies in a pack.
    bool get_File_Save_As_Text (juce::String& out);
    /// A typed name without the characters a file name cannot hold and without control characters.
    static juce::String clean_typed_name (const juce::String& text);

    int help_index = -1;
    juce::Typeface::Ptr ui_typeface;
    juce::Random random;
    std::array<int, 1024> random_table {};
    int random_cursor = 0;
    juce::String entered_name;
    juce::String section_name { "All Presets" };
    bool section_is_pack = false;
    juce::String shown_name;
    bool section_pending = false;
    std::unique_ptr<mylabel> name_label;
    juce::StringArray entries;
    int current_index = -1;
    int position = -1;          ///< section x 10000 + index, for indices below 10000 (-1 none)
    int position_section = -1;  ///< the section of the current selection (-1 none)
    int position_index = -1;    ///< its index in that section (entries, or the pack's names)
    const int command_id;
    const int mode;
    bool hover = false;
    bool modified = false;
    bool on = false;            ///< mode 1: the toggle's state
    bool name_entered = false;
    juce::String displayed_name;
    /// The relative name of a preset that sounds but has no entry (deleted after it was loaded):
    /// shown and taken as the current name in place of the current entry until cleared.
    juce::String unlisted_name;
    std::unique_ptr<KALB_SG_SELECTOR_ARROW> dice_button;
    std::vector<std::unique_ptr<PRESET_PACK>> packs;
    std::unique_ptr<KALB_SG_SELECTOR_ARROW> left_arrow, right_arrow;
    bool engine_running = false;
    bool arrow_engine_running[2] = {};

private:
    void select_pack_name (int pack, int k);
    int random_step (bool forward);
    void paint_preset (juce::Graphics& g);
    void paint_list (juce::Graphics& g);
    void paint_toggle (juce::Graphics& g);
};
