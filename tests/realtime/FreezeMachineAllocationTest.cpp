// The freeze machine allocates nothing per block while it captures, hands captures to its slaves,
// reports, scans and releases, with blocks of every length up to 64.

#include "AllocationCounter.h"

#include "effects/own/MR_FreezeMachine.h"

#include <gtest/gtest.h>

#include <random>

TEST (FreezeMachineAllocation, CapturesHandOversScansAndReleasesAllocateNothing)
{
    MR_FreezeMachine m (48000.0, 64);
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    std::uniform_int_distribution<int> len (1, 64);
    float freeze[64], level[64], scan[64], dw[64], other[64];
    for (int i = 0; i < 64; ++i)
    {
        level[i] = 0.8f;
        dw[i] = 0.7f;
        other[i] = 0.5f;
        scan[i] = (float) i / 64.0f;
    }
    long allocations = 0;
    int handovers = 0;
    for (int b = 0; b < 3000; ++b)
    {
        // Up for 0.7 s, down for 0.3 s, again: captures, hand-overs, report, release, recapture.
        const long t = (long) b * 32;
        const float fz = (t % 48000) < 33600 ? 1.0f : 0.0f;
        for (float& v : freeze)
            v = fz;
        const int n = len (rng);
        float l[64], r[64];
        for (int i = 0; i < n; ++i)
        {
            l[i] = u (rng);
            r[i] = u (rng);
        }
        const float q = (b / 200) % 2 == 0 ? 0.0f : 0.6f;
        if (b >= 10)
            ostrel_test::start_counting_allocations();
        m.filter_FreezeMachine (l, r, freeze, 0, 0.5f, false, other, 0, 0.5f, 0.5f, 0.5f, 0.5f, false, 0.5f, 0.5f,
                                level, 0, level, 0, level, 0, level, 0, 0.1f, scan, b % 2, q, other, 0, other, 0,
                                other, 0, 0, 0.0f, other, 0, 0, false, 0.5f, true, true, false, 0.3f, 0.6f, 0.2f, 0.4f,
                                0.3f, 0.6f, 0.2f, 0.4f, 0.3f, 0.6f, 0.2f, 0.4f, other, 0, other, 0, other, 0, other, 0,
                                -1, dw, 0, true, n);
        if (b >= 10)
            allocations += ostrel_test::stop_counting_allocations();
    }
    for (int k = 0; k < MR_FreezeMachine::kSlaves; ++k)
        handovers += m.handover_count[k];
    EXPECT_GE (handovers, 8); // two captures of every slot at least
    EXPECT_EQ (allocations, 0);
}
