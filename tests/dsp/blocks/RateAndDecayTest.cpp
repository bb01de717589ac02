// Sample-rate behaviour (44.1 to 192 kHz) and decay after a burst of the delay and
// half-band blocks.
#include "BlocksTestUtil.h"

#include "dsp/delay/DelayLine.h"
#include "dsp/delay/DelayLineReader.h"
#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/halfband/Oversampler4x.h"
#include "dsp/halfband/QuadraturePhaseSse.h"
#include "dsp/interp/InterpolatorInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vad::dsp;
using blocks_test::host_rates;

namespace
{

using blocks_test::PI;

using blocks_test::design;

// Reads v[0] to v[n - 1]; an n of zero or less counts nothing and gives 0.
int count_subnormals(const float *v, int n)
{
    int k = 0;
    for (int i = 0; i < n; ++i)
    {
        k += blocks_test::is_subnormal(v[i]);
    }
    return k;
}

} // namespace

TEST(DelayLineRates, RingAndShortestDelayFollowTheRate)
{
    struct Case
    {
        double fs;
        int ring; // smallest power of two above ceil(fs) - 1 + 4 for a 1 s line
    };
    const Case cases[] = {{44100, 65536}, {48000, 65536}, {88200, 131072},
                          {96000, 131072}, {176400, 262144}, {192000, 262144}};
    for (const Case &c : cases)
    {
        rspl::InterpolatorHermite43 herm;
        dly::DelayLine line;
        line.set_interpolator(herm);
        line.set_sample_freq(c.fs, 0);
        line.set_max_delay_time(1.0);
        EXPECT_EQ(line.get_ring_len(), c.ring) << c.fs;
        // The cubic interpolator needs neighbours on both sides of the read point, so the shortest
        // delay is a fixed number of samples and its time shrinks as the rate grows: about 91 us
        // at 44.1 kHz, about 21 us at 192 kHz.
        EXPECT_DOUBLE_EQ(line.get_min_delay_time(), 4.0 / c.fs);
        // 10 ms is a whole number of samples at every one of these rates.
        const int d = int(std::lround(0.01 * c.fs));
        // The 64 samples beyond the delay leave room for the echo at index d and for the zeros
        // that must follow it. At 44.1 kHz d is 441, at 192 kHz it is 1920.
        std::vector<float> in(size_t(d + 64), 0.0f), out(size_t(d + 64), 0.0f);
        in[0] = 1;
        line.push_block(in.data(), d + 64);
        // The whole input is already in the line, so the read starts d + 64 samples back, level
        // with in[0]. Output i then stands for input i - d, and the impulse must come out at i ==
        // d.
        line.read_block(out.data(), d + 64, 0.01, 0.01, -(d + 64));
        for (int i = 0; i < d + 64; ++i)
        {
            ASSERT_NEAR(out[size_t(i)], (i == d) ? 1.0f : 0.0f, 1e-6f) << c.fs << " at " << i;
        }
    }
}

TEST(DelayLineRates, ReaderGlideKeepsItsSpeedRatioAtEveryRate)
{
    for (double fs : host_rates())
    {
        rspl::InterpolatorHermite43 herm;
        dly::DelayLine line;
        line.set_interpolator(herm);
        line.set_sample_freq(fs, 0);
        line.set_max_delay_time(0.1);
        dly::DelayLineReader rd;
        float tmp[64];
        rd.set_delay_line(line);
        rd.set_tmp_buf(tmp, 64);
        rd.set_delay_time(0.005, 0);
        // From 5 ms to 6 ms over 1 ms of samples: ratio (5 - 6) / 1 + 1 = 0, a glide that holds
        // the read position still, whatever the rate.
        const int glide = int(std::lround(0.001 * fs));
        std::vector<float> blk(64), out;
        std::vector<float> o(64);
        double t = 0;
        // Half of the 20 ms run goes by before the glide, longer than the 5 ms delay, so the
        // reader is already inside the ramp when the delay changes. At 44.1 kHz this is 13 blocks,
        // with the change at block 6, after 384 samples against a delay of 220.5.
        const int nbr_blk = int(0.02 * fs) / 64;
        for (int b = 0; b < nbr_blk; ++b)
        {
            if (b == nbr_blk / 2)
            {
                rd.set_delay_time(0.006, glide);
                // The new time must be reached by gliding. A crossfade between two read positions
                // would mix two ramps, and the slope checks below would no longer measure the read
                // speed.
                EXPECT_FALSE(rd.is_crossfading()) << fs;
            }
            // Each sample holds its own index, so the difference between neighbouring outputs is
            // the read speed in samples per sample.
            for (float &v : blk) { v = float(t++); }
            line.push_block(blk.data(), 64);
            // The block is pushed before it is read, hence the start 64 samples back; the feedback
            // test reads before pushing and starts at 0.
            rd.read_data(o.data(), 64, -64);
            if (b >= nbr_blk / 2)
            {
                // Collecting starts with the block in which the delay changes, so out[0] is the
                // first sample of the glide.
                out.insert(out.end(), o.begin(), o.end());
            }
        }
        for (int i = 1; i < glide; ++i)
        {
            ASSERT_NEAR(out[size_t(i)] - out[size_t(i - 1)], 0.0, 0.01) << fs << " at " << i;
        }
        // Ten samples after the glide the delay is constant again and the ramp must advance by one
        // per sample.
        EXPECT_NEAR(out[size_t(glide + 10)] - out[size_t(glide + 9)], 1.0, 0.01) << fs;
    }
}

TEST(DelayLineRates, FeedbackLoopDecaysWithoutSubnormals)
{
    // Flushing has to hold for the whole loop. With subnormals kept, the smallest one times 0.7
    // rounds back to itself, so the loop would never reach the exact zero expected at the end.
    blocks_test::FtzGuard ftz;
    for (double fs : host_rates())
    {
        rspl::InterpolatorHermite43 herm;
        dly::DelayLine line;
        line.set_interpolator(herm);
        line.set_sample_freq(fs, 0);
        line.set_max_delay_time(0.05);
        dly::DelayLineReader rd;
        float tmp[64];
        rd.set_delay_line(line);
        rd.set_tmp_buf(tmp, 64);
        rd.set_delay_time(0.0123, 0);
        const std::vector<float> burst = blocks_test::make_noise(int(0.1 * fs), 5);
        std::vector<float> fb(64), blk(64);
        int subnormals = 0;
        // Ten seconds of silence follow the burst. The loop loses a factor of 0.7 every 12.3 ms,
        // so after about 245 rounds, or 3 s, a unit signal falls below the smallest normal float
        // (about 1.2e-38). The rest of the run lets it settle at zero.
        const long total = long(0.1 * fs) + long(10 * fs);
        for (long pos = 0; pos < total; pos += 64)
        {
            // The owner reads the block before writing it (delay above the block length).
            rd.read_data(fb.data(), 64, 0);
            for (int i = 0; i < 64; ++i)
            {
                const float x = (pos + i < long(burst.size())) ? burst[size_t(pos + i)] : 0.0f;
                blk[size_t(i)] = x + 0.7f * fb[size_t(i)];
            }
            line.push_block(blk.data(), 64);
            // The count is taken on what enters the line, since that is what circulates.
            subnormals += count_subnormals(blk.data(), 64);
        }
        EXPECT_EQ(subnormals, 0) << fs;
        EXPECT_EQ(blk.back(), 0.0f) << fs;
    }
}

TEST(HalfbandRates, OversamplersPassTheAudioBandAtEveryRate)
{
    // The coefficient counts, 3 and 8, have to match the template arguments of both oversamplers,
    // and set_coefs takes the two sets in this same order.
    const std::vector<double> c42 = design(3, 0.225513);
    const std::vector<double> c21 = design(8, 0.0159287);
    for (double fs : host_rates())
    {
        // 20 kHz is the harder case: at 44.1 kHz it lies at 0.454 cycles per sample, close to
        // Nyquist.
        for (double f : {1000.0, 20000.0})
        {
            iir::Upsampler4xSimd<3, 8> us;
            iir::Downsampler4xSimd<3, 8> ds;
            us.set_coefs(c42.data(), c21.data());
            ds.set_coefs(c42.data(), c21.data());
            const int n = 16384;
            std::vector<float> in(static_cast<size_t>(n)), up(static_cast<size_t>(4 * n)), back(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
            {
                in[size_t(i)] = float(std::sin(2 * PI * f / fs * i));
            }
            us.process_block(up.data(), in.data(), n);
            ds.process_block(back.data(), up.data(), n);
            double e = 0;
            for (int i = n / 2; i < n; ++i)
            {
                e += double(back[size_t(i)]) * back[size_t(i)];
            }
            // Only the second half is measured, after the filters have settled. A sine of
            // amplitude 1 has a mean square of 0.5, so the root of twice the mean is the
            // amplitude.
            EXPECT_NEAR(std::sqrt(2 * e / (n / 2)), 1.0, 0.01) << fs << " " << f;
        }
    }
}

TEST(HalfbandRates, SilenceAfterABurstGivesNoSubnormals)
{
    blocks_test::FtzGuard ftz;
    struct Set
    {
        double tbw42, tbw21;
    };
    const Set sets[] = {{0.225513, 0.0159287}, {0.255, 0.01}};
    const std::vector<double> cq = design(8, 0.01);
    for (double fs : host_rates())
    {
        for (const Set &st : sets)
        {
            const std::vector<double> c42 = design(3, st.tbw42);
            const std::vector<double> c21 = design(8, st.tbw21);
            iir::Upsampler4xSimd<3, 8> us;
            iir::Downsampler4xSimd<3, 8> ds;
            us.set_coefs(c42.data(), c21.data());
            ds.set_coefs(c42.data(), c21.data());
            halfband::QuadraturePhaseSse<8> q;
            q.set_coefs(cq.data());
            q.clear_buffers();
            const std::vector<float> burst = blocks_test::make_noise(int(0.1 * fs), 8);
            std::vector<float> in(64), up(256), back(64), o0(64), o1(64);
            int subnormals = 0;
            // The recursive filters ring on after the input stops, so ten seconds of zeros follow
            // the 0.1 s burst to take their outputs through the subnormal range.
            const long total = long(0.1 * fs) + long(10 * fs);
            for (long pos = 0; pos < total; pos += 64)
            {
                for (int i = 0; i < 64; ++i)
                {
                    in[size_t(i)] = (pos + i < long(burst.size())) ? burst[size_t(pos + i)] : 0.0f;
                }
                us.process_block(up.data(), in.data(), 64);
                ds.process_block(back.data(), up.data(), 64);
                q.process_block(o0.data(), o1.data(), in.data(), 64);
                // Every output is counted, the 4x signal between the two oversamplers included, so
                // a tail that goes subnormal at the high rate is seen even if the downsampler
                // hides it.
                subnormals += count_subnormals(up.data(), 256) + count_subnormals(back.data(), 64)
                            + count_subnormals(o0.data(), 64) + count_subnormals(o1.data(), 64);
            }
            EXPECT_EQ(subnormals, 0) << fs;
            EXPECT_EQ(back.back(), 0.0f) << fs;
            EXPECT_EQ(o0.back(), 0.0f) << fs;
            EXPECT_EQ(o1.back(), 0.0f) << fs;
        }
    }
}
