// The DodaRizi and Noise Bleach slots allocate nothing per block: with every parameter moving
// (so DodaRizi resizes and clears in most blocks), through fades and, for Noise Bleach, with an
// auxiliary pair.

#include "AllocationCounter.h"

#include "../engine/SlotProcessTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST (DodaRiziNoiseBleachAllocation, SlotsAllocateNothingPerBlock)
{
    for (int type : { 10, 12 })
    {
        SCOPED_TRACE (type);
        slot_test::PreparedSlot slot (type, 96000.0);
        slot.fx->set_unit_call_hook (nullptr, nullptr);
        const int count = (int) slot.evaluators.list.size();
        const int onParam = count - 1;
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        std::vector<float> l (64), r (64), al (64), ar (64);
        long allocations = 0;
        for (int b = 0; b < 300; ++b)
        {
            for (int k = 0; k < onParam; ++k)
            {
                const float a = u (rng), z = u (rng);
                slot.ramp (k, a, z);
            }
            const bool off = (b >= 100 && b < 140) || b >= 250;
            slot.set (onParam, off ? 0.0f : 1.0f);
            for (int i = 0; i < 64; ++i)
            {
                l[(size_t) i] = u (rng) - 0.5f;
                r[(size_t) i] = u (rng) - 0.5f;
                al[(size_t) i] = u (rng) - 0.5f;
                ar[(size_t) i] = u (rng) - 0.5f;
            }
            const bool withAux = (b % 3) != 0;
            if (b >= 2)
                ostrel_test::start_counting_allocations();
            slot.fx->process_Stereo (l.data(), r.data(), withAux ? al.data() : nullptr, withAux ? ar.data() : nullptr,
                                     nullptr, nullptr, slot.triggers, &slot.position, &slot.follow_transport,
                                     &slot.transport_offset, true, nullptr, slot.midi, 0, 0, nullptr, 64, false,
                                     false);
            if (b >= 2)
                allocations += ostrel_test::stop_counting_allocations();
        }
        EXPECT_EQ (allocations, 0);
    }
}
