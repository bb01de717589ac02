// The loader's wake-up: a signal is never lost, a wait without one times out, a worker asleep is
// woken by the signal from another thread; and the preset loader, asleep with nothing to do, starts
// a job as soon as it is handed over, without waiting for its own next look.

#include "messages/COMMAND_POST.h"
#include "shell/LoaderWake.h"
#include "shell/PresetLoader.h"
#include "TestWait.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace
{
/// The scheduler state of thread `tid` of this process ('S' while it sleeps in the kernel).
char thread_state (long tid)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (tid) + "/stat");
    std::string line;
    std::getline (stat, line);
    const auto close = line.rfind (')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}
} // namespace

TEST (LoaderWake, SignalsAreCountedAndAWaitWithoutOneTimesOut)
{
    KALB_LOADER_WAKE wake;
    wake.signal();
    wake.signal();
    // Without the signals these waits would end false, after ten minutes.
    EXPECT_TRUE (wake.wait (std::chrono::minutes (10))) << "a signal before the wait is kept";
    EXPECT_TRUE (wake.wait (std::chrono::minutes (10))) << "and so is the second";

    // Both clocks are the monotonic one: the wait cannot end before its time, however busy the
    // machine (load only makes it later).
    const auto t = std::chrono::steady_clock::now();
    EXPECT_FALSE (wake.wait (std::chrono::milliseconds (30)));
    EXPECT_GE (std::chrono::steady_clock::now() - t, std::chrono::milliseconds (30));
    EXPECT_FALSE (wake.wait (std::chrono::milliseconds (0))) << "no signal, no wait";
}

TEST (LoaderWake, ASleepingWorkerIsWokenByTheSignal)
{
    KALB_LOADER_WAKE wake;
    std::atomic<long> tid { 0 };
    std::atomic<bool> woken { false };
    std::thread worker ([&] {
        tid = (long) ::syscall (SYS_gettid);
        // A wait far longer than any test: only the signal can end it true.
        woken = wake.wait (std::chrono::minutes (10));
    });
    // The worker is asleep in the kernel before the signal goes out.
    ASSERT_TRUE (ostrel_test::wait_until ([&] { return tid.load() != 0 && thread_state (tid.load()) == 'S'; }));
    wake.signal();
    worker.join();
    EXPECT_TRUE (woken.load());
}

TEST (LoaderWake, ASleepingLoaderStartsAJobAsSoonAsItIsHandedOver)
{
    std::recursive_mutex engine;
    std::atomic<int> jobs { 0 };
    std::atomic<long> tid { 0 };
    // The loader's own looks are ten minutes apart here: a job that runs was woken by its hand-over.
    KALB_PRESET_LOADER loader (
        engine, [] (const char*, std::unique_ptr<juce::XmlElement>, int, bool) {},
        [&] (KALB_PRESET_LOADER&, COMMAND_POST&, const char*) {
            tid = (long) ::syscall (SYS_gettid);
            ++jobs;
        },
        std::chrono::minutes (10));
    for (int round = 1; round <= 3; ++round)
    {
        // From the second round on the loader is seen asleep before the hand-over.
        if (round > 1)
            ASSERT_TRUE (ostrel_test::wait_until ([&] { return thread_state (tid.load()) == 'S'; }));
        auto* record = COMMAND_POST_new();
        ASSERT_NE (record, nullptr);
        ASSERT_TRUE (loader.post_job (record, "payload"));
        EXPECT_TRUE (ostrel_test::wait_until ([&] { return jobs.load() == round; })) << "round " << round;
    }
}
