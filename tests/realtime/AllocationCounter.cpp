// Counts heap allocations of the calling thread while counting is switched on. malloc and the
// operator new family are replaced and forward to glibc's own allocator, so this file must only
// go into a binary built without sanitizers (they own these symbols).

#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// Every replaced entry point first bumps a per-thread tally if that thread is counting, then calls
// the matching __libc_ function directly. A test brackets the code it measures with start and stop
// on the same thread, since both the switch and the tally belong to the calling thread. Releases
// pass through uncounted.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

inline void note_allocation()
{
    // Runs before the allocator is called, so a request that then fails is counted too.
    if (counting)
        ++allocations;
}
} // namespace

namespace ostrel_test
{
void start_counting_allocations()
{
    // Each start discards the previous tally, so nested start/stop pairs do not add up.
    allocations = 0;
    counting = true;
}

long stop_counting_allocations()
{
    counting = false;
    return allocations;
}
} // namespace ostrel_test

extern "C" void* malloc (size_t size)
{
    note_allocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    note_allocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, size_t size)
{
    // Counts one per call, even when the block shrinks or stays in place.
    note_allocation();
    return __libc_realloc (p, size);
}

extern "C" void free (void* p)
{
    __libc_free (p);
}

extern "C" int posix_memalign (void** out, size_t alignment, size_t size)
{
    note_allocation();
    *out = __libc_memalign (alignment, size);
    return *out != nullptr ? 0 : 12; // ENOMEM
}

extern "C" void* aligned_alloc (size_t alignment, size_t size)
{
    note_allocation();
    return __libc_memalign (alignment, size);
}

void* operator new (std::size_t size)
{
    note_allocation();
    // A zero size becomes 1 because new must return a non-null pointer. Calling __libc_malloc
    // rather than malloc keeps one new at one count.
    if (void* p = __libc_malloc (size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    // No note here: the scalar form already counts, so new int[4] adds 1, not 2.
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    note_allocation();
    return __libc_malloc (size ? size : 1);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    note_allocation();
    return __libc_malloc (size ? size : 1);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    note_allocation();
    if (void* p = __libc_memalign ((size_t) alignment, size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return operator new (size, alignment);
}

// All delete forms can share __libc_free because plain and aligned blocks alike come from glibc's
// allocator, which needs neither size nor alignment to release them.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
