#pragma once

#include "messages/COMMAND_POST.h"

#include <atomic>
#include <cstdint>

/// The process's store of command records: a fixed array handed out and taken back through a
/// lock-free free list, so posting and freeing a record on the audio thread never reaches the heap.
/// Any thread may take or give back a record at any time (several processors share it). When every
/// record is out, a record comes from the heap instead and the fallback is counted.
class KALB_COMMAND_POOL
{
public:
    /// Records in the store: both rings full (8192 each) with no room to spare would still leave
    /// none for the queues, so twice a ring is the working size.
    static constexpr int capacity = 16384;

    /// The process's pool; built on the first call (the processor's constructor makes that call).
    static KALB_COMMAND_POOL& instance();

    /// A record with every field at its default value; from the store, or from the heap when the
    /// store is empty (counted).
    COMMAND_POST* take();

    /// Gives a record back: to the store when it came from there, else to the heap.
    void give_back (COMMAND_POST* record);

    /// True when `record` lies in the store.
    bool owns (const COMMAND_POST* record) const { return record >= records && record < records + capacity; }

    /// Records handed out from the heap because the store was empty, since the process started.
    int64_t get_heap_fallback_count() const { return heap_fallbacks.load (std::memory_order_relaxed); }

    /// Records of the store handed out and not given back.
    int get_records_out() const { return records_out.load (std::memory_order_relaxed); }

private:
    KALB_COMMAND_POOL();

    static constexpr uint32_t kNoRecord = 0xffffffffu;

    // The head of the free list: the index of the first free record in the low 32 bits, a count of
    // changes in the high 32 bits, so a head that was taken and given back in between (ABA) fails
    // the exchange.
    std::atomic<uint64_t> head { 0 };
    std::atomic<uint32_t> next[capacity];
    std::atomic<int64_t> heap_fallbacks { 0 };
    std::atomic<int> records_out { 0 };
    COMMAND_POST records[capacity];
};
