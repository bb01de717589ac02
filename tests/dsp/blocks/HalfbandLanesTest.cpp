// The two-channel 4x samplers: both layouts against the one-channel samplers, and the
// down-sampler's hold against a plain delay, across block boundaries.
#include "BlocksTestUtil.h"
#include "dsp/halfband/Oversampler4x.h"
#include "dsp/halfband/Oversampler4xLanes.h"
#include "dsp/vbase/AllocAlign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace halfband_lanes_test
{

// Lane samples: 4 aligned floats per oversampled sample.
struct LaneBuf
{
    std::vector<float, vbase::AllocAlign<float, 16>> v;
    explicit LaneBuf(int n) : v(size_t(4 * n), 0.0f) {}
    __m128* data() { return reinterpret_cast<__m128*>(v.data()); }
    __m128& operator[](size_t k) { return data()[k]; }
};

struct Signals
{
    std::vector<float> l, r;
};

inline Signals make_noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ud(-1, 1);
    Signals s { std::vector<float>(size_t(n)), std::vector<float>(size_t(n)) };
    for (int i = 0; i < n; ++i)
    {
        s.l[size_t(i)] = ud(rng);
        s.r[size_t(i)] = 0.5f * ud(rng);
    }
    return s;
}

// A curve between the samplers, as in the distortions.
inline float bend(float x) { return std::tanh(3 * x); }

} // namespace halfband_lanes_test

TEST(HalfbandLanes, LaneSamplesAndFramesGiveTheOneChannelResultBitForBit)
{
    using namespace halfband_lanes_test;
    const std::vector<double> c42 = blocks_test::design(3, 0.225513);
    const std::vector<double> c21 = blocks_test::design(8, 0.0159287);
    const int n = 700;
    const Signals in = make_noise(n, 5);

    vad::dsp::iir::Upsampler4xLanes<3, 8> up_lanes, up_frames;
    vad::dsp::iir::Downsampler4xLanes<3, 8> down_lanes, down_frames;
    for (auto* u : { &up_lanes, &up_frames })
        u->set_coefs(c42.data(), c21.data());
    for (auto* d : { &down_lanes, &down_frames })
        d->set_coefs(c42.data(), c21.data());
    LaneBuf lanes(4 * n);
    std::vector<float> frames(size_t(8 * n));
    up_lanes.process_block(lanes.data(), in.l.data(), in.r.data(), n);
    up_frames.process_block(frames.data(), in.l.data(), in.r.data(), n);
    for (int k = 0; k < 4 * n; ++k)
    {
        alignas(16) float v[4];
        _mm_store_ps(v, lanes[size_t(k)]);
        ASSERT_EQ(v[0], frames[size_t(2 * k)]) << k;
        ASSERT_EQ(v[1], frames[size_t(2 * k + 1)]) << k;
        ASSERT_EQ(v[2], 0.0f) << k;
        ASSERT_EQ(v[3], 0.0f) << k;
        for (float& x : v)
            x = bend(x);
        lanes[size_t(k)] = _mm_load_ps(v);
    }
    for (float& x : frames)
        x = bend(x);
    std::vector<float> out_lanes[2] = { std::vector<float>(size_t(n)), std::vector<float>(size_t(n)) };
    std::vector<float> out_frames[2] = { std::vector<float>(size_t(n)), std::vector<float>(size_t(n)) };
    down_lanes.process_block(out_lanes[0].data(), out_lanes[1].data(), lanes.data(), n);
    down_frames.process_block(out_frames[0].data(), out_frames[1].data(), frames.data(), n);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        vad::dsp::iir::Upsampler4xSimd<3, 8> us;
        vad::dsp::iir::Downsampler4xSimd<3, 8> ds;
        us.set_coefs(c42.data(), c21.data());
        ds.set_coefs(c42.data(), c21.data());
        std::vector<float> up(4 * size_t(n));
        std::vector<float> back(static_cast<size_t>(n));
        us.process_block(up.data(), (c == 0 ? in.l : in.r).data(), n);
        for (int k = 0; k < 4 * n; ++k)
            ASSERT_EQ(bend(up[size_t(k)]), frames[size_t(2 * k + c)]) << k;
        for (float& x : up)
            x = bend(x);
        ds.process_block(back.data(), up.data(), n);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(out_lanes[c][size_t(i)], back[size_t(i)]) << i;
            ASSERT_EQ(out_frames[c][size_t(i)], back[size_t(i)]) << i;
        }
    }
}

TEST(HalfbandLanes, HoldDelaysTheDownsamplerInputAcrossBlocks)
{
    using namespace halfband_lanes_test;
    namespace iir = vad::dsp::iir;
    const std::vector<double> c42 = blocks_test::design(3, 0.225513);
    const std::vector<double> c21 = blocks_test::design(8, 0.0159287);
    const int n = 400;
    const int hold = iir::os4x_align_len;
    // Oversampled frames of two channels, and the same delayed by the hold (zeros first).
    const Signals src = make_noise(8 * n, 9);
    std::vector<float> frames(size_t(8 * n)), delayed(size_t(8 * n), 0.0f);
    for (int k = 0; k < 8 * n; ++k)
        frames[size_t(k)] = src.l[size_t(k)];
    for (int k = 2 * hold; k < 8 * n; ++k)
        delayed[size_t(k)] = frames[size_t(k - 2 * hold)];
    LaneBuf lanes(4 * n);
    for (int k = 0; k < 4 * n; ++k)
        lanes[size_t(k)] = _mm_setr_ps(frames[size_t(2 * k)], frames[size_t(2 * k + 1)], 0, 0);

    iir::Downsampler4xLanes<3, 8> plain;
    plain.set_coefs(c42.data(), c21.data());
    std::vector<float> ref[2] = { std::vector<float>(size_t(n)), std::vector<float>(size_t(n)) };
    plain.process_block(ref[0].data(), ref[1].data(), delayed.data(), n);

    // Blocks of 1, 2, 3, 5, 64 and 7 samples in turn: the held samples cross every boundary.
    const int len_arr[] = { 1, 2, 3, 5, 64, 7 };
    for (int layout = 0; layout < 2; ++layout)
    {
        SCOPED_TRACE(layout == 0 ? "frames" : "lane samples");
        iir::Downsampler4xLanes<3, 8, iir::os4x_align_len> held;
        held.set_coefs(c42.data(), c21.data());
        std::vector<float> out[2] = { std::vector<float>(size_t(n)), std::vector<float>(size_t(n)) };
        int pos = 0;
        for (int b = 0; pos < n; ++b)
        {
            const int len = std::min(len_arr[b % 6], n - pos);
            if (layout == 0)
                held.process_block(out[0].data() + pos, out[1].data() + pos, frames.data() + 8 * pos, len);
            else
                held.process_block(out[0].data() + pos, out[1].data() + pos, lanes.data() + 4 * pos, len);
            pos += len;
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[c][size_t(i)], ref[c][size_t(i)]) << c << " " << i;
        // A clear empties the hold: the next block starts from silence again.
        held.clear_buffers();
        plain.clear_buffers();
        float a[2][8], r[2][8];
        held.process_block(a[0], a[1], frames.data(), 8);
        plain.process_block(r[0], r[1], delayed.data(), 8);
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(a[0][i], r[0][i]) << i;
    }
}
