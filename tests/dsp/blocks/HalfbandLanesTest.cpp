// The two-channel 4x samplers: both layouts against the one-channel samplers, and the
// down-sampler's hold against a plain delay, across block boundaries; both builds of the loops.
#include "BlocksTestUtil.h"
#include "dsp/halfband/Oversampler4x.h"
#include "dsp/halfband/Oversampler4xLanes.h"
#include "dsp/halfband/VexEncoding.h"
#include "dsp/vbase/AllocAlign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace halfband_lanes_test
{

// Lane samples: 4 aligned floats per oversampled sample.
struct LaneBuf
{
    // Element k of the lane view is floats 4k to 4k + 3. The allocator aligns the storage to 16
    // bytes because __m128 access through data() requires it.
    std::vector<float, vbase::AllocAlign<float, 16>> v;
    explicit LaneBuf(int n) : v(size_t(4 * n), 0.0f) {}
    __m128* data() { return reinterpret_cast<__m128*>(v.data()); }
    __m128& operator[](size_t k) { return data()[k]; }
};

struct Signals
{
    std::vector<float> l, r;
};

// The fixed seed repeats the same signal on each run. The channels are drawn independently and the
// right one has half the range, so mixed-up channels show in an exact comparison.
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

// Sends one noise signal through the lane layout and the frame layout side by side, bends it
// between the samplers, then repeats the work with one-channel samplers. Exact equality is asked
// for at both the 4x rate and the base rate, so a difference in rounding alone is enough to fail.
TEST(HalfbandLanes, LaneSamplesAndFramesGiveTheOneChannelResultBitForBit)
{
    using namespace halfband_lanes_test;
    const std::vector<double> c42 = blocks_test::design(3, 0.225513);
    const std::vector<double> c21 = blocks_test::design(8, 0.0159287);
    const int n = 700;
    const Signals in = make_noise(n, 5);

    // The layouts get separate samplers because the filters carry state: a second run through a
    // shared one would start from the tail of the first.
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
        // Channel 0 is in lane 0, channel 1 in lane 1, and the upper two must be zero. They can be
        // bent along with the rest, as tanh(0) is 0.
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
        // frames was bent in place above, so the one-channel output is bent before the comparison.
        // The lanes were already matched to the frames, which ties them to this reference too.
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

// Compares a down-sampler with a built-in hold, fed in uneven blocks, with one that has none but
// is fed an already delayed signal in a single block.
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
    // hold counts oversampled samples while the frames are interleaved, so the shift is twice as
    // many floats. An odd shift would swap the channels.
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
            // The six lengths add up to 82. After four rounds and another 1, 2, 3, 5, pos is 339,
            // so the 64 is cut to the 61 samples left.
            const int len = std::min(len_arr[b % 6], n - pos);
            // One base-rate sample is four frames, that is 8 floats, or four lane samples: at pos
            // = 6 the inputs start at float 48 and lane sample 24.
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
        // Both are cleared, so the leading zeros of delayed again stand for the empty hold. The
        // restart uses the frame layout in both turns, so the second one also changes layout on a
        // used sampler.
        plain.clear_buffers();
        float a[2][8], r[2][8];
        held.process_block(a[0], a[1], frames.data(), 8);
        plain.process_block(r[0], r[1], delayed.data(), 8);
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(a[0][i], r[0][i]) << i;
    }
}

namespace halfband_lanes_test
{

// Equal bits, or both NaN (a NaN's sign and payload depend on which operand the compiler puts
// first, in the lanes and in the one-channel samplers alike).
inline bool same_sample(float a, float b)
{
    // Comparing bits also tells +0 from -0, which == treats as equal.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(float)) == 0;
}

// Runs the loops in one of their two builds for the scope (dsp/halfband/VexEncoding.h).
struct VexSetting
{
    // This initialiser runs before the constructor body, so it captures the flag before it is
    // overwritten. vex_enabled is shared by whatever reads it, hence the restore on leaving the
    // scope, early returns included.
    bool saved = vad::dsp::vex_enabled;
    explicit VexSetting(bool on) { vad::dsp::vex_enabled = on; }
    ~VexSetting() { vad::dsp::vex_enabled = saved; }
};

// One setting of the two-channel samplers against the one-channel ones.
struct LanesCase
{
    bool frames;  // frame layout, else lane samples
    bool src1;    // a second input channel, else null (silent)
    bool dst1;    // a second output channel, else null (dropped)
    bool hold;    // the down-sampler holds its input back by os4x_align_len
    float special; // written into channel 0 at one sample and channel 1 at another (0: none)
    bool ftz;     // flush-to-zero and denormals-are-zero, as in the shell
};

// Every block length 1..64 in turn, so that odd and even lengths and the odd first sample of a
// turn fall everywhere, the hold crossing every boundary.
inline void check_lanes_case(const LanesCase& tc)
{
    namespace iir = vad::dsp::iir;
    const std::vector<double> c42 = blocks_test::design(3, 0.225513);
    const std::vector<double> c21 = blocks_test::design(8, 0.0159287);
    int n = 0;
    for (int len = 1; len <= 64; ++len)
        n += len;
    Signals in = make_noise(n, 17);
    if (tc.special != 0)
    {
        // The 64 lengths add up to n = 2080, so the value lands at sample 693 on the left, inside
        // the block of 37, and at 1386 on the right, inside the block of 53. Between the two, the
        // right channel is still ordinary noise, so a spill from the left would show.
        in.l[size_t(n / 3)] = tc.special;
        in.r[size_t(2 * n / 3)] = tc.special;
    }
    // A null input is compared with a one-channel run on zeros. The fill comes after the special
    // value is placed, so the silent channel loses that too.
    if (!tc.src1)
        std::fill(in.r.begin(), in.r.end(), 0.0f);
    // The pointer makes the guard optional while keeping it alive to the end of the function, so
    // the reference and the samplers under test treat subnormals alike.
    std::unique_ptr<blocks_test::FtzGuard> ftz(tc.ftz ? new blocks_test::FtzGuard : nullptr);

    // The one-channel chain: up, bend, the hold as a plain delay, down.
    std::vector<float> ref_up[2], ref_out[2];
    for (int c = 0; c < 2; ++c)
    {
        iir::Upsampler4xSimd<3, 8> us;
        iir::Downsampler4xSimd<3, 8> ds;
        us.set_coefs(c42.data(), c21.data());
        ds.set_coefs(c42.data(), c21.data());
        ref_up[c].assign(size_t(4 * n), 0.0f);
        us.process_block(ref_up[c].data(), (c == 0 ? in.l : in.r).data(), n);
        const int hold = tc.hold ? iir::os4x_align_len : 0;
        std::vector<float> bent(size_t(4 * n), 0.0f);
        // The first hold samples stay zero and the last hold upsampled ones are not used. The
        // delay sits after the curve, as the hold inside the down-sampler does.
        for (int k = hold; k < 4 * n; ++k)
            bent[size_t(k)] = bend(ref_up[c][size_t(k - hold)]);
        ref_out[c].assign(size_t(n), 0.0f);
        ds.process_block(ref_out[c].data(), bent.data(), n);
    }

    iir::Upsampler4xLanes<3, 8> up;
    iir::Downsampler4xLanes<3, 8> down_plain;
    iir::Downsampler4xLanes<3, 8, iir::os4x_align_len> down_held;
    up.set_coefs(c42.data(), c21.data());
    down_plain.set_coefs(c42.data(), c21.data());
    down_held.set_coefs(c42.data(), c21.data());
    // Sized for the longest block: 64 base samples make 256 lane samples or 512 interleaved
    // floats. Shorter blocks reuse the front.
    LaneBuf lanes(64 * 4);
    std::vector<float> frames(size_t(64 * 8));
    const float poison = -1234.5f; // what a dropped output channel must keep
    std::vector<float> out[2] = { std::vector<float>(size_t(n), poison),
                                  std::vector<float>(size_t(n), poison) };
    int pos = 0;
    for (int len = 1; len <= 64; ++len)
    {
        SCOPED_TRACE(len);
        // The null is chosen before the offset is added, so a missing channel is passed as null
        // rather than as null plus pos.
        const float* s1 = tc.src1 ? in.r.data() + pos : nullptr;
        float* d1 = tc.dst1 ? out[1].data() + pos : nullptr;
        // An empty block between any two changes nothing.
        up.process_block(frames.data(), in.l.data() + pos, s1, 0);
        up.process_block(lanes.data(), in.l.data() + pos, s1, 0);
        down_plain.process_block(out[0].data() + pos, d1, frames.data(), 0);
        down_held.process_block(out[0].data() + pos, d1, lanes.data(), 0);
        if (tc.frames)
        {
            up.process_block(frames.data(), in.l.data() + pos, s1, len);
            for (int k = 0; k < 4 * len; ++k)
                for (int c = 0; c < 2; ++c)
                {
                    float& v = frames[size_t(2 * k + c)];
                    // The comparison comes first because v is then overwritten by its bent value,
                    // which is what the down-sampler reads. At length 3, pos is 3 and the twelve
                    // values of a channel match reference samples 12 to 23.
                    ASSERT_TRUE(same_sample(v, ref_up[c][size_t(4 * pos + k)])) << c << " " << k;
                    v = bend(v);
                }
            if (tc.hold)
                down_held.process_block(out[0].data() + pos, d1, frames.data(), len);
            else
                down_plain.process_block(out[0].data() + pos, d1, frames.data(), len);
        }
        else
        {
            up.process_block(lanes.data(), in.l.data() + pos, s1, len);
            for (int k = 0; k < 4 * len; ++k)
            {
                alignas(16) float v[4];
                _mm_store_ps(v, lanes[size_t(k)]);
                for (int c = 0; c < 2; ++c)
                {
                    ASSERT_TRUE(same_sample(v[c], ref_up[c][size_t(4 * pos + k)])) << c << " " << k;
                    v[c] = bend(v[c]);
                }
                ASSERT_EQ(v[2], 0.0f) << k;
                ASSERT_EQ(v[3], 0.0f) << k;
                lanes[size_t(k)] = _mm_load_ps(v);
            }
            if (tc.hold)
                down_held.process_block(out[0].data() + pos, d1, lanes.data(), len);
            else
                down_plain.process_block(out[0].data() + pos, d1, lanes.data(), len);
        }
        pos += len;
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            if (c == 1 && !tc.dst1)
                ASSERT_EQ(out[c][size_t(i)], poison) << i;
            else
                ASSERT_TRUE(same_sample(out[c][size_t(i)], ref_out[c][size_t(i)]))
                    << c << " " << i << ": " << out[c][size_t(i)] << " vs " << ref_out[c][size_t(i)];
        }
}

} // namespace halfband_lanes_test

TEST(HalfbandLanes, EveryLayoutBlockLengthAndSpecialValueGivesTheOneChannelResult)
{
    using namespace halfband_lanes_test;
    const float specials[] = { 0.0f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(),
                               -0.0f };
    for (bool vex : { false, true })
    {
        if (vex && !vad::dsp::vex_supported())
            continue;
        // The setting lasts for one pass of the loop and is undone at its end, so the flag is back
        // at its old value before the next pass.
        const VexSetting build(vex);
        for (int bits = 0; bits < 16; ++bits)
            for (float special : specials)
                for (bool ftz : { false, true })
                {
                    // The low four bits are the four switches: bits = 5 means frame layout and a
                    // second output, but no second input and no hold.
                    const LanesCase tc { (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0,
                                         special, ftz };
                    SCOPED_TRACE(testing::Message() << "vex " << vex << " frames " << tc.frames << " src1 "
                                                    << tc.src1 << " dst1 " << tc.dst1 << " hold " << tc.hold
                                                    << " special " << special << " ftz " << ftz);
                    check_lanes_case(tc);
                    // A failed ASSERT leaves check_lanes_case but not this loop, so the test has
                    // to stop itself here or go on through the remaining cases.
                    if (HasFatalFailure())
                        return;
                }
    }
}
