// The freeze machine in its slots with real units: type 91's crystalise and comb settings reach
// the slaves, type 16 ("Vevodave") runs on its reduced set (its slots switch on 0.1375 s apart at
// its default gap and its slaves get no crystalise or comb), and both open the wet path.

#include "SlotProcessTestSupport.h"

#include "effects/AllUnits.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace slot_test;

namespace
{

// Runs `blocks` blocks of 64 samples of a two-sine tone from sample `pos`; with `switchOn`, notes
// the block start at which each slot of the machine first switched on.
void fm_slot_run (PreparedSlot& slot, MR_FreezeMachine& m, long& pos, int blocks, long* switchOn = nullptr)
{
    for (int b = 0; b < blocks; ++b)
    {
        float before[4];
        std::copy (m.slot_switch, m.slot_switch + 4, before);
        float l[64], r[64];
        for (int i = 0; i < 64; ++i)
        {
            l[i] = 0.25f * (float) std::sin (0.05 * (double) (pos + i));
            r[i] = 0.2f * (float) std::sin (0.031 * (double) (pos + i));
        }
        slot.process (l, r, 64);
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i]));
        if (switchOn != nullptr)
            for (int k = 0; k < 4; ++k)
                if (before[k] == 0.0f && m.slot_switch[k] == 1.0f && switchOn[k] < 0)
                    switchOn[k] = pos;
        pos += 64;
    }
}

float fm_slave_param (const MR_FreezeMachine& m, int k, int index)
{
    return (float) m.slaves[k]->use_state_set().use_state (index).val_blk_end;
}

} // namespace

TEST (SlotFreezeMachineUnit, VevodaveSwitchesItsSlotsAtItsGapAndGivesItsSlavesNoCrystalOrComb)
{
    PreparedSlot slot (16, 44100.0);
    for (int k = 0; k < 52; ++k)
        slot.set (k, 0.0f);
    slot.set (0, 1.0f);   // "FRZ"
    slot.set (1, 0.5f);   // "GAP"
    for (int k = 7; k <= 10; ++k)
        slot.set (k, 0.5f); // "O1 V.1" .. "O1 V.4"
    slot.set (50, 1.0f);  // "D/W"
    slot.set (51, 1.0f);  // "On"
    MR_FreezeMachine& m = *slot.fx->unit_Vevodave;
    long pos = 0;
    long on[4] = { -1, -1, -1, -1 };
    fm_slot_run (slot, m, pos, 1400, on); // 2 s
    // 0.55 s rise, a slot each 0.1375 s (6063.75 samples), seen at block granularity.
    EXPECT_EQ (on[0], 0);
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR ((double) on[k], 0.1375 * 44100.0 * k, 64.0 + 4.0) << k;
    EXPECT_TRUE (m.reported);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE (m.slot_active[k]) << k;
        for (int index : { 8, 9, 12, 13 })
            EXPECT_EQ (fm_slave_param (m, k, index), 0.0f) << k << " " << index;
        EXPECT_EQ (fm_slave_param (m, k, 11), 0.5f);
    }
}

TEST (SlotFreezeMachineUnit, FreezeMachineSlotsForwardEachSlotsCrystalAndCombToItsSlave)
{
    PreparedSlot slot (91, 48000.0);
    for (int k = 0; k < 55; ++k)
        slot.set (k, 0.0f);
    slot.set (0, 1.0f); // "FREEZE"
    for (int k = 11; k <= 14; ++k)
        slot.set (k, 1.0f); // "V.SL.1" .. "V.SL.4"
    // "CRY AMT", "CRY RAD", "CMB NUM", "COMB DW" of slots 1..4.
    const int first[4] = { 4, 31, 35, 39 };
    const int second[4] = { 5, 32, 36, 40 };
    const int third[4] = { 6, 33, 37, 41 };
    const int fourth[4] = { 7, 34, 38, 42 };
    for (int k = 0; k < 4; ++k)
    {
        slot.set (first[k], 0.1f + 0.1f * (float) k);
        slot.set (second[k], 0.15f + 0.1f * (float) k);
        slot.set (third[k], 0.2f + 0.1f * (float) k);
        slot.set (fourth[k], 0.25f + 0.1f * (float) k);
    }
    slot.set (53, 1.0f); // "Dry/Wet"
    slot.set (54, 1.0f); // "On"
    MR_FreezeMachine& m = *slot.fx->wrap_FreezeMachine;
    long pos = 0;
    fm_slot_run (slot, m, pos, 300);
    EXPECT_TRUE (m.reported);
    for (int k = 0; k < 4; ++k)
    {
        ASSERT_TRUE (m.slot_active[k]) << k;
        EXPECT_FLOAT_EQ (fm_slave_param (m, k, 12), 0.1f + 0.1f * (float) k);
        EXPECT_FLOAT_EQ (fm_slave_param (m, k, 13), 0.15f + 0.1f * (float) k);
        EXPECT_FLOAT_EQ (fm_slave_param (m, k, 9), 0.2f + 0.1f * (float) k);
        EXPECT_FLOAT_EQ (fm_slave_param (m, k, 8), 0.25f + 0.1f * (float) k);
        // Slave k plays only its own slot.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ (fm_slave_param (m, k, 2 * s + 1), s == k ? 1.0f : 0.0f);
    }
}
