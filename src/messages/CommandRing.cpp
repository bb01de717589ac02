/*
 * Passes record pointers from one thread to another and sheds them when too many pile up. Pushing
 * a batch advances write_count, draining it advances read_count, and the overflow rule thins a
 * drained batch. A pointer sits in a batch or in the unread part of the ring, and one that is
 * dropped is freed at once.
 */
#include "messages/CommandRing.h"

void KALB_COMMAND_RING::take_all (std::vector<COMMAND_POST*>& incoming)
{
    // Loaded once, so records pushed while the loop runs wait for the next call.
    const auto written = write_count.load (std::memory_order_acquire);
    auto read = read_count.load (std::memory_order_relaxed);
    while (read != written)
    {
        auto* record = slots[read & (capacity - 1)];
        ++read;
        // This hands the slot back to the writer, so the pointer must be read out first.
        read_count.store (read, std::memory_order_release);
        if (record != nullptr)
            incoming.push_back (record);
    }
}

void KALB_COMMAND_RING::push_all (std::vector<COMMAND_POST*>& collected)
{
    auto written = write_count.load (std::memory_order_relaxed);
    const auto room = capacity - (written - read_count.load (std::memory_order_acquire));
    // With 8190 records unread the room is 2, so only batch positions 0 and 1 can be pushed.
    const auto pushable = (int64_t) collected.size() < room ? (int64_t) collected.size() : room;

    for (int64_t i = 0; i < (int64_t) collected.size(); ++i)
    {
        auto*& record = collected[(std::size_t) i];
        if (record == nullptr)
            continue;
        if (i >= pushable || ! record->pending
            || written - read_count.load (std::memory_order_acquire) >= capacity)
        {
            COMMAND_POST_free (&record);
            continue;
        }
        slots[written & (capacity - 1)] = record;
        ++written;
        write_count.store (written, std::memory_order_release);
        record = nullptr;
    }
    collected.clear();
}

void KALB_COMMAND_RING::discard_all()
{
    const auto written = write_count.load (std::memory_order_acquire);
    for (auto read = read_count.load (std::memory_order_acquire); read != written; ++read)
    {
        auto*& record = slots[read & (capacity - 1)];
        COMMAND_POST_free (&record);
    }
    read_count.store (written, std::memory_order_release);
}

void KALB_apply_overflow_rule (std::vector<COMMAND_POST*>& incoming, std::vector<COMMAND_POST*>& overflow)
{
    if (incoming.size() <= 4096)
        return;

    // A batch of 4096 passes whole; one of 4097 loses its first 4095 and keeps at most 2. Clearing
    // the flag makes the loop below free them.
    for (std::size_t i = 0; i < 4095; ++i)
        if (incoming[i] != nullptr)
            incoming[i]->pending = false;

    overflow.clear();
    for (auto*& record : incoming)
    {
        if (record != nullptr && record->pending && COMMAND_POST_is_known_code (record->code))
            overflow.push_back (record);
        else
            COMMAND_POST_free (&record);
    }
    incoming.clear();
    incoming.swap (overflow);
    overflow.clear();
}

void KALB_free_all (std::vector<COMMAND_POST*>& records)
{
    for (auto*& record : records)
        COMMAND_POST_free (&record);
    records.clear();
}
