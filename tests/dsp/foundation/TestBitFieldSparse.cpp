/*
 * Exercises a bit set stored as levels of 32-bit words, where a set bit in an upper level marks a
 * non-zero word below. Setting, clearing and filling must keep the levels in step, because the
 * search for the next set bit is checked against them and against a std::set reference.
 */
#include "dsp/vbase/BitFieldSparse.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{

std::vector<int> collect (const vbase::BitFieldSparse& bf)
{
    std::vector<int> found;
    const int n = bf.get_nbr_elt ();
    // Each search restarts one past the last hit. After a hit on the last element the start equals
    // n, which must yield a negative result and end the loop.
    for (int i = bf.get_next_bit_set_from_rec (0, 0, n); i >= 0; i = bf.get_next_bit_set_from_rec (0, i + 1, n))
    {
        found.push_back (i);
    }
    return found;
}

TEST (BitFieldSparse, LevelCountFollowsPowersOf32)
{
    struct Case
    {
        int nbr_elt;
        int nbr_levels;
    };
    // Levels are added until one word covers everything: 1025 bits need 33 words, these need 2,
    // and these need 1, hence 3 levels. Zero and negative sizes still give one level.
    const Case case_arr [] = { { 0, 1 }, { -5, 1 }, { 1, 1 }, { 32, 1 }, { 33, 2 }, { 1024, 2 }, { 1025, 3 }, { 32768, 3 }, { 32769, 4 } };
    for (const auto& c : case_arr)
    {
        vbase::BitFieldSparse bf;
        bf.set_nbr_elt (c.nbr_elt);
        EXPECT_EQ (bf.get_nbr_levels (), c.nbr_levels) << c.nbr_elt;
    }
}

TEST (BitFieldSparse, Bit32Of33SetsSecondWordAndUpperLevel)
{
    vbase::BitFieldSparse bf;
    bf.set_nbr_elt (33);
    bf.set_bit (32);
    EXPECT_EQ (bf.get_word (0, 0), 0u);
    EXPECT_EQ (bf.get_word (0, 1), 1u);
    // Element 32 is bit 0 of word 1, and word 1 is bit 1 of the upper level, hence the value 2.
    EXPECT_EQ (bf.get_word (1, 0), 2u);
    EXPECT_EQ (bf.get_next_bit_set_from_rec (0, 0, 33), 32);
    bf.clear_bit (32);
    // Clearing the last set bit of a word must also clear its mark above.
    EXPECT_EQ (bf.get_word (1, 0), 0u);
    EXPECT_LT (bf.get_next_bit_set_from_rec (0, 0, 33), 0);
}

TEST (BitFieldSparse, EmptySetFindsNothing)
{
    vbase::BitFieldSparse bf;
    bf.set_nbr_elt (0);
    EXPECT_EQ (bf.get_next_bit_set_from_rec (0, 0, 0), vbase::BitFieldSparse::_not_found);
    bf.fill ();
    EXPECT_EQ (bf.get_next_bit_set_from_rec (0, 0, 0), vbase::BitFieldSparse::_not_found);
}

TEST (BitFieldSparse, IterationMatchesReferenceSetAfterSetsAndClears)
{
    // These sizes span one to four levels.
    for (int n : { 5, 33, 1000, 5000, 40000 })
    {
        vbase::BitFieldSparse bf;
        bf.set_nbr_elt (n);
        std::set<int> ref;
        unsigned int x = 12345;
        for (int k = 0; k < 300; ++k)
        {
            // Unsigned wrap-around makes a repeatable pseudo-random sequence. Bit 4 picks set or
            // clear and the bits from 8 up pick the element, so repeated sets and clears of unset
            // bits occur too.
            x = x * 1103515245u + 12345u;
            const int b = int ((x >> 8) % unsigned (n));
            if ((x >> 4) & 1)
            {
                bf.set_bit (b);
                ref.insert (b);
            }
            else
            {
                bf.clear_bit (b);
                ref.erase (b);
            }
        }
        EXPECT_EQ (collect (bf), std::vector<int> (ref.begin (), ref.end ())) << n;
    }
}

TEST (BitFieldSparse, FillSetsEveryValidBitOnly)
{
    vbase::BitFieldSparse bf;
    bf.set_nbr_elt (70);
    bf.fill ();
    const auto found = collect (bf);
    ASSERT_EQ (found.size (), 70u);
    EXPECT_EQ (found.back (), 69);
    EXPECT_EQ (bf.get_word (0, 2), 0x3Fu);   // 70 - 64 = 6 valid bits in the last word
    // 70 bits occupy three words, so three upper bits are set.
    EXPECT_EQ (bf.get_word (1, 0), 0x7u);
    // A search that ends inside a word stops there.
    EXPECT_EQ (bf.get_next_bit_set_from_rec (0, 65, 66), 65);
    EXPECT_LT (bf.get_next_bit_set_from_rec (0, 66, 66), 0);
}

} // namespace
