/*
 * Builds, fills and searches a pyramid of bit words in which each upper bit stands for one word of
 * the level below. A search scans the rest of the current word, asks the level above for the next
 * non-empty word, then comes back down to find the bit inside it.
 */
#include "dsp/vbase/BitFieldSparse.h"

namespace vbase
{

void BitFieldSparse::set_nbr_elt (int nbr_elt)
{
    _level_arr.clear ();
    if (nbr_elt <= 0)
    {
        // One empty level keeps _level_arr [0] valid for get_nbr_elt and the searches.
        _level_arr.push_back (Level {});
        return;
    }
    int nbr_bits = nbr_elt;
    // Smallest L >= 1 with 32^L >= nbr_elt: add levels until one word covers the level below.
    do
    {
        Level lvl;
        lvl._nbr_bits = nbr_bits;
        lvl._word_arr.assign (size_t ((nbr_bits + 31) >> 5), 0);
        _level_arr.push_back (std::move (lvl));
        // The words of this level become the bits of the next: 1025 elements take 33 words, then
        // 2, then 1, so three levels.
        nbr_bits = (nbr_bits + 31) >> 5;
    }
    while (nbr_bits > 1);
}

int BitFieldSparse::get_nbr_elt () const noexcept
{
    return _level_arr [0]._nbr_bits;
}

int BitFieldSparse::get_nbr_levels () const noexcept
{
    return int (_level_arr.size ());
}

uint32_t BitFieldSparse::get_word (int level, int word_idx) const noexcept
{
    return _level_arr [level]._word_arr [word_idx];
}

void BitFieldSparse::fill () noexcept
{
    for (auto& lvl : _level_arr)
    {
        const int nbr_full = lvl._nbr_bits >> 5;
        for (int w = 0; w < nbr_full; ++w)
        {
            lvl._word_arr [w] = ~uint32_t (0);
        }
        const int rem = lvl._nbr_bits & 31;
        if (rem > 0)
        {
            // Bits past the end stay clear: 40 elements leave 8 in the second word, filled with
            // 0xFF.
            lvl._word_arr [nbr_full] = (uint32_t (1) << rem) - 1;
        }
    }
}

void BitFieldSparse::clear () noexcept
{
    for (auto& lvl : _level_arr)
    {
        for (auto& w : lvl._word_arr)
        {
            w = 0;
        }
    }
}

int BitFieldSparse::scan_level (const Level& lvl, int pos, int end) const noexcept
{
    while (pos < end)
    {
        const uint32_t word = lvl._word_arr [pos >> 5] >> (pos & 31);
        // __builtin_ctz is undefined for 0, so empty words must be skipped first.
        if (word == 0)
        {
            pos = (pos | 31) + 1;   // skip the rest of this word
            continue;
        }
        const int found = pos + __builtin_ctz (word);
        // The word is not masked at end, so the bit found may lie beyond the range.
        return (found < end) ? found : _not_found;
    }
    return _not_found;
}

int BitFieldSparse::get_next_bit_set_from_rec (int level, int pos, int end) const noexcept
{
    const Level& lvl = _level_arr [level];
    if (end > lvl._nbr_bits)
    {
        end = lvl._nbr_bits;
    }
    if (pos < 0)
    {
        pos = 0;
    }
    if (pos >= end)
    {
        return _not_found;
    }
    if (level == int (_level_arr.size ()) - 1)
    {
        return scan_level (lvl, pos, end);
    }

    // Rest of the current word first.
    const int next_mult = (pos | 31) + 1;
    const int first_end = (next_mult < end) ? next_mult : end;
    const int found = scan_level (lvl, pos, first_end);
    if (found >= 0)
    {
        return found;
    }
    if (next_mult >= end)
    {
        return _not_found;
    }

    // The level above tells which of the following words are non-zero.
    const int word_idx = get_next_bit_set_from_rec (level + 1, next_mult >> 5, ((end - 1) >> 5) + 1);
    if (word_idx < 0)
    {
        return _not_found;
    }
    // The word found is not empty, but if it is the last one its set bits may all lie at or after
    // end, which gives _not_found.
    return scan_level (lvl, word_idx << 5, end);
}

} // namespace vbase
