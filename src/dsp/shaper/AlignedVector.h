// 16-byte aligned std::vector storage for the DSP building blocks.
// Private helper until the foundation's vbase::AllocAlign is available to unify with.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace vad::dsp::blocks_detail
{

template <typename T, std::size_t ALIGN = 16>
struct AlignedAlloc
{
    using value_type = T;
    template <typename U>
    struct rebind { using other = AlignedAlloc<U, ALIGN>; };

    AlignedAlloc() = default;
    template <typename U>
    AlignedAlloc(const AlignedAlloc<U, ALIGN> &) {}

    T *allocate(std::size_t n)
    {
        return static_cast<T *>(::operator new(n * sizeof(T), std::align_val_t(ALIGN)));
    }
    void deallocate(T *p, std::size_t) { ::operator delete(p, std::align_val_t(ALIGN)); }
    friend bool operator==(const AlignedAlloc &, const AlignedAlloc &) { return true; }
    friend bool operator!=(const AlignedAlloc &, const AlignedAlloc &) { return false; }
};

// A vector whose data is 16-byte aligned.
template <typename T>
using AlignedVector = std::vector<T, AlignedAlloc<T>>;

} // namespace vad::dsp::blocks_detail
