#include "gui/KALB_EDITOR_OPEN.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "files/Preferences.h"
#include "gui/KALBAudioProcessorEditor.h"
#include "gui/KALB_GUI_MAIN.h"
#include "modulation/fast_Bezier.h"
#include "shell/KALBAudioProcessor.h"

// The shell only declares its editor: the editor's side makes it, so the shell includes no editor header.
juce::AudioProcessorEditor* KALBAudioProcessor::createEditor()
{
    return KALB_open_editor (*this);
}

juce::AudioProcessorEditor* KALB_open_editor (KALBAudioProcessor& processor)
{
    auto* editor = new KALBAudioProcessorEditor (processor);

    const std::lock_guard<std::recursive_mutex> lock (processor.get_engine_lock());
    if (processor.root_chain != nullptr)
        processor.root_chain->SG_mark_all_for_resend();

    editor->take_curve_table (new fast_Bezier (*processor.bezier_table));

    auto* main = editor->get_main_window();
    if (main != nullptr)
    {
        // A list the engine kept from an earlier editor spares reading the cache file.
        auto& cache = *main->preset_bar->cache_manager;
        if (processor.preset_infos != nullptr && ! processor.preset_infos->isEmpty())
            cache.presets = *processor.preset_infos;
        else
        {
            if (cache.presets.isEmpty())
                cache.loadCache();
            processor.preset_infos = std::make_shared<const juce::Array<PresetInfo>> (cache.presets);
        }
        cache.cacheChanged = false;
    }

    int restored_height = 0;
    if (processor.root_chain != nullptr)
    {
        auto& root = *processor.root_chain;
        juce::String name = root.preset_name;
        if (root.host_state_name_set)
        {
            processor.editor_height = root.host_state_height;
            name = root.host_state_name;
        }
        root.value_lock_mode = processor.value_lock_mode;
        editor->set_device_name (root.device_name);
        processor.preset_info_pending = true;
        if (main != nullptr)
        {
            main->preset_bar->set_PRESET (name, root.preset_modified, root.preset_flag_1, root.preset_flag_2,
                                          root.preset_number, processor.value_lock_mode + 1, false, root.preset_favourite);
            for (int k = 0; k < 4; ++k)
                main->front_panel->VALUE_LOCK_MARKS[k] = processor.value_lock_mode == k;
            main->front_panel->FIRST_PRESET_FLAG = root.preset_flag_1;
        }
        // A restored height is sized like a saved one: the width follows the window's ratio.
        if (processor.editor_height != 0)
            editor->restore_host_height (processor.editor_height);
        if (root.host_state_name_set)
            restored_height = processor.editor_height;
        root.Wake_Up_GUI();
    }

    for (int i = 0; i < KALB_PREFERENCE_COUNT; ++i)
    {
        const bool value = processor.get_VEXO_Preference (i);
        if (main != nullptr)
        {
            main->preset_bar->set_toggle (i, value);
            main->route_preference (i, value, false);
        }
    }

    // The shape editor the engine holds open, or the one the last window closed on, shows again.
    processor.show_open_shape_editor();

    if (processor.root_chain != nullptr)
        processor.root_chain->resend_MASTER_VEXO_LOCK_WH_INFO (true, false);

    processor.COMMAND_RING_Main_POST_Routine_ENGINE (false);
    editor->timerCallback();
    // A closed editor's last height report, executed by the pump above, must not undo the height
    // that the restored state brought (the new editor counts that one as reported).
    if (restored_height != 0)
        processor.editor_height = restored_height;
    if (main != nullptr)
        main->front_panel->update_VISUAL_DST_SRC();

    processor.___POST (false, kPostKnobUndoState, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, -1,
                       processor.knob_undo.get_undo_count(), processor.knob_undo.get_redo_count(), nullptr,
                       nullptr);
    return editor;
}
