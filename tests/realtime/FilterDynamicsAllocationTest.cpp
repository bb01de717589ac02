// The driven low-pass, notch reducer, multiband gate and speaker emulator allocate nothing per
// block, with an event on every parameter in every block (type and fold changes included).

#include "AllocationCounter.h"

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "effects/library/LibraryUnitRegistry.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// Builds each of four unit types through the registry, resets it once and drives it with 300
// blocks of noise. Input, events and pointer tables are filled before counting starts, so only
// process_block falls inside the counted span. The counts of a type's blocks are summed and
// checked once at its end.
TEST (LibraryUnitAllocation, FilterAndDynamicsUnitsAllocateNothingPerBlock)
{
    for (int type : { 77, 78, 83, 84 })
    {
        SCOPED_TRACE (type);
        vad::PluginPoolHostMini host;
        auto unit = library_unit_make (type, host);
        // A failed assert leaves the whole test, so the remaining types are not run.
        ASSERT_NE (unit, nullptr);
        ASSERT_TRUE (library_unit_is_built (type));
        int latency = 0;
        unit->reset (48000.0, 64, latency);
        const int nbr_param = library_unit_row (type)->nbr_param;
        std::vector<vad::piapi::EventTs> events ((size_t) nbr_param);
        std::vector<const vad::piapi::EventTs*> ptrs ((size_t) nbr_param);
        std::vector<float> in_l (64), in_r (64), out[21];
        for (auto& o : out)
            o.assign (64, 0.0f);
        // The fixed seed is set anew per type, so a failure repeats with the same values.
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        long allocations = 0;
        for (int b = 0; b < 300; ++b)
        {
            for (int i = 0; i < 64; ++i)
                in_l[(size_t) i] = in_r[(size_t) i] = u (rng) - 0.5f;
            for (int p = 0; p < nbr_param; ++p)
            {
                events[(size_t) p] = vad::piapi::EventTs::make_param (0, p, u (rng));
                // The pointers stay valid because events is sized up front and never grows.
                ptrs[(size_t) p] = &events[(size_t) p];
            }
            const float* ins[2] = { in_l.data(), in_r.data() };
            float* outs[21];
            for (int c = 0; c < 21; ++c)
                outs[c] = out[c].data();
            vad::piapi::ProcInfo p;
            p.in_buf_arr = ins;
            p.out_buf_arr = outs;
            p.nbr_in_chn = 2;
            // The gate also with its full record of 21 outputs.
            p.nbr_out_chn = (type == 77 && (b & 1) != 0) ? 21 : 2;
            p.nbr_spl = 64;
            p.evt_arr = ptrs.data();
            p.nbr_evt = nbr_param;
            // Blocks 0 to 19 run uncounted, which leaves 280 measured; an allocation made only
            // during those first blocks goes unreported.
            if (b >= 20)
                ostrel_test::start_counting_allocations();
            unit->process_block (p);
            if (b >= 20)
                allocations += ostrel_test::stop_counting_allocations();
        }
        EXPECT_EQ (allocations, 0);
    }
}
