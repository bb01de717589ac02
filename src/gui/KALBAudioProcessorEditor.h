#pragma once

#include "gui/KALB_FONTS.h"
#include "messages/COMMAND_POST.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class KALBAudioProcessor;
class KALB_GUI_MAIN;
class fast_Bezier;

/// The plug-in window. It keeps a fixed aspect ratio from the template's panel proportion, restores
/// the height last used, pumps the command rings on a 1 ms timer (refusing re-entry), drives an idle
/// engine, hands the engine-running state to its panels, reports height changes and accepts dropped
/// update packages, preset packs and presets. Only the pump, the idle drive, createEditor and the
/// destructor's collection of the engine's posts call into the engine, each under the engine lock.
class KALBAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Timer,
                                 public juce::FileDragAndDropTarget,
                                 public POST_COMMAND
{
public:
    explicit KALBAudioProcessorEditor (KALBAudioProcessor& processor);
    ~KALBAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /// One tick: the pump, an idle drive when audio has stalled, the first panel values, the
    /// engine-running mark and the height report. A tick entered from inside a tick returns at once.
    void timerCallback() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    /// The four drop tests: update number 101..199 or -1; pack name, preset name or MIDI path, or empty.
    int is_VEXO_Update (const juce::StringArray& files) const;
    juce::String is_VEXO_Preset_Pack (const juce::StringArray& files) const;
    juce::String is_VEXO_Preset (const juce::StringArray& files) const;
    juce::String is_MIDI_Groove (const juce::StringArray& files) const;

    /// The editor pump; true while the last audio block came no more than 1000 ms ago.
    bool COMMAND_RING_Main_POST_Routine_GUI();
    /// Executes the engine's posts in the editor and gathers the components' posts.
    void COMMAND_send_and_get_All_POST();
    /// Frees a record with the payload its code owns.
    static void COMMAND_POST_delete (COMMAND_POST** slot) { COMMAND_POST_free (slot); }

    /// The editor's own copy of the curve table (owned); handed to the main window.
    void take_curve_table (fast_Bezier* table);
    fast_Bezier* get_curve_table() const { return curve_table.get(); }
    /// The chain's device name (127 bytes at most, whole characters).
    void set_device_name (const char* name);
    const char* get_device_name() const { return device_name; }
    /// A height from the host state: sized as a saved height is (the width follows the ratio) and
    /// remembered as already reported.
    void restore_host_height (int height);

    /// The aspect ratio of a panel proportion: 2000 / (2000 / proportion + 68).
    static double aspect_ratio_for (float proportion);
    /// The width of the tallest of the screen areas (400 when none, or 400 or less).
    static int reference_width (const juce::Array<juce::Rectangle<int>>& areas);
    /// The initial size for a reference width, aspect ratio and saved height (0: none).
    static juce::Rectangle<int> initial_size (int wt, double aspect, int saved_height);
    /// The saved height read from "last_resized_H.txt" (0 when missing or invalid).
    static int read_saved_height();

    KALB_GUI_MAIN* get_main_window() const { return main_window.get(); }
    bool is_engine_running() const { return engine_running; }
    int get_last_posted_height() const { return last_posted_height; }
    double get_aspect_ratio() const { return aspect; }
    juce::ComponentBoundsConstrainer* get_size_constrainer() const { return size_constrainer.get(); }

private:
    void drive_idle_engine();
    /// Notes whether the idle engine shows anything: any change resets `quiet_drives`.
    void note_idle_activity();
    /// One pass over the rings: the engine's posts executed, the components' posts sent.
    void exchange_rings();
    void copy_initial_panel_values();
    void hand_out_engine_running();
    void report_height();
    void install_update (const juce::File& package);
    void copy_and_load_preset (const juce::File& source);
    void clear_drop_indication();

    KALBAudioProcessor& kalb;                            ///< plugin_processor
    juce::SharedResourcePointer<KALB_LOOK_AND_FEEL> look_and_feel;
    std::unique_ptr<KALB_GUI_MAIN> main_window;
    std::vector<COMMAND_POST*> incoming, outgoing, overflow;
    float panel_proportion = 6.5f;
    double aspect = 1.0;
    std::unique_ptr<fast_Bezier> curve_table;
    std::unique_ptr<juce::ComponentBoundsConstrainer> size_constrainer;
    int last_posted_height = 0;
    bool engine_running = false;
    juce::uint32 last_idle_drive = 0;
    /// Idle drives in a row after which, with nothing on the panel changing and no command sent,
    /// the engine is driven every `kQuietDriveMs` instead of every 11 ms: its blocks then only
    /// repeat values nobody sees. Any change, command or shape editor brings the 11 ms back.
    static constexpr int kQuietDrives = 45;
    static constexpr int kQuietDriveMs = 100;
    int quiet_drives = 0;  ///< idle drives since the engine last showed a change
    int commands_sent = 0; ///< records sent to the engine since the last look

    juce::int64 last_block_count_seen = -1;
    int watchdog_ticks = 0;
    char device_name[128] = {};
    bool in_tick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KALBAudioProcessorEditor)
};
