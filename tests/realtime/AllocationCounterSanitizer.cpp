// Counts heap allocations of the calling thread while counting is switched on, in a binary built
// with the sanitizers: their allocator owns malloc and the operator new family and calls the hook
// installed here on every allocation.

#include "AllocationCounter.h"

#include <cstddef>

// The sanitizer runtime's hook registration (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*malloc_hook) (const volatile void*, size_t),
                                                          void (*free_hook) (const volatile void*));

namespace
{
thread_local bool sanitizer_counting = false;
thread_local long sanitizer_allocations = 0;

void count_sanitizer_allocation (const volatile void*, size_t)
{
    if (sanitizer_counting)
        ++sanitizer_allocations;
}

void ignore_sanitizer_free (const volatile void*) {}

struct SanitizerHookInstaller
{
    SanitizerHookInstaller() { __sanitizer_install_malloc_and_free_hooks (count_sanitizer_allocation, ignore_sanitizer_free); }
};
const SanitizerHookInstaller sanitizer_hook_installer;
} // namespace

namespace ostrel_test
{
void start_counting_allocations()
{
    sanitizer_allocations = 0;
    sanitizer_counting = true;
}

long stop_counting_allocations()
{
    sanitizer_counting = false;
    return sanitizer_allocations;
}
} // namespace ostrel_test
