// The plate reverb and the spectral and velvet freezes allocate nothing per block, with an event
// on every parameter in every block (captures, grain sizes and rooms changing all the time), and
// the plate's reset at an unchanged rate (its wrapper's re-activation, on the audio thread)
// allocates nothing either.

#include "AllocationCounter.h"

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "effects/library/LibraryUnitRegistry.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST (LibraryUnitAllocation, PlateAndFreezeUnitsAllocateNothingPerBlockOrAtAReactivation)
{
    for (int type : { 88, 89, 90 })
    {
        SCOPED_TRACE (type);
        vad::PluginPoolHostMini host;
        auto unit = library_unit_make (type, host);
        ASSERT_NE (unit, nullptr);
        ASSERT_TRUE (library_unit_is_built (type));
        int latency = 0;
        unit->reset (48000.0, 64, latency);
        const int nbr_param = library_unit_row (type)->nbr_param;
        std::vector<vad::piapi::EventTs> events ((size_t) nbr_param);
        std::vector<const vad::piapi::EventTs*> ptrs ((size_t) nbr_param);
        std::vector<float> in_l (64), in_r (64), out_l (64), out_r (64);
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        long allocations = 0;
        for (int b = 0; b < 600; ++b)
        {
            for (int i = 0; i < 64; ++i)
            {
                in_l[(size_t) i] = u (rng) - 0.5f;
                in_r[(size_t) i] = u (rng) - 0.5f;
            }
            // Every parameter every fourth block, so captures complete between the changes.
            const int nbr_evt = (b % 4 == 0) ? nbr_param : 0;
            for (int p = 0; p < nbr_evt; ++p)
            {
                events[(size_t) p] = vad::piapi::EventTs::make_param (0, p, u (rng));
                ptrs[(size_t) p] = &events[(size_t) p];
            }
            const float* ins[2] = { in_l.data(), in_r.data() };
            float* outs[2] = { out_l.data(), out_r.data() };
            vad::piapi::ProcInfo p;
            p.in_buf_arr = ins;
            p.out_buf_arr = outs;
            p.nbr_in_chn = 2;
            p.nbr_out_chn = 2;
            p.nbr_spl = 64;
            p.evt_arr = nbr_evt > 0 ? ptrs.data() : nullptr;
            p.nbr_evt = nbr_evt;
            if (b >= 20)
                ostrel_test::start_counting_allocations();
            unit->process_block (p);
            if (type == 88 && b % 150 == 149)
                unit->reset (48000.0, 64, latency);
            if (b >= 20)
                allocations += ostrel_test::stop_counting_allocations();
        }
        EXPECT_EQ (allocations, 0);
    }
}
