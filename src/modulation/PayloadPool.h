#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

/// Fixed stores for the payloads the audio thread hands to the editor inside command records
/// (shape copies and their segments, front-panel elements and lists, editor snapshots), in a few
/// block sizes. While a KALB_PAYLOAD_POOL_SCOPE lives on a thread (the processor opens one around
/// each block), the payload types' allocations on that thread come from the stores; on any other
/// thread they come from the heap. Whatever thread frees a block gives it back to where it came
/// from, found by its address, without a lock. A store that is empty (or a request larger than the
/// largest block) inside a scope falls back to the heap and is counted.
namespace KALB_PAYLOAD_POOL
{
/// Bytes of memory for a payload: from a store inside a scope, else from the heap.
void* allocate (std::size_t bytes);
/// Gives back memory from `allocate`; accepts null.
void release (void* p) noexcept;
/// True when `p` lies in one of the stores.
bool owns (const void* p) noexcept;
/// Allocations inside a scope that the stores could not serve, since the process started.
int64_t get_heap_fallback_count();
/// Blocks of the stores handed out and not given back.
int get_blocks_out();
/// True while a scope lives on the calling thread.
bool is_active();
/// Builds the stores; the processor's constructor calls it, off the audio thread.
void prepare();
} // namespace KALB_PAYLOAD_POOL

/// Routes the payload types' allocations on the calling thread to the fixed stores while it
/// lives; scopes nest.
class KALB_PAYLOAD_POOL_SCOPE
{
public:
    KALB_PAYLOAD_POOL_SCOPE();
    ~KALB_PAYLOAD_POOL_SCOPE();
    KALB_PAYLOAD_POOL_SCOPE (const KALB_PAYLOAD_POOL_SCOPE&) = delete;
    KALB_PAYLOAD_POOL_SCOPE& operator= (const KALB_PAYLOAD_POOL_SCOPE&) = delete;
};

/// A standard allocator over KALB_PAYLOAD_POOL, for the element lists inside payloads.
template <class T>
struct KALB_PAYLOAD_ALLOCATOR
{
    using value_type = T;

    KALB_PAYLOAD_ALLOCATOR() noexcept = default;
    template <class U>
    KALB_PAYLOAD_ALLOCATOR (const KALB_PAYLOAD_ALLOCATOR<U>&) noexcept {}

    T* allocate (std::size_t n) { return static_cast<T*> (KALB_PAYLOAD_POOL::allocate (n * sizeof (T))); }
    void deallocate (T* p, std::size_t) noexcept { KALB_PAYLOAD_POOL::release (p); }

    template <class U>
    bool operator== (const KALB_PAYLOAD_ALLOCATOR<U>&) const noexcept { return true; }
    template <class U>
    bool operator!= (const KALB_PAYLOAD_ALLOCATOR<U>&) const noexcept { return false; }
};

/// Class operator new and delete of a payload type over KALB_PAYLOAD_POOL.
#define KALB_PAYLOAD_POOLED_NEW                                                                       \
    static void* operator new (std::size_t size) { return KALB_PAYLOAD_POOL::allocate (size); }      \
    static void operator delete (void* p) noexcept { KALB_PAYLOAD_POOL::release (p); }
