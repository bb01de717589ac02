// Branches of the Flux (type 11), Noise Bleach (12) and ZOR2 recorder (13) slots: one call over
// the whole sub-block each; after a Noise Bleach block the slot puts the unit's suggested band
// levels on its "SUB" knobs (the unit's analysis stays in the unit).

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Read.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"

#include <algorithm>

void Engine_FX::process_slice_units (float* left, float* right, float* aux_left, float* aux_right, int* trig_flags,
                                     int n)
{
    using slot_read::choice_index;
    const int* trig = trig_flags;
    switch (unit_type)
    {
        case 11:
            run_unit ("Didadu_FX_Flux::filter", unit_Flux, &Didadu_FX_Flux::filter, left, right, trig, values (0),
                      varies (0), values (1), varies (1), values (3), varies (3), values (4), varies (4), values (7),
                      values (8), varies (8), choice_index (first (5), 14), values (2), varies (2),
                      choice_index (first (6), 38), values (9), varies (9), on_switch (10), n);
            break;
        case 12:
            run_unit ("Didadu_FX_Noise_Bleach::filter", unit_NoiseBleach, &Didadu_FX_Noise_Bleach::filter, left, right,
                      aux_left, aux_right, trig, values (0), varies (0), on_switch (1), values (2), varies (2),
                      on_switch (3), values (4), varies (4), on_switch (5), values (6), varies (6), on_switch (7),
                      values (8), varies (8), on_switch (9), values (10), varies (10), on_switch (11), values (12),
                      varies (12), on_switch (13), values (14), varies (14), on_switch (15), on_switch (16),
                      on_switch (17), on_switch (18), on_switch (19), first (20), values (32), varies (32),
                      on_switch (33), 0, n, compute_waveforms);
            finish_noise_bleach_block();
            break;
        case 13:
            run_unit ("Didadu_FX_ZOR2::filter", unit_ZOR2, &Didadu_FX_ZOR2::filter, left, right, on_switch (0),
                      on_switch (1), first (2), first (3), first (4), on_switch (5), on_switch (6), on_switch (7),
                      on_switch (8), on_switch (9), on_switch (10), on_switch (11), on_switch (12), on_switch (13),
                      on_switch (14), on_switch (15), on_switch (16), on_switch (17), on_switch (18), on_switch (19),
                      on_switch (20), on_switch (21), on_switch (22), on_switch (23), first (24) != 0.0f, values (26),
                      varies (26), on_switch (27), n);
            break;
        default:
            break;
    }
}

void Engine_FX::finish_noise_bleach_block()
{
    Didadu_FX_Noise_Bleach& unit = *unit_NoiseBleach;

    // A suggested level becomes the value of the band's "SUB" knob, which its evaluator reads from
    // the next block on. A "SUB" that follows another node takes its value from there, so it keeps
    // it.
    float levels[Didadu_FX_Noise_Bleach::kBands];
    if (unit.take_suggested_levels (levels) && sg_list != nullptr)
        for (int b = 0; b < Didadu_FX_Noise_Bleach::kBands; ++b)
        {
            const size_t k = (size_t) (2 * b); // "0 SUB" .. "7 SUB" at the even indices
            if (! (levels[b] >= 0.0f) || k >= sg_list->size() || (*sg_list)[k] == nullptr)
                continue;
            SG_DATA& d = *(*sg_list)[k]->data;
            if (d.CONNECTED_TO_PARENT_SG != -1)
                continue;
            d.SG_GUI_POS_CURRENT_IN = d.SG_GUI_POS_CURRENT_OUT = d.SG_GUI_POS_FOLLOW_OUT = std::min (levels[b], 1.0f);
            d.changed = true;
        }
}
