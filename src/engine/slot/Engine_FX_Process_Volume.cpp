// Branch of the volume slot (type 6): the unit's block, then the transport outputs.

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Read.h"
#include "modulation/SG_Processor.h"

void Engine_FX::process_volume (float* left, float* right, float* dry_left, float* dry_right, int* trig_flags,
                                juce::AudioPlayHead::CurrentPositionInfo* position, bool* follow_transport,
                                float* transport_offset, int n)
{
    using slot_read::choice_index;
    const bool mainDryWet = on_switch (2);
    run_unit ("Didadu_FX_Volume_Pedal::filter", unit_Volume, &Didadu_FX_Volume_Pedal::filter, left, right,
              (const int*) trig_flags, (const juce::AudioPlayHead::CurrentPositionInfo*) position, values (0),
              varies (0), values (1), varies (1), values (3), varies (3), on_switch (6), on_switch (7), mainDryWet,
              dry_left, dry_right, on_switch (9), first (10), on_switch (11), choice_index (first (12), 4),
              values (13), varies (13), choice_index (first (14), 36), on_switch (15), on_switch (17), on_switch (4),
              n);

    // An export went to another folder than the one asked for: the editor tells the user (once
    // for each folder asked for).
    if (unit_Volume != nullptr && unit_Volume->take_folder_notice())
        ___POST (false, kPostExportFolderFallback, false, -1, -1, -1, -1, 0.0f, 0.0f, 0.0f, 0, 0, 0, nullptr,
                 nullptr);

    // Transport outputs, in every call (also when the unit skipped its block), only with "Main D/W".
    if (mainDryWet)
    {
        if (follow_transport != nullptr)
            *follow_transport = on_switch (5);
        if (transport_offset != nullptr)
            *transport_offset = first (8);
    }
}
