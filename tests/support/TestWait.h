#pragma once

#include <chrono>
#include <thread>

namespace ostrel_test
{
/// How long a test waits at most for work on another thread that takes milliseconds: far beyond
/// what a busy machine or a sanitizer can stretch it to, so that reaching it means the work will
/// never come (a lost wake-up, a stuck thread), not that the machine was slow.
constexpr std::chrono::milliseconds kSafetyLimit { 120000 };
/// The same limit in milliseconds, for waits that take a count of them.
constexpr int kSafetyLimitMs = 120000;

/// Asks `done` until it holds or `limit` has passed, `poll` apart (0: at once again, for a `done`
/// that pumps messages itself); returns its last answer. A wait on a condition, never a sleep of a
/// guessed length: it ends as soon as the condition holds.
template <typename Done>
bool wait_until (Done&& done, std::chrono::milliseconds limit = kSafetyLimit,
                 std::chrono::microseconds poll = std::chrono::microseconds (200))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (! done())
    {
        if (std::chrono::steady_clock::now() >= until)
            return done();
        if (poll.count() > 0)
            std::this_thread::sleep_for (poll);
    }
    return true;
}
} // namespace ostrel_test
