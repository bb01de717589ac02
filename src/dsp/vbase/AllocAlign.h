// Allocator handing out blocks aligned to ALIGN bytes; the raw block's start is kept in the
// 8 bytes just before the aligned address, so freeing needs no size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace vbase
{

template <typename T, long ALIGN = 16>
class AllocAlign
{
    static_assert (ALIGN >= 8 && (ALIGN & (ALIGN - 1)) == 0, "ALIGN must be a power of 2, at least 8");

public:
    using value_type = T;

    AllocAlign () noexcept = default;
    template <typename U>
    AllocAlign (const AllocAlign<U, ALIGN>&) noexcept {}

    template <typename U>
    struct rebind
    {
        using other = AllocAlign<U, ALIGN>;
    };

    // Allocates n objects' room, aligned; throws std::bad_alloc on failure.
    T* allocate (size_t n)
    {
        // ALIGN - 1 bytes to round up plus 8 for the stored start (23 for 16-byte alignment).
        constexpr size_t extra = size_t (ALIGN) - 1 + sizeof (void*);
        if (n > (size_t (-1) - extra) / sizeof (T))
        {
            throw std::bad_alloc ();
        }
        char* raw = new char [n * sizeof (T) + extra];
        const uintptr_t aligned = (reinterpret_cast<uintptr_t> (raw) + extra) & ~uintptr_t (ALIGN - 1);
        char* ptr = reinterpret_cast<char*> (aligned);
        reinterpret_cast<char**> (ptr) [-1] = raw;
        return reinterpret_cast<T*> (ptr);
    }

    // Frees a block from allocate (null is ignored).
    void deallocate (T* ptr, size_t /*n*/) noexcept
    {
        if (ptr != nullptr)
        {
            char* raw = reinterpret_cast<char**> (ptr) [-1];
            delete [] raw;
        }
    }

    template <typename U>
    bool operator== (const AllocAlign<U, ALIGN>&) const noexcept { return true; }
    template <typename U>
    bool operator!= (const AllocAlign<U, ALIGN>&) const noexcept { return false; }
};

} // namespace vbase
