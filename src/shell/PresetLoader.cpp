#include "shell/PresetLoader.h"

#include "engine/chain/PresetText.h"
#include "messages/COMMAND_POST.h"

#include <chrono>
#include <cstring>

namespace
{
// How often the loader looks for the fade's silence while a faded change waits for it.
constexpr auto kPresetLoaderPoll = std::chrono::microseconds (500);
// How often the loader looks for the end of a block, and how long it waits for one at most.
constexpr auto kPresetLoaderBlockPoll = std::chrono::microseconds (100);
constexpr auto kPresetLoaderBlockWait = std::chrono::milliseconds (20);
} // namespace

KALB_PRESET_LOADER::KALB_PRESET_LOADER (std::recursive_mutex& engineLock, Apply applyPreset, Job runJob,
                                        std::chrono::milliseconds idleWait)
    : engine_lock (engineLock), apply (std::move (applyPreset)), job (std::move (runJob)), idle_wait (idleWait)
{
    worker = std::thread ([this] { run(); });
}

KALB_PRESET_LOADER::~KALB_PRESET_LOADER()
{
    stop.store (true, std::memory_order_release);
    wake.signal();
    worker.join();
    for (uint32_t i = consumed.load(); i != written.load(); ++i)
    {
        delete slots[i % kSlots].read_ahead;
        COMMAND_POST_free (&slots[i % kSlots].job);
    }
    if (deferred_waiting)
        delete deferred.read_ahead;
}

uint32_t KALB_PRESET_LOADER::request (const char* path, juce::XmlElement* readAhead, bool atOnce)
{
    const uint32_t number = ++issued;
    newest.store (number, std::memory_order_release);
    const auto length = path != nullptr ? std::strlen (path) : 0;
    // A path cut to the slot would name another file: a path too long fails as "no file".
    const bool fits = length < (size_t) kPathBytes;
    if (! deferred_waiting && write_slot (fits ? path : nullptr, fits, readAhead, atOnce, number))
        return number;

    // Every slot is taken (the loader is stuck on a slow file): this request waits on the audio
    // side and supersedes one already waiting there. Freeing that one's read-ahead here is the one
    // heap call this path makes, and only after 64 requests piled up.
    if (deferred_waiting)
        delete deferred.read_ahead;
    deferred.path_fits = fits;
    const auto copied = fits ? length : 0;
    if (copied > 0)
        std::memcpy (deferred.path, path, copied);
    deferred.path[copied] = 0;
    deferred.at_once = atOnce;
    deferred.read_ahead = readAhead;
    deferred.number = number;
    deferred_waiting = true;
    return number;
}

void KALB_PRESET_LOADER::pass_deferred()
{
    if (deferred_waiting
        && write_slot (deferred.path, deferred.path_fits, deferred.read_ahead, deferred.at_once, deferred.number))
    {
        deferred_waiting = false;
        deferred.read_ahead = nullptr;
    }
}

bool KALB_PRESET_LOADER::post_job (COMMAND_POST* record, const char* payloadText)
{
    if (record == nullptr || ! job || deferred_waiting)
        return false;
    const uint32_t w = written.load (std::memory_order_relaxed);
    if (w - consumed.load (std::memory_order_acquire) >= (uint32_t) kSlots)
        return false;
    Slot& slot = slots[w % kSlots];
    slot.path[0] = 0;
    slot.path_fits = true;
    slot.at_once = true;
    slot.read_ahead = nullptr;
    slot.number = 0;
    slot.job = record;
    slot.has_payload_text = payloadText != nullptr;
    size_t copied = 0;
    if (payloadText != nullptr)
        while (copied < (size_t) kPathBytes - 1 && payloadText[copied] != 0)
            ++copied;
    if (copied > 0)
        std::memcpy (slot.payload_text, payloadText, copied);
    slot.payload_text[copied] = 0;
    written.store (w + 1, std::memory_order_release);
    wake.signal();
    return true;
}

void KALB_PRESET_LOADER::lock_between_blocks (std::unique_lock<std::recursive_mutex>& lock)
{
    const auto seen = blocks_ended.load (std::memory_order_acquire);
    const auto until = std::chrono::steady_clock::now() + kPresetLoaderBlockWait;
    while (blocks_ended.load (std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until
           && ! stop.load (std::memory_order_acquire))
        std::this_thread::sleep_for (kPresetLoaderBlockPoll);
    lock = std::unique_lock<std::recursive_mutex> (engine_lock);
}

bool KALB_PRESET_LOADER::write_slot (const char* path, bool fits, juce::XmlElement* readAhead, bool atOnce,
                                     uint32_t number)
{
    const uint32_t w = written.load (std::memory_order_relaxed);
    if (w - consumed.load (std::memory_order_acquire) >= (uint32_t) kSlots)
        return false;
    Slot& slot = slots[w % kSlots];
    slot.path_fits = fits;
    const auto copied = fits && path != nullptr ? std::strlen (path) : 0;
    if (copied > 0)
        std::memcpy (slot.path, path, copied);
    slot.path[copied] = 0;
    slot.at_once = atOnce;
    slot.read_ahead = readAhead;
    slot.number = number;
    slot.job = nullptr;
    slot.has_payload_text = false;
    written.store (w + 1, std::memory_order_release);
    wake.signal();
    return true;
}

bool KALB_PRESET_LOADER::newer_request_waiting (uint32_t number) const
{
    return newest.load (std::memory_order_acquire) != number;
}

void KALB_PRESET_LOADER::run()
{
    while (! stop.load (std::memory_order_acquire))
    {
        const uint32_t c = consumed.load (std::memory_order_relaxed);
        if (c == written.load (std::memory_order_acquire))
        {
            wake.wait (idle_wait);
            continue;
        }
        Slot& slot = slots[c % kSlots];
        if (slot.job != nullptr)
        {
            // The slot stays taken while the job runs: the audio thread writes no other into it.
            COMMAND_POST* record = slot.job;
            slot.job = nullptr;
            job (*this, *record, slot.has_payload_text ? slot.payload_text : nullptr);
            COMMAND_POST_free (&record);
            consumed.store (c + 1, std::memory_order_release);
            continue;
        }
        Slot taken = slot;
        consumed.store (c + 1, std::memory_order_release);
        handle (taken);
    }
}

void KALB_PRESET_LOADER::handle (Slot& taken)
{
    std::unique_ptr<juce::XmlElement> preset (taken.read_ahead);
    // A faded change that a newer request overtook is dropped; MIDI switches all load, in order.
    if (! taken.at_once && newer_request_waiting (taken.number))
        return;

    int error = PRESET_TEXT_OK;
    if (! taken.path_fits)
    {
        error = PRESET_TEXT_NO_FILE;
        preset.reset();
    }
    else if (preset == nullptr)
    {
        juce::MemoryBlock text;
        error = PresetText_read_file (taken.path, text);
        if (error == PRESET_TEXT_OK)
            error = PresetText_decode (static_cast<const char*> (text.getData()), text.getSize(), preset);
    }

    // A faded change waits for its silence; a newer request meanwhile takes its place.
    while (! taken.at_once && (int32_t) (allowed.load (std::memory_order_acquire) - taken.number) < 0)
    {
        if (stop.load (std::memory_order_acquire) || newer_request_waiting (taken.number))
            return;
        std::this_thread::sleep_for (kPresetLoaderPoll);
    }

    applying.store (true, std::memory_order_release);
    {
        const std::lock_guard<std::recursive_mutex> lock (engine_lock);
        apply (taken.path, std::move (preset), error, taken.at_once);
        applied.store (taken.number, std::memory_order_release);
    }
    applying.store (false, std::memory_order_release);
}
