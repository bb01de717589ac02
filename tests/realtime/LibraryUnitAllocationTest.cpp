// The delay, flanger/chorus, reverb, shifter and all-pass phaser allocate nothing per block, with
// an event on every parameter in every block (x4 switches and stage counts up to 40 included).

#include "AllocationCounter.h"

#include "dsp/piapi/EventTs.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "dsp/piapi/ProcInfo.h"
#include "units/dly1/Delay.h"
#include "units/flancho/Flancho.h"
#include "units/freqsh/FrequencyShifter.h"
#include "units/fv/Freeverb.h"
#include "units/hcomb/HyperComb.h"
#include "units/phase1/Phaser.h"
#include "units/phase2/Phaser2.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace library_unit_allocation_test
{

template <class U>
long count_block_allocations (int nbr_param)
{
    vad::PluginPoolHostMini host;
    U unit (host);
    int latency = 0;
    unit.reset (48000.0, 64, latency);
    std::array<float, 64> l {}, r {}, ol {}, orr {};
    const float* in[2] = { l.data(), r.data() };
    float* out[2] = { ol.data(), orr.data() };
    std::vector<vad::piapi::EventTs> events ((size_t) nbr_param + 1);
    std::vector<const vad::piapi::EventTs*> ptrs (events.size());
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> ud (0.0f, 1.0f);
    long total = 0;
    for (int b = 0; b < 400; ++b)
    {
        for (int k = 0; k < 64; ++k)
        {
            l[(size_t) k] = ud (rng) - 0.5f;
            r[(size_t) k] = ud (rng) - 0.5f;
        }
        for (int i = 0; i < nbr_param; ++i)
        {
            // Alternate ends and random values: switches toggle, counts jump from one end to the other.
            const float v = (b % 3 == 0) ? float (b / 3 % 2) : ud (rng);
            events[(size_t) i] = vad::piapi::EventTs::make_param (0, i, v);
        }
        events[(size_t) nbr_param] = vad::piapi::EventTs::make_reset (0, false, b % 50 == 7);
        for (size_t i = 0; i < events.size(); ++i)
            ptrs[i] = &events[i];
        vad::piapi::ProcInfo p;
        p.in_buf_arr = in;
        p.out_buf_arr = out;
        p.nbr_in_chn = 2;
        p.nbr_out_chn = 2;
        p.nbr_spl = (b % 7 == 5) ? 1 : 64;
        p.evt_arr = ptrs.data();
        p.nbr_evt = (int) ptrs.size();
        ostrel_test::start_counting_allocations();
        unit.process_block (p);
        total += ostrel_test::stop_counting_allocations();
    }
    return total;
}

TEST (LibraryUnitAllocation, ModulationDelayAndReverbUnitsAllocateNothingPerBlock)
{
    EXPECT_EQ (count_block_allocations<vad::pi::dly1::Delay> (10), 0);
    EXPECT_EQ (count_block_allocations<vad::pi::flancho::Flancho> (11), 0);
    EXPECT_EQ (count_block_allocations<vad::pi::fv::Freeverb> (8), 0);
    EXPECT_EQ (count_block_allocations<vad::pi::freqsh::FrequencyShifter> (1), 0);
    EXPECT_EQ (count_block_allocations<vad::pi::phase2::Phaser2> (18), 0);
}

TEST (LibraryUnitAllocation, CombResonatorAndHilbertPhaserAllocateNothingPerBlock)
{
    // Every voice switched and retuned, depth, stereo mode and chain length jumping end to end.
    EXPECT_EQ (count_block_allocations<vad::pi::hcomb::HyperComb> (46), 0);
    EXPECT_EQ (count_block_allocations<vad::pi::phase1::Phaser> (15), 0);
}

} // namespace library_unit_allocation_test
