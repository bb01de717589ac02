#include "modulation/PayloadPool.h"

#include "modulation/FixedBlockPool.h"

#include <atomic>

namespace
{
// Block sizes and counts: a shape segment fits 32 bytes and a shape store 64; a segment list of up to 8, 32,
// 128 or 512 entries fits 64, 256, 1 K or 4 K; a front-panel element fits 2 K, so a full kPostPanelElements
// list with its elements needs 512 of those and one 4 K block. The counts cover a full engine ring (8192
// records) of knob posts with small shapes, and several panel lists in flight.
struct PayloadPoolStores
{
    KALB_FIXED_BLOCK_POOL<32, 65536> b32;
    KALB_FIXED_BLOCK_POOL<64, 32768> b64;
    KALB_FIXED_BLOCK_POOL<256, 8192> b256;
    KALB_FIXED_BLOCK_POOL<1024, 2048> b1k;
    KALB_FIXED_BLOCK_POOL<2048, 2048> b2k;
    KALB_FIXED_BLOCK_POOL<4096, 256> b4k;
    KALB_FIXED_BLOCK_POOL<8192, 64> b8k;
    std::atomic<int64_t> fallbacks { 0 };
    std::atomic<int> out { 0 };

    // Every page is written once here, at start-up, so a first use never faults on the audio thread.
    PayloadPoolStores()
    {
        b32.touch_pages();
        b64.touch_pages();
        b256.touch_pages();
        b1k.touch_pages();
        b2k.touch_pages();
        b4k.touch_pages();
        b8k.touch_pages();
    }
};

PayloadPoolStores& payload_pool_stores()
{
    // Static storage: a payload freed after every processor is gone is still given back safely.
    static PayloadPoolStores stores;
    return stores;
}

thread_local int payload_pool_scope_depth = 0;

template <class Store>
bool payload_pool_try (Store& store, std::size_t bytes, void*& result)
{
    if (bytes > Store::block_size)
        return false;
    result = store.take_from_store();
    return true;
}

template <class Store>
bool payload_pool_give_back (Store& store, void* p)
{
    if (! store.owns (p))
        return false;
    store.give_back (p);
    return true;
}
} // namespace

namespace KALB_PAYLOAD_POOL
{
void* allocate (std::size_t bytes)
{
    if (payload_pool_scope_depth == 0)
        return ::operator new (bytes);

    auto& s = payload_pool_stores();
    void* p = nullptr;
    // The smallest store that fits; an empty one does not pass the request on to a bigger one, so
    // that a flood of small blocks cannot starve the big ones.
    const bool fits = payload_pool_try (s.b32, bytes, p) || payload_pool_try (s.b64, bytes, p)
                   || payload_pool_try (s.b256, bytes, p) || payload_pool_try (s.b1k, bytes, p)
                   || payload_pool_try (s.b2k, bytes, p) || payload_pool_try (s.b4k, bytes, p)
                   || payload_pool_try (s.b8k, bytes, p);
    if (fits && p != nullptr)
    {
        s.out.fetch_add (1, std::memory_order_relaxed);
        return p;
    }
    s.fallbacks.fetch_add (1, std::memory_order_relaxed);
    return ::operator new (bytes);
}

void release (void* p) noexcept
{
    if (p == nullptr)
        return;
    auto& s = payload_pool_stores();
    if (payload_pool_give_back (s.b32, p) || payload_pool_give_back (s.b64, p) || payload_pool_give_back (s.b256, p)
        || payload_pool_give_back (s.b1k, p) || payload_pool_give_back (s.b2k, p) || payload_pool_give_back (s.b4k, p)
        || payload_pool_give_back (s.b8k, p))
    {
        s.out.fetch_sub (1, std::memory_order_relaxed);
        return;
    }
    ::operator delete (p);
}

bool owns (const void* p) noexcept
{
    auto& s = payload_pool_stores();
    return s.b32.owns (p) || s.b64.owns (p) || s.b256.owns (p) || s.b1k.owns (p) || s.b2k.owns (p) || s.b4k.owns (p)
        || s.b8k.owns (p);
}

int64_t get_heap_fallback_count() { return payload_pool_stores().fallbacks.load (std::memory_order_relaxed); }

int get_blocks_out() { return payload_pool_stores().out.load (std::memory_order_relaxed); }

bool is_active() { return payload_pool_scope_depth > 0; }

void prepare() { payload_pool_stores(); }
} // namespace KALB_PAYLOAD_POOL

KALB_PAYLOAD_POOL_SCOPE::KALB_PAYLOAD_POOL_SCOPE() { ++payload_pool_scope_depth; }

KALB_PAYLOAD_POOL_SCOPE::~KALB_PAYLOAD_POOL_SCOPE() { --payload_pool_scope_depth; }
