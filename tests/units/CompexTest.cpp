// The compressor/expander: descriptor table, static curve from settled sines, attack and release
// against the coefficient formula, loud-to-silent steps, makeup, channel rules and bad input.

#include "units/cpx/Compex.h"
#include "dsp/piapi/PluginPoolHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace compex_test
{

using namespace vad;
using Desc = pi::cpx::CompexDesc;

constexpr double dB_per_unit = 6.020599913279624;

// Drives one unit with whole signals cut into blocks; parameters are given as natural values
// and sent as events in the first block.
class CompexRig
{
public:
    explicit CompexRig (double fs = 44100, int max_len = 64)
    {
        int latency = -1;
        unit.reset (fs, max_len, latency);
        EXPECT_EQ (latency, 0);
    }

    // Queues a parameter change (natural value) for the next block.
    void set_nat (int index, double nat)
    {
        const double nrm
            = unit.use_desc().get_param_info (piapi::ParamCateg_GLOBAL, index).conv_nat_to_nrm (nat);
        pending.push_back (piapi::EventTs::make_param (0, index, float (nrm)));
    }
    void queue (const piapi::EventTs& e) { pending.push_back (e); }

    // Runs in[c] into out[c] (nbr_in inputs, nbr_out outputs) in blocks of blk samples.
    void run (
        const std::vector<std::vector<float>*>& in, const std::vector<std::vector<float>*>& out, int blk = 64)
    {
        const int len = int (in[0]->size());
        for (int pos = 0; pos < len || (len == 0 && pos == 0); pos += std::max (blk, 1))
        {
            const int n = std::min (blk, len - pos);
            std::vector<const float*> ip;
            std::vector<float*> op;
            for (auto* v : in)
                ip.push_back (v->data() + pos);
            for (auto* v : out)
                op.push_back (v->data() + pos);
            std::vector<const piapi::EventTs*> ep;
            for (const auto& e : pending)
                ep.push_back (&e);
            piapi::ProcInfo p;
            p.in_buf_arr = ip.data();
            p.out_buf_arr = op.data();
            p.nbr_in_chn = int (ip.size());
            p.nbr_out_chn = int (op.size());
            p.nbr_spl = n;
            p.evt_arr = ep.data();
            p.nbr_evt = int (ep.size());
            unit.process_block (p);
            pending.clear();
            if (len == 0)
                break;
        }
    }

    // Mono in, mono out.
    std::vector<float> run_mono (const std::vector<float>& x, int blk = 64)
    {
        std::vector<float> in = x;
        std::vector<float> out (x.size(), 0.0f);
        run ({ &in }, { &out }, blk);
        return out;
    }

    PluginPoolHostMini host;
    pi::cpx::Compex unit { host };
    std::vector<piapi::EventTs> pending;
};

std::vector<float> make_sine (double fs, double freq, double amp, int len)
{
    std::vector<float> x (static_cast<size_t> (len));
    for (int i = 0; i < len; ++i)
        x[size_t (i)] = float (amp * std::sin (2 * M_PI * freq * i / fs));
    return x;
}

double rms (const std::vector<float>& x, int beg, int end)
{
    double s = 0;
    for (int i = beg; i < end; ++i)
        s += double (x[size_t (i)]) * x[size_t (i)];
    return std::sqrt (s / std::max (end - beg, 1));
}

// The curve as written: gain in log2 units for a settled RMS level lvl (log2 units).
struct CurveSettings
{
    double ratio_hi = 1, ratio_lo = 1, thr = -2, makeup = 0, knee = 0;
};

double expected_gain_log2 (const CurveSettings& s, double lvl)
{
    const double hw = std::max (s.knee, 0.01) * 0.5;
    const double x = (s.ratio_hi - s.ratio_lo) * 0.25;
    const double u = lvl - s.thr;
    double y;
    if (std::fabs (u) < hw)
        y = (x / hw * u + (s.ratio_lo + s.ratio_hi) * 0.5) * u + x * hw;
    else
        y = (u < 0 ? s.ratio_lo : s.ratio_hi) * u;
    const double g
        = std::min (std::max (y - u, -16.0), 8.0) * std::min (std::max ((lvl + 14) * 0.25, 0.0), 1.0);
    const double ofs = (s.thr + 4 < 0) ? s.makeup - (1 - s.ratio_hi) * (s.thr + 4) : s.makeup;
    return g + ofs;
}

// ------------------------------------------------------------------ descriptor

TEST (CompexDesc, MatchesTheParameterTable)
{
    struct Row
    {
        const char* names;
        const char* unit;
        double min, max, dflt;
    };
    const Row rows[Desc::Param_NBR_ELT] = {
        { "RH\nRHi\nR.High\nRatio High\nRatio above threshold", "", 1.0 / 16, 4, 1 },
        { "RL\nRLo\nR.Low\nRatio Low\nRatio below threshold", "", 1.0 / 16, 4, 1 },
        { "Th\nThr\nThres\nThreshold", "dB", -14, 2, -2 },
        { "A\nAtk\nAttack\nAttack Time", "ms", 0.0001, 0.1, 0.0001 },
        { "R\nRls\nRelease\nRelease Time", "ms", 0.001, 1, 0.15 },
        { "G\nGain\nMakeup gain", "dB", -8, 8, 0 },
        { "KS\nKnSh\nKnee S\nKnee shape", "dB", 0, 4, 0 },
    };

    PluginPoolHostMini host;
    pi::cpx::Compex unit (host);
    const Desc& d = unit.use_desc();
    const piapi::PluginIdentity info = d.get_info();
    EXPECT_EQ (info.unique_id, "compex");
    EXPECT_EQ (info.name, "CompEx");
    EXPECT_EQ (info.tag_list, (std::vector<std::string> { "dyn:compressor", "dyn:gate/expander" }));
    EXPECT_EQ (info.chn_mode, 0);
    int ni = -1, no = -1, ns = -1;
    d.get_nbr_io (ni, no, ns);
    EXPECT_EQ (ni, 1);
    EXPECT_EQ (no, 1);
    EXPECT_EQ (ns, 0);
    ASSERT_EQ (d.get_nbr_param (piapi::ParamCateg_GLOBAL), Desc::Param_NBR_ELT);
    EXPECT_EQ (d.get_nbr_param (piapi::ParamCateg_NOTE), 0);

    for (int i = 0; i < Desc::Param_NBR_ELT; ++i)
    {
        SCOPED_TRACE (i);
        const piapi::ParamDescInterface& p = d.get_param_info (piapi::ParamCateg_GLOBAL, i);
        EXPECT_EQ (p.get_name (0), rows[i].names);
        EXPECT_EQ (p.get_unit (0), rows[i].unit);
        EXPECT_NEAR (p.get_nat_min(), rows[i].min, 1e-12);
        EXPECT_NEAR (p.get_nat_max(), rows[i].max, 1e-12);
        EXPECT_NEAR (p.conv_nrm_to_nat (unit.get_param_val (piapi::ParamCateg_GLOBAL, i, 0)), rows[i].dflt,
            1e-9 * std::max (1.0, std::fabs (rows[i].dflt)));
        EXPECT_EQ (p.get_categ(), 0);
        EXPECT_EQ (p.get_flags(), 0);
        EXPECT_EQ (unit.use_state_set().use_state (i).ramp_time, 0.0); // no ramps
        EXPECT_EQ (p.get_range(), piapi::ParamDescInterface::Range_CONTINUOUS);
    }

    // Ratio map: normalised 0, 0.5, 1 give 4, 1, 1/16.
    const auto& r = d.get_param_info (piapi::ParamCateg_GLOBAL, Desc::Param_RATIO_HI);
    EXPECT_NEAR (r.conv_nrm_to_nat (0), 4, 1e-9);
    EXPECT_NEAR (r.conv_nrm_to_nat (0.5), 1, 1e-9);
    EXPECT_NEAR (r.conv_nrm_to_nat (1), 1.0 / 16, 1e-9);
    // Levels shown in dB (x 6.0206), times in ms.
    const auto& g = d.get_param_info (piapi::ParamCateg_GLOBAL, Desc::Param_MAKEUP);
    EXPECT_NE (g.conv_nat_to_str (8, 0).find ("+48.2"), std::string::npos);
    const auto& a = d.get_param_info (piapi::ParamCateg_GLOBAL, Desc::Param_RELEASE);
    EXPECT_NE (a.conv_nat_to_str (0.15, 0).find ("150.0"), std::string::npos);
    // Shortest variant first: a short field picks the fitting longest one.
    EXPECT_EQ (g.get_name (4), "Gain");
}

// ------------------------------------------------------------------ static curve

TEST (Compex, DefaultSettingsPassTheInputUnchanged)
{
    CompexRig rig;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1, 1);
    std::vector<float> x (5000);
    for (auto& v : x)
        v = dist (rng);
    const std::vector<float> y = rig.run_mono (x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (y[i], x[i]) << i;
}

TEST (Compex, UnitySlopesApplyTheMakeupAloneToEveryKindOfInput)
{
    // Loud, quiet and silent stretches, levels whose power overflows or vanishes, NaN and
    // infinities; x = 1 at sample 100 shows the gain itself.
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> dist (-1, 1);
    std::vector<float> x (6000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = dist (rng) * ((i / 700) % 3 == 0 ? 1.0f : (i / 700) % 3 == 1 ? 1e-4f : 0.0f);
    x[100] = 1.0f;
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = { 1e30f, -1e30f, 1e-40f, -0.0f, inf, -inf,
                               std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max() };
    for (size_t k = 0; k < std::size (specials); ++k)
        x[3000 + 37 * k] = specials[k];
    struct Case
    {
        double thr, knee, makeup;
    };
    const Case cases[] = { { -2, 0, 0 }, { -6, 1, -0.32 }, { -14, 2, 3 }, { 2, 0.5, -8 }, { -16, 1, 8 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "threshold " << c.thr << " knee " << c.knee << " makeup "
                                         << c.makeup);
        CompexRig rig;
        rig.set_nat (Desc::Param_THRESHOLD, c.thr);
        rig.set_nat (Desc::Param_KNEE, c.knee);
        rig.set_nat (Desc::Param_MAKEUP, c.makeup);
        rig.set_nat (Desc::Param_RELEASE, 0.01);
        const std::vector<float> y = rig.run_mono (x, 63);
        const float g = y[100];
        EXPECT_NEAR (std::log2 (g), c.makeup, 0.01);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float expected = x[i] * g;
            if (std::isnan (expected))
                ASSERT_TRUE (std::isnan (y[i])) << i;
            else
                ASSERT_EQ (y[i], expected) << i;
        }
    }
}

TEST (Compex, SettledSineLevelsFollowTheStaticCurve)
{
    struct Case
    {
        const char* what;
        CurveSettings s;
    };
    const Case cases[] = {
        { "ratio above 1/4 at -4", { 0.25, 1, -4, 0, 0 } },
        { "expansion below -6", { 1, 2, -6, 0, 0 } },
        { "soft knee of 2 units", { 0.25, 1, -3, 0, 2 } },
        { "knee 4 with both slopes", { 0.5, 2, -5, 1, 4 } },
        { "automatic makeup at -8", { 0.5, 1, -8, 0, 0 } },
        { "upward below -2 with makeup, fade below -10", { 1, 0.5, -2, 3, 0 } },
        { "strong expansion reaching the -16 clamp", { 1, 4, 0, 0, 0 } },
    };
    const double fs = 44100;
    const int len = int (fs * 2.0);
    const int meas = int (fs * 0.25);
    for (const Case& c : cases)
    {
        for (double level_db = -90; level_db <= 0.01; level_db += 6)
        {
            SCOPED_TRACE (testing::Message() << c.what << " at " << level_db << " dBFS");
            CompexRig rig (fs);
            rig.set_nat (Desc::Param_RATIO_HI, c.s.ratio_hi);
            rig.set_nat (Desc::Param_RATIO_LO, c.s.ratio_lo);
            rig.set_nat (Desc::Param_THRESHOLD, c.s.thr);
            rig.set_nat (Desc::Param_MAKEUP, c.s.makeup);
            rig.set_nat (Desc::Param_KNEE, c.s.knee);
            // Equal attack and release: the follower settles on the mean power. 10 ms puts the
            // smoother at 100 Hz, where its float sections keep their DC gain within 0.1 %
            // (at 10 Hz their rounding leaves a level-dependent error of a few percent).
            rig.set_nat (Desc::Param_ATTACK, 0.01);
            rig.set_nat (Desc::Param_RELEASE, 0.01);
            const double amp = std::pow (10.0, level_db / 20);
            const std::vector<float> x = make_sine (fs, 997, amp, len);
            const std::vector<float> y = rig.run_mono (x);
            const double gain_db = 20 * std::log10 (rms (y, len - meas, len) / rms (x, len - meas, len));
            const double lvl = std::log2 (amp / std::sqrt (2.0));
            EXPECT_NEAR (gain_db, expected_gain_log2 (c.s, lvl) * dB_per_unit, 0.2);
        }
    }
}

TEST (Compex, PartExamplesOfTheCurve)
{
    // A sine 4 units above a -4 threshold at ratio 1/4 loses 3 units; with threshold -8 and
    // ratio 1/2 the automatic makeup is 2 units; a level 2 units under the threshold at ratio
    // below 2 loses 2 units.
    EXPECT_NEAR (expected_gain_log2 ({ 0.25, 1, -4, 0, 0 }, 0), -3, 1e-12);
    EXPECT_NEAR (expected_gain_log2 ({ 0.5, 1, -8, 0, 0 }, -9), 2, 1e-12);
    EXPECT_NEAR (expected_gain_log2 ({ 1, 2, -4, 0, 0 }, -6), -2, 1e-12);
    EXPECT_NEAR (expected_gain_log2 ({ 0.25, 1, -3, 0, 2 }, -3), (0.25 - 1) * 0.25, 1e-12);

    CompexRig rig;
    rig.set_nat (Desc::Param_RATIO_HI, 0.25);
    rig.set_nat (Desc::Param_THRESHOLD, -4);
    rig.set_nat (Desc::Param_ATTACK, 0.1);
    rig.set_nat (Desc::Param_RELEASE, 0.1);
    const int len = 88200;
    // RMS level 0 units: amplitude sqrt 2 (the detector works on any level).
    const std::vector<float> x = make_sine (44100, 1000, std::sqrt (2.0), len);
    const std::vector<float> y = rig.run_mono (x);
    EXPECT_NEAR (
        20 * std::log10 (rms (y, len - 10000, len) / rms (x, len - 10000, len)), -3 * dB_per_unit, 0.2);
}

TEST (Compex, LongTimesAtHighRatesSettleOnTheCurve)
{
    // The longest times give the lowest smoother frequency; at 96 and 192 kHz it keeps the
    // share of the rate it has at 44.1 kHz, so the float sections stay stable and accurate.
    for (double fs : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (fs);
        CompexRig rig (fs);
        const CurveSettings s { 0.25, 1, -6, 0, 0 };
        rig.set_nat (Desc::Param_RATIO_HI, s.ratio_hi);
        rig.set_nat (Desc::Param_THRESHOLD, s.thr);
        rig.set_nat (Desc::Param_ATTACK, 0.1);
        rig.set_nat (Desc::Param_RELEASE, 0.1);
        const int len = int (fs * 2.5);
        const std::vector<float> x = make_sine (fs, 997, 0.5, len);
        const std::vector<float> y = rig.run_mono (x);
        const int meas = int (fs * 0.25);
        for (float v : y)
            ASSERT_TRUE (std::isfinite (v));
        const double gain_db = 20 * std::log10 (rms (y, len - meas, len) / rms (x, len - meas, len));
        EXPECT_NEAR (gain_db, expected_gain_log2 (s, std::log2 (0.5 / std::sqrt (2.0))) * dB_per_unit, 0.2);
    }
}

TEST (Compex, MakeupAtTheTopOfGainRaisesTheLevelByEightUnits)
{
    struct Case
    {
        double nrm;
        double expected_db;
    };
    // Gain is linear over -8..8 units: normalised 1 gives 48.16 dB, 0.6 gives 9.63 dB.
    const Case cases[]
        = { { 1.0, 8 * dB_per_unit }, { 0.6, 1.6 * dB_per_unit }, { 0.5, 0 }, { 0.0, -8 * dB_per_unit } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.nrm);
        CompexRig rig;
        rig.queue (piapi::EventTs::make_param (0, Desc::Param_MAKEUP, float (c.nrm)));
        const std::vector<float> x = make_sine (44100, 440, 0.01, 20000);
        const std::vector<float> y = rig.run_mono (x);
        EXPECT_NEAR (20 * std::log10 (rms (y, 10000, 20000) / rms (x, 10000, 20000)), c.expected_db, 0.2);
    }
}

// ------------------------------------------------------------------ times

// Fits the slope (per sample) of v over t by least squares.
double fit_log_slope (const std::vector<double>& t, const std::vector<double>& v)
{
    const double n = double (t.size());
    double st = 0, sv = 0, stt = 0, stv = 0;
    for (size_t i = 0; i < t.size(); ++i)
    {
        st += t[i];
        sv += v[i];
        stt += t[i] * t[i];
        stv += t[i] * v[i];
    }
    return (n * stv - st * sv) / (n * stt - st * st);
}

// The coefficient formula as written: x = rate x time; 1 - P2 (-0.6931472 / x) for x > 1,
// else 1, with P2 the quick power of two ((r / 3 + 2/3) r + 1) 2^n, n = floor (t), r = t - n.
double expected_coef (double fs, double t)
{
    const double x = fs * t;
    if (x <= 1)
        return 1;
    const double e = -0.6931472 / x;
    const double n = std::floor (e);
    const double r = e - n;
    return 1 - ((r / 3 + 2.0 / 3) * r + 1) * std::exp2 (n);
}

TEST (Compex, AttackAndReleaseFollowTheCoefficientFormula)
{
    struct Case
    {
        double fs, atk, rls;
    };
    const Case cases[] = { { 44100, 0.02, 0.2 }, { 44100, 0.005, 0.05 }, { 96000, 0.05, 0.5 },
        { 8000, 0.0001, 0.001 }, { 192000, 0.1, 1.0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, attack " << c.atk << " release " << c.rls);
        CompexRig rig (c.fs);
        rig.set_nat (Desc::Param_RATIO_LO, 2);
        rig.set_nat (Desc::Param_THRESHOLD, 2);
        rig.set_nat (Desc::Param_ATTACK, c.atk);
        rig.set_nat (Desc::Param_RELEASE, c.rls);
        // DC steps between power 2^-18 (level -9: no fade, no clamp) and 1/4.
        const float lo = float (std::pow (2.0, -9));
        const float hi = 0.5f;
        const int seg = int (c.fs * 12 * c.rls) + 256;
        std::vector<float> x (size_t (3 * seg), lo);
        std::fill (x.begin() + seg, x.begin() + 2 * seg, hi);
        const std::vector<float> y = rig.run_mono (x);

        // The unit computes the formula in float: 1 - P2 (...) is within a few float steps of 1.
        const double c_atk = expected_coef (c.fs, c.atk);
        const double c_rls = expected_coef (c.fs, c.rls);
        EXPECT_NEAR (rig.unit.get_coef_atk(), c_atk, 2.5e-7 + 1e-4 * c_atk);
        EXPECT_NEAR (rig.unit.get_coef_rls(), c_rls, 2.5e-7 + 1e-4 * c_rls);

        // Expansion 2 with the threshold at the top makes the gain (log2) = level - 2, so the
        // envelope power reads back from the gain: p = 2^(2 (g + 2)).
        auto power_at = [&] (int i)
        { return std::pow (2.0, 2 * (std::log2 (double (y[size_t (i)]) / x[size_t (i)]) + 2)); };

        // Measured release: an exponential keeps its shape through the smoother, so the late
        // slope of log2 (p - p_final) is the follower's own, log2 (1 - coef) per sample.
        const double p_lo = double (lo) * lo;
        std::vector<double> t, v;
        for (int i = 2 * seg; i < 3 * seg; ++i)
        {
            const double p = power_at (i);
            if (p < std::exp2 (-5) && p > std::exp2 (-12))
            {
                t.push_back (i);
                v.push_back (std::log2 (p - p_lo));
            }
        }
        if (c.fs * c.rls > 20)
        {
            ASSERT_GT (t.size(), 20u);
            EXPECT_NEAR (fit_log_slope (t, v) / std::log2 (1 - double (rig.unit.get_coef_rls())), 1.0, 0.01);
        }

        // Measured attack: the power crosses 1/8 after the step no sooner than the follower
        // alone allows, n = log (1/2) / log (1 - c), and no later than that plus twice the
        // smoother's delay (four sections of damping 1.85 at 1 / attack: 4 x 1.85 / (2 pi fc)).
        int cross = -1;
        for (int i = seg; i < 2 * seg && cross < 0; ++i)
        {
            if (power_at (i) > 0.125)
                cross = i - seg;
        }
        const double n_half = std::log (0.5) / std::log (1 - double (rig.unit.get_coef_atk()));
        const double fc
            = std::min (std::max (1 / c.atk, 10.0 / 44100 * c.fs), std::min (2000.0, 0.49 * c.fs));
        const double smoother_delay = 4 * 1.85 / (2 * M_PI * fc) * c.fs;
        EXPECT_GE (cross + 1, int (std::floor (n_half)));
        EXPECT_LE (cross, int (n_half + 2 * smoother_delay) + 2);
    }
}

TEST (Compex, TimesOfOneSampleOrLessFollowAtOnce)
{
    // At 8000 Hz the 0.1 ms attack is 0.8 sample: the envelope jumps to a rise at once. A
    // level step then reaches its settled gain within the smoother's short response.
    CompexRig rig (8000);
    rig.set_nat (Desc::Param_RATIO_HI, 0.25);
    rig.set_nat (Desc::Param_THRESHOLD, -4);
    rig.set_nat (Desc::Param_ATTACK, 0.0001);
    std::vector<float> x (4000, 0.01f);
    std::fill (x.begin() + 2000, x.end(), 1.0f);
    const std::vector<float> y = rig.run_mono (x);
    // Level 0 units, 4 above the threshold: -3 units once settled, 20 samples after the step.
    EXPECT_NEAR (std::log2 (y[2020] / x[2020]), -3, 0.02);
}

TEST (Compex, NoGainJumpAfterALoudToSilentStep)
{
    // A very loud burst, then a tiny probe signal: the fast smoother undershoots, its output
    // can go below zero, and the floored power must not read as a loud level for a sample.
    struct Case
    {
        double fs, ratio_hi, ratio_lo, thr, atk, rls;
        float loud;
    };
    const Case cases[] = {
        { 44100, 0.25, 1, -4, 0.0001, 0.001, 1000.0f },
        { 44100, 0.0625, 1, -10, 0.0001, 0.002, 1e5f },
        { 44100, 0.5, 1, -6, 0.001, 0.001, 100.0f },
        // A low rate: the envelope falls in a few samples.
        { 8000, 0.25, 1, -8, 0.0001, 0.001, 1e4f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fs << " Hz, " << c.loud);
        CompexRig rig (c.fs);
        rig.set_nat (Desc::Param_RATIO_HI, c.ratio_hi);
        rig.set_nat (Desc::Param_RATIO_LO, c.ratio_lo);
        rig.set_nat (Desc::Param_THRESHOLD, c.thr);
        rig.set_nat (Desc::Param_ATTACK, c.atk);
        rig.set_nat (Desc::Param_RELEASE, c.rls);
        const int len = 20000;
        std::vector<float> x (len, 1e-4f);
        for (int i = 0; i < 5000; ++i)
            x[size_t (i)] = c.loud * ((i & 1) ? 1.0f : -1.0f);
        const std::vector<float> y = rig.run_mono (x);
        double max_step = 0;
        double prev = std::log2 (std::fabs (y[5000] / x[5000]));
        for (int i = 5001; i < len; ++i)
        {
            const double g = std::log2 (std::fabs (y[size_t (i)] / x[size_t (i)]));
            ASSERT_TRUE (std::isfinite (g)) << i;
            max_step = std::max (max_step, std::fabs (g - prev));
            prev = g;
        }
        // The release itself moves the gain by well under 0.05 units per sample here.
        EXPECT_LT (max_step, 0.1);
        // Settled: below the threshold the gain is the makeup alone (1).
        EXPECT_NEAR (
            std::log2 (y[len - 1] / x[len - 1]), -(1 - c.ratio_hi) * std::min (c.thr + 4, 0.0), 0.01);
    }
}

// ------------------------------------------------------------------ channels, blocks, clear

TEST (Compex, OneInputFeedsBothOutputsInPlaceWithTheGainOnce)
{
    const std::vector<float> x = make_sine (44100, 300, 0.8, 4000);
    CompexRig ref;
    ref.set_nat (Desc::Param_RATIO_HI, 0.25);
    ref.set_nat (Desc::Param_THRESHOLD, -6);
    const std::vector<float> y_ref = ref.run_mono (x);

    CompexRig rig;
    rig.set_nat (Desc::Param_RATIO_HI, 0.25);
    rig.set_nat (Desc::Param_THRESHOLD, -6);
    std::vector<float> buf0 = x;
    std::vector<float> buf1 (x.size(), 0.0f);
    // In place: output 0 is the input buffer.
    rig.run ({ &buf0 }, { &buf0, &buf1 });
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_EQ (buf0[i], y_ref[i]) << i;
        ASSERT_EQ (buf1[i], y_ref[i]) << i;
    }
}

TEST (Compex, TwoChannelsKeepTheirSignalsWithOneGain)
{
    CompexRig rig;
    rig.set_nat (Desc::Param_RATIO_HI, 0.25);
    rig.set_nat (Desc::Param_THRESHOLD, -6);
    std::vector<float> l = make_sine (44100, 300, 0.8, 4000);
    std::vector<float> r = make_sine (44100, 700, 0.3, 4000);
    std::vector<float> ol (4000), orr (4000);
    rig.run ({ &l, &r }, { &ol, &orr });
    for (size_t i = 100; i < l.size(); ++i)
    {
        if (std::fabs (l[i]) > 0.1f && std::fabs (r[i]) > 0.1f)
        {
            ASSERT_NEAR (ol[i] / l[i], orr[i] / r[i], 1e-5) << i;
        }
    }
    // Two inputs, one output: one channel processed.
    CompexRig rig1;
    std::vector<float> o (4000, 7.0f);
    rig1.run ({ &l, &r }, { &o });
    EXPECT_EQ (o[1000], l[1000]);
}

TEST (Compex, BlockSizesGiveTheSameOutput)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-1, 1);
    std::vector<float> x (3000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = dist (rng) * ((i / 500) % 2 ? 0.05f : 1.0f);
    auto render = [&] (int blk, int max_len)
    {
        CompexRig rig (44100, max_len);
        rig.set_nat (Desc::Param_RATIO_HI, 0.25);
        rig.set_nat (Desc::Param_RATIO_LO, 2);
        rig.set_nat (Desc::Param_THRESHOLD, -5);
        rig.set_nat (Desc::Param_KNEE, 1);
        rig.set_nat (Desc::Param_RELEASE, 0.01);
        return rig.run_mono (x, blk);
    };
    const std::vector<float> ref = render (64, 64);
    // 1, 63, 65 (above the reset's largest: pieces), 200 with a larger reset.
    const int sizes[][2] = { { 1, 64 }, { 63, 64 }, { 65, 64 }, { 200, 64 }, { 200, 256 } };
    for (const auto& s : sizes)
    {
        SCOPED_TRACE (s[0]);
        const std::vector<float> y = render (s[0], s[1]);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], ref[i], 1e-6f * std::max (1.0f, std::fabs (ref[i]))) << i;
    }
}

TEST (Compex, ZeroSampleBlockAppliesEventsOnly)
{
    CompexRig rig;
    rig.set_nat (Desc::Param_MAKEUP, 4);
    std::vector<float> none;
    std::vector<float> none_out;
    rig.run ({ &none }, { &none_out });
    const auto& d = rig.unit.use_desc().get_param_info (piapi::ParamCateg_GLOBAL, Desc::Param_MAKEUP);
    EXPECT_NEAR (d.conv_nrm_to_nat (rig.unit.get_param_val (piapi::ParamCateg_GLOBAL, Desc::Param_MAKEUP, 0)),
        4, 1e-6);
    const std::vector<float> y = rig.run_mono (std::vector<float> (64, 0.01f));
    EXPECT_NEAR (y[10], 0.16f, 1e-4f);
}

TEST (Compex, BadEventsAreSkipped)
{
    CompexRig rig;
    rig.queue (piapi::EventTs::make_param (0, Desc::Param_MAKEUP, std::nanf ("")));
    rig.queue (piapi::EventTs::make_param (0, 7, 1.0f));
    rig.queue (piapi::EventTs::make_param (0, -1, 1.0f));
    rig.queue (piapi::EventTs::make_param (0, Desc::Param_THRESHOLD, INFINITY));
    const std::vector<float> x = make_sine (44100, 440, 0.5, 1000);
    const std::vector<float> y = rig.run_mono (x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (y[i], x[i]);
    // A value outside 0..1 is limited to the descriptor's range: makeup 8 at most.
    CompexRig rig2;
    rig2.queue (piapi::EventTs::make_param (0, Desc::Param_MAKEUP, 100.0f));
    const std::vector<float> y2 = rig2.run_mono (std::vector<float> (256, 0.001f));
    EXPECT_NEAR (y2[200], 0.001f * 256, 1e-3);
}

TEST (Compex, ClearResetsEnvelopeAndSmootherButKeepsSettings)
{
    auto configure = [] (CompexRig& r)
    {
        r.set_nat (Desc::Param_RATIO_HI, 0.25);
        r.set_nat (Desc::Param_THRESHOLD, -6);
        r.set_nat (Desc::Param_RELEASE, 1.0);
    };
    const std::vector<float> quiet = make_sine (44100, 500, 0.3, 2000);
    CompexRig fresh;
    configure (fresh);
    const std::vector<float> y_ref = fresh.run_mono (quiet);

    CompexRig rig;
    configure (rig);
    rig.run_mono (make_sine (44100, 200, 1.0, 5000));
    rig.queue (piapi::EventTs::make_reset (0, false, true));
    const std::vector<float> y = rig.run_mono (quiet);
    for (size_t i = 0; i < quiet.size(); ++i)
        ASSERT_NEAR (y[i], y_ref[i], 1e-6f) << i;
}

// ------------------------------------------------------------------ bad input

TEST (Compex, BadInputStaysFiniteAndWithinTheLargestGain)
{
    struct Case
    {
        const char* what;
        std::vector<float> x;
    };
    const int len = 20000;
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1, 1);
    std::vector<float> noise (len), burst (len, 0.0f);
    for (int i = 0; i < len; ++i)
        noise[size_t (i)] = dist (rng);
    for (int i = 0; i < 2000; ++i)
        burst[size_t (i)] = 1e5f * dist (rng);
    const Case signals[] = {
        { "zero", std::vector<float> (len, 0.0f) },
        { "+1e5", std::vector<float> (len, 1e5f) },
        { "-1e5", std::vector<float> (len, -1e5f) },
        { "noise", noise },
        { "dc", std::vector<float> (len, 0.5f) },
        { "burst then silence", burst },
    };
    struct Setting
    {
        double ratio_hi, ratio_lo, thr, makeup;
    };
    const Setting settings[]
        = { { 1, 1, -2, 0 }, { 0.0625, 4, -14, 8 }, { 4, 0.0625, 2, 8 }, { 4, 4, -14, -8 } };
    const double rates[] = { 2000, 8000, 44100, 192000 };
    for (double fs : rates)
    {
        for (const Setting& st : settings)
        {
            for (const Case& c : signals)
            {
                SCOPED_TRACE (testing::Message() << c.what << " at " << fs << " Hz, setting " << st.ratio_hi
                                                 << "/" << st.ratio_lo << "/" << st.thr);
                CompexRig rig (fs);
                rig.set_nat (Desc::Param_RATIO_HI, st.ratio_hi);
                rig.set_nat (Desc::Param_RATIO_LO, st.ratio_lo);
                rig.set_nat (Desc::Param_THRESHOLD, st.thr);
                rig.set_nat (Desc::Param_MAKEUP, st.makeup);
                rig.set_nat (Desc::Param_RELEASE, 0.001);
                const std::vector<float> y = rig.run_mono (c.x, 63);
                const double max_gain = std::exp2 (rig.unit.get_max_gain_log2()) * 1.01;
                for (int i = 0; i < len; ++i)
                {
                    ASSERT_TRUE (std::isfinite (y[size_t (i)])) << i;
                    ASSERT_LE (std::fabs (y[size_t (i)]), std::fabs (c.x[size_t (i)]) * max_gain) << i;
                }
            }
        }
    }
}

} // namespace compex_test
