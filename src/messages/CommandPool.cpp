/*
 * Keeps free command records in a list linked by array index, so taking pops the head and giving
 * back pushes it, and the record returned last goes out first. Both retry a compare-exchange on
 * one 64-bit head until no other thread has changed it in between.
 */
#include "messages/CommandPool.h"

#include <new>

KALB_COMMAND_POOL& KALB_COMMAND_POOL::instance()
{
    // Static storage: the records are never freed, so one that outlives every processor (an editor
    // still holding it, a static destructor) is still given back safely.
    static KALB_COMMAND_POOL pool;
    return pool;
}

KALB_COMMAND_POOL::KALB_COMMAND_POOL()
{
    for (uint32_t i = 0; i < (uint32_t) capacity; ++i)
        next[i].store (i + 1 < (uint32_t) capacity ? i + 1 : kNoRecord, std::memory_order_relaxed);
    head.store (0, std::memory_order_release);
}

COMMAND_POST* KALB_COMMAND_POOL::take()
{
    auto current = head.load (std::memory_order_acquire);
    for (;;)
    {
        const auto index = (uint32_t) (current & 0xffffffffu);
        if (index == kNoRecord)
        {
            heap_fallbacks.fetch_add (1, std::memory_order_relaxed);
            return new COMMAND_POST();
        }
        // Another thread may take this record first and relink it, so this value counts only if
        // the exchange below succeeds.
        const auto following = next[index].load (std::memory_order_relaxed);
        // A head with count 5 and index 0, where next[0] is 1, becomes count 6 and index 1.
        const auto replacement = ((current >> 32) + 1) << 32 | following;
        if (head.compare_exchange_weak (current, replacement, std::memory_order_acquire, std::memory_order_acquire))
        {
            records_out.fetch_add (1, std::memory_order_relaxed);
            COMMAND_POST* record = records + index;
            COMMAND_POST_reset (*record);
            return record;
        }
    }
}

void KALB_COMMAND_POOL::give_back (COMMAND_POST* record)
{
    if (record == nullptr)
        return;
    if (! owns (record))
    {
        delete record;
        return;
    }

    const auto index = (uint32_t) (record - records);
    records_out.fetch_sub (1, std::memory_order_relaxed);
    auto current = head.load (std::memory_order_relaxed);
    for (;;)
    {
        // A failed exchange reloads current, so the link must be written again on each retry,
        // before the release publishes it.
        next[index].store ((uint32_t) (current & 0xffffffffu), std::memory_order_relaxed);
        const auto replacement = ((current >> 32) + 1) << 32 | index;
        if (head.compare_exchange_weak (current, replacement, std::memory_order_release, std::memory_order_relaxed))
            return;
    }
}
