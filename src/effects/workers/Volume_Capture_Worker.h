#pragma once

// The volume unit's capture work away from the audio thread: a worker thread that makes the
// capture buffers before a capture needs them (zeroed, with every page already committed, so the
// audio thread's writes never fault), writes finished captures as WAV files through
// WR_Export_Class, and frees every buffer it is handed. The audio thread talks to it only through
// atomics and semaphore posts: it takes a ready store, posts an export, gives a store back.
//
// A worker that its unit retires finishes the export it is writing (the file is completed), frees
// what it holds and ends by itself; the unit never waits for the disk. Retired workers are joined
// once they have ended, or at the latest when the library is unloaded.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

/// Two capture buffers of `capacity` + slack samples each, made for one rate.
struct Volume_Capture_Store
{
    float* left = nullptr;  ///< left buffer
    float* right = nullptr; ///< right buffer
    int64_t capacity = 0;   ///< samples a capture counts (60 s at the rate), without the slack
    double rate = 0.0;      ///< the rate the capacity was made for

    bool empty() const { return left == nullptr; }
};

/// One finished capture to write.
struct Volume_Capture_Export
{
    Volume_Capture_Store store; ///< the buffers, owned by the worker from the post on
    int64_t length = 0;         ///< samples per channel to write
    int64_t clock = 0;          ///< wall-clock milliseconds mod 10^6 at the hand-over
    int bar = 1;                ///< 1-based bar in which the capture began
    int rate = 44100;           ///< sample rate of the file
};

/// What a worker makes and where it writes (tests replace parts of it).
struct Volume_Capture_Options
{
    /// Capacity for a rate; empty: 60 s (Volume_Capture_Worker::sixty_seconds).
    std::function<int64_t (double)> capacity_of;
    /// Called on the worker before each file is written; empty: nothing.
    std::function<void()> before_write;
};

class Volume_Capture_Worker
{
public:
    /// Samples of each capture buffer beyond its capacity (a last block may run past the end).
    static constexpr int64_t kSlack = 256;

    /// Starts the worker thread.
    explicit Volume_Capture_Worker (Volume_Capture_Options options = {});
    /// Retires the worker: a running export is finished on its own thread, which then frees what
    /// it holds and ends; this returns at once.
    ~Volume_Capture_Worker();
    Volume_Capture_Worker (const Volume_Capture_Worker&) = delete;
    Volume_Capture_Worker& operator= (const Volume_Capture_Worker&) = delete;

    /// 60 s of samples at `rate`: int(2646000 x rate / 44100); 0 for an unusable rate.
    static int64_t sixty_seconds (double rate);

    // ---- audio thread (no allocation, no lock, no file access)

    /// While `armed` ("WET REC" on) a store for `rate` is kept ready; while not, none is held.
    void keep_ready (double rate, bool armed) noexcept;
    /// Takes the ready store when it was made for `rate`; false (nothing taken) otherwise.
    bool take_store (double rate, Volume_Capture_Store& out) noexcept;
    /// Hands a store back to be freed; false when the previous one is not freed yet (nothing
    /// taken then).
    bool give_back (Volume_Capture_Store& store) noexcept;
    /// True when a store can be given back now.
    bool can_give_back() const noexcept;
    /// True while an export is posted and not yet written.
    bool exporting() const noexcept;
    /// Posts an export when none is running; the worker owns the buffers from then on. False
    /// (nothing taken) while one is still being written.
    bool post_export (const Volume_Capture_Export& job) noexcept;
    /// True once for each export that went to another folder than the one asked for (the folder
    /// preference names no usable folder, or there is no desktop folder).
    bool take_folder_notice() noexcept;

    // ---- any thread

    /// Waits until no export is running and, when `ready_for` > 0, a store for that rate is ready;
    /// `timeout_ms` < 0 waits without limit. True when that state was reached.
    bool wait_until_idle (double ready_for = 0.0, int timeout_ms = -1) const;
    /// The file the last export wrote (none when it wrote nothing).
    juce::File last_file() const;
    /// Stores made so far (the worker's count, for tests).
    int stores_made() const;
    /// True while a store is kept ready.
    bool holds_store() const;

private:
    struct State;
    std::shared_ptr<State> state;
    std::thread thread;
    // The audio thread's last request, so that only a change wakes the worker.
    double asked_rate = 0.0;
    bool asked_armed = false;
};
