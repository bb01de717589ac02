#include "effects/workers/Volume_Capture_Worker.h"

#include "effects/UnitAllocation.h"
#include "effects/workers/WR_Export_Class.h"
#include "files/Preferences.h"

#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace volume_capture_detail
{
// States of the ready store: the worker fills it while empty; the audio thread claims it while
// ready; the worker claims it to discard it (a rate change, or "WET REC" off).
constexpr int kEmpty = 0;
constexpr int kReady = 1;
constexpr int kClaimed = 2;

void free_store (Volume_Capture_Store& s)
{
    unit_free (s.left);
    unit_free (s.right);
    s = Volume_Capture_Store();
}

/// Writes one float of every page, so that the pages exist before the audio thread writes them.
void commit_pages (float* p, int64_t count)
{
    const int64_t step = std::max<int64_t> (1, (int64_t) sysconf (_SC_PAGESIZE) / (int64_t) sizeof (float));
    volatile float* v = p;
    for (int64_t i = 0; i < count; i += step)
        v[i] = 0.0f;
    v[count - 1] = 0.0f;
}
} // namespace volume_capture_detail

using namespace volume_capture_detail;

struct Volume_Capture_Worker::State
{
    Volume_Capture_Options options;
    sem_t wake {};
    std::atomic<bool> stopping { false };
    std::atomic<bool> ended { false };

    // The audio thread's request.
    std::atomic<double> want_rate { 0.0 };
    std::atomic<bool> want_armed { false };

    // The ready store (see kEmpty..kClaimed).
    Volume_Capture_Store ready;
    std::atomic<double> ready_rate { 0.0 }; ///< the rate of the ready store
    std::atomic<int> ready_state { kEmpty };

    // A store handed back to be freed.
    Volume_Capture_Store returned;
    std::atomic<bool> returned_full { false };

    // The export posted.
    Volume_Capture_Export job;
    std::atomic<bool> job_posted { false };

    std::atomic<int> notices { 0 };
    std::atomic<int> made { 0 };
    mutable std::mutex file_mutex;
    juce::File last_file;
    juce::String last_notice; ///< (worker) the folder asked for when the last notice was given

    State() { sem_init (&wake, 0, 0); }
    ~State() { sem_destroy (&wake); }

    void run();
    void keep_store();
    void write_job();
};

namespace volume_capture_detail
{
/// Set when the list below has been destroyed (the library's static destruction, or the host's
/// own at exit, has passed it): a worker retired after that joins its own thread. Constant
/// initialised and never destroyed, so it can be read at any time.
std::atomic<bool> retired_workers_gone { false };

/// Retired workers' threads with their ended flags: joined once ended (when another worker
/// retires), and all of them when the library is unloaded.
struct Retired_Workers
{
    std::mutex mutex;
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> threads;

    void add (std::thread t, std::shared_ptr<std::atomic<bool>> ended)
    {
        std::lock_guard<std::mutex> lock (mutex);
        for (auto it = threads.begin(); it != threads.end();)
        {
            if (it->second->load())
            {
                it->first.join();
                it = threads.erase (it);
            }
            else
                ++it;
        }
        threads.emplace_back (std::move (t), std::move (ended));
    }
    ~Retired_Workers()
    {
        // An export still being written is completed before the library goes.
        std::lock_guard<std::mutex> lock (mutex);
        for (auto& t : threads)
            if (t.first.joinable())
                t.first.join();
        retired_workers_gone.store (true);
    }
};

Retired_Workers& retired_workers()
{
    static Retired_Workers workers;
    return workers;
}
} // namespace volume_capture_detail

int64_t Volume_Capture_Worker::sixty_seconds (double rate)
{
    return unit_sample_count (2646000.0 * rate / 44100.0);
}

Volume_Capture_Worker::Volume_Capture_Worker (Volume_Capture_Options options) : state (std::make_shared<State>())
{
    state->options = std::move (options);
    retired_workers(); // made before any worker can retire, so it outlives them all
    std::shared_ptr<State> s = state;
    thread = std::thread ([s] { s->run(); });
}

Volume_Capture_Worker::~Volume_Capture_Worker()
{
    state->stopping.store (true);
    sem_post (&state->wake);
    // A worker destroyed after the list (a processor a host deletes during its static
    // destruction) finishes here: nothing is left to join its thread later.
    if (retired_workers_gone.load())
    {
        if (thread.joinable())
            thread.join();
        return;
    }
    // The flag shares the state's ownership: the state lives until the thread has been joined.
    retired_workers().add (std::move (thread), std::shared_ptr<std::atomic<bool>> (state, &state->ended));
}

void Volume_Capture_Worker::State::run()
{
    while (true)
    {
        // Timed, so that nothing depends on a post not being missed.
        timespec until {};
        clock_gettime (CLOCK_REALTIME, &until);
        until.tv_nsec += 200 * 1000 * 1000;
        if (until.tv_nsec >= 1000000000L)
        {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        sem_timedwait (&wake, &until);
        if (returned_full.load (std::memory_order_acquire))
        {
            free_store (returned);
            returned_full.store (false, std::memory_order_release);
        }
        // A posted export is written even when retired: its file is never lost.
        if (job_posted.load (std::memory_order_acquire))
        {
            write_job();
            job_posted.store (false, std::memory_order_release);
        }
        if (stopping.load())
            break;
        keep_store();
    }
    if (ready_state.load() == kReady)
        free_store (ready);
    ended.store (true);
}

void Volume_Capture_Worker::State::keep_store()
{
    const double rate = want_rate.load (std::memory_order_relaxed);
    const bool armed = want_armed.load (std::memory_order_relaxed);
    // Claimed only to be discarded, so that a take by the audio thread never meets a claim that
    // would keep the store.
    int expected = kReady;
    if ((! armed || ready_rate.load() != rate)
        && ready_state.compare_exchange_strong (expected, kClaimed, std::memory_order_acquire))
    {
        free_store (ready);
        ready_state.store (kEmpty, std::memory_order_release);
    }
    if (! armed || ready_state.load (std::memory_order_acquire) != kEmpty)
        return;
    const int64_t capacity = options.capacity_of ? options.capacity_of (rate) : sixty_seconds (rate);
    if (capacity <= 0)
        return;
    Volume_Capture_Store s;
    s.left = unit_zeroed_floats (capacity + kSlack);
    s.right = unit_zeroed_floats (capacity + kSlack);
    if (s.left == nullptr || s.right == nullptr)
    {
        free_store (s); // no memory now: tried again at the next wake
        return;
    }
    commit_pages (s.left, capacity + kSlack);
    commit_pages (s.right, capacity + kSlack);
    s.capacity = capacity;
    s.rate = rate;
    ready = s;
    ready_rate.store (rate);
    made.fetch_add (1);
    ready_state.store (kReady, std::memory_order_release);
}

void Volume_Capture_Worker::State::write_job()
{
    if (options.before_write)
        options.before_write();
    const KALB_Export_Folder where = KALB_resolve_export_folder();
    if (where.fell_back && where.asked != last_notice)
    {
        last_notice = where.asked;
        notices.fetch_add (1, std::memory_order_release);
    }
    const juce::File file = where.folder.getChildFile (WR_Export_Class::capture_file_name (job.clock, job.bar));
    const juce::File written = WR_Export_Class::write_wav (file, job.rate, job.store.left, job.store.right, job.length);
    free_store (job.store);
    std::lock_guard<std::mutex> lock (file_mutex);
    last_file = written;
}

void Volume_Capture_Worker::keep_ready (double rate, bool armed) noexcept
{
    if (rate == asked_rate && armed == asked_armed)
        return;
    asked_rate = rate;
    asked_armed = armed;
    state->want_rate.store (rate, std::memory_order_relaxed);
    state->want_armed.store (armed, std::memory_order_relaxed);
    sem_post (&state->wake);
}

bool Volume_Capture_Worker::take_store (double rate, Volume_Capture_Store& out) noexcept
{
    int expected = kReady;
    if (! state->ready_state.compare_exchange_strong (expected, kClaimed, std::memory_order_acquire))
        return false;
    if (state->ready.rate != rate)
    {
        state->ready_state.store (kReady, std::memory_order_release);
        return false;
    }
    out = state->ready;
    state->ready = Volume_Capture_Store();
    state->ready_state.store (kEmpty, std::memory_order_release);
    sem_post (&state->wake); // the next store is made while this one records
    return true;
}

bool Volume_Capture_Worker::give_back (Volume_Capture_Store& store) noexcept
{
    if (store.empty())
        return true;
    if (state->returned_full.load (std::memory_order_acquire))
        return false;
    state->returned = store;
    store = Volume_Capture_Store();
    state->returned_full.store (true, std::memory_order_release);
    sem_post (&state->wake);
    return true;
}

bool Volume_Capture_Worker::exporting() const noexcept
{
    return state->job_posted.load (std::memory_order_acquire);
}

bool Volume_Capture_Worker::post_export (const Volume_Capture_Export& job) noexcept
{
    if (exporting())
        return false;
    state->job = job;
    state->job_posted.store (true, std::memory_order_release);
    sem_post (&state->wake);
    return true;
}

bool Volume_Capture_Worker::take_folder_notice() noexcept
{
    int n = state->notices.load (std::memory_order_acquire);
    while (n > 0)
        if (state->notices.compare_exchange_weak (n, n - 1))
            return true;
    return false;
}

bool Volume_Capture_Worker::wait_until_idle (double ready_for, int timeout_ms) const
{
    const auto start = std::chrono::steady_clock::now();
    while (true)
    {
        const bool idle = ! exporting() && ! state->returned_full.load();
        const bool ready = ready_for <= 0.0
                           || (state->ready_state.load (std::memory_order_acquire) == kReady
                               && state->ready_rate.load() == ready_for);
        if (idle && ready)
            return true;
        if (timeout_ms >= 0
            && std::chrono::steady_clock::now() - start > std::chrono::milliseconds (timeout_ms))
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

juce::File Volume_Capture_Worker::last_file() const
{
    std::lock_guard<std::mutex> lock (state->file_mutex);
    return state->last_file;
}

int Volume_Capture_Worker::stores_made() const
{
    return state->made.load();
}

bool Volume_Capture_Worker::holds_store() const
{
    return state->ready_state.load() != kEmpty;
}

bool Volume_Capture_Worker::can_give_back() const noexcept
{
    return ! state->returned_full.load (std::memory_order_acquire);
}
