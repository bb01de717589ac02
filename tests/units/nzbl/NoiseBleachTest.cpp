// The multiband noise gate and its band-split bank: descriptor table, the bank's flat all-pass
// sum and its latency, the gain law, one table of exchange-block behaviours with 21 outputs, the
// channels gating together or apart, the 2-output path, thresholds of 0 in silence and extreme
// input.

#include "../support/UnitRig.h"

#include "units/nzbl/NoiseBleach.h"
#include "units/nzbl/NoiseBleachExchange.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace noise_bleach_test
{

using vad::pi::nzbl::NoiseBleach;
using D = vad::pi::nzbl::NoiseBleachDesc;
using NbRig = unit_rig::Rig<NoiseBleach>;
using unit_rig::Signal;
namespace xc = vad::pi::nzbl::exchange;

TEST (NoiseBleachDesc, MatchesTheParameterTable)
{
    NbRig rig;
    const auto info = rig.unit->use_desc().get_info();
    EXPECT_EQ (info.unique_id, "noisebleach");
    EXPECT_EQ (info.name, "Noise bleach\nNoise bl\nNoisBl");
    EXPECT_EQ (info.tag_list, (std::vector<std::string> { "noise-reduction", "dyn:gate/expander", "multiband" }));
    ASSERT_EQ (rig.unit->use_desc().get_nbr_param (vad::piapi::ParamCateg_GLOBAL), 9);
    EXPECT_EQ (rig.desc (0).get_name (0), "Global level\nGlob level\nGlob lvl\nGLvl");
    const char* ranges[8] = { "20-125", "125-250", "250-500", "500-1k", "1k-2k", "2k-4k", "4k-8k", "8k-20k" };
    for (int b = 0; b < 8; ++b)
    {
        SCOPED_TRACE (b);
        const std::string r = ranges[b];
        const auto& p = rig.desc (1 + b);
        EXPECT_EQ (p.get_name (0), "Band " + r + " level\nLevel " + r + "\nLvl " + r + "\n" + r + "\nB" + std::to_string (b + 1) + "L");
        EXPECT_EQ (p.get_name (3), "B" + std::to_string (b + 1) + "L");
        EXPECT_EQ (p.get_unit (0), "dB");
        EXPECT_NEAR (p.get_nat_max(), 16, 1e-9);
        EXPECT_NEAR (p.conv_nrm_to_nat (0.25), 1.0 / 256, 1e-9);
        EXPECT_EQ (p.conv_nrm_to_nat (rig.unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, 1 + b, 0)), 0.0);
        EXPECT_EQ (p.get_categ(), 0);
        EXPECT_EQ (p.get_flags(), 0);
    }
    // The default global level lies at normalised 0.5.
    EXPECT_NEAR (rig.unit->get_param_val (vad::piapi::ParamCateg_GLOBAL, 0, 0), 0.5, 1e-9);
    EXPECT_NEAR (rig.desc (0).conv_nrm_to_nat (0.75), 1e-4, 1e-10);
}

std::vector<float> impulse_response (double fs, size_t len)
{
    NbRig rig (fs);
    Signal x (len, 0.0f);
    x[0] = 1;
    return rig.run_mono (x);
}

TEST (FilterBankSimd, BandsSumToTheSevenSectionAllPassWithTheReportedLatency)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        const auto ir = impulse_response (fs, size_t (fs / 2));
        auto response = [&] (double f) {
            std::complex<double> acc = 0;
            for (size_t i = 0; i < ir.size(); ++i)
                acc += double (ir[i]) * std::polar (1.0, -2 * unit_rig::pi * f * double (i) / fs);
            return acc;
        };
        for (double f = 20; f <= 20000; f *= 1.2)
            EXPECT_NEAR (20 * std::log10 (std::abs (response (f))), 0.0, 0.01) << f;
        const double df = 5;
        const double gd = -std::arg (response (700 + df) / response (700 - df)) / (2 * unit_rig::pi * 2 * df) * fs;
        NbRig rig (fs);
        EXPECT_EQ (rig.latency, int (std::lrint (gd))) << gd;
        EXPECT_NEAR (rig.unit->use_channel (0).compute_group_delay_700(), gd, 0.05);
    }
    EXPECT_NE (NbRig (44100).latency, NbRig (192000).latency);
}

TEST (FilterBankSimd, EnvelopeTimesPerBand)
{
    NbRig rig;
    const auto& bank = rig.unit->use_channel (0);
    const double atk[8] = { 0.0848826, 0.0203718, 0.0101859, 0.0050930, 0.005, 0.005, 0.005, 0.005 };
    for (int b = 0; b < 8; ++b)
    {
        EXPECT_NEAR (bank.use_band (b).atk_time, atk[b], 1e-6) << b;
        EXPECT_NEAR (bank.use_band (b).rls_time, b == 0 ? 0.0848826 : 0.05, 1e-6) << b;
    }
}

TEST (NoiseBleach, GainLaw)
{
    const float thr = 1e-3f;
    struct Case
    {
        float rms_over_thr, gain;
    };
    const float g447 = float (std::pow (20.0 / 19.0 * (1 - 1 / std::sqrt (20.0)), 4.0));
    for (const Case c : { Case { 0.5f, 0 }, Case { 1, 0 }, Case { std::sqrt (20.0f), g447 }, Case { 20, 1 }, Case { 100, 1 } })
    {
        const float lvl = (c.rms_over_thr * thr) * (c.rms_over_thr * thr);
        EXPECT_NEAR (NoiseBleach::compute_gain (lvl, thr, 20), c.gain, 1e-4f) << c.rms_over_thr;
    }
    EXPECT_NEAR (g447, 0.45f, 0.01f);
    // Thresholds of 0 (the defaults) keep the band open, in silence too.
    EXPECT_EQ (NoiseBleach::compute_gain (0, 0, 20), 1.0f);
    EXPECT_EQ (NoiseBleach::compute_gain (1, 0, 20), 1.0f);
    // Link modes: the five points and a blend.
    EXPECT_FLOAT_EQ (NoiseBleach::compute_link (0, 0.2f, 0.7f), 0.8f);
    EXPECT_FLOAT_EQ (NoiseBleach::compute_link (0.25f, 0.2f, 0.7f), 0.2f);
    EXPECT_FLOAT_EQ (NoiseBleach::compute_link (0.5f, 0.2f, 0.7f), 0.7f);
    EXPECT_FLOAT_EQ (NoiseBleach::compute_link (0.75f, 0.2f, 0.7f), 0.7f);
    EXPECT_FLOAT_EQ (NoiseBleach::compute_link (1, 0.2f, 0.7f), 0.2f);
    EXPECT_FLOAT_EQ (NoiseBleach::compute_link (0.1f, 0.2f, 0.7f), 0.4f * 0.2f + 0.6f * 0.8f);
}

// Runs the gate with 21 outputs and an exchange block edited by `edit` before every block.
struct FullRun
{
    std::vector<Signal> out = std::vector<Signal> (20);
    std::array<float, 64> xchg {};
};

FullRun run_full (NbRig& rig, const Signal& x, const std::function<void (float*, int)>& edit, bool removed_ptrs = true)
{
    FullRun r;
    for (auto& o : r.out)
        o.assign (x.size(), 7.0f); // a sentinel for outputs that stay unwritten
    std::array<float, 64> blk;
    for (size_t pos = 0; pos < x.size(); pos += 64)
    {
        const int n = int (std::min<size_t> (64, x.size() - pos));
        xc::fill_default (blk.data());
        edit (blk.data(), int (pos));
        const float* in[2] = { x.data() + pos, x.data() + pos };
        float* o[21];
        for (int c = 0; c < 20; ++c)
            o[c] = r.out[size_t (c)].data() + pos;
        if (!removed_ptrs)
            o[2] = o[3] = nullptr;
        o[20] = blk.data();
        rig.block (in, o, n, 2, 21);
        r.xchg = blk;
    }
    return r;
}

// All bands closed: thresholds far above a quiet input.
void close_all (NbRig& rig)
{
    rig.set_nat (D::Param_GLOBAL_LEVEL, 1);
    for (int b = 0; b < 8; ++b)
        rig.set_nat (1 + b, 16);
}

double rms (const Signal& s, size_t from = 0)
{
    double acc = 0;
    for (size_t i = from; i < s.size(); ++i)
        acc += double (s[i]) * s[i];
    return std::sqrt (acc / double (s.size() - from));
}

TEST (NoiseBleach, ExchangeBlockBehaviours)
{
    const Signal x = unit_rig::noise (4096, 0.1, 9);
    NbRig open_rig;
    const Signal allpass = open_rig.run_mono (x);
    const double full_rms = rms (allpass, 2048);

    struct Case
    {
        const char* name;
        bool closed;                               // thresholds far above the input
        std::function<void (float*, int)> edit;    // the exchange block per block
        std::function<void (const FullRun&)> check;
    };
    const std::vector<Case> cases = {
        { "defaults: open bands give the all-pass sum", false, [] (float*, int) {},
          [&] (const FullRun& r) {
              for (size_t i = 0; i < x.size(); ++i)
                  ASSERT_NEAR (r.out[0][i], allpass[i], 1e-6f);
              for (int b = 0; b < 8; ++b)
                  EXPECT_EQ (r.xchg[size_t (xc::gain_final + b)], 1.0f);
          } },
        { "closed bands silence the output", true, [] (float*, int) {},
          [&] (const FullRun& r) {
              EXPECT_LT (rms (r.out[0], 2048), 1e-3 * full_rms);
              for (int b = 0; b < 8; ++b)
                  EXPECT_EQ (r.xchg[size_t (xc::gain_final + b)], 0.0f);
          } },
        { "bypass of every band passes everything", true,
          [] (float* e, int) {
              for (int b = 0; b < 8; ++b)
                  e[xc::bypass + b] = 1;
          },
          [&] (const FullRun& r) {
              for (size_t i = 0; i < x.size(); ++i)
                  ASSERT_NEAR (r.out[0][i], allpass[i], 1e-6f);
              EXPECT_EQ (r.xchg[xc::gain_final], 0.0f); // reported before bypass
          } },
        { "inversion opens closed bands", true, [] (float* e, int) { e[xc::invert] = 1; },
          [&] (const FullRun& r) {
              for (size_t i = 0; i < x.size(); ++i)
                  ASSERT_NEAR (r.out[0][i], allpass[i], 1e-6f);
          } },
        { "removed output adds up with the main one to the all-pass sum", true,
          [] (float* e, int pos) {
              e[xc::removed_out] = 1;
              // Half of the bands closed, half open.
              for (int b = 0; b < 8; b += 2)
                  e[xc::bypass + b] = pos >= 0 ? 1.0f : 0.0f;
          },
          [&] (const FullRun& r) {
              for (size_t i = 0; i < x.size(); ++i)
                  ASSERT_NEAR (r.out[0][i] + r.out[2][i], allpass[i], 1e-6f) << i;
              EXPECT_GT (rms (r.out[2], 2048), 0.1 * full_rms);
              EXPECT_GT (rms (r.out[0], 2048), 0.1 * full_rms);
          } },
        { "gating amount 0 fades the gating out over 1000 samples", true, [] (float* e, int) { e[xc::gate_amount] = 0; },
          [&] (const FullRun& r) {
              // After the fade the bands are open: the all-pass sum.
              for (size_t i = 1100; i < x.size(); ++i)
                  ASSERT_NEAR (r.out[0][i], allpass[i], 1e-6f);
              EXPECT_LT (rms (Signal (r.out[0].begin(), r.out[0].begin() + 64)), 0.2 * full_rms);
              for (int b = 0; b < 8; ++b)
                  EXPECT_EQ (r.xchg[size_t (xc::gain_final + b)], 1.0f);
          } },
        { "solo of band 3 fades the others out over 1000 samples", false, [] (float* e, int) { e[xc::solo + 3] = 1; },
          [&] (const FullRun& r) {
              NbRig ref;
              auto mon = run_full (ref, x, [] (float* e, int) {
                  e[xc::monitor_on] = 1;
                  e[xc::monitor_band] = 3;
              });
              // After the fade only band 3 is left: the monitor of band 3 (the band before its gain).
              for (size_t i = 1100; i < x.size(); ++i)
                  ASSERT_NEAR (r.out[0][i], mon.out[4 + 3][i], 1e-6f) << i;
              EXPECT_EQ (r.xchg[size_t (xc::gain_final + 2)], 0.0f);
              EXPECT_EQ (r.xchg[size_t (xc::gain_final + 3)], 1.0f);
          } },
        { "monitor index outside 0..7 writes no monitor", false,
          [] (float* e, int) {
              e[xc::monitor_on] = 1;
              e[xc::monitor_band] = 9;
          },
          [&] (const FullRun& r) {
              for (int c = 4; c < 20; ++c)
                  EXPECT_EQ (r.out[size_t (c)][0], 7.0f) << c;
          } },
        { "link mode 1 copies the source band's gains", false,
          [] (float* e, int) {
              e[xc::link_src + 2] = 5;
              e[xc::link_mode + 2] = 1;
          },
          [&] (const FullRun& r) {
              EXPECT_EQ (r.xchg[size_t (xc::gain_final + 5)], 0.0f);
              EXPECT_EQ (r.xchg[size_t (xc::gain_final + 2)], r.xchg[size_t (xc::gain_final + 5)]);
              EXPECT_EQ (r.xchg[size_t (xc::gain_final + 1)], 1.0f);
          } },
        { "a NaN entry counts as the default", true,
          [] (float* e, int) { e[xc::gate_amount] = std::numeric_limits<float>::quiet_NaN(); },
          [&] (const FullRun& r) { EXPECT_LT (rms (r.out[0], 2048), 1e-3 * full_rms); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        NbRig rig;
        if (c.closed)
            close_all (rig);
        else if (std::string (c.name).find ("link") != std::string::npos)
        {
            // Band 5 closed, the others open.
            rig.set_nat (D::Param_GLOBAL_LEVEL, 1);
            rig.set_nat (1 + 5, 16);
        }
        c.check (run_full (rig, x, c.edit));
    }
}

// Amplitude of the tone at `hz` in the second half of x.
double tone_amplitude (const Signal& x, double hz, double fs)
{
    double c = 0, s = 0;
    const size_t from = x.size() / 2;
    for (size_t i = from; i < x.size(); ++i)
    {
        const double ph = 2.0 * 3.14159265358979323846 * hz * double (i) / fs;
        c += x[i] * std::cos (ph);
        s += x[i] * std::sin (ph);
    }
    return 2.0 * std::sqrt (c * c + s * s) / double (x.size() - from);
}

TEST (NoiseBleach, ChannelsGateTogetherUnlessTheBlockSplitsThem)
{
    // A 707 Hz tone (band 3) of amplitude 0.5 on the left and 0.005 on the right, band 3's
    // threshold 0.01: the left channel alone opens the band fully (rms 0.35, above 20 x 0.01),
    // the right alone keeps it closed (rms 0.0035). Together they gate on the mean level (rms
    // 0.25): both open. Split, each on its own: the right channel's tone is removed.
    const double fs = 44100;
    const Signal l = unit_rig::sine (707, fs, 16384, 0.5), r = unit_rig::sine (707, fs, 16384, 0.005);
    struct Case
    {
        const char* name;
        int outputs;  // 21 with the exchange block, 2 as the library slot passes
        float split;  // exchange entry 53
        bool right_open;
    };
    const Case cases[] = { { "together", 21, 0.0f, true },
                           { "split", 21, 1.0f, false },
                           { "split only when exactly 1", 21, 0.5f, true },
                           { "two outputs: together", 2, 0.0f, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        NbRig rig;
        rig.set_nat (D::Param_GLOBAL_LEVEL, 1);
        rig.set_nat (1 + 3, 0.01);
        std::vector<Signal> out (20, Signal (l.size(), 0.0f));
        std::array<float, 64> blk {};
        for (size_t pos = 0; pos < l.size(); pos += 64)
        {
            xc::fill_default (blk.data());
            blk[xc::split_detect] = c.split;
            const float* in[2] = { l.data() + pos, r.data() + pos };
            float* o[21];
            for (int k = 0; k < 20; ++k)
                o[k] = out[size_t (k)].data() + pos;
            o[20] = blk.data();
            rig.block (in, o, 64, 2, c.outputs);
        }
        EXPECT_NEAR (tone_amplitude (out[0], 707, fs), 0.5, 0.02);
        if (c.right_open)
            EXPECT_NEAR (tone_amplitude (out[1], 707, fs), 0.005, 0.0005);
        else
            EXPECT_LT (tone_amplitude (out[1], 707, fs), 0.005 * 0.03); // bands 2 and 4 pass -39 dB of it
    }
}

TEST (NoiseBleach, TwoOutputPathGatesWithTheDefaultBlock)
{
    const Signal x = unit_rig::noise (4096, 0.1, 4);
    NbRig rig;
    close_all (rig);
    const auto y = rig.run (x, x); // 2 outputs, as the wrapper passes
    EXPECT_LT (rms (y[0], 2048), 1e-3 * rms (x));
    EXPECT_LT (rms (y[1], 2048), 1e-3 * rms (x));
}

TEST (NoiseBleach, SilenceWithThresholdsZeroKeepsEveryGainOneAndEveryEntryFinite)
{
    NbRig rig;
    const Signal x (2048, 0.0f);
    const FullRun r = run_full (rig, x, [] (float*, int) {});
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE (std::isfinite (r.xchg[size_t (i)])) << i;
    for (int b = 0; b < 8; ++b)
    {
        EXPECT_EQ (r.xchg[size_t (xc::gain_final + b)], 1.0f);
        EXPECT_EQ (r.xchg[size_t (xc::gain_detector + b)], 1.0f);
    }
}

TEST (NoiseBleach, MonoDetectorSeesHalfTheLevel)
{
    // One channel: the second slot counts 0, so the detector level is half the band's level.
    NbRig rig;
    rig.set_nat (D::Param_GLOBAL_LEVEL, 1);
    const Signal x = unit_rig::sine (1414, 44100, 8192, 0.5);
    Signal y (x.size());
    for (size_t pos = 0; pos < x.size(); pos += 64)
    {
        const float* in[1] = { x.data() + pos };
        float* o[1] = { y.data() + pos };
        rig.block (in, o, 64, 1, 1);
    }
    const float env = rig.unit->use_channel (0).use_band (4).env;
    EXPECT_GT (env, 0.0f);
    // A threshold at the square root of half the level closes the band exactly: gain 0.
    EXPECT_EQ (NoiseBleach::compute_gain (0.5f * env, std::sqrt (0.5f * env), 20), 0.0f);
}

TEST (NoiseBleach, ExtremeInputAndSettingsStayFiniteAndBounded)
{
    // Every parameter at once at 0, 1, out of range and NaN; both channels. The gains stay within
    // 0..1; the all-pass sum overshoots a step by a few times.
    unit_rig::check_bad_input<NoiseBleach> (unit_rig::extreme_settings (D::Param_NBR_ELT), 1e-6f,
                                            unit_rig::step_and_high_sine_signals (4096), 4.0f);
}

} // namespace noise_bleach_test
