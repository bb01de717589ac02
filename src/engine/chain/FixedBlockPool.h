#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

/// A fixed store of `Count` blocks of `Size` bytes for a payload type that the audio thread makes
/// and the editor frees (its class operator new and delete use it): blocks are handed out and
/// given back through a lock-free free list by any thread. An empty store hands out heap blocks
/// and counts them; a heap block given back goes back to the heap.
template <std::size_t Size, int Count>
class KALB_FIXED_BLOCK_POOL
{
public:
    KALB_FIXED_BLOCK_POOL()
    {
        for (uint32_t i = 0; i < (uint32_t) Count; ++i)
            next[i].store (i + 1 < (uint32_t) Count ? i + 1 : kNone, std::memory_order_relaxed);
        head.store (0, std::memory_order_release);
    }

    /// A block of Size bytes, from the store or (counted) from the heap.
    void* take()
    {
        auto current = head.load (std::memory_order_acquire);
        for (;;)
        {
            const auto index = (uint32_t) (current & 0xffffffffu);
            if (index == kNone)
            {
                heap_fallbacks.fetch_add (1, std::memory_order_relaxed);
                return ::operator new (Size);
            }
            const auto following = next[index].load (std::memory_order_relaxed);
            const auto replacement = ((current >> 32) + 1) << 32 | following;
            if (head.compare_exchange_weak (current, replacement, std::memory_order_acquire, std::memory_order_acquire))
                return blocks[index].bytes;
        }
    }

    /// Gives a block back to where it came from; accepts null.
    void give_back (void* p) noexcept
    {
        if (p == nullptr)
            return;
        auto* block = static_cast<Block*> (p);
        if (block < blocks || block >= blocks + Count)
        {
            ::operator delete (p);
            return;
        }
        const auto index = (uint32_t) (block - blocks);
        auto current = head.load (std::memory_order_relaxed);
        for (;;)
        {
            next[index].store ((uint32_t) (current & 0xffffffffu), std::memory_order_relaxed);
            const auto replacement = ((current >> 32) + 1) << 32 | index;
            if (head.compare_exchange_weak (current, replacement, std::memory_order_release, std::memory_order_relaxed))
                return;
        }
    }

    /// Blocks handed out from the heap because the store was empty.
    int64_t get_heap_fallback_count() const { return heap_fallbacks.load (std::memory_order_relaxed); }

private:
    static constexpr uint32_t kNone = 0xffffffffu;

    struct alignas (std::max_align_t) Block
    {
        unsigned char bytes[Size];
    };

    // Index of the first free block (low 32 bits) and a change count (high 32 bits) against ABA.
    std::atomic<uint64_t> head { 0 };
    std::atomic<uint32_t> next[Count];
    std::atomic<int64_t> heap_fallbacks { 0 };
    Block blocks[Count];
};
