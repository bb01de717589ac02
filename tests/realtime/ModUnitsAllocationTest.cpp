// The ring modulator and Ostrel 2 slots allocate nothing per block: every parameter moving (modes,
// oscillator sweeps, sync, FM, slides, noise, triggers), through on/off fades and switch-ons.

#include "AllocationCounter.h"

#include "../engine/SlotProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

TEST (ModUnitsAllocation, RingModAndOstrel2SlotsAllocateNothingPerBlock)
{
    for (int type : { 7, 15 })
    {
        SCOPED_TRACE (type);
        slot_test::PreparedSlot slot (type, 96000.0);
        slot.fx->set_unit_call_hook (nullptr, nullptr);
        const int count = (int) slot.evaluators.list.size();
        const int onParam = type == 7 ? 7 : 16;
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        std::vector<float> l (64), r (64);
        long allocations = 0;
        for (int b = 0; b < 400; ++b)
        {
            for (int k = 0; k < count; ++k)
            {
                if (k == onParam)
                    continue;
                // Half the blocks hold their values (whole calls), half ramp them.
                if (b % 2 == 0)
                    slot.set (k, u (rng));
                else
                    slot.ramp (k, u (rng), u (rng));
            }
            const bool off = (b >= 150 && b < 170) || b >= 350;
            slot.set (onParam, off ? 0.0f : 1.0f);
            for (int i = 0; i < 64; ++i)
            {
                l[(size_t) i] = std::sin (0.05f * (float) (64 * b + i)) * 0.5f;
                r[(size_t) i] = u (rng) - 0.5f;
                slot.triggers[i] = (i % 16 == 3) ? 0x3FFF : 0;
            }
            slot.triggers[66] = 0x3FFF;
            if (b >= 2)
                ostrel_test::start_counting_allocations();
            slot.process (l.data(), r.data(), 64);
            if (b >= 2)
                allocations += ostrel_test::stop_counting_allocations();
        }
        EXPECT_EQ (allocations, 0);
    }
}
