// Timing of the editor's pump: printed for the record, asserted with wide margins because the
// machine is shared (and the sanitizer build is several times slower).
#include "GuiTestSupport.h"

#include "modulation/KALB_SHAPE_Store.h"

#include <algorithm>
#include <chrono>

using namespace gui_test;

namespace
{
double microseconds_since (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST_F (EditorFixture, TimingEmptyTickAndFullBatches)
{
    // Empty ticks: the engine runs (a block every 100 ticks keeps the watchdog and the drive away).
    std::vector<double> ticks;
    for (int i = 0; i < 20000; ++i)
    {
        if (i % 100 == 0)
        {
            shell_test::run_block (*processor, 64);
            editor->timerCallback(); // takes that block's posts
        }
        const auto t0 = std::chrono::steady_clock::now();
        editor->timerCallback();
        ticks.push_back (microseconds_since (t0));
    }
    std::nth_element (ticks.begin(), ticks.begin() + (long) ticks.size() / 2, ticks.end());
    const double median = ticks[ticks.size() / 2];

    // 4096 knob updates in one tick, and a 255-element list: the fastest of three tries of each
    // is compared, so that a busy machine does not fail a pump that is fast by itself.
    execute ({ [] {
        auto* r = post (512, 0, 0, 1);
        auto* list = new FFX_Element_List();
        for (int i = 0; i < 255; ++i)
            list->push_back (new FFX_Element());
        r->payload = list;
        return r;
    }() });
    double batch_us = 1.0e12, list_us = 1.0e12;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        std::vector<COMMAND_POST*> batch;
        for (int i = 0; i < 4096; ++i)
        {
            batch.push_back (post (514, i % 255, 16, 16, 1, 0.5f, 0.5f, 0.5f));
            batch.back()->payload = new KALB_SHAPE_Store();
            batch.back()->payload2 = new KALB_KNOB_ANIMATION();
        }
        processor->ring_a.push_all (batch);
        auto t0 = std::chrono::steady_clock::now();
        editor->timerCallback();
        batch_us = std::min (batch_us, microseconds_since (t0));

        auto* r = post (512, 0, 0, 1);
        auto* list = new FFX_Element_List();
        for (int i = 0; i < 255; ++i)
            list->push_back (new FFX_Element());
        r->payload = list;
        t0 = std::chrono::steady_clock::now();
        execute ({ r });
        list_us = std::min (list_us, microseconds_since (t0));
    }

    std::cout << "[ timing ] empty tick median " << median << " us; 4096 x 514 in one tick " << batch_us / 1000.0
              << " ms; 255-element 512 list " << list_us / 1000.0 << " ms\n";
    EXPECT_LT (median, 30.0);
    EXPECT_LT (batch_us, 30000.0);
    EXPECT_LT (list_us, 10000.0);
}
