// The volume unit's capture allocates nothing on the audio thread: the blocks that start a
// capture, record it, hand it to the export, and start a new capture over a held one take and give
// back buffers that the worker makes and frees on its own thread.

#include "AllocationCounter.h"

#include "TestHome.h"
#include "../effects/VolumeCaptureDriver.h"

#include "effects/own/Didadu_FX_Volume_Pedal.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST (VolumeCaptureAllocation, StartRecordExportAndRestartAllocateNothing)
{
    ostrel_test::ScopedTestHome home;
    Didadu_FX_Volume_Pedal unit (44100.0);
    Volume_Capture_Driver drive (unit, 0.8f);
    drive.position.timeInSeconds = 1.5;
    long allocations = 0;
    auto block = [&] (bool exportOn, bool counted, int n = 64) {
        float l[64], r[64];
        std::fill (l, l + 64, 0.3f);
        std::fill (r, r + 64, -0.3f);
        if (counted)
            ostrel_test::start_counting_allocations();
        drive.block (exportOn, l, r, n);
        if (counted)
            allocations += ostrel_test::stop_counting_allocations();
    };
    // A safety limit of 20 s for the worker's buffers, which take milliseconds.
    auto wait_ready = [&] { ASSERT_TRUE (unit.capture_worker->wait_until_idle (44100.0, 20000)); };

    block (false, false); // "WET REC" on: the worker makes the buffers
    wait_ready();
    for (int b = 0; b < 689; ++b) // one second held: the first block starts the capture
        block (true, true);
    EXPECT_TRUE (unit.recording);
    block (false, true); // released
    block (false, true); // handed to the worker
    EXPECT_FALSE (unit.export_pending);
    EXPECT_EQ (unit.capture_left, nullptr);
    wait_ready();
    EXPECT_TRUE (unit.capture_worker->last_file().existsAsFile());

    // A capture of 100 samples or fewer is held, never exported; the next press starts over it,
    // giving its buffers back. The block that releases "Export" still records, so two blocks of
    // 32 samples make a capture of 64 (two of 64 would be exported by the next block, and a
    // capture cannot start while its export is written).
    drive.position.timeInSeconds = 0.0;
    block (true, true, 32);
    block (false, true, 32);
    EXPECT_TRUE (unit.export_pending);
    EXPECT_EQ (unit.recorded_length, 64);
    wait_ready();
    const float* held = unit.capture_left;
    block (true, true);
    EXPECT_TRUE (unit.recording);
    EXPECT_FALSE (unit.export_pending);
    EXPECT_NE (unit.capture_left, held);
    EXPECT_FALSE (unit.capture_worker->exporting()); // the held capture was not exported
    block (false, true);
    block (false, true);
    wait_ready();
    EXPECT_EQ (allocations, 0);
}
