// The recorder in a real type-13 slot: the slot's parameters reach it in their order (a burst with
// "Record" on becomes a slot, "Export Stereo" off makes both outputs the left input), and the slot
// reports it active while it is on.

#include "SlotProcessTestSupport.h"

#include "effects/own/zor2/Didadu_FX_ZOR2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using slot_test::PreparedSlot;

TEST (ZOR2Slot, ParametersReachTheRecorder)
{
    PreparedSlot slot (13, 44100.0);
    slot.set (0, 1.0f);  // "Record"
    slot.set (2, 0.1f);  // "Record Gate"
    slot.set (3, 0.2f);  // "Record Trig"
    slot.set (4, 0.0f);  // "Decay"
    slot.set (21, 0.0f); // "Export Stereo" off
    slot.set (26, 1.0f); // "Dry/Wet"
    slot.set (27, 1.0f); // "On"
    const int total = 20480;
    int frame = 0;
    for (int block = 0; frame < total; ++block)
    {
        float l[64];
        float r[64];
        float inL[64];
        for (int i = 0; i < 64; ++i, ++frame)
        {
            const bool burst = frame >= 4096 && frame < 8192;
            l[i] = burst ? 0.5f * (float) std::sin (0.06 * frame) : 0.0f;
            r[i] = 0.25f;
            inL[i] = l[i];
        }
        slot.process (l, r, 64);
        if (block < 4)
            continue; // the 200-sample on fade of a new unit
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_EQ (l[i], inL[i]);
            ASSERT_EQ (r[i], inL[i]) << block;
        }
    }
    const auto& u = *slot.fx->unit_ZOR2;
    EXPECT_TRUE (u.slots[0].filled);
    EXPECT_FALSE (u.slots[0].current);
    EXPECT_GT (u.slots[0].end - u.slots[0].start, 4000);
    EXPECT_EQ (u.current_slot, 1);
    EXPECT_TRUE (slot.fx->get_is_active());
}
