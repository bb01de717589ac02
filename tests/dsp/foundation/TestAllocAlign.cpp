/*
 * Checks that the allocator hands out 16-byte aligned, fully writable blocks and refuses
 * impossible sizes, and that the single-object holder builds and destroys exactly one aligned
 * object.
 */
#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/SingleObj.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

TEST (AllocAlign, BlocksStartOn16ByteBoundaries)
{
    vbase::AllocAlign<float, 16> alloc;
    std::vector<float*> ptr_list;
    // Sizes 1, 8, 15 and so on are mostly no multiple of the alignment. The blocks stay allocated
    // together, so one reused address can't satisfy every check.
    for (size_t n = 1; n < 200; n += 7)
    {
        float* p = alloc.allocate (n);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (p) % 16, 0u) << n;
        for (size_t k = 0; k < n; ++k)
        {
            p [k] = float (k);   // the whole block is usable
        }
        ptr_list.push_back (p);
    }
    for (float* p : ptr_list)
    {
        // The count passed is 0, not the allocated size, so the release can't depend on it.
        alloc.deallocate (p, 0);
    }
    std::vector<float, vbase::AllocAlign<float, 16> > v (37, 1.f);
    EXPECT_EQ (reinterpret_cast<uintptr_t> (v.data ()) % 16, 0u);
}

TEST (AllocAlign, HugeRequestThrowsBadAlloc)
{
    vbase::AllocAlign<double, 16> alloc;
    // On a 64-bit platform this asks for (2^62 - 1) * 8 bytes, more than size_t can express.
    EXPECT_THROW (alloc.allocate (size_t (-1) / 4), std::bad_alloc);
}

struct Counted
{
    static int _nbr_alive;
    alignas (16) float _data [8] = {};
    Counted () { ++_nbr_alive; }
    ~Counted () { --_nbr_alive; }
};
int Counted::_nbr_alive = 0;

TEST (SingleObj, OwnsOneAlignedObject)
{
    {
        vbase::SingleObj<Counted> holder;
        EXPECT_EQ (Counted::_nbr_alive, 1);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (holder.get ()) % 16, 0u);
        holder->_data [3] = 2.f;
        EXPECT_EQ ((*holder)._data [3], 2.f);
    }
    EXPECT_EQ (Counted::_nbr_alive, 0);
}

} // namespace
