/*
 * Runs one pass of the command exchange between editor and engine: it takes the posts waiting in
 * ring_b, dispatches them by code, then gathers the engine's own posts and pushes them into
 * ring_a. The lists incoming, overflow and outgoing are members reused from pass to pass, so one
 * pass must end before the next begins. Commands run before the gathering, which therefore sees
 * the state they left. A post belongs to incoming until the pass frees it, unless the loader took
 * it over.
 */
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
    // Must come after the dispatch, which still reads the posts. A post handed to the loader has
    // left a null in its slot, so it is not freed a second time here.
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
    // With no editor open there is nobody to read the posts, so a caller that asks for it has them
    // freed instead of queued. The test looks at the member outgoing, which the main routine also
    // passes as out.
    if (freeWithoutEditor && ! outgoing->empty() && ! editor_open)
        KALB_free_all (*outgoing);
}

void KALBAudioProcessor::COMMAND_Process_Messages_ENGINE_POST_To_ENGINE()
{
    // Taken by reference to the pointer, so that a case can null the slot in the list itself and
    // not just a local copy.
    for (auto*& slot : *incoming)
    {
        auto* record = slot;
        // The pending mark is tested before the code, so a post already handled is passed over
        // whatever its code is.
        if (record == nullptr || ! record->pending || record->code < kCommandFirstCode
            || record->code > kCommandLastCode)
            continue;
        switch (record->code)
        {
            case kCommandShapeEditorOpen: case kCommandShapeLibraryLeft: case kCommandMorphRefresh:
            case kCommandShapeEditorClose:
            case kCommandMorphShapeAdd: case kCommandMorphShapeDelete: case kCommandMorphShapeOnly:
            case kCommandMorphShapesReverse: case kCommandMorphStartEnd: case kCommandMorphGroove:
            case kCommandShapeSend: case kCommandShapesSent: case kCommandShapeReplace:
            case kCommandShapesChopOptimise: case kCommandMorphChopOptimise: case kCommandShapeSetApply:
            case kCommandShapeAdd: case kCommandShapeAppend: case kCommandShapeDelete:
            case kCommandShapesRestore: case kCommandShapesUndoClear: case kCommandShapesReorder:
            case kCommandShapeSelect:
            case kCommandPortValueUp:
                COMMAND_execute_shape_editor_command (*record);
                break;

            case kCommandPreference: case kCommandPresetSave:
                // Inside a block the file work of these runs on the loader's thread, which frees them.
                if (hand_file_command_to_loader (record))
                    slot = nullptr;
                else
                    COMMAND_execute_engine_command (*record);
                break;

            case kCommandPresetLoad:
            case kCommandPresetList: case kCommandPresetName: case kCommandPresetFlag1:
            case kCommandPresetFlag2: case kCommandPresetNumber: case kCommandPresetModified:
            case kCommandPresetFavourite:
            case kCommandPanelRefresh: case kCommandValueLockMode: case kCommandEditorHeight:
            case kCommandShapeStripFull: case kCommandKnobLabel: case kCommandKnobUndoPushValueOf:
            case kCommandKnobUndoPush: case kCommandKnobUndoSetCurrent: case kCommandKnobUndo:
            case kCommandKnobRedo:
            case kCommandFactoryPresets: case kCommandPanelResend: case kCommandLabelsResend:
            case kCommandWarmUp:
                COMMAND_execute_engine_command (*record);
                break;

            case kCommandMorphMode: case kCommandPencilMode: case kCommandGridX: case kCommandGridY:
            case kCommandGridLink: case kCommandGridSnap:
            case kCommandPortValue: case kCommandPortWiring: case kCommandShapeRate:
            {
                ShapeSettingsHooks hooks;
                // The hooks capture nothing; the processor travels as a plain pointer in context
                // and is cast back inside each of them.
                hooks.context = this;
                hooks.morph_refresh = [] (void* p, SG* node) { static_cast<KALBAudioProcessor*> (p)->COMMAND_refresh_morph (node); };
                hooks.set_editor_shape = [] (void* p, SG* node, int shape)
                { static_cast<KALBAudioProcessor*> (p)->GUI_Update_editor_set_shape_from_int (node, shape); };
                // When the ids in the record match no generator the command has no effect, but it
                // is still marked handled below.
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
