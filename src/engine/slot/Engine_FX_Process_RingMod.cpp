// Branches of the ring modulator (type 7, split into 8-sample pieces in two of its modes), bit
// reducer (8), Live Control (9) and DodaRizi (10) slots.

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Read.h"
#include "modulation/SG_Processor.h"

void Engine_FX::process_ring_mod (float* left, float* right, int* trig_flags, int n)
{
    using slot_read::choice_index;
    const int mode = choice_index (first (5), 7);
    const bool split = (mode == 1 || mode == 5) && (on_switch (3) || first (15) != 0.5f);

    // One call over samples [start, start + count): buffers from the piece's first sample, a
    // varying parameter's values from the piece's own entries, a constant one from its first. The
    // trigger words stay those of the whole sub-block: the slice engine reads their summary at a
    // fixed entry (FLUX_TRIGGER_SUMMARY), which a shifted pointer would move past the array's end.
    auto call = [&] (int start, int count) {
        auto v = [&] (int k) { return values (k) + start * (varies (k) != 0 ? 1 : 0); };
        run_unit ("Didadu_FX_RingMod::filter", unit_RingMod, &Didadu_FX_RingMod::filter, left + start,
                  right + start, trig_flags, v (0), varies (0), v (1), varies (1), on_switch (3), v (4), varies (4),
                  first (9), v (10), varies (10), v (11), varies (11), v (12), varies (12), v (13), varies (13),
                  v (15), varies (15), mode, choice_index (first (2), 39), choice_index (first (8), 38),
                  choice_index (first (16), 8), on_switch (14), on_switch (17), on_switch (18), on_switch (19),
                  first (20), v (21), varies (21), first (22), first (23), first (25), 0.0f, false, v (6), varies (6),
                  on_switch (7), count, false, false);
    };

    if (! split)
    {
        call (0, n);
        return;
    }
    const int pieces = n / 8;
    for (int c = 0; c < pieces; ++c)
        call (8 * c, 8);
    if (n - 8 * pieces > 0)
        call (8 * pieces, n - 8 * pieces);
}

void Engine_FX::process_utility (float* left, float* right, juce::MidiBuffer& midi, int midi_offset, int n)
{
    using slot_read::choice_index;
    switch (unit_type)
    {
        case 8:
            run_unit ("Didadu_FX_BitRed::filter", unit_BitRed, &Didadu_FX_BitRed::filter, left, right, first (0),
                      first (1), choice_index (first (2), 17), values (3), varies (3), first (4), on_switch (5),
                      on_switch (6), on_switch (7), on_switch (8), on_switch (9), values (10), varies (10),
                      on_switch (11), n);
            break;
        case 9:
        {
            // A varying "Level" is taken at the sub-block's last sample.
            const float level = varies (6) != 0 && n >= 1 ? values (6)[n - 1] : first (6);
            run_unit ("Didadu_FX_oldFilter::filter", unit_LiveControl, &Didadu_FX_oldFilter::filter, left, right,
                      midi, midi_offset, choice_index (first (1), 16), choice_index (first (2), 16), on_switch (3),
                      on_switch (4), on_switch (5), on_switch (8), on_switch (9), on_switch (0), level,
                      on_switch (11), n);
            break;
        }
        case 10:
            run_unit ("Didadu_FX_Reverb::filter", unit_Reverb, &Didadu_FX_Reverb::filter, left, right, values (1),
                      varies (1), values (7), varies (7), first (2), first (0), first (3), first (4), first (5),
                      first (6), on_switch (8), n);
            break;
        default:
            break;
    }
}
