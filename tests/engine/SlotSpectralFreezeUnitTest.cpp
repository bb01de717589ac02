// The type-89 slot with its real unit: a freeze trigger that rises inside a block starts the
// capture at its own sample, and the wrapper doubles the unit's output.

#include "SlotProcessTestSupport.h"

#include "effects/AllUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace slot_test;

namespace
{

// Slot parameters of type 89 at neutral values: gains at 0 dB, "CRY RAD" 16, Dry/Wet 1, On.
void sfreeze_slot_defaults (PreparedSlot& slot)
{
    for (int k = 0; k < 17; ++k)
        slot.set (k, 0.0f);
    for (int k : { 1, 3, 5, 7 })
        slot.set (k, 0.8f);
    slot.set (13, 1.0f);
    slot.set (15, 1.0f);
    slot.set (16, 1.0f);
}

// Runs `blocks` blocks of 64 samples of a 0.25 DC-free tone through the slot from sample `pos`.
void sfreeze_slot_run (PreparedSlot& slot, int& pos, int blocks, std::vector<float>* outLeft = nullptr)
{
    for (int b = 0; b < blocks; ++b)
    {
        float l[64], r[64];
        for (int i = 0; i < 64; ++i)
            l[i] = r[i] = 0.25f * (float) std::sin (0.05 * (double) (pos + i));
        slot.process (l, r, 64);
        if (outLeft != nullptr)
            outLeft->insert (outLeft->end(), l, l + 64);
        pos += 64;
    }
}

} // namespace

TEST (SlotSpectralFreezeUnit, TriggerRisingAtTheLastSampleBeforeAFrameCapturesInThatFrame)
{
    // Channel 0 analyses at 1024, 2048, ... A rise at sample 1023 reaches the unit for the
    // one-sample piece [1023, 1024), so the frame at 1024 already stores the phasors. The same
    // rise seen only at the next block start would wait for the frame at 2048.
    for (bool split : { true, false })
    {
        SCOPED_TRACE (split ? "rise inside the block" : "rise at the next block");
        PreparedSlot slot (89);
        sfreeze_slot_defaults (slot);
        int pos = 0;
        sfreeze_slot_run (slot, pos, 15); // up to 960
        auto* p = slot.evaluators.list[0];
        if (split)
        {
            for (int i = 0; i < SG_Processor::kValues; ++i)
                p->values[i] = i < 63 ? 0.2f : 0.8f;
            p->varies = 1;
        }
        sfreeze_slot_run (slot, pos, 1); // 960..1024
        slot.set (0, 0.8f);
        const auto& unitSlot = slot.fx->wrap_SpectralFreeze->unit->use_chn (0).slot_arr[0];
        EXPECT_EQ (unitSlot.state, split ? 2 : 0);
        sfreeze_slot_run (slot, pos, 1); // 1024..1088
        EXPECT_EQ (unitSlot.state, split ? 2 : 1);
        sfreeze_slot_run (slot, pos, 16); // 2112
        EXPECT_EQ (unitSlot.state, split ? 3 : 2);
    }
}

TEST (SlotSpectralFreezeUnit, WrapperDoublesTheUnitsOutput)
{
    // Before the unit's dry ramp leaves its flat top (about 560 samples after sample 64) the unit
    // passes its input; with the on/off fade complete the slot gives twice the input.
    PreparedSlot slot (89);
    sfreeze_slot_defaults (slot);
    int pos = 0;
    std::vector<float> out;
    sfreeze_slot_run (slot, pos, 6, &out);
    for (int i = 256; i < 384; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], 2.0f * 0.25f * (float) std::sin (0.05 * (double) i)) << i;
    // The radius arrives as a plain value.
    EXPECT_EQ (slot.fx->wrap_SpectralFreeze->last_sent[13], 1.0f);
}
