#pragma once

#include "messages/COMMAND_POST.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

/// A ring of command record pointers with one writer and one reader. The counts only grow; the
/// slot of record n is n & 8191. The writer stores a slot before it publishes the count that
/// covers it (release), and the reader loads the count (acquire) before it reads the slot.
class KALB_COMMAND_RING
{
public:
    static constexpr int capacity = 8192;

    /// Moves every record written so far into `incoming` (null slots skipped).
    void take_all (std::vector<COMMAND_POST*>& incoming);

    /// Pushes `collected` in order and empties it: records without the pending flag are freed and
    /// not pushed; records beyond the free room, or that find the ring full, are freed.
    void push_all (std::vector<COMMAND_POST*>& collected);

    /// Records written and not yet taken.
    int64_t get_fill() const { return write_count.load (std::memory_order_acquire) - read_count.load (std::memory_order_acquire); }

    /// Records ever written / ever taken.
    int64_t get_write_count() const { return write_count.load (std::memory_order_acquire); }
    int64_t get_read_count() const { return read_count.load (std::memory_order_acquire); }

    /// Frees whatever is still in the ring; only when neither side can run any more.
    void discard_all();

private:
    std::atomic<int64_t> write_count { 0 };
    std::atomic<int64_t> read_count { 0 };
    COMMAND_POST* slots[capacity] = {};
};

/// The overflow rule of both pumps: of a batch of more than 4096 records taken in one pump, the
/// oldest 4095 are freed unexecuted; of the rest, records still pending with a known code stay in
/// `incoming` in order and the others are freed. `overflow` is scratch storage.
void KALB_apply_overflow_rule (std::vector<COMMAND_POST*>& incoming, std::vector<COMMAND_POST*>& overflow);

/// Frees every record of `records` and empties it.
void KALB_free_all (std::vector<COMMAND_POST*>& records);
