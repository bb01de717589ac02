// The delay and reverb slots allocate nothing per block: with every parameter moving, through
// fades, the spread clearing while off and a switch-on during it.

#include "AllocationCounter.h"

#include "../engine/SlotProcessTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST (DelayReverbAllocation, DelayAndReverbSlotsAllocateNothingPerBlock)
{
    for (int type : { 0, 5 })
    {
        SCOPED_TRACE (type);
        slot_test::PreparedSlot slot (type, 96000.0);
        slot.fx->set_unit_call_hook (nullptr, nullptr);
        const int count = (int) slot.evaluators.list.size();
        const int onParam = count - 1;
        std::mt19937 rng (9);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        std::vector<float> l (64), r (64);
        long allocations = 0;
        for (int b = 0; b < 600; ++b)
        {
            for (int k = 0; k < onParam; ++k)
            {
                const float a = u (rng), z = u (rng);
                slot.ramp (k, a, z);
            }
            // Off for 40 blocks (the fade, then part of the delay's clearing), on again while it
            // clears, later off for good.
            const bool off = (b >= 200 && b < 240) || b >= 450;
            slot.set (onParam, off ? 0.0f : 1.0f);
            for (int i = 0; i < 64; ++i)
            {
                l[(size_t) i] = u (rng) - 0.5f;
                r[(size_t) i] = u (rng) - 0.5f;
            }
            if (b >= 2)
                ostrel_test::start_counting_allocations();
            slot.process (l.data(), r.data(), 64);
            if (b >= 2)
                allocations += ostrel_test::stop_counting_allocations();
        }
        EXPECT_EQ (allocations, 0);
    }
}
