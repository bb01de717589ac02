#include "shell/KALBAudioProcessor.h"
#include "shell/SettingsWiringCommands.h"
#include "modulation/SG.h"

#include "engine/chain/Engine_FX_Chain.h"

void KALBAudioProcessor::COMMAND_RING_Main_POST_Routine_ENGINE (bool freeWithoutEditor)
{
    incoming->clear();
    ring_b.take_all (*incoming);
    KALB_apply_overflow_rule (*incoming, *overflow);

    COMMAND_Process_Messages_ENGINE_POST_To_ENGINE();
    KALB_free_all (*incoming);

    KALB_free_all (*outgoing);
    COMMAND_get_ENGINE_POST_To_GUI (outgoing, freeWithoutEditor);
    ring_a.push_all (*outgoing);
}

void KALBAudioProcessor::COMMAND_get_ENGINE_POST_To_GUI (std::vector<COMMAND_POST*>* out, bool freeWithoutEditor)
{
    fill_all_posts (out);
    if (root_chain != nullptr)
        root_chain->COMMAND_get_ENGINE_POST_To_GUI (out);
    if (freeWithoutEditor && ! outgoing->empty() && ! editor_open)
        KALB_free_all (*outgoing);
}

void KALBAudioProcessor::COMMAND_Process_Messages_ENGINE_POST_To_ENGINE()
{
    for (auto*& slot : *incoming)
    {
        auto* record = slot;
        if (record == nullptr || ! record->pending || record->code < 1002 || record->code > 1068)
            continue;
        switch (record->code)
        {
            case 1002: case 1004: case 1006: case 1007:
            case 1012: case 1013: case 1014: case 1015: case 1017: case 1018:
            case 1030: case 1031: case 1032: case 1033: case 1034: case 1035:
            case 1037: case 1039: case 1040: case 1041: case 1042: case 1043: case 1044:
            case 1065:
                COMMAND_execute_shape_editor_command (*record);
                break;

            case 1005: case 1011:
                // Inside a block the file work of these runs on the loader's thread, which frees them.
                if (hand_file_command_to_loader (record))
                    slot = nullptr;
                else
                    COMMAND_execute_engine_command (*record);
                break;

            case 1010:
            case 1019: case 1020: case 1021: case 1022: case 1023: case 1024: case 1025:
            case 1026: case 1027: case 1028:
            case 1046: case 1048: case 1049: case 1050: case 1051: case 1052: case 1053:
            case 1061: case 1062: case 1067: case 1068:
                COMMAND_execute_engine_command (*record);
                break;

            case 1055: case 1056: case 1057: case 1058: case 1059: case 1060:
            case 1063: case 1064: case 1066:
            {
                ShapeSettingsHooks hooks;
                hooks.context = this;
                hooks.morph_refresh = [] (void* p, SG* node) { static_cast<KALBAudioProcessor*> (p)->COMMAND_refresh_morph (node); };
                hooks.set_editor_shape = [] (void* p, SG* node, int shape)
                { static_cast<KALBAudioProcessor*> (p)->GUI_Update_editor_set_shape_from_int (node, shape); };
                if (SG* node = COMMAND_find_SG (*record))
                    execute_setting_or_wiring_command (root_chain, node, record, this, hooks);
                record->pending = false;
                break;
            }

            default:
                // Codes no sender uses carry no command: only marked handled.
                record->pending = false;
                break;
        }
    }
}
