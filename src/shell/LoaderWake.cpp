/*
 * Puts a worker to sleep until another thread signals or a time limit passes, using a POSIX
 * semaphore on Linux and a dispatch semaphore on Apple systems. Elsewhere, or when the semaphore
 * could not be created, signals do nothing and the wait is a short sleep that returns false, so
 * the worker must look for work after every wait, whatever it returns.
 */
#include "shell/LoaderWake.h"

#include <cerrno>
#include <ctime>
#include <algorithm>
#include <thread>

namespace
{
// Without a semaphore the worker looks for work again after this long.
constexpr std::chrono::milliseconds kFallbackPoll (2);
} // namespace

#if defined(__linux__)

// The count starts at 0, so the first wait blocks until a signal.
KALB_LOADER_WAKE::KALB_LOADER_WAKE() { ready = sem_init (&semaphore, 0, 0) == 0; }

KALB_LOADER_WAKE::~KALB_LOADER_WAKE()
{
    // No thread may still be waiting at this point, so the worker has to be stopped first.
    if (ready)
        sem_destroy (&semaphore);
}

void KALB_LOADER_WAKE::signal() noexcept
{
    if (ready)
        sem_post (&semaphore);
}

bool KALB_LOADER_WAKE::wait (std::chrono::milliseconds longest) noexcept
{
    if (! ready)
    {
        std::this_thread::sleep_for (std::min (longest, kFallbackPoll));
        return false;
    }
    // The monotonic clock: a change of the wall clock neither stretches nor cuts the wait.
    timespec until {};
    clock_gettime (CLOCK_MONOTONIC, &until);
    const auto ms = longest.count() > 0 ? longest.count() : 0;
    until.tv_sec += (time_t) (ms / 1000);
    until.tv_nsec += (long) (ms % 1000) * 1000000L;
    // Keeps the nanoseconds below one second, as the call requires: 700 ms plus 500 ms becomes one
    // second more and 200 ms.
    if (until.tv_nsec >= 1000000000L)
    {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    for (;;)
    {
        if (sem_clockwait (&semaphore, CLOCK_MONOTONIC, &until) == 0)
            return true;
        // An interrupted wait is resumed. The deadline is absolute, so resuming does not lengthen
        // it.
        if (errno != EINTR)
            return false;
    }
}

#elif defined(__APPLE__)

KALB_LOADER_WAKE::KALB_LOADER_WAKE() : semaphore (dispatch_semaphore_create (0)) {}

KALB_LOADER_WAKE::~KALB_LOADER_WAKE()
{
    if (semaphore != nullptr)
        dispatch_release (semaphore);
}

void KALB_LOADER_WAKE::signal() noexcept
{
    if (semaphore != nullptr)
        dispatch_semaphore_signal (semaphore);
}

bool KALB_LOADER_WAKE::wait (std::chrono::milliseconds longest) noexcept
{
    if (semaphore == nullptr)
    {
        std::this_thread::sleep_for (std::min (longest, kFallbackPoll));
        return false;
    }
    // Widened to 64 bits before the conversion from milliseconds to nanoseconds.
    const auto ns = (int64_t) longest.count() * 1000000;
    return dispatch_semaphore_wait (semaphore, dispatch_time (DISPATCH_TIME_NOW, ns)) == 0;
}

#else

KALB_LOADER_WAKE::KALB_LOADER_WAKE() = default;
KALB_LOADER_WAKE::~KALB_LOADER_WAKE() = default;
void KALB_LOADER_WAKE::signal() noexcept {}

bool KALB_LOADER_WAKE::wait (std::chrono::milliseconds longest) noexcept
{
    std::this_thread::sleep_for (std::min (longest, kFallbackPoll));
    return false;
}

#endif
