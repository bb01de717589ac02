// The band-split bank run on a pair of channels at once gives, sample for sample and bit for bit,
// what each bank gives on its own: band buffers and envelopes, over block lengths from 1 to past
// 64, rates, clears, and blocks that switch between the pair and single banks (a channel count
// that changes).

#include "units/nzbl/FilterBankSimd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace filter_bank_pair_test
{

using vad::pi::nzbl::FilterBankSimd;

struct FbpCase
{
    const char* what;
    double fs;
    int max_len;
    std::vector<int> lens; ///< block lengths, repeated in turn
    int single_every;      ///< every this many blocks the banks run alone (0: never)
    int clear_at;          ///< block after which the banks are cleared (-1: never)
};

void fbp_expect_same_bands (const FilterBankSimd& got, const FilterBankSimd& want, int n, int blk)
{
    for (int b = 0; b < FilterBankSimd::_nbr_bands; ++b)
    {
        const float* g = got.use_band (b).buf.data();
        const float* w = want.use_band (b).buf.data();
        for (int i = 0; i < n; ++i)
            if (std::memcmp (g + i, w + i, sizeof (float)) != 0)
            {
                ADD_FAILURE() << "block " << blk << " band " << b << " sample " << i << ": " << g[i] << " vs " << w[i];
                return;
            }
    }
}

TEST (FilterBankSimdPair, GivesWhatEachBankGivesAlone)
{
    const FbpCase cases[] = {
        { "64-sample blocks", 44100, 64, { 64 }, 0, -1 },
        { "short blocks, the skew's edges", 44100, 64, { 1, 2, 3, 4, 5, 7, 1, 1, 63, 64 }, 0, -1 },
        { "long blocks in several segments", 96000, 200, { 200, 65, 129, 3, 191 }, 0, -1 },
        { "192 kHz, a clear between", 192000, 64, { 64, 17, 33 }, 0, 5 },
        { "pair and single blocks in turn", 48000, 64, { 64, 1, 2, 31, 64, 3 }, 3, -1 },
        { "8 kHz, every other block single", 8000, 64, { 5, 64, 2 }, 2, 7 },
    };
    for (const FbpCase& c : cases)
    {
        SCOPED_TRACE (c.what);
        FilterBankSimd pair_a, pair_b, alone_a, alone_b;
        for (FilterBankSimd* f : { &pair_a, &pair_b, &alone_a, &alone_b })
            f->reset (c.fs, c.max_len, false);
        std::mt19937 rng (17);
        std::uniform_real_distribution<float> ud (-1, 1);
        std::vector<float> in_a ((size_t) c.max_len), in_b ((size_t) c.max_len);
        for (int blk = 0; blk < 40; ++blk)
        {
            const int n = c.lens[(size_t) blk % c.lens.size()];
            // Different signals on the two channels, with a loud burst now and then, so that a
            // lane of one channel read for the other shows.
            for (int i = 0; i < n; ++i)
            {
                const float loud = (blk % 9 == 4) ? 20.0f : 1.0f;
                in_a[(size_t) i] = loud * ud (rng);
                in_b[(size_t) i] = 0.3f * ud (rng) + 0.5f * std::sin (0.05f * float (blk * 64 + i));
            }
            const bool single = c.single_every > 0 && blk % c.single_every == c.single_every - 1;
            if (single)
            {
                pair_a.analyse_block (in_a.data(), n);
                pair_b.analyse_block (in_b.data(), n);
            }
            else
                FilterBankSimd::analyse_pair (pair_a, pair_b, in_a.data(), in_b.data(), n);
            alone_a.analyse_block (in_a.data(), n);
            alone_b.analyse_block (in_b.data(), n);
            fbp_expect_same_bands (pair_a, alone_a, n, blk);
            fbp_expect_same_bands (pair_b, alone_b, n, blk);
            for (int b = 0; b < FilterBankSimd::_nbr_bands; ++b)
            {
                float got[4], want[4];
                pair_a.update_envelope (b, n, got[0], got[1]);
                pair_b.update_envelope (b, n, got[2], got[3]);
                alone_a.update_envelope (b, n, want[0], want[1]);
                alone_b.update_envelope (b, n, want[2], want[3]);
                EXPECT_EQ (std::memcmp (got, want, sizeof (got)), 0) << "block " << blk << " band " << b;
            }
            if (blk == c.clear_at)
                for (FilterBankSimd* f : { &pair_a, &pair_b, &alone_a, &alone_b })
                    f->clear_buffers();
        }
        // The bands carried signal: a comparison of silence would prove nothing.
        float energy = 0;
        for (int b = 0; b < FilterBankSimd::_nbr_bands; ++b)
            energy += pair_b.use_band (b).env;
        EXPECT_GT (energy, 0.0f);
    }
}

} // namespace filter_bank_pair_test
