// The block forms of the plate's rings and filters (runs of ring samples, four-sample tap reads,
// paired filters) against their per-sample forms, at write positions on both sides of the ring
// end so that every run and every four-tap read also wraps.

#include "dsp/reverb/DelayFrac.h"
#include "dsp/reverb/DelayPlain.h"
#include "dsp/reverb/ReverbBandFilter.h"
#include "dsp/reverb/ReverbDattorro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace reverb_block_runs_test
{

using vad::dsp::spat::BandFilter;
using vad::dsp::spat::DelayAllPass;
using vad::dsp::spat::DelayFrac;
using vad::dsp::spat::DelayPlain;
using vad::dsp::spat::ReverbDattorro;

// Noise of n samples in [-1, 1).
std::vector<float> rbr_noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ud(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float &x : v)
    {
        x = ud(rng);
    }
    return v;
}

// Fills the ring with noise and leaves the write position at pos.
void rbr_fill_frac(DelayFrac<float, 6> &line, int pos)
{
    // The first write covers one full turn of the ring and so brings the write position back to
    // where it was. The second moves it on by pos samples, in chunks of at most 64, so pos is the
    // final position only for a line that starts at the ring's beginning.
    const int len = line.get_ring_len();
    line.write_block(rbr_noise(len, 3).data(), len);
    std::vector<float> skip(size_t(pos), 0.25f);
    for (int done = 0; done < pos; done += 64)
    {
        line.write_block(skip.data() + done, std::min(64, pos - done));
    }
}

// Each case reads random delays once as a block and once sample by sample. Nothing is written in
// between, so index i counts from the same write position in both.
TEST(ReverbBlockRuns, FourSampleTapReadsEqualThePerSampleInterpolation)
{
    struct Case
    {
        int pos;     // write position in the 256-sample ring
        int dly_min; // delays from dly_min to dly_max samples, every phase
        int dly_max;
    };
    const Case cases[] = {
        { 0, 2, 150 },   // taps reach back over the ring end
        { 3, 2, 9 },     // short delays around the end
        { 120, 4, 180 }, // no wrap for most of the reads
        { 253, 60, 190 },
        { 255, 2, 190 },
    };
    std::mt19937 rng(11);
    for (const Case &c : cases)
    {
        DelayFrac<float, 6> line;
        line.set_max_len(190);
        ASSERT_EQ(line.get_ring_len(), 256);
        rbr_fill_frac(line, c.pos);
        // Delays are in 1/64 sample and both ends of the range are included: 2 to 150 samples
        // becomes 128 to 9600.
        std::uniform_int_distribution<int> ud(c.dly_min * 64, c.dly_max * 64);
        // Lengths 1 and 3 are less than one group of four, 4 is exactly one, 7 is one group with
        // three left over, and 64 is sixteen groups.
        for (int n : { 1, 3, 4, 7, 64 })
        {
            std::vector<int> dly(static_cast<size_t>(n));
            for (int &d : dly)
            {
                d = ud(rng);
            }
            // Interpolated noise from [-1, 1) cannot reach -9, so a sample that the block read
            // leaves unwritten fails the comparison.
            std::vector<float> got(size_t(n), -9.0f);
            line.read_block_var(got.data(), dly.data(), n);
            for (int i = 0; i < n; ++i)
            {
                // Bit-identical: the same weights summed in the same order.
                EXPECT_EQ(got[size_t(i)], line.read_at(i, dly[size_t(i)]))
                    << "pos " << c.pos << " n " << n << " i " << i << " delay " << dly[size_t(i)];
            }
        }
    }
}

// Two all-passes with the same settings get the same input; one takes its delay from set_delay,
// the other from an array that repeats this value. Their rings carry on from block to block, so
// state errors show as well.
TEST(ReverbBlockRuns, FixedDelayAllPassEqualsTheSameDelayGivenPerSample)
{
    // Fixed delays of 2..170 samples with fractions, over blocks that cross the ring end.
    for (int dly : { 2 * 64, 2 * 64 + 17, 5 * 64 + 63, 64 * 64 + 1, 170 * 64 + 32 })
    {
        DelayAllPass<float, 6> fixed;
        DelayAllPass<float, 6> var;
        for (auto *apf : { &fixed, &var })
        {
            apf->set_max_len(180);
            apf->set_delay(dly);
            apf->set_coef(0.6f);
        }
        const std::vector<float> x = rbr_noise(1500, 5);
        const std::vector<int> dly_arr(200, dly);
        int pos = 0;
        for (int blk = 0; pos < int(x.size()); ++blk)
        {
            // Block sizes run 64, 2, 3, 64, 5, 6, 64 and so on, trimmed at the end of the input,
            // so blocks shorter and longer than the smaller delays both occur.
            const int n = std::min(int(x.size()) - pos, (blk % 3 == 0) ? 64 : 1 + blk % 61);
            std::vector<float> y_fixed(static_cast<size_t>(n));
            std::vector<float> y_var(static_cast<size_t>(n));
            fixed.process_block(y_fixed.data(), x.data() + pos, n);
            var.process_block_var_dly(y_var.data(), x.data() + pos, dly_arr.data(), n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ(y_fixed[size_t(i)], y_var[size_t(i)]) << "delay " << dly << " sample " << pos + i;
            }
            pos += n;
        }
    }
}

TEST(ReverbBlockRuns, RingRunsEqualSampleReadsAcrossTheRingEnd)
{
    DelayPlain dly;
    dly.set_max_len(100); // ring of 256
    ASSERT_EQ(dly.get_ring_len(), 256);
    DelayFrac<float, 6> frac;
    frac.set_max_len(190);
    const std::vector<float> x = rbr_noise(900, 9);
    std::vector<float> tmp(64);
    // The step of 37 shares no factor with 256, so each of the 23 rounds leaves the write position
    // at a different place, over more than three turns of the ring.
    for (int pos = 0; pos + 64 <= int(x.size()); pos += 37)
    {
        std::copy(x.begin() + pos, x.begin() + pos + 37, tmp.begin());
        dly.set_delay(40);
        dly.process_block(tmp.data(), 37);
        frac.write_block(x.data() + pos, 37);
        // Offsets count from the write position, negative ones going back. From -37 a run of 64
        // ends at offset 26, past the write position, and the run and the single reads have to
        // agree there too.
        for (int rel : { -37, -64, -200, -255 })
        {
            for (int n : { 1, 37, 64 })
            {
                // Starting from 1 shows that the run is mixed into what is there: the true form
                // subtracts the ring sample, the false form adds it.
                std::vector<float> got(size_t(n), 1.0f);
                std::vector<float> frac_got(size_t(n), 1.0f);
                dly.mix_ring<true>(got.data(), rel, n);
                frac.mix_ring<false>(frac_got.data(), rel, n);
                std::vector<float> copied(size_t(n), 0.0f);
                frac.copy_ring(copied.data(), rel, n);
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ(got[size_t(i)], 1.0f - dly.read_ring(rel + i)) << rel << " " << i;
                    ASSERT_EQ(frac_got[size_t(i)], 1.0f + frac.read_ring(rel + i)) << rel << " " << i;
                    ASSERT_EQ(copied[size_t(i)], frac.read_ring(rel + i)) << rel << " " << i;
                }
            }
        }
    }
}

// Reading the whole delayed block before writing the input works only while the block is no longer
// than the delay; otherwise the read would need samples not yet written. The cases keep to that,
// with 64 and 64 or 7 and 7 at the limit.
TEST(ReverbBlockRuns, DelayedReadThenWriteIsTheBlockDelay)
{
    struct Case
    {
        int delay;
        int block;
    };
    const Case cases[] = { { 64, 64 }, { 64, 13 }, { 100, 64 }, { 191, 50 }, { 7, 7 }, { 7, 1 } };
    for (const Case &c : cases)
    {
        DelayPlain whole;
        DelayPlain split;
        for (DelayPlain *d : { &whole, &split })
        {
            // The delay of 191 is longer than the 130 asked for here, but together with its block
            // of 50 it takes 241 samples and still fits the ring.
            d->set_max_len(130); // ring of 256: blocks cross its end
            d->set_delay(c.delay);
        }
        const std::vector<float> x = rbr_noise(1200, 13);
        for (int pos = 0; pos + c.block <= int(x.size()); pos += c.block)
        {
            std::vector<float> a(x.begin() + pos, x.begin() + pos + c.block);
            std::vector<float> b(size_t(c.block), 0.0f);
            whole.process_block(a.data(), c.block);
            split.read_delayed(b.data(), c.block);
            split.write_block(x.data() + pos, c.block);
            for (int i = 0; i < c.block; ++i)
            {
                ASSERT_EQ(a[size_t(i)], b[size_t(i)]) << "delay " << c.delay << " sample " << pos + i;
            }
        }
    }
}

// Filters run alone give the reference for two more with the same coefficients that go through the
// pair call. States carry over between blocks, so a mix-up between the two filters or a state not
// stored back would show.
TEST(ReverbBlockRuns, PairedFiltersGiveEachFiltersOwnOutput)
{
    // A band-pass and a band-stop (high edge below the low one) at 44.1 kHz, in blocks of
    // several sizes.
    const ReverbDattorro tank;
    ReverbDattorro::FilterSpec pass;
    pass.f_lo = 200;
    pass.f_hi = 5000;
    ReverbDattorro::FilterSpec stop;
    stop.f_lo = 3000;
    stop.f_hi = 800;
    // compute_filter_coef works from the two edges and fills in g0 to m2, so the edges have to be
    // set before it and the coefficients copied after it.
    tank.compute_filter_coef(pass);
    tank.compute_filter_coef(stop);
    BandFilter ref_a;
    BandFilter ref_b;
    BandFilter pair_a;
    BandFilter pair_b;
    for (BandFilter *f : { &ref_a, &pair_a })
    {
        f->set_coefs(pass.g0, pass.g1, pass.g2, pass.m0, pass.m1, pass.m2);
    }
    for (BandFilter *f : { &ref_b, &pair_b })
    {
        f->set_coefs(stop.g0, stop.g1, stop.g2, stop.m0, stop.m1, stop.m2);
    }
    const std::vector<float> xa = rbr_noise(700, 21);
    const std::vector<float> xb = rbr_noise(700, 22);
    int pos = 0;
    for (int blk = 0; pos < 700; ++blk)
    {
        const int n = std::min(700 - pos, 1 + (blk * 29) % 64);
        std::vector<float> ra(xa.begin() + pos, xa.begin() + pos + n);
        std::vector<float> rb(xb.begin() + pos, xb.begin() + pos + n);
        std::vector<float> pa = ra;
        std::vector<float> pb = rb;
        ref_a.process_block(ra.data(), ra.data(), n);
        ref_b.process_block(rb.data(), rb.data(), n);
        BandFilter::process_block_pair(pair_a, pa.data(), pair_b, pb.data(), n);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(pa[size_t(i)], ra[size_t(i)]) << "sample " << pos + i;
            ASSERT_EQ(pb[size_t(i)], rb[size_t(i)]) << "sample " << pos + i;
        }
        pos += n;
    }
}

// Three sets of filters share coefficients and input: one filter at a time as the reference, four
// together, and four together with the mix. The expected mix is worked out sample by sample in the
// test itself.
TEST(ReverbBlockRuns, QuadFiltersAndTheirMixGiveThePerSampleValues)
{
    // Four different filters in blocks of every length from 1 to 64 (runs of four samples and the
    // samples after them), alone and with the two-channel high-passed mix on filters c and d,
    // whose sample index starts at an offset in a longer block.
    const ReverbDattorro tank;
    const float edge_arr[4][2] = { { 200, 5000 }, { 3000, 800 }, { 40, 12000 }, { 1500, 1400 } };
    BandFilter ref_arr[4];
    BandFilter quad_arr[4];
    BandFilter mixq_arr[4];
    for (int k = 0; k < 4; ++k)
    {
        ReverbDattorro::FilterSpec spec;
        spec.f_lo = edge_arr[k][0];
        spec.f_hi = edge_arr[k][1];
        tank.compute_filter_coef(spec);
        for (BandFilter *f : { &ref_arr[k], &quad_arr[k], &mixq_arr[k] })
        {
            f->set_coefs(spec.g0, spec.g1, spec.g2, spec.m0, spec.m1, spec.m2);
        }
    }
    // The sum 1 + 2 + ... + 64 is 2080, so the loop over block lengths uses up the input exactly.
    const int len = 64 * 65 / 2;
    std::vector<float> x_arr[4];
    for (int k = 0; k < 4; ++k)
    {
        x_arr[k] = rbr_noise(len, 31 + unsigned(k));
    }
    const std::vector<float> pre0 = rbr_noise(len + 9, 41);
    const std::vector<float> pre1 = rbr_noise(len + 9, 42);
    // Two-pole high-passes of different corners per channel (tangents of pi f / fs of 0.002 and
    // 0.02: about 30 and 300 Hz at 48 kHz); reference states.
    float hp_b[2];
    float hp_d[2];
    float hp_c[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        const double g = (ch == 0) ? 0.002 : 0.02;
        // For channel 0, g = 0.002 gives e near 0.9972, b near 0.9944, d near 2.8205 and c near
        // 0.00399. The reference and the mix use the same rounded floats, which the exact
        // comparison needs.
        const double e = 1 / std::sqrt(g * g + 2 * std::sqrt(2.0) * g + 1);
        hp_b[ch] = float(e * e);
        hp_d[ch] = float(2 * std::sqrt(2.0) * e);
        hp_c[ch] = float(2 * g * e);
    }
    float ref_s1[2] = { 0, 0 };
    float ref_s2[2] = { 0, 0 };
    vad::dsp::spat::HighPassMix mix;
    std::vector<float> dst0(size_t(len + 9), 0.0f);
    std::vector<float> dst1(size_t(len + 9), 0.0f);
    // The mix holds bare pointers, so these vectors must stay alive and keep their size until the
    // last block is done.
    mix.pre_arr[0] = pre0.data();
    mix.pre_arr[1] = pre1.data();
    mix.dst_arr[0] = dst0.data();
    mix.dst_arr[1] = dst1.data();
    // The gain follows the absolute index k, not the place in the block: k = 9 gives 0.25 + 0.002
    // * 9 = 0.268.
    mix.gain_beg = 0.25f;
    mix.gain_step = 0.002f;
    for (int ch = 0; ch < 2; ++ch)
    {
        mix.b[ch] = hp_b[ch];
        mix.d[ch] = hp_d[ch];
        mix.c[ch] = hp_c[ch];
    }
    const int k_ofs = 9;
    int pos = 0;
    for (int n = 1; n <= 64; ++n)
    {
        std::vector<float> ref[4];
        std::vector<float> quad[4];
        std::vector<float> mixq[4];
        for (int k = 0; k < 4; ++k)
        {
            ref[k].assign(x_arr[k].begin() + pos, x_arr[k].begin() + pos + n);
            quad[k] = ref[k];
            mixq[k] = ref[k];
            ref_arr[k].process_block(ref[k].data(), ref[k].data(), n);
        }
        BandFilter::process_block_quad(quad_arr[0], quad[0].data(), quad_arr[1], quad[1].data(), quad_arr[2],
                                       quad[2].data(), quad_arr[3], quad[3].data(), n);
        // k0 is 9, 10 and 12 for the first three blocks, so consecutive blocks join without a gap
        // in the arrays and the gain ramp.
        const int k0 = k_ofs + pos;
        BandFilter::process_block_quad(mixq_arr[0], mixq[0].data(), mixq_arr[1], mixq[1].data(), mixq_arr[2],
                                       mixq[2].data(), mixq_arr[3], mixq[3].data(), n, &mix, k0);
        for (int i = 0; i < n; ++i)
        {
            for (int k = 0; k < 4; ++k)
            {
                ASSERT_EQ(quad[k][size_t(i)], ref[k][size_t(i)]) << "filter " << k << " block " << n << " sample " << i;
            }
            // The first two filters have no part in the mix and must come out as they do without
            // it. The other two are checked through the destination arrays instead.
            ASSERT_EQ(mixq[0][size_t(i)], ref[0][size_t(i)]) << "block " << n << " sample " << i;
            ASSERT_EQ(mixq[1][size_t(i)], ref[1][size_t(i)]) << "block " << n << " sample " << i;
            const int k = k0 + i;
            const float gain = mix.gain_beg + mix.gain_step * float(k);
            const float u_arr[2] = { pre0[size_t(k)] + ref[2][size_t(i)] * gain,
                                     pre1[size_t(k)] + ref[3][size_t(i)] * gain };
            const float *dst_arr[2] = { dst0.data(), dst1.data() };
            for (int ch = 0; ch < 2; ++ch)
            {
                // y uses both states from the previous sample; then s1 is updated before s2, which
                // takes the new s1. Another order would give other values, and the comparison is
                // exact.
                const float y = hp_b[ch] * u_arr[ch] - hp_d[ch] * ref_s1[ch] - ref_s2[ch];
                ref_s1[ch] += hp_c[ch] * y;
                ref_s2[ch] += hp_c[ch] * ref_s1[ch];
                ASSERT_EQ(dst_arr[ch][size_t(k)], y) << "channel " << ch << " block " << n << " sample " << i;
            }
        }
        pos += n;
    }
    // The mix's states carry on from block to block: they hold the reference's.
    EXPECT_EQ(mix.s1[0], ref_s1[0]);
    EXPECT_EQ(mix.s1[1], ref_s1[1]);
    EXPECT_EQ(mix.s2[0], ref_s2[0]);
    EXPECT_EQ(mix.s2[1], ref_s2[1]);
}

} // namespace reverb_block_runs_test
