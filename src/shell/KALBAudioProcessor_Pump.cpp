#include "shell/KALBAudioProcessor.h"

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
    for (auto* record : *incoming)
    {
        if (record == nullptr || ! record->pending)
            continue;
        switch (record->code)
        {
            case 1028:
                editor_height = record->i0;
                record->pending = false;
                break;
            default:
                // The remaining editor commands are executed here once presets, shape editing and
                // wiring exist; until then they are freed unexecuted by the pump.
                break;
        }
    }
}
