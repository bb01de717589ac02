// Branches of the Ostrel 2 (type 15), Vevodave (16) and ZERI RI (18) slots: one call over the whole
// sub-block each. The Vevodave and ZERI RI slots take a note from the host block's MIDI first.

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Midi_Note.h"
#include "engine/slot/Slot_Read.h"
#include "modulation/SG_Processor.h"

namespace
{
// The voice's last input pair: a fixed 0.5 as a buffer that does not vary.
const float kHalfValue[1] = { 0.5f };
} // namespace

void Engine_FX::process_ostrel2 (float* left, float* right, int* trig_flags, int n)
{
    using slot_read::choice_index;
    unit_Ostrel2->shared_value = shared_value;
    const int* trig = trig_flags;
    // "Futur" (9), "AUTO" (10), "P.Tune" (13) and "P.Fine" (14) have inputs the unit ignores.
    run_unit ("Didadu_FX_Ostrel2::filter", unit_Ostrel2, &Didadu_FX_Ostrel2::filter, left, right, trig,
              choice_index (first (0), 7), first (1), choice_index (first (2), 39), values (3), varies (3),
              on_switch (4), values (5), varies (5), choice_index (first (6), 14), choice_index (first (7), 38),
              first (8), first (9), on_switch (10), values (11), varies (11), values (12), varies (12), values (13),
              varies (13), values (14), varies (14), values (15), varies (15), on_switch (16), n);
}

void Engine_FX::process_vevodave (float* left, float* right, std::vector<WTS_Structure*>* wts_list,
                                  const juce::MidiBuffer& midi, int n)
{
    using slot_read::choice_index;
    const int note = slot_midi::freeze_note (midi);
    unit_Vevodave->wave_structures = wts_list;

    // The machine's inputs in its own order (the names of the freeze machine's slot, type 91).
    // Inputs the machine does not read get the fixed values of this slot: "TUNE" 0.5, no "V.ADSR",
    // the crystalise and comb settings 0, "SCALE" 0, "SC.ROOT" 0.5, "O2 ON" and "WT ON" on.
    const float* noBuffer = nullptr;
    const float zero = 0.0f;
    auto f = [this] (int k) { return wide_varies (k); };
    run_unit ("MR_FreezeMachine::filter_FreezeMachine", unit_Vevodave, &MR_FreezeMachine::filter_FreezeMachine,
              left, right, values (0), f (0), 0.5f, false, noBuffer, (int64_t) 0, zero, zero, zero, zero,
              on_switch (2), first (3), first (4), values (7), f (7), values (8), f (8), values (9), f (9),
              values (10), f (10), first (1), values (15), f (15), first (16), values (6), f (6), values (17), f (17),
              values (48), f (48), choice_index (first (26), 39), first (46), values (49), f (49), 0, false, 0.5f,
              true, true, false, zero, zero, zero, zero, zero, zero, zero, zero, zero, zero, zero, zero, values (11),
              f (11), values (12), f (12), values (13), f (13), values (14), f (14), note, values (50), f (50),
              on_switch (51), (int64_t) n);
}

void Engine_FX::process_zeri_ri (float* left, float* right, std::vector<WTS_Structure*>* wts_list,
                                 const juce::MidiBuffer& midi, int n)
{
    // The shell passes no wave-structure list, so in practice the voice never runs.
    if (wts_list == nullptr)
        return;
    const int note = slot_midi::voice_note (midi);
    unit_SeedVoice->wave_structures = wts_list;
    if (n <= 0)
        return;

    run_unit ("Seed_VOICE::filter", unit_SeedVoice, &Seed_VOICE::filter, left, right, values (0), varies (0),
              values (1), varies (1), values (2), varies (2), values (4), varies (4), values (6), varies (6),
              values (8), varies (8), values (9), varies (9), values (12), varies (12), values (13), varies (13),
              values (16), varies (16), values (17), varies (17), values (20), varies (20), values (24), varies (24),
              values (25), varies (25), values (26), varies (26), values (27), varies (27), values (28), varies (28),
              values (29), varies (29), values (30), varies (30), values (31), varies (31), values (32), varies (32),
              values (33), varies (33), values (34), varies (34), values (35), varies (35), first (116), first (117),
              first (118), first (119), first (23), on_switch (114), values (36), varies (36), values (37),
              varies (37), values (44), varies (44), values (45), varies (45), values (48), varies (48), values (52),
              varies (52), values (53), varies (53), values (54), varies (54), values (55), varies (55), values (60),
              varies (60), values (61), varies (61), values (62), varies (62), values (63), varies (63), 0.5f,
              static_cast<const float*> (kHalfValue), 0, note, n);
}
