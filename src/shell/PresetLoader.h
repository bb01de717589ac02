#pragma once

#include "shell/LoaderWake.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

/// Reads, decodes and applies preset files away from the audio thread. The audio thread hands a
/// request over without a lock or an allocation (a fixed ring of path slots); the loader's thread
/// reads the file, undoes the Base64 and the ZIP and parses the XML at once, then applies the
/// preset under the engine lock: as soon as it is ready for a request made "at once", else once the
/// audio thread says its fade has reached silence. While the loader holds the engine to apply, the
/// processor's blocks pass silent. A newer request supersedes a faded change not yet applied; the
/// requests made "at once" (MIDI switches) are all applied, in order. The same thread runs the
/// file work of command records a block hands over (saves, preference writes), in order with the
/// loads requested around them.
struct COMMAND_POST;

class KALB_PRESET_LOADER
{
public:
    static constexpr int kPathBytes = 1024;  ///< bytes of a request's path, terminator included
    static constexpr int kSlots = 64;        ///< requests in flight before the audio thread defers one

    /// What the loader hands to `apply`, on its own thread, with the engine lock held: the path,
    /// the parsed preset (null when reading or decoding failed), the failure code (0 for none) and
    /// whether the request was made "at once".
    using Apply = std::function<void (const char* path, std::unique_ptr<juce::XmlElement> preset, int error, bool atOnce)>;

    /// What the loader runs, on its own thread and without the engine lock, for a command record the
    /// audio thread handed over with `post_job` (a save, a preference): the record and the copy of
    /// its text payload taken on the audio thread. The loader frees the record afterwards.
    using Job = std::function<void (KALB_PRESET_LOADER& loader, COMMAND_POST& record, const char* payloadText)>;

    /// With nothing to do the loader sleeps until a slot is written; it looks on its own only this
    /// rarely (a plug-in left open costs its host next to nothing).
    static constexpr std::chrono::milliseconds kIdleWait { 250 };

    /// `idleWait`: the loader's longest sleep without a signal (tests lengthen it to show that a
    /// hand-over wakes the loader by itself).
    KALB_PRESET_LOADER (std::recursive_mutex& engineLock, Apply apply, Job job = {},
                        std::chrono::milliseconds idleWait = kIdleWait);
    /// Stops the thread; requests not applied are dropped with their read-ahead presets.
    ~KALB_PRESET_LOADER();
    KALB_PRESET_LOADER (const KALB_PRESET_LOADER&) = delete;
    KALB_PRESET_LOADER& operator= (const KALB_PRESET_LOADER&) = delete;

    /// Audio thread: asks for `path` to be loaded, with `readAhead` (taken over; may be null) as the
    /// preset already read from it. Returns the request's number (counting from 1). Allocates nothing.
    uint32_t request (const char* path, juce::XmlElement* readAhead, bool atOnce);
    /// Audio thread: hands `record` over to be run by the job callback after every request and job
    /// handed over before it, with a copy of `payloadText` (may be null; cut to kPathBytes - 1
    /// bytes). Takes the record over and returns true; returns false, taking nothing, when every
    /// slot is taken or there is no job callback. Allocates nothing.
    bool post_job (COMMAND_POST* record, const char* payloadText);
    /// Loader thread: takes the engine lock right after a block has ended (or once no block has
    /// come for a while), so that what the loader does under it fits between two blocks.
    void lock_between_blocks (std::unique_lock<std::recursive_mutex>& lock);
    /// Audio thread: a block has ended and released the engine lock.
    void block_ended() { blocks_ended.fetch_add (1, std::memory_order_release); }
    /// Audio thread: the fade of request `number` has reached silence; the loader may apply it.
    void allow_apply (uint32_t number) { allowed.store (number, std::memory_order_release); }
    /// True once request `number` or a newer one has been applied (or has failed and posted).
    bool is_done (uint32_t number) const { return (int32_t) (applied.load (std::memory_order_acquire) - number) >= 0; }
    /// True while the loader holds the engine lock to apply a preset.
    bool is_applying() const { return applying.load (std::memory_order_acquire); }
    /// Audio thread: hands over a request deferred while every slot was taken; call once a block.
    void pass_deferred();
    /// The newest request number handed out.
    uint32_t get_last_request() const { return issued; }

private:
    struct Slot
    {
        char path[kPathBytes] = {};
        bool path_fits = true;
        bool at_once = false;
        juce::XmlElement* read_ahead = nullptr;
        uint32_t number = 0;
        COMMAND_POST* job = nullptr;   // set for a job slot
        bool has_payload_text = false;
        char payload_text[kPathBytes] = {};
    };

    void run();
    bool write_slot (const char* path, bool fits, juce::XmlElement* readAhead, bool atOnce, uint32_t number);
    void handle (Slot& taken);
    bool newer_request_waiting (uint32_t number) const;

    std::recursive_mutex& engine_lock;
    Apply apply;
    Job job;
    const std::chrono::milliseconds idle_wait;
    std::atomic<uint32_t> blocks_ended { 0 };

    Slot slots[kSlots];
    std::atomic<uint32_t> written { 0 };   // slots written by the audio thread
    std::atomic<uint32_t> consumed { 0 };  // slots taken by the loader
    std::atomic<uint32_t> newest { 0 };    // the newest request number handed over or deferred
    std::atomic<uint32_t> allowed { 0 };
    std::atomic<uint32_t> applied { 0 };
    std::atomic<bool> applying { false };
    std::atomic<bool> stop { false };
    KALB_LOADER_WAKE wake;                 // signalled for every slot written and at the stop
    uint32_t issued = 0;                   // audio thread only

    // A request that found every slot taken, kept by the audio thread until one frees.
    Slot deferred;
    bool deferred_waiting = false;

    std::thread worker;
};
