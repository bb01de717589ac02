#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

/// The MIDI events of host blocks that passed dry while the engine was held elsewhere, kept for
/// the next block that gets the engine. Its room is made with it (no allocation afterwards); an
/// event that finds it full is counted and dropped. The audio thread alone writes and reads it.
class KALB_MIDI_QUEUE
{
public:
    static constexpr int capacity = 1024; ///< events held at most

    /// Keeps an event of 1 to 3 bytes; longer ones (system exclusive) carry nothing the engine
    /// reads and are left out. False when the queue is full (the event is counted as lost).
    bool push (const juce::uint8* data, int size)
    {
        if (size < 1 || size > 3)
            return true;
        if (count >= capacity)
        {
            ++overflow;
            return false;
        }
        auto& e = events[count++];
        std::memcpy (e.data, data, (size_t) size);
        e.size = size;
        return true;
    }

    /// Hands every kept event to `handle (data, size)` in the order they came, then empties the queue.
    template <typename Handler>
    void drain (Handler&& handle)
    {
        for (int i = 0; i < count; ++i)
            handle (events[i].data, events[i].size);
        count = 0;
    }

    int size() const { return count; }
    /// Events lost because the queue was full, since construction.
    uint64_t get_overflow() const { return overflow; }

private:
    struct Event
    {
        juce::uint8 data[3] = {};
        int size = 0;
    };
    Event events[capacity];
    int count = 0;
    uint64_t overflow = 0;
};
