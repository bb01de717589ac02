#pragma once

#include "shell/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

/// The preset selector of the preset bar. Mode 1 is the toggle the settings panel uses; the
/// selector's list modes record their calls until the preset browser replaces them.
class KALB_SG_SELECTOR : public juce::Component, public POST_COMMAND
{
public:
    KALB_SG_SELECTOR (int id, int mode);
    ~KALB_SG_SELECTOR() override;

    /// Adds an entry: its text and a suffix.
    void add_selection (const juce::String& text, const juce::String& suffix);
    /// Empties the list of entries.
    void clear_selections();
    /// The section shown: "All Presets", or the pack's name while a pack is shown (sets `pack_shown`).
    juce::String get_preset_section();
    /// Selects the entry of `name` (a preset of a pack is "pack/preset").
    void set_current_selection_from_preset_name (juce::String name);
    /// Shows `name` at once; true when the list must be refreshed to hold it.
    bool set_Displayed_preset_when_not_refreshed_yet (juce::String& name);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    const int command_id;
    const int mode;
    juce::StringArray entries;          ///< entry texts (entry 0 is a toggle's label)
    bool on = false;                    ///< a toggle's on state
    int help_index = -1;                ///< hover help index, -1 none
    bool hovered = false;
    bool modified = false;              ///< the asterisk before the preset name
    bool pack_shown = false;            ///< a pack is shown
    juce::String section { "All Presets" }; ///< the section the list shows
    juce::String current_selection;     ///< the selected entry
    juce::String displayed_name;        ///< the name shown before the list holds it
    bool engine_running = false;
    bool arrow_engine_running[2] = {};  ///< the engine-running marks of the two arrow buttons
};
