// The preset selector's name entry, its entry texts and the tag rules.

#include "gui/KALB_SG_SELECTOR.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "gui/presets/PresetCacheManager.h"

// Turns list entries into shown names and lets the user type a name to save under. An entry is an
// optional folder, a name and a tag in the last parentheses, which carries the favourite mark and
// decides the sections it belongs to. For a save, Set_Edit_Name_For_Save opens name_label on the
// current name and labelTextChanged hands the edited text to User_entered_Text. That stores the
// cleaned entered_name before posting 5255 to the parent.
mylabel::~mylabel() = default;

void mylabel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // The label neither takes the text nor closes: the selector decides.
    returned_text = editor.getText();
    KALB_post_to_parent (*this, 5107);
}

juce::String KALB_SG_SELECTOR::get_Current_Selected_char() const
{
    if (unlisted_name.isNotEmpty())
        return unlisted_name;
    if (entries.isEmpty() || current_index < 0)
        return displayed_name;
    if (current_index >= entries.size())
        return {};
    const auto& entry = entries[current_index];
    if (mode == 3 && current_index <= 109999)
    {
        // Cutting at the last "(" keeps a name's own parentheses: "Bass (old)(A01)" gives "Bass
        // (old)".
        const int open = entry.lastIndexOfChar ('(');
        return open >= 0 ? entry.substring (0, open) : entry;
    }
    return entry;
}

bool KALB_SG_SELECTOR::set_Displayed_preset_when_not_refreshed_yet (juce::String& name)
{
    section_is_pack = false;
    if (name.contains ("/"))
    {
        // The bare name goes back to the caller through the reference: "Pack/Bass" leaves
        // section_name "Pack" and name "Bass".
        section_name = name.upToLastOccurrenceOf ("/", false, false);
        name = name.fromLastOccurrenceOf ("/", false, false);
        section_is_pack = true;
    }
    // The old name is needed for the comparison below; with no entries the displayed one is kept,
    // otherwise the selection supplies it.
    if (! (entries.isEmpty() && displayed_name.isNotEmpty()))
        displayed_name = get_Current_Selected_char();
    const bool differed = displayed_name != name;
    displayed_name = name;
    repaint();
    return differed;
}

void KALB_SG_SELECTOR::set_current_selection_from_preset_name (juce::String name)
{
    if (entries.isEmpty())
    {
        displayed_name = name;
        repaint();
        return;
    }
    // The full relative name picks the entry: "Bass" never selects "Big Bass" or "Pack/Bass".
    const int found = find_entry (name);
    if (found < 0)
        return;
    current_index = found;
    name_entered = false;
    repaint();
}

void KALB_SG_SELECTOR::set_is_favorite_and_kind (int index, bool favourite, juce::String& old_entry,
                                                 juce::String& new_entry, juce::String& path_out, int)
{
    if (index == -1)
        index = current_index;
    if (index < 0 || index >= entries.size())
        return;
    const auto entry = entries[index];
    // The three strings are appended to, so they must arrive empty: old_entry has to equal the
    // whole entry for the replacement at the end to match.
    old_entry << entry;
    const int open = entry.lastIndexOfChar ('(');
    path_out << (open >= 0 ? entry.substring (0, open) : entry);
    const int close = entry.lastIndexOfChar (')');
    if (open >= 0 && close > open)
    {
        auto tag = entry.substring (open + 1, close);
        if (tag.length() != 3)
            return;
        // Only the third character changes: "Pack/Bass(B10)" made a favourite becomes
        // "Pack/Bass(B11)".
        tag = tag.substring (0, 2) + (favourite ? "1" : "0");
        new_entry << path_out << "(" << tag << ")";
    }
    else
        new_entry << path_out << (favourite ? "(A01)" : "(A00)");
    entries.set (index, entry.replace (old_entry, new_entry));
}

bool KALB_SG_SELECTOR::check_if_tagged (juce::String& entry, int section, bool strip_folder)
{
    if (section == kSectionUser && entry.startsWith ("INIT"))
        return false;
    juce::String name, tag;
    // The caller's entry loses its tag whatever the answer will be; cutting the entry itself keeps
    // the spaces that PresetTag_split trims from the name.
    if (PresetTag_split (entry, name, tag))
        entry = entry.substring (0, entry.lastIndexOfChar ('('));
    if (strip_folder && entry.contains ("/"))
        entry = entry.fromLastOccurrenceOf ("/", false, false);
    if (section == kSectionAll)
        return true;
    if (tag.length() != 3)
        return false;
    if (section == kSectionUser)
        return tag[1] == '1';
    if (section == kSectionFavourites)
        return tag[2] == '1';
    // Sections 3 to 10 stand for the letters A to H: section 5 gives 'A' + 2, so "Bass(C01)"
    // belongs to it.
    if (section >= 3 && section <= 10)
        return tag[0] == (juce::juce_wchar) ('A' + section - 3);
    return false;
}

bool KALB_SG_SELECTOR::get_File_Save_As_Text (juce::String& out)
{
    const auto name = shown_name.isNotEmpty() ? shown_name : displayed_name;
    if (section_is_pack)
    {
        out = get_preset_section() + "/" + name;
        return true;
    }
    out = name;
    return false;
}

juce::String KALB_SG_SELECTOR::clean_typed_name (const juce::String& text)
{
    juce::String cleaned;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            continue;
        // Dropping the separators keeps a typed name from pointing into another folder:
        // "Big/Bass?" becomes "BigBass".
        if (juce::String ("\\/:*?|<>\"").containsChar (c))
            continue;
        cleaned += juce::String::charToString (c);
    }
    return cleaned;
}

void KALB_SG_SELECTOR::Set_Edit_Name_For_Save()
{
    if (mode != 3 || name_label == nullptr)
        return;
    const auto mods = KALB_GUI_SERVICES::get().modifier_keys();
    if (mods.isShiftDown() || mods.isAltDown())
    {
        KALB_post_to_parent (*this, mods.isAltDown() ? 5256 : 5257);
        return;
    }
    name_label->setVisible (true);
    name_label->toFront (false);
    auto text = get_Current_Selected_char();
    if (text.contains ("/"))
        text = text.fromLastOccurrenceOf ("/", false, false);
    // The label is visible by now, so a notification would pass the check in labelTextChanged and
    // count as typed text.
    name_label->setText (text, juce::dontSendNotification);
    name_label->showEditor();
    startTimer (40);
    repaint();
}

void KALB_SG_SELECTOR::User_entered_Text (juce::String& text)
{
    if (mode != 3 || name_label == nullptr)
        return;
    entered_name = clean_typed_name (text).trim();
    // Passing true discards the editor's contents, so closing it does not report a second text
    // change.
    name_label->hideEditor (true);
    name_label->setVisible (false);
    repaint();
    if (entered_name.isEmpty())
    {
        KALB_GUI_SERVICES::get().show_box ("Preset Name too Short",
                                           "Preset Name is too short. Please enter at least 1 character.");
        repaint();
        return;
    }
    KALB_post_to_parent (*this, 5255);
}

void KALB_SG_SELECTOR::labelTextChanged (juce::Label* label)
{
    if (label == nullptr || label != name_label.get() || ! label->isVisible())
        return;
    auto text = label->getText();
    User_entered_Text (text);
}
