// The on-switch of the Ostrel 2, Vevodave and library-unit slots reaches the unit's fade, and the
// slot's activity follows it: active after a block switched on, inactive once the 200-sample fade-out
// has run.

#include "SlotCallExpect.h"

#include "effects/AllUnits.h"

#include <gtest/gtest.h>

using namespace slot_test;

TEST (SlotActivity, OnSwitchOfUnitSlotsRaisesAndLowersTheirActivity)
{
    std::vector<int> types = { 15, 16 };
    for (int type = 60; type <= 91; ++type)
        types.push_back (type);
    for (int type : types)
    {
        const FX_TYPE_PARAMS* table = FX_get_type_params (type);
        ASSERT_NE (table, nullptr);
        ASSERT_GE (table->on_switch, 0);
        // Type 61 once through each of its two operations.
        for (float limiter : { 0.0f, 1.0f })
        {
            if (type != 61 && limiter > 0.0f)
                continue;
            SCOPED_TRACE (testing::Message() << "type " << type << " limiter " << limiter);
            PreparedSlot slot (type);
            set_distinct_values (slot);
            if (type == 61)
                set_named (slot, "limiter On", limiter);
            std::vector<WTS_Structure*> list;
            float l[64] = {}, r[64] = {};

            slot.set (table->on_switch, 0.5f); // one half is off
            process_with_list (slot, l, r, 64, &list);
            EXPECT_FALSE (slot.fx->get_is_active());

            slot.set (table->on_switch, 0.51f);
            process_with_list (slot, l, r, 1, &list);
            EXPECT_TRUE (slot.fx->get_is_active());
            for (int b = 0; b < 4; ++b) // fully on after 200 samples
                process_with_list (slot, l, r, 64, &list);

            slot.set (table->on_switch, 0.0f);
            for (int b = 0; b < 3; ++b) // 192 of the 200 fade samples: still audible
                process_with_list (slot, l, r, 64, &list);
            EXPECT_TRUE (slot.fx->get_is_active());
            process_with_list (slot, l, r, 64, &list);
            EXPECT_FALSE (slot.fx->get_is_active());
        }
    }
}
