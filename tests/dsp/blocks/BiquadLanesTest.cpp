// Two biquads in SSE lanes against Biquad::process_block, bit for bit, on planar pairs and on
// interleaved frames, from odd history positions and across blocks of several lengths.
#include "dsp/iir/BiquadLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace biquad_lanes_test
{

// A resonant low-pass and a high-pass: different coefficients per lane.
inline void design_pair(vad::dsp::iir::Biquad& a, vad::dsp::iir::Biquad& b)
{
    a.b0 = 0.02008337f, a.b1 = 0.04016673f, a.b2 = 0.02008337f, a.a1 = -1.5610181f, a.a2 = 0.6413515f;
    b.b0 = 0.9149758f, b.b1 = -1.8299516f, b.b2 = 0.9149758f, b.a1 = -1.8226949f, b.a2 = 0.8372083f;
}

} // namespace biquad_lanes_test

TEST(BiquadLanes, PairAndFramesMatchTheOneChannelFilterBitForBit)
{
    namespace iir = vad::dsp::iir;
    const int n = 301;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> ud(-1, 1);
    std::vector<float> x0(n), x1(n);
    for (int i = 0; i < n; ++i)
        x0[size_t(i)] = ud(rng), x1[size_t(i)] = ud(rng);

    iir::Biquad r0, r1, p0, p1, f0, f1;
    biquad_lanes_test::design_pair(r0, r1);
    biquad_lanes_test::design_pair(p0, p1);
    biquad_lanes_test::design_pair(f0, f1);
    // One odd sample first: history position 1 on every filter.
    float y;
    for (auto* f : { &r0, &r1, &p0, &p1, &f0, &f1 })
        f->process_block(&y, &x0[0], 1);

    std::vector<float> ref0(n), ref1(n), pair0(n), pair1(n), frames(2 * size_t(n));
    const int len_arr[] = { 7, 64, 1, 2, 33 };
    int pos = 1;
    for (int b = 0; pos < n; ++b)
    {
        const int len = std::min(len_arr[b % 5], n - pos);
        r0.process_block(&ref0[size_t(pos)], &x0[size_t(pos)], len);
        r1.process_block(&ref1[size_t(pos)], &x1[size_t(pos)], len);
        iir::process_biquad_pair(p0, p1, &pair0[size_t(pos)], &x0[size_t(pos)], &pair1[size_t(pos)],
                                 &x1[size_t(pos)], len, 2);
        for (int i = pos; i < pos + len; ++i)
            frames[size_t(2 * i)] = x0[size_t(i)], frames[size_t(2 * i + 1)] = x1[size_t(i)];
        iir::process_biquad_frames(f0, f1, &frames[size_t(2 * pos)], len, 2);
        pos += len;
    }
    for (int i = 1; i < n; ++i)
    {
        ASSERT_EQ(pair0[size_t(i)], ref0[size_t(i)]) << i;
        ASSERT_EQ(pair1[size_t(i)], ref1[size_t(i)]) << i;
        ASSERT_EQ(frames[size_t(2 * i)], ref0[size_t(i)]) << i;
        ASSERT_EQ(frames[size_t(2 * i + 1)], ref1[size_t(i)]) << i;
    }
    // One channel: the second filter keeps its state.
    const iir::Biquad before = f1;
    iir::process_biquad_frames(f0, f1, frames.data(), 4, 1);
    EXPECT_EQ(f1.mem_y[0], before.mem_y[0]);
    EXPECT_EQ(f1.mem_x[1], before.mem_x[1]);
    EXPECT_EQ(f1.mem_pos, before.mem_pos);
}
