#pragma once

#include <chrono>

#if defined(__linux__)
#include <semaphore.h>
#elif defined(__APPLE__)
#include <dispatch/dispatch.h>
#endif

/// Wakes a waiting worker thread from any thread, the audio thread included: `signal` takes no
/// lock and allocates nothing (a counting semaphore: an atomic count, and a wake-up call into the
/// kernel only while the worker sleeps). Every signal is counted, so none is lost between the
/// worker's last look for work and its wait. Where the system has no such semaphore the wait is
/// a plain sleep of the given length, and the worker finds its work by looking again.
class KALB_LOADER_WAKE
{
public:
    KALB_LOADER_WAKE();
    ~KALB_LOADER_WAKE();
    KALB_LOADER_WAKE (const KALB_LOADER_WAKE&) = delete;
    KALB_LOADER_WAKE& operator= (const KALB_LOADER_WAKE&) = delete;

    /// Any thread: wakes the worker, or lets its next wait return at once.
    void signal() noexcept;
    /// Worker thread: waits for a signal, or at most `longest`; returns whether a signal came.
    bool wait (std::chrono::milliseconds longest) noexcept;

private:
#if defined(__linux__)
    sem_t semaphore {};
    bool ready = false;
#elif defined(__APPLE__)
    dispatch_semaphore_t semaphore = nullptr;
#endif
};
