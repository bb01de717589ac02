// The DodaRizi and Noise Bleach slots allocate nothing per block: with every parameter moving
// (so DodaRizi resizes and clears in most blocks), through fades and, for Noise Bleach, with an
// auxiliary pair, and through a "GATE" press answered on the knobs (posts freed as the engine's
// pump does with no editor open).

#include "AllocationCounter.h"

#include "../engine/SlotProcessTestSupport.h"

#include "effects/own/noise_bleach/Didadu_FX_Noise_Bleach.h"
#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"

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

TEST (DodaRiziNoiseBleachAllocation, NoiseBleachAnswersAPressWithoutAllocating)
{
    slot_test::PreparedSlot slot (12, 44100.0);
    slot.fx->set_unit_call_hook (nullptr, nullptr);
    for (int k = 0; k < 34; ++k)
        slot.set (k, 0.0f);
    for (int b = 0; b < 8; ++b)
        (*slot.fx->sg_list)[(size_t) (2 * b)]->data->SG_GUI_POS_CURRENT_IN = 0.0f; // every "SUB" knob at 0
    slot.set (20, 1.0f); // "GENERAL"
    slot.set (32, 1.0f); // "Dry/Wet"
    slot.set (33, 1.0f); // "On"
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> u (-0.3f, 0.3f);
    std::vector<float> l (64), r (64);
    std::vector<COMMAND_POST*> posts;
    posts.reserve (64);
    long allocations = 0;
    // 2048 blocks fill the histories; the press in block 10 is answered in block 2047.
    for (int b = 0; b < 2100; ++b)
    {
        slot.set (17, b == 10 ? 1.0f : 0.0f);
        for (int i = 0; i < 64; ++i)
            l[(size_t) i] = r[(size_t) i] = u (rng) * (b % 50 < 25 ? 1.0f : 0.01f);
        if (b >= 2)
            ostrel_test::start_counting_allocations();
        slot.process (l.data(), r.data(), 64);
        slot.fx->fill_all_posts (&posts);
        for (auto*& record : posts)
            COMMAND_POST_free (&record);
        posts.clear();
        if (b >= 2)
            allocations += ostrel_test::stop_counting_allocations();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (slot.fx->unit_NoiseBleach->analysis.answered, Didadu_FX_Noise_Bleach_Analysis::kGateRequest);
    EXPECT_GT ((*slot.fx->sg_list)[0]->data->SG_GUI_POS_CURRENT_IN, 0.0f);
}
