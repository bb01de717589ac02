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
        if (void* block = take_from_store())
            return block;
        heap_fallbacks.fetch_add (1, std::memory_order_relaxed);
        return ::operator new (Size);
    }

    /// A block of Size bytes from the store, or null when the store is empty (nothing counted).
    void* take_from_store()
    {
        auto current = head.load (std::memory_order_acquire);
        for (;;)
        {
            const auto index = (uint32_t) (current & 0xffffffffu);
            if (index == kNone)
                return nullptr;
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
        if (! owns (p))
        {
            ::operator delete (p);
            return;
        }
        const auto index = (uint32_t) (static_cast<Block*> (p) - blocks);
        auto current = head.load (std::memory_order_relaxed);
        for (;;)
        {
            next[index].store ((uint32_t) (current & 0xffffffffu), std::memory_order_relaxed);
            const auto replacement = ((current >> 32) + 1) << 32 | index;
            if (head.compare_exchange_weak (current, replacement, std::memory_order_release, std::memory_order_relaxed))
                return;
        }
    }

    /// Writes every page of the store once, so that no block's first use faults a page in on the
    /// audio thread. Only while no block is handed out (at start-up).
    void touch_pages() noexcept
    {
        auto* bytes = reinterpret_cast<volatile unsigned char*> (blocks);
        for (std::size_t i = 0; i < sizeof (blocks); i += 4096)
            bytes[i] = 0;
    }

    /// True when `p` lies in the store.
    bool owns (const void* p) const noexcept
    {
        const auto* block = static_cast<const Block*> (p);
        return block >= blocks && block < blocks + Count;
    }

    /// Blocks handed out from the heap because the store was empty.
    int64_t get_heap_fallback_count() const { return heap_fallbacks.load (std::memory_order_relaxed); }

    /// Blocks in the store.
    static constexpr int capacity = Count;
    /// Bytes of each block.
    static constexpr std::size_t block_size = Size;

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
