// The unit runner and its measurements, on a small unit with a known answer: a delay of D samples
// with a gain, optionally hard-clipped.

#include "UnitRunner.h"

#include "dsp/pi/param/TplLin.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "units/scheme/UnitScheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace unit_runner_test
{

using namespace vad;

class DelayGainDesc : public pi::UnitDescScheme
{
public:
    DelayGainDesc() : UnitDescScheme (2, "delaygain", "Delay gain", {})
    {
        // The range is linear from 0 to 2, so a normalised 0.25 is a gain of 0.5 and 0.5 is unity.
        add<pi::param::TplLin> (0, 0.0, 2.0, "Gain", "", 0, "%.2f");
        add<pi::param::TplLin> (1, 0.0, 1.0, "Clip", "", 0, "%.2f");
    }
};

class DelayGain : public pi::UnitScheme<DelayGain, DelayGainDesc>
{
public:
    // Serves both as the length of the line and as the reported latency, so the two cannot
    // disagree.
    static constexpr int kDelay = 5;
    explicit DelayGain (piapi::HostInterface& h) : UnitScheme (h)
    {
        observe_all();
        // Unity gain and no clipping by default make the unit a pure delay, which the bit-exact
        // comparison in the block length test relies on.
        set_default_nat (0, 1.0);
        set_default_nat (1, 0.0);
    }
    void reset_unit (int, int& latency)
    {
        // The delay is fixed in samples, so the latency does not depend on the arguments of the
        // reset.
        latency = kDelay;
        clear_buffers();
    }
    void update_param (bool force)
    {
        // The values are recomputed only after a change or when forced. There is no ramp: the gain
        // applies at full value from the first sample of the piece.
        if (take_master_flag (force))
        {
            gain = (float) param_nat_end (0);
            clip = param_nat_end (1) > 0.5;
        }
    }
    void clear_buffers()
    {
        for (auto& l : line)
            for (float& v : l)
                v = 0.0f;
    }
    int process_piece (const piapi::ProcInfo& p)
    {
        const int chn = nbr_chn_common (p);
        for (int c = 0; c < chn; ++c)
            for (int i = 0; i < p.nbr_spl; ++i)
            {
                // The order is read, shift, write. The oldest sample leaves before the line moves,
                // so an input at i comes out at i + 5; shifting first would shorten the delay to
                // 4.
                float y = line[c][0] * gain;
                for (int k = 0; k < kDelay - 1; ++k)
                    line[c][k] = line[c][k + 1];
                line[c][kDelay - 1] = p.in_buf_arr[c][i];
                // The limit acts after the gain, so it bounds the output at +-0.3 whatever the
                // gain.
                if (clip)
                    y = std::max (-0.3f, std::min (0.3f, y));
                p.out_buf_arr[c][i] = y;
            }
        return chn;
    }
    float line[2][kDelay] = {};
    float gain = 1.0f;
    bool clip = false;
};

TEST (UnitRunner, ImpulseArrivesAtTheDelayAndGainAppliesFromTheFirstBlock)
{
    PluginPoolHostMini host;
    DelayGain unit (host);
    ostrel_probe::RunSettings s;
    s.param = { { 0, 0.25f } }; // gain 0.5
    const auto in = ostrel_probe::make_impulse (200, 10);
    const auto r = ostrel_probe::run_unit (unit, in, s);
    EXPECT_EQ (r.latency, DelayGain::kDelay);
    EXPECT_EQ (ostrel_probe::find_peak (r.out.ch[0]), 10 + DelayGain::kDelay);
    // The impulse at 10 appears at 15 with height 0.5. This looks at the second channel, the peak
    // search above at the first.
    EXPECT_FLOAT_EQ (r.out.ch[1][15], 0.5f);
}

TEST (UnitRunner, ToneGainAndPhaseOfADelay)
{
    for (double f : { 100.0, 1000.0, 5000.0 })
    {
        PluginPoolHostMini host;
        DelayGain unit (host);
        ostrel_probe::RunSettings s;
        s.rate = 48000.0;
        s.param = { { 0, 0.5f } };
        const auto in = ostrel_probe::make_sine (9600, s.rate, f, 0.5);
        const auto r = ostrel_probe::run_unit (unit, in, s);
        // Input and output are measured over the same span, so the tone's starting phase cancels
        // in the difference.
        const auto ti = ostrel_probe::measure_tone (in.ch[0], s.rate, f, 1000);
        const auto to = ostrel_probe::measure_tone (r.out.ch[0], s.rate, f, 1000);
        EXPECT_NEAR (ti.amplitude, 0.5, 1e-3) << f;
        EXPECT_NEAR (to.amplitude / ti.amplitude, 1.0, 1e-3) << f;
        // At 1000 Hz this is -2 pi x 1000 x 5 / 48000 = -0.654 rad. At 5000 Hz it is -3.27 rad,
        // past -pi, so the comparison below has to ignore whole turns.
        const double expected = -2.0 * 3.14159265358979 * f * DelayGain::kDelay / s.rate;
        EXPECT_NEAR (std::remainder (to.phase - ti.phase - expected, 2 * 3.14159265358979), 0.0, 1e-3) << f;
        const auto h = ostrel_probe::measure_harmonics (r.out.ch[0], s.rate, f, 10, 1000);
        EXPECT_LT (h.harmonic_db, -80.0) << f;
    }
}

TEST (UnitRunner, ClippingShowsAsHarmonicsAndLevelsReadRight)
{
    PluginPoolHostMini host;
    DelayGain unit (host);
    ostrel_probe::RunSettings s;
    s.param = { { 1, 1.0f } };
    const auto in = ostrel_probe::make_sine (44100, s.rate, 220.0, 0.5);
    const auto r = ostrel_probe::run_unit (unit, in, s);
    const auto h = ostrel_probe::measure_harmonics (r.out.ch[0], s.rate, 220.0, 10, 4410);
    EXPECT_GT (h.harmonic_db, -20.0); // a hard clip at 0.6 of the peak: odd harmonics near -15 dB
    // Clipping a steady tone adds energy at multiples of 220 Hz, so what lies elsewhere must be
    // lower.
    EXPECT_LT (h.other_db, h.harmonic_db);
    const auto l = ostrel_probe::measure_level (r.out.ch[0], 4410);
    EXPECT_NEAR (l.peak, 0.3, 1e-6);
    // The clip is symmetrical, so it flattens both halves of the sine equally and adds no offset.
    EXPECT_NEAR (l.dc, 0.0, 1e-4);
    EXPECT_EQ (l.subnormals, 0);
    const auto dc = ostrel_probe::measure_level (ostrel_probe::make_dc (1000, 0.25).ch[0]);
    EXPECT_NEAR (dc.dc, 0.25, 1e-7);
    // The RMS of a constant is its own magnitude: 0.25 reads as about -12.04 dB.
    EXPECT_NEAR (dc.rms_db, 20.0 * std::log10 (0.25), 1e-4);
    const auto noise = ostrel_probe::measure_level (ostrel_probe::make_noise (48000, 0.1).ch[0]);
    // A noise level of 0.1 must read as -20 dB, so the generator's argument is an RMS value, not a
    // peak.
    EXPECT_NEAR (noise.rms_db, -20.0, 0.2);
}

TEST (UnitRunner, BandEnergyOfNoiseFollowsTheBandwidth)
{
    const auto noise = ostrel_probe::make_noise (65536, 0.5);
    const double total = ostrel_probe::band_energy_above (noise.ch[0], 48000.0, 0.0);
    const double upper = ostrel_probe::band_energy_above (noise.ch[0], 48000.0, 12000.0);
    // Noise with an RMS of 0.5 has a mean square of 0.25, which is the energy above 0 Hz.
    EXPECT_NEAR (total, 0.25, 0.01);
    // 12 kHz is half of the 24 kHz band, so white noise has half its energy above it.
    EXPECT_NEAR (upper / total, 0.5, 0.02);
}

TEST (UnitRunner, BlocksOfAnyLengthAndFlushToZero)
{
    // Single samples, lengths around 64 and one far longer. Except for 1, none divides 3001, so
    // those runs end with a short block.
    for (int block : { 1, 63, 64, 65, 1000 })
    {
        PluginPoolHostMini host;
        DelayGain unit (host);
        ostrel_probe::RunSettings s;
        s.block = block;
        const auto in = ostrel_probe::make_noise (3001, 0.3);
        const auto r = ostrel_probe::run_unit (unit, in, s);
        ASSERT_EQ (r.out.size(), 3001);
        // The first five outputs come from the cleared line and have no input to compare with.
        // Exact equality holds because a gain of 1 leaves a float unchanged.
        for (int i = DelayGain::kDelay; i < 3001; ++i)
            ASSERT_EQ (r.out.ch[0][(size_t) i], in.ch[0][(size_t) (i - DelayGain::kDelay)]) << block << " " << i;
    }
    const ostrel_probe::ScopedFlushToZero ftz;
    // The volatile operands force the multiplication to happen at run time, in the flush mode. The
    // product 2.5e-39 is below the smallest normal float, about 1.18e-38, and would otherwise be a
    // non-zero subnormal.
    volatile float tiny = 1e-38f;
    volatile float half = 0.25f;
    EXPECT_EQ (tiny * half, 0.0f);
}

} // namespace unit_runner_test
