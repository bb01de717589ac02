#include "dsp/delay/DelayLine.h"
#include "dsp/delay/DelayLineReaderPitch.h"
#include "dsp/interp/InterpolatorInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace vad::dsp;

namespace
{

// A line with the Hermite interpolator, written block by block with x(t) and read after
// each block has been written.
struct Rig
{
    rspl::InterpolatorHermite43 herm;
    dly::DelayLine line;
    dly::DelayLineReaderPitch<float> rd;
    double fs;
    long t = 0;

    explicit Rig(double rate, double max_dly = 1.0)
        : fs(rate)
    {
        line.set_interpolator(herm);
        line.set_sample_freq(fs, 0);
        line.set_max_delay_time(max_dly);
        rd.set_delay_line(line);
    }
    // Runs nbr_blk blocks of 64; returns the output.
    std::vector<float> run(int nbr_blk, const std::function<float(long)> &x)
    {
        std::vector<float> out;
        std::vector<float> blk(64), o(64);
        for (int b = 0; b < nbr_blk; ++b)
        {
            for (float &v : blk)
            {
                v = x(t++);
            }
            line.push_block(blk.data(), 64);
            rd.read_data(o.data(), 64);
            out.insert(out.end(), o.begin(), o.end());
        }
        return out;
    }
};

// x(t) = t; the tests stay below 2^13 samples, where floats hold it with fractions to spare.
float ramp(long t)
{
    return float(t);
}

int zero_crossings(const std::vector<float> &v, size_t from)
{
    int n = 0;
    for (size_t i = from + 1; i < v.size(); ++i)
    {
        n += (v[i - 1] < 0) != (v[i] < 0);
    }
    return n;
}

} // namespace

TEST(DelayLineReaderPitch, GlidesInsideTheSpeedRangeAndCrossfadesOutsideAtEveryRate)
{
    for (double fs : {44100.0, 96000.0, 192000.0})
    {
        float scratch[64];
        Rig r(fs);
        r.rd.set_tmp_buf(scratch, 64);
        // From delay 0 to 100 samples at once: a cross-fade of the default 64 samples.
        r.rd.set_delay_time(float(100 / fs), 0);
        r.run(100, ramp); // 6400 samples: the line holds the ramp 5000 samples back
        EXPECT_FALSE(r.rd.is_fading());
        long t0 = r.t;
        std::vector<float> out = r.run(1, ramp);
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_NEAR(out[size_t(i)], ramp(t0 + i - 100), 0.02) << fs;
        }
        // 100 -> 164 samples over 128: speed ratio 0.5, a glide (read position moves at 0.5).
        r.rd.set_delay_time(float(164 / fs), 128);
        t0 = r.t;
        out = r.run(4, ramp);
        EXPECT_FALSE(r.rd.is_fading());
        for (int i = 0; i < 256; ++i)
        {
            const double d = (i < 128) ? 100 + 64.0 * i / 128 : 164;
            EXPECT_NEAR(out[size_t(i)], double(t0 + i) - d, 0.05) << fs << " " << i;
        }
        // 164 -> 5000 samples over 64: ratio -74, outside [-2, 2]: a linear cross-fade.
        r.rd.set_delay_time(float(5000 / fs), 64);
        t0 = r.t;
        out = r.run(1, ramp);
        for (int i = 0; i < 64; ++i)
        {
            const double o = double(t0 + i) - 164;
            const double n = double(t0 + i) - 5000;
            EXPECT_NEAR(out[size_t(i)], o + (n - o) * i / 64.0, 0.05) << fs << " " << i;
        }
    }
}

TEST(DelayLineReaderPitch, PitchModeAtRatioOneIsThePlainDelay)
{
    const double fs = 48000;
    Rig r(fs);
    r.rd.set_pitch_mode(true);
    r.rd.set_pitch(1);
    r.rd.set_crossfade_pitchshift(256, nullptr);
    r.rd.set_delay_time(float(300 / fs), 0);
    auto sine = [](long t) { return float(std::sin(0.01 * double(t))); };
    r.run(10, sine);
    const long t0 = r.t;
    const std::vector<float> out = r.run(100, sine);
    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_NEAR(out[i], std::sin(0.01 * double(t0 + long(i) - 300)), 1e-4) << i;
    }
}

TEST(DelayLineReaderPitch, PitchModeShiftsTheFrequencyByTheRatio)
{
    struct Case
    {
        float ratio;
        double expect_hz;
    };
    const Case cases[] = {{2.0f, 882}, {0.5f, 220.5}, {1.5f, 661.5}};
    for (const Case &c : cases)
    {
        const double fs = 44100;
        Rig r(fs);
        r.rd.set_pitch_mode(true);
        r.rd.set_pitch(c.ratio);
        r.rd.set_crossfade_pitchshift(2048, nullptr);
        r.rd.set_delay_time(float(3000 / fs), 0); // room for grains sweeping 2048 samples
        auto sine = [fs](long t) { return float(std::sin(2 * M_PI * 441 * double(t) / fs)); };
        r.run(200, sine);
        const std::vector<float> out = r.run(int(fs / 64), sine); // about 1 s
        const double hz = zero_crossings(out, 0) / 2.0 / (double(out.size()) / fs);
        EXPECT_NEAR(hz, c.expect_hz, c.expect_hz * 0.05) << c.ratio;
    }
}

TEST(DelayLineReaderPitch, FadesFinishWithoutLentScratchOrWithZeroLength)
{
    auto noise = [](long t) { return float(std::sin(0.37 * double(t)) * std::cos(0.011 * double(t))); };
    // A fade longer than the reader's own scratch, once with and once without a lent buffer.
    std::vector<float> res[2];
    for (int k = 0; k < 2; ++k)
    {
        std::vector<float> scratch(512);
        Rig r(44100);
        if (k == 0)
        {
            r.rd.set_tmp_buf(scratch.data(), 512);
        }
        r.rd.set_crossfade_normal(300, nullptr);
        r.rd.set_delay_time(float(50 / 44100.0), 0);
        res[k] = r.run(3, noise);
        r.rd.set_delay_time(float(900 / 44100.0), 0);
        const std::vector<float> more = r.run(8, noise);
        res[k].insert(res[k].end(), more.begin(), more.end());
        EXPECT_FALSE(r.rd.is_fading());
    }
    EXPECT_EQ(res[0], res[1]);

    // A zero-length fade jumps at once.
    Rig z(44100);
    z.rd.set_crossfade_normal(0, nullptr);
    z.rd.set_delay_time(float(200 / 44100.0), 0);
    z.run(1, ramp);
    EXPECT_FALSE(z.rd.is_fading());
    z.run(10, ramp);
    const long t0 = z.t;
    const std::vector<float> out = z.run(1, ramp);
    EXPECT_NEAR(out[10], ramp(t0 + 10 - 200), 0.02);
}

TEST(DelayLineReaderPitch, DelaysBeyondTheLineAreClampedToItsRange)
{
    Rig r(44100, 0.1);
    Rig ref(44100, 0.1);
    r.rd.set_crossfade_normal(0, nullptr);
    ref.rd.set_crossfade_normal(0, nullptr);
    r.rd.set_delay_time(5.0f, 0); // 50 times the line's maximum
    ref.rd.set_delay_time(float(ref.line.get_max_delay_time()), 0);
    auto sine = [](long t) { return float(std::sin(0.05 * double(t))); };
    EXPECT_EQ(r.run(200, sine), ref.run(200, sine));
}
