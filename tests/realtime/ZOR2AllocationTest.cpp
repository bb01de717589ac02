// The recorder's blocks allocate nothing, while they record bursts and hand every action to the
// worker (whose own allocations, for the files, are on its thread).

#include "AllocationCounter.h"

#include "../effects/ZOR2TestSupport.h"
#include "TestHome.h"

#include <gtest/gtest.h>

TEST (ZOR2Allocation, BlocksAllocateNothingWhileJobsRun)
{
    using namespace zor2_test;
    ostrel_test::ScopedTestHome home (true);
    const juce::File base (home.path());
    ZOR_Environment env;
    // 1 << 19 is 524288 frames, about 11.9 s at 44.1 kHz.
    env.store_frames = 1 << 19;
    env.export_base = [base] { return base; };
    env.opener = std::make_shared<ZOR_XdgOpener>();
    Didadu_FX_ZOR2 u (44100.0, env);

    std::vector<float> left;
    std::vector<float> right;
    std::vector<int> onsets;
    make_bursts ({ { 3000, 0.5f, 441.0 }, { 4000, 0.7f, 300.0 }, { 2000, 0.4f, 700.0 } }, 12000, 44100.0, 0.9f, left,
                 right, onsets);
    const int actions[] = { SelectAll, Normalize, ReorderPeak, ReorderRms, ReorderLength, ReorderDate, SelectInvert,
                            SelectAll, Export, Delete, ResetAll };
    long allocations = 0;
    Controls c;
    // ResetAll ends the list, so the second round repeats every action on a unit that has already
    // been through all of them.
    for (int round = 0; round < 2; ++round)
        for (int action : actions)
        {
            Controls p = c;
            p.actions[action] = true;
            float l[64];
            float r[64];
            // Only whole blocks of 64 are fed; a shorter remainder at the end of the bursts is
            // left out.
            for (size_t pos = 0; pos + 64 <= left.size(); pos += 64)
            {
                std::copy (left.begin() + (long) pos, left.begin() + (long) pos + 64, l);
                std::copy (right.begin() + (long) pos, right.begin() + (long) pos + 64, r);
                ostrel_test::start_counting_allocations();
                // The action is held down for the first 2048 samples, which is 32 blocks, and is
                // up for the rest, so the count covers the press, the release and the audio after
                // it.
                run_block (u, l, r, 64, pos < 2048 ? p : c);
                allocations += ostrel_test::stop_counting_allocations();
            }
            // Counting is stopped here, so nothing this call allocates reaches the total.
            press (u, SelectNone, c); // lets the job finish
        }
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (base.findChildFiles (juce::File::findDirectories, false).size() >= 1);
}
