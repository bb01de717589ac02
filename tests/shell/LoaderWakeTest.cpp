// The loader's wake-up: a signal is never lost, a wait without one times out, a worker asleep is
// woken at once from another thread; and the preset loader, quiet for longer than it ever sleeps
// unasked, starts a job as soon as it is handed over.

#include "shell/COMMAND_POST.h"
#include "shell/LoaderWake.h"
#include "shell/PresetLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace
{
using clock_type = std::chrono::steady_clock;

double ms_since (clock_type::time_point t)
{
    return std::chrono::duration<double, std::milli> (clock_type::now() - t).count();
}
} // namespace

TEST (LoaderWake, SignalsAreCountedAndAWaitWithoutOneTimesOut)
{
    KALB_LOADER_WAKE wake;
    wake.signal();
    wake.signal();
    auto t = clock_type::now();
    EXPECT_TRUE (wake.wait (std::chrono::milliseconds (5000))) << "a signal before the wait is kept";
    EXPECT_TRUE (wake.wait (std::chrono::milliseconds (5000))) << "and so is the second";
    EXPECT_LT (ms_since (t), 1000.0);

    t = clock_type::now();
    EXPECT_FALSE (wake.wait (std::chrono::milliseconds (30)));
    EXPECT_GE (ms_since (t), 25.0);
    EXPECT_FALSE (wake.wait (std::chrono::milliseconds (0))) << "no signal, no wait";
}

TEST (LoaderWake, ASleepingWorkerWakesAtOnce)
{
    KALB_LOADER_WAKE wake;
    std::atomic<bool> woken { false };
    std::atomic<double> waited { 0.0 };
    std::thread worker ([&] {
        const auto t = clock_type::now();
        woken = wake.wait (std::chrono::milliseconds (20000));
        waited = ms_since (t);
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (50)); // the worker is asleep by now
    wake.signal();
    worker.join();
    EXPECT_TRUE (woken.load());
    EXPECT_LT (waited.load(), 5000.0) << "woken by the signal, long before its time-out";
}

TEST (LoaderWake, AQuietLoaderStartsAJobAsSoonAsItIsHandedOver)
{
    std::recursive_mutex engine;
    std::atomic<int> jobs { 0 };
    KALB_PRESET_LOADER loader (
        engine, [] (const char*, std::unique_ptr<juce::XmlElement>, int, bool) {},
        [&jobs] (KALB_PRESET_LOADER&, COMMAND_POST&, const char*) { ++jobs; });
    for (int round = 1; round <= 3; ++round)
    {
        // Quiet for longer than the loader's own look-ups are apart.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        auto* record = COMMAND_POST_new();
        ASSERT_NE (record, nullptr);
        const auto t = clock_type::now();
        ASSERT_TRUE (loader.post_job (record, "payload"));
        while (jobs.load() < round && ms_since (t) < 5000.0)
            std::this_thread::yield();
        EXPECT_EQ (jobs.load(), round);
        EXPECT_LT (ms_since (t), 100.0) << "round " << round;
    }
}
