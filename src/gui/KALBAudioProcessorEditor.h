#pragma once

#include "shell/COMMAND_POST.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class KALBAudioProcessor;
class fast_Bezier;

/// The plug-in window. It pumps the command rings on a 1 ms timer, watches for stalled audio and
/// drives an idle engine. The main window and the panels it hosts are added with the front panel.
class KALBAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer, public POST_COMMAND
{
public:
    explicit KALBAudioProcessorEditor (KALBAudioProcessor& processor);
    ~KALBAudioProcessorEditor() override;

    /// One tick: the editor pump, then an idle drive when audio has stalled for over a second.
    void timerCallback() override;

    /// The editor pump; true while the last audio block came no more than 1000 ms ago.
    bool COMMAND_RING_Main_POST_Routine_GUI();
    /// Executes the engine's posts in the editor and gathers the editor's own posts.
    void COMMAND_send_and_get_All_POST();
    /// Frees a record with the payload its code owns.
    static void COMMAND_POST_delete (COMMAND_POST** slot) { COMMAND_POST_free (slot); }

    /// The editor's own copy of the curve table (owned).
    void take_curve_table (fast_Bezier* table);
    fast_Bezier* get_curve_table() const { return curve_table.get(); }
    /// The chain's device name (128 bytes at most).
    void set_device_name (const char* name);
    const char* get_device_name() const { return device_name; }
    /// Applies preference `index` (0..23) to the editor's panels.
    void set_Preference (int index, bool value);
    bool get_Preference (int index) const { return index >= 0 && index < 24 && preferences[index]; }

    /// Records the engine's posts that reached the editor, by code (for the panels to come).
    int get_received_count (int code) const;

    void paint (juce::Graphics& g) override;

private:
    KALBAudioProcessor& kalb;
    std::vector<COMMAND_POST*> incoming, outgoing, overflow;
    juce::int64 last_block_count_seen = -1;
    int watchdog_ticks = 0;
    juce::uint32 last_idle_drive = 0;
    int last_posted_height = -1;
    std::unique_ptr<fast_Bezier> curve_table;
    char device_name[128] = {};
    bool preferences[24] = {};
    int received_counts[566 - 502 + 1] = {}; ///< engine posts seen, by code 502..566

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KALBAudioProcessorEditor)
};
