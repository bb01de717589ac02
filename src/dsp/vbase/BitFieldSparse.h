// Hierarchical bit set: level k + 1 has one bit per word of level k, set when that word is
// not zero, so finding the next set bit skips empty regions 32 (then 1024...) bits at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vbase
{

class BitFieldSparse
{
public:
    // Result of the searches when no bit is set in the requested range.
    static constexpr int _not_found = -9998;

    // Rebuilds the levels for nbr_elt elements (0 or less gives one empty level), all clear.
    void set_nbr_elt (int nbr_elt);
    // Number of elements given to set_nbr_elt.
    int get_nbr_elt () const noexcept;
    // Number of levels (1 up to 32 elements, 2 up to 1024, ...).
    int get_nbr_levels () const noexcept;
    // Word of a level, for inspection.
    uint32_t get_word (int level, int word_idx) const noexcept;

    // Sets bit b and marks its words on the levels above.
    inline void set_bit (int b) noexcept;
    // Clears bit b and unmarks words that became empty on the levels above.
    inline void clear_bit (int b) noexcept;
    // True when bit b of level 0 is set.
    inline bool get_bit (int b) const noexcept;
    // Sets every valid bit of every level.
    void fill () noexcept;
    // Clears every bit of every level.
    void clear () noexcept;

    // First set bit of level in [pos, end), or _not_found.
    int get_next_bit_set_from_rec (int level, int pos, int end) const noexcept;

private:
    struct Level
    {
        std::vector<uint32_t> _word_arr;
        int _nbr_bits = 0;
    };

    int scan_level (const Level& lvl, int pos, int end) const noexcept;

    std::vector<Level> _level_arr { Level {} };
};

inline void BitFieldSparse::set_bit (int b) noexcept
{
    const int nbr_levels = int (_level_arr.size ());
    for (int lvl = 0; lvl < nbr_levels; ++lvl)
    {
        uint32_t& word = _level_arr [lvl]._word_arr [b >> 5];
        const bool was_empty = (word == 0);
        word |= uint32_t (1) << (b & 31);
        if (! was_empty)
        {
            break;
        }
        b >>= 5;
    }
}

inline void BitFieldSparse::clear_bit (int b) noexcept
{
    const int nbr_levels = int (_level_arr.size ());
    for (int lvl = 0; lvl < nbr_levels; ++lvl)
    {
        uint32_t& word = _level_arr [lvl]._word_arr [b >> 5];
        word &= ~(uint32_t (1) << (b & 31));
        if (word != 0)
        {
            break;
        }
        b >>= 5;
    }
}

inline bool BitFieldSparse::get_bit (int b) const noexcept
{
    return ((_level_arr [0]._word_arr [b >> 5] >> (b & 31)) & 1) != 0;
}

} // namespace vbase
