// The engine's commands of presets, preferences, host state, the front panel and the master-knob
// history, and the lookup every shape generator command starts with.

#include "shell/KALBAudioProcessor.h"
#include "engine/chain/HostParamWriter.h"
#include "engine/chain/KALB_HOST_PARAM.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "modulation/SG.h"
#include "files/DataFolders.h"
#include "shell/PresetLoader.h"
#include "files/Preferences.h"

#include <algorithm>
#include <cstring>

namespace
{
// Texts of the save replies are cut to the editor's 512-byte buffers.
constexpr int kReplyTextSize = 512;

juce::String text_of (const COMMAND_POST& record)
{
    return record.text != nullptr ? juce::String::fromUTF8 (record.text) : juce::String();
}

/// The folder a save of `record` names in the file's tail and in its reply: a pack preset's folder
/// (f0 > 0.5), else the payload's text.
juce::String dispatch_save_folder (const COMMAND_POST& record, const juce::File& target, const char* payloadText)
{
    if (record.f0 > 0.5f)
        return target.getParentDirectory().getFileName() + "/";
    if (payloadText != nullptr)
        return juce::String::fromUTF8 (payloadText);
    return {};
}
} // namespace

bool KALBAudioProcessor::hand_file_command_to_loader (COMMAND_POST* record)
{
    if (! file_commands_to_loader || preset_loader == nullptr || root_chain == nullptr || record == nullptr)
        return false;
    if (record->code == kCommandPresetSave && record->text == nullptr)
        return false; // nothing to save: the dispatcher marks it handled
    // A pack preset's folder comes from its path; any other's from the payload, which the editor
    // owns: the loader gets a copy of its text.
    const char* payloadText = record->code == kCommandPresetSave && record->f0 <= 0.5f
                                  ? static_cast<const char*> (record->payload)
                                  : nullptr;
    // The record is the loader's from the moment it is handed over: everything is set before.
    void* const payload = record->payload;
    if (record->code == kCommandPresetSave)
        record->payload = nullptr;
    record->pending = false;
    if (preset_loader->post_job (record, payloadText))
        return true;
    record->pending = true;
    record->payload = payload;
    return false;
}

void KALBAudioProcessor::run_file_command (KALB_PRESET_LOADER& loader, COMMAND_POST& record, const char* payloadText)
{
    if (record.code == kCommandPreference)
    {
        if (record.i0 < 0 || record.i0 >= KALB_PREFERENCE_COUNT)
            return;
        const bool value = record.i1 == 1;
        const auto write = prepare_VEXO_Preference (record.i0, value, record.text);
        write_VEXO_Preference (write);
        std::unique_lock<std::recursive_mutex> lock;
        loader.lock_between_blocks (lock);
        apply_VEXO_Preference (record.i0, value, write.posted);
        return;
    }
    if (record.code != kCommandPresetSave || record.text == nullptr)
        return;

    const juce::String path = text_of (record);
    const juce::File target (path);
    char folderText[kReplyTextSize] = {};
    dispatch_save_folder (record, target, payloadText).copyToUTF8 (folderText, sizeof (folderText));
    // The save rewrites the path buffer it is given, so it gets a copy of its own; a path that does
    // not fit it whole, or names a file the preset bar cannot name, is refused like a failed save.
    const bool allowed = KALB_is_preset_save_path (record.text);
    char buffer[kReplyTextSize] = {};
    if (allowed)
        std::strncpy (buffer, record.text, sizeof (buffer) - 1);

    // The tree is read under the engine lock, between two blocks; the file is written without it.
    Engine_FX_Chain::PresetSave save;
    {
        std::unique_lock<std::recursive_mutex> lock;
        loader.lock_between_blocks (lock);
        last_saved_preset_path = juce::String::fromUTF8 (buffer);
        last_saved_preset_folder = juce::String::fromUTF8 (folderText);
        if (root_chain != nullptr && allowed)
            save = root_chain->Capture_VEXO_Preset (buffer, record.i0 == 1, folderText, record.i1 == 1);
    }
    const bool written = Engine_FX_Chain::Write_VEXO_Preset (save);

    std::unique_ptr<KALB_MIDI_PRESET_TABLE> table;
    if (written && record.i2 != 1)
    {
        table = std::make_unique<KALB_MIDI_PRESET_TABLE>();
        table->rebuild (get_midi_preset_folder());
    }
    const juce::String name = (record.f0 > 0.5f ? juce::String::fromUTF8 (folderText) : juce::String())
                              + target.getFileNameWithoutExtension();

    std::unique_lock<std::recursive_mutex> lock;
    loader.lock_between_blocks (lock);
    if (! written)
    {
        ___POST (false, kPostPresetSaved, false, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, nullptr,
                 COMMAND_POST_copy_text (path.toRawUTF8(), kReplyTextSize));
        return;
    }
    if (table == nullptr)
        return;
    if (name.isNotEmpty())
        ___POST (false, kPostPresetShown, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr,
                 COMMAND_POST_copy_text (name.toRawUTF8(), kReplyTextSize));
    midi_preset_table = *table;
    if (path.isNotEmpty())
        ___POST (false, kPostPresetSaved, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr,
                 COMMAND_POST_copy_text (path.toRawUTF8(), kReplyTextSize));
}

SG* KALBAudioProcessor::COMMAND_find_SG (const COMMAND_POST& record)
{
    if (root_chain == nullptr || root_chain->SG_LIST == nullptr || record.id1 < 0 || record.id3 < 0
        || record.id3 >= (int) root_chain->SG_LIST->size())
        return nullptr;
    return root_chain->get_SG (record.id0, record.id1, record.id2, record.id3);
}

SG* KALBAudioProcessor::COMMAND_find_target_SG()
{
    COMMAND_POST target;
    target.id0 = shape_editor_rack;
    target.id1 = shape_editor_level;
    target.id2 = 0;
    target.id3 = shape_editor_generator;
    return COMMAND_find_SG (target);
}

bool KALBAudioProcessor::COMMAND_alt_key_down() const
{
    return juce::ModifierKeys::currentModifiers.isAltDown();
}

bool KALBAudioProcessor::COMMAND_save_preset (const char* path, bool firstFlag, const char* folder, bool favourite)
{
    // Only a file the preset bar can name, and only whole: below the Presets folder, or an export
    // on the desktop.
    if (! KALB_is_preset_save_path (path))
        return false;
    // The save rewrites the path buffer it is given, so it gets a copy of its own.
    char buffer[kReplyTextSize] = {};
    std::strncpy (buffer, path, sizeof (buffer) - 1);
    last_saved_preset_path = juce::String::fromUTF8 (buffer);
    last_saved_preset_folder = folder != nullptr ? juce::String::fromUTF8 (folder) : juce::String();
    return root_chain != nullptr && root_chain->Save_VEXO_Preset (buffer, firstFlag, folder, favourite);
}

void KALBAudioProcessor::COMMAND_set_host_morph_value (int position, float value)
{
    // Every float parameter published for that master knob follows the editor's value.
    if (host_params != nullptr)
        for (auto* record : *host_params)
            if (record != nullptr && record->master_position == position && record->float_parameter != nullptr)
                KALB_HOST_PARAM_WRITER::set (*record, juce::jlimit (0.0f, 1.0f, value));
    last_host_morph_position = position;
    last_host_morph_value = value;
}

void KALBAudioProcessor::COMMAND_execute_engine_command (COMMAND_POST& record)
{
    switch (record.code)
    {
        case kCommandPreference:
            set_VEXO_Preference (record.i0, record.i1 == 1, record.text);
            break;

        case kCommandPresetLoad:
        {
            // The bar's reading of the preset goes with the pending load; the file is the fallback.
            auto* read_ahead = static_cast<juce::XmlElement*> (record.payload2);
            if (root_chain == nullptr || record.text == nullptr)
                break; // the record frees it
            record.payload2 = nullptr;
            request_preset_change (record.text, read_ahead);
            updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
            KNOB_UNDO_clear();
            break;
        }

        case kCommandPresetSave:
        {
            if (root_chain == nullptr || record.text == nullptr)
                break;
            const juce::String path = text_of (record);
            const juce::File target (path);
            // A pack folder's preset carries its folder's name in the file's tail and in the reply.
            const juce::String folder = dispatch_save_folder (record, target, static_cast<const char*> (record.payload));
            char folderText[kReplyTextSize] = {};
            folder.copyToUTF8 (folderText, sizeof (folderText));

            const bool written = COMMAND_save_preset (record.text, record.i0 == 1, folderText, record.i1 == 1);
            if (! written)
            {
                // The editor says so; its list and cache stay as they were.
                ___POST (false, kPostPresetSaved, false, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, nullptr,
                         COMMAND_POST_copy_text (path.toRawUTF8(), kReplyTextSize));
                break;
            }
            if (record.i2 != 1)
            {
                // The reply names a pack preset with its folder, any other by its file name.
                const juce::String name = (record.f0 > 0.5f ? juce::String::fromUTF8 (folderText) : juce::String())
                                          + target.getFileNameWithoutExtension();
                if (name.isNotEmpty())
                    ___POST (false, kPostPresetShown, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr,
                             COMMAND_POST_copy_text (name.toRawUTF8(), kReplyTextSize));
                ACTIVATOR_STORE_ALL_TEXTS();
                if (path.isNotEmpty())
                    ___POST (false, kPostPresetSaved, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr,
                             COMMAND_POST_copy_text (path.toRawUTF8(), kReplyTextSize));
            }
            break;
        }

        case kCommandPresetList:
        {
            auto* holder = static_cast<PresetListHolder*> (record.payload);
            if (holder != nullptr && holder->list != nullptr && ! holder->list->isEmpty())
                std::swap (preset_infos, holder->list); // the former list leaves with the holder
            delete holder;
            record.payload = nullptr;
            break;
        }

        case kCommandPresetName:
            if (root_chain != nullptr && record.text != nullptr)
                root_chain->preset_name = text_of (record);
            break;
        case kCommandPresetFlag1:
            if (root_chain != nullptr)
                root_chain->preset_flag_1 = record.i0 == 1;
            break;
        case kCommandPresetFlag2:
            if (root_chain != nullptr)
                root_chain->preset_flag_2 = record.i0 == 1;
            break;
        case kCommandPresetNumber:
            if (root_chain != nullptr)
                root_chain->preset_number = record.i0;
            break;
        case kCommandPresetModified:
            if (root_chain != nullptr)
                root_chain->preset_modified = record.i0 == 1;
            break;
        case kCommandPresetFavourite:
            if (root_chain != nullptr)
                root_chain->preset_favourite = record.i0 == 1;
            break;

        case kCommandPanelRefresh:
            if (root_chain != nullptr && root_chain->host_parameters != nullptr
                && ! root_chain->host_parameters->empty())
                for (int i = 0; i < 2; ++i)
                    root_chain->___POST (false, kPostPanelRefresh, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0,
                                         nullptr, nullptr);
            break;

        case kCommandValueLockMode:
            if (root_chain != nullptr)
                root_chain->value_lock_mode = record.i0;
            value_lock_mode = record.i0;
            break;

        case kCommandEditorHeight:
            editor_height = record.i0;
            break;

        case kCommandShapeStripFull:
            ___POST (false, kPostShapeStripFull, false, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
            break;

        case kCommandKnobLabel:
            if (root_chain != nullptr && record.i0 >= 0 && record.i0 < (int) root_chain->MASTER_SG_LIST->size())
                if (SG* master = (*root_chain->MASTER_SG_LIST)[(size_t) record.i0])
                    root_chain->FX_SG_MASTER_KNOB_send_Label_Value_to_GUI (master->data->ID_RK, master->data->ID_LV,
                                                                           master->data->ID_FX, master->data->ID_SG,
                                                                           true, nullptr, true, false);
            break;

        case kCommandKnobUndoPushValueOf: KNOB_UNDO_push_value_of (record.i0); break;
        case kCommandKnobUndoPush: KNOB_UNDO_push (record.i0, record.f0); break;
        case kCommandKnobUndoSetCurrent: KNOB_UNDO_set_current (record.i0, record.f0); break;
        case kCommandKnobUndo: KNOB_UNDO_step_back(); break;
        case kCommandKnobRedo: KNOB_UNDO_step_forward(); break;

        case kCommandFactoryPresets:
            Create_factory_presets_from_bundle (false);
            ___POST (false, kPostFactoryPresetsMade, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
            break;

        case kCommandPanelResend:
            if (root_chain != nullptr)
                root_chain->OPENGL_Send_FFX_Data (false, false);
            break;

        case kCommandLabelsResend:
            if (root_chain != nullptr)
                for (auto* node : *root_chain->SG_LIST)
                    if (node != nullptr)
                    {
                        node->data->last_label_code = -1;
                        node->data->last_label_value = -1.0f;
                        node->data->label_repeat_count = 0;
                    }
            break;

        case kCommandWarmUp:
            if (root_chain != nullptr)
            {
                root_chain->warm_up_pulses_left = 3;
                root_chain->warm_up_timer = std::min (root_chain->warm_up_timer, 0.017);
            }
            break;

        default:
            return;
    }
    record.pending = false;
}
