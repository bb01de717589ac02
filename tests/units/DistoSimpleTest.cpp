// The simple distortion: descriptor table, shaper formula, a slow sine traced through the whole
// unit, bias, high-pass, gain ramps, latency, channel rules, block sizes and bad input; the 4x
// samplers against a double model of the half-band chain, with its overshoot at full drive.

#include "units/dist1/DistoSimple.h"
#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/halfband/Oversampler4x.h"
#include "dsp/halfband/VexEncoding.h"
#include "dsp/piapi/PluginPoolHost.h"
#include "units/dist1/DistoSimpleSamplers.h"
#include "units/dist1/DistoSimpleShaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace disto_simple_test
{

using namespace vad;
using Desc = pi::dist1::DistoSimpleDesc;
using Shaper = pi::dist1::DistoSimpleShaper;

// Runs the loops in one of their two builds for the scope (dsp/halfband/VexEncoding.h).
struct VexSetting
{
    bool saved = dsp::vex_enabled;
    explicit VexSetting (bool on) { dsp::vex_enabled = on; }
    ~VexSetting() { dsp::vex_enabled = saved; }
};

class DistoRig
{
public:
    explicit DistoRig (double fs = 44100, int max_len = 64) { unit.reset (fs, max_len, latency); }

    void set_nat (int index, double nat)
    {
        const double nrm
            = unit.use_desc().get_param_info (piapi::ParamCateg_GLOBAL, index).conv_nat_to_nrm (nat);
        pending.push_back (piapi::EventTs::make_param (0, index, float (nrm)));
    }

    void run (
        const std::vector<std::vector<float>*>& in, const std::vector<std::vector<float>*>& out, int blk = 64)
    {
        const int len = int (in[0]->size());
        for (int pos = 0; pos < len; pos += blk)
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
        }
    }

    std::vector<float> run_mono (const std::vector<float>& x, int blk = 64)
    {
        std::vector<float> in = x;
        std::vector<float> out (x.size(), 0.0f);
        run ({ &in }, { &out }, blk);
        return out;
    }

    PluginPoolHostMini host;
    pi::dist1::DistoSimple unit { host };
    std::vector<piapi::EventTs> pending;
    int latency = -1;
};

std::vector<float> make_sine (double fs, double freq, double amp, int len)
{
    std::vector<float> x (static_cast<size_t> (len));
    for (int i = 0; i < len; ++i)
        x[size_t (i)] = float (amp * std::sin (2 * M_PI * freq * i / fs));
    return x;
}

// The shaper as written, in double.
double shaper_formula (double x)
{
    const double h = std::min (std::max (x + 0.025, -0.125), 0.125);
    if (h < 0)
        return h + 4 * h * h - 0.025;
    return h - 1864135.125 * std::pow (h, 9) - 0.025;
}

// The input high-pass as written: bilinear s / (s + 1) with the cotangent polynomial.
std::vector<double> hpf_formula (const std::vector<float>& x, double fs, double f)
{
    const double xf = f / fs;
    const double k = (0.318309873 + xf * xf * (-1.04719758 - 0.861285448 * xf * xf)) / xf;
    const double b0 = k / (k + 1), b1 = -k / (k + 1), a1 = (1 - k) / (1 + k);
    std::vector<double> y (x.size());
    double x1 = 0, y1 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        y[i] = b0 * x[i] + b1 * x1 - a1 * y1;
        x1 = x[i];
        y1 = y[i];
    }
    return y;
}

// ------------------------------------------------------------------ descriptor

TEST (DistoSimpleDesc, MatchesTheParameterTable)
{
    struct Row
    {
        const char* names;
        const char* unit;
        double min, max, dflt;
        int categ;
    };
    const Row rows[Desc::Param_NBR_ELT] = {
        { "Distortion Gain\nGain", "dB", 0.1, 1000, 1, 0 },
        { "Input high-pass filter cutoff frequency\nInput HPF Frequency\nHPF Cutoff Frequency\nHPF "
          "Frequency\nHPF Freq",
            "Hz", 3, 3000, 30, 3 },
        { "Bias", "%", -1, 1, 0.3, 0 },
    };
    PluginPoolHostMini host;
    pi::dist1::DistoSimple unit (host);
    const Desc& d = unit.use_desc();
    const piapi::PluginIdentity info = d.get_info();
    EXPECT_EQ (info.unique_id, "dist1");
    EXPECT_EQ (info.name, "Simple distortion\nSimple dist\nDist S");
    EXPECT_EQ (info.tag_list, (std::vector<std::string> { "distortion" }));
    EXPECT_EQ (info.chn_mode, 0);
    int ni = -1, no = -1, ns = -1;
    d.get_nbr_io (ni, no, ns);
    EXPECT_EQ (ni, 1);
    EXPECT_EQ (no, 1);
    EXPECT_EQ (ns, 0);
    ASSERT_EQ (d.get_nbr_param (piapi::ParamCateg_GLOBAL), Desc::Param_NBR_ELT);
    for (int i = 0; i < Desc::Param_NBR_ELT; ++i)
    {
        SCOPED_TRACE (i);
        const piapi::ParamDescInterface& p = d.get_param_info (piapi::ParamCateg_GLOBAL, i);
        EXPECT_EQ (p.get_name (0), rows[i].names);
        EXPECT_EQ (p.get_unit (0), rows[i].unit);
        EXPECT_NEAR (p.get_nat_min(), rows[i].min, 1e-12);
        EXPECT_NEAR (p.get_nat_max(), rows[i].max, 1e-12);
        EXPECT_NEAR (
            p.conv_nrm_to_nat (unit.get_param_val (piapi::ParamCateg_GLOBAL, i, 0)), rows[i].dflt, 1e-9);
        EXPECT_EQ (p.get_categ(), rows[i].categ);
        EXPECT_EQ (p.get_flags(), 0);
        EXPECT_EQ (unit.use_state_set().use_state (i).ramp_time, 0.01);
    }
    // Gain in dB of the value, Bias in percent.
    EXPECT_NE (d.get_param_info (piapi::ParamCateg_GLOBAL, 0).conv_nat_to_str (1000, 0).find ("+60.0"),
        std::string::npos);
    EXPECT_NE (d.get_param_info (piapi::ParamCateg_GLOBAL, 2).conv_nat_to_str (0.3, 0).find ("+30.0"),
        std::string::npos);
    EXPECT_NE (d.get_param_info (piapi::ParamCateg_GLOBAL, 1).conv_nat_to_str (30, 0).find ("30"),
        std::string::npos);
}

// ------------------------------------------------------------------ shaper

TEST (DistoSimpleShaper, FollowsItsFormulaAndBounds)
{
    std::vector<float> buf;
    for (float x = -0.5f; x <= 0.5f; x += 1.0f / 4096)
        buf.push_back (x);
    while (buf.size() % 4 != 0)
        buf.push_back (0.0f);
    const std::vector<float> x = buf;
    std::vector<float, vbase::AllocAlign<float, 16>> v (buf.begin(), buf.end());
    Shaper::process_block (v.data(), int (v.size()));
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_NEAR (v[i], shaper_formula (x[i]), 2e-8) << x[i];
        ASSERT_EQ (v[i], Shaper::process_sample (x[i])) << x[i];
        ASSERT_GE (v[i], -0.0875f - 1e-7f);
        ASSERT_LE (v[i], 0.0861112f);
    }
    EXPECT_NEAR (Shaper::_out_min, -0.0875, 1e-8);
    EXPECT_NEAR (Shaper::_out_max, 0.086111, 1e-6);
    // Zero slope at both clip points, an input of 0 gives about -7e-9.
    const double eps = 1e-4;
    // (h = +-1/8 at x = 0.1 and x = -0.15).
    EXPECT_NEAR ((shaper_formula (0.1 - eps) - shaper_formula (0.1 - 2 * eps)) / eps, 0.0, 0.01);
    EXPECT_NEAR ((shaper_formula (-0.15 + 2 * eps) - shaper_formula (-0.15 + eps)) / eps, 0.0, 0.01);
    EXPECT_NEAR (Shaper::process_sample (0.0f), -7e-9, 2e-9);
    EXPECT_EQ (Shaper::process_sample (1e5f), Shaper::process_sample (0.2f));
    EXPECT_EQ (Shaper::process_sample (-1e5f), Shaper::process_sample (-0.2f));
}

TEST (DistoSimpleShaper, BlockLoopGivesTheSampleFormulaInBothBuilds)
{
    // Lengths 4..64 (two registers per turn and the one left over), the clip points, limits,
    // denormals, signed zeros. A NaN takes the lower clip point in the block loop (max returns
    // its second operand), where process_sample takes the upper one.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    const float values[] = { 0.0f, -0.0f, 0.1f, -0.15f, 0.09999f, -0.14999f, 0.5f, -0.5f, 1e5f, -1e5f, big,
        -big, inf, -inf, std::numeric_limits<float>::denorm_min(), -1e-30f, 0.0123f, nan };
    const int nv = int (std::size (values));
    for (bool vex : { false, true })
    {
        if (vex && !dsp::vex_supported())
            continue;
        const VexSetting build (vex);
        for (int n = 4; n <= 64; n += 4)
        {
            SCOPED_TRACE (testing::Message() << "vex " << vex << " n " << n);
            std::vector<float, vbase::AllocAlign<float, 16>> v (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i)
                v[size_t (i)] = values[(i * 7 + n) % nv];
            const std::vector<float, vbase::AllocAlign<float, 16>> x = v;
            Shaper::process_block (v.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const float xi = x[size_t (i)];
                const float expected
                    = std::isnan (xi) ? Shaper::process_sample (-1.0f) : Shaper::process_sample (xi);
                ASSERT_EQ (std::memcmp (&v[size_t (i)], &expected, sizeof (float)), 0)
                    << xi << ": " << v[size_t (i)] << " vs " << expected;
            }
        }
    }
}

// ------------------------------------------------------------------ samplers

TEST (DistoSimpleSamplers, BothChannelsMatchTheOneChannelSamplersBitForBit)
{
    double c42[3], c21[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c42, 3, 0.225513);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c21, 8, 0.0159287);
    std::mt19937 rng (23);
    std::uniform_real_distribution<float> dist (-1, 1);
    const int n = 1000;
    std::vector<float> l (n), r (n);
    for (int i = 0; i < n; ++i)
    {
        l[size_t (i)] = dist (rng);
        r[size_t (i)] = 0.3f * dist (rng);
    }
    pi::dist1::DistoSimpleUpsampler2 us2;
    pi::dist1::DistoSimpleDownsampler2 ds2;
    us2.set_coefs (c42, c21);
    ds2.set_coefs (c42, c21);
    std::vector<float> frames (8 * size_t (n)), back_l (n), back_r (n);
    us2.process_block (frames.data(), l.data(), r.data(), n);
    // A nonlinearity between them, as in the unit.
    for (float& v : frames)
        v = std::tanh (3 * v);
    ds2.process_block (back_l.data(), back_r.data(), frames.data(), n);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        dsp::iir::Upsampler4xSimd<3, 8> us;
        dsp::iir::Downsampler4xSimd<3, 8> ds;
        us.set_coefs (c42, c21);
        ds.set_coefs (c42, c21);
        std::vector<float> up_ref (4 * size_t (n)), back (n);
        us.process_block (up_ref.data(), (c == 0 ? l : r).data(), n);
        for (int k = 0; k < 4 * n; ++k)
            ASSERT_EQ (std::tanh (3 * up_ref[size_t (k)]), frames[size_t (2 * k + c)]) << k;
        for (float& v : up_ref)
            v = std::tanh (3 * v);
        ds.process_block (back.data(), up_ref.data(), n);
        const std::vector<float>& got = (c == 0) ? back_l : back_r;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (got[size_t (i)], back[size_t (i)]) << i;
    }
}

// The 4x chain written out in double from its description: two polyphase half-band stages per
// direction (path 0 the even coefficients, path 1 the odd ones, sections y = (x - y1) a + x1); up:
// each input into both paths, outputs path 0 then path 1; down: each pair (x0, x1) gives
// (path 0 of x1 + path 1 of x0) / 2. The down-sampler's input is held back by 3 samples.
struct HalfbandModel
{
    struct Path
    {
        std::vector<double> c, x, y;
        double run (double v)
        {
            for (size_t k = 0; k < c.size(); ++k)
            {
                const double o = (v - y[k]) * c[k] + x[k];
                x[k] = v;
                y[k] = o;
                v = o;
            }
            return v;
        }
    };
    struct Stage
    {
        Path p0, p1;
        explicit Stage (const std::vector<double>& c)
        {
            for (size_t i = 0; i < c.size(); ++i)
                ((i % 2 == 0) ? p0 : p1).c.push_back (c[i]);
            p0.x = p0.y = std::vector<double> (p0.c.size(), 0.0);
            p1.x = p1.y = std::vector<double> (p1.c.size(), 0.0);
        }
    };
    Stage up21, up42, down42, down21;
    double held[3] = {};

    HalfbandModel (const std::vector<double>& c42, const std::vector<double>& c21)
        : up21 (c21), up42 (c42), down42 (c42), down21 (c21)
    {
    }
    /// One input sample through up, `shape` and down.
    template <class Shape>
    double process (double x, Shape&& shape)
    {
        const double a = up21.p0.run (x), b = up21.p1.run (x);
        double o[7] = { held[0], held[1], held[2], up42.p0.run (a), up42.p1.run (a), up42.p0.run (b),
                        up42.p1.run (b) };
        for (int k = 3; k < 7; ++k)
            o[k] = shape (o[k]);
        held[0] = o[4];
        held[1] = o[5];
        held[2] = o[6];
        const double d0 = 0.5 * (down42.p0.run (o[1]) + down42.p1.run (o[0]));
        const double d1 = 0.5 * (down42.p0.run (o[3]) + down42.p1.run (o[2]));
        return 0.5 * (down21.p0.run (d1) + down21.p1.run (d0));
    }
};

// At full drive a 1 kHz sine is clipped into a pulse wave between -0.0875 and +0.0861; the 4x
// samplers bring it down with the overshoot of their own design (about 0.124 at the top, the
// steep 1x-2x stage ringing at its band edge), which the unit's samplers reproduce to float
// precision.
TEST (DistoSimpleSamplers, FullDriveOvershootIsThatOfTheHalfbandDesign)
{
    double c42[3], c21[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c42, 3, 0.225513);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c21, 8, 0.0159287);
    HalfbandModel model ({ c42, c42 + 3 }, { c21, c21 + 8 });
    // The unit's own sampler types (the down-sampler with its hold).
    pi::dist1::DistoSimple::Upsampler us;
    pi::dist1::DistoSimple::Downsampler ds;
    us.set_coefs (c42, c21);
    ds.set_coefs (c42, c21);

    const int n = 4410;
    const std::vector<float> x = make_sine (44100, 1000, 1000, n);
    std::vector<float, vbase::AllocAlign<float, 16>> frames (8 * size_t (n));
    std::vector<float> got (static_cast<size_t> (n));
    us.process_block (frames.data(), x.data(), nullptr, n);
    Shaper::process_block (frames.data(), 8 * n);
    ds.process_block (got.data(), nullptr, frames.data(), n);

    double peak = 0, low = 0, worst = 0;
    for (int i = 0; i < n; ++i)
    {
        const double want = model.process (x[size_t (i)], shaper_formula);
        worst = std::max (worst, std::fabs (want - got[size_t (i)]));
        if (i >= n / 2)
        {
            peak = std::max (peak, want);
            low = std::min (low, want);
        }
    }
    EXPECT_LT (worst, 1e-3);
    // About 0.124 and -0.125: half as much again as the shaper's own bounds.
    EXPECT_NEAR (peak, 0.124, 0.004);
    EXPECT_NEAR (low, -0.125, 0.004);
    RecordProperty ("full_drive_peak", std::to_string (peak));
}

// ------------------------------------------------------------------ signal path

TEST (DistoSimple, SlowSineTracesTheShaperFormula)
{
    struct Case
    {
        double amp, gain;
    };
    // Into the shaper: the soft region, both clip points, a hard drive.
    const Case cases[] = { { 0.05, 1 }, { 0.12, 1 }, { 0.02, 10 }, { 0.5, 3 } };
    const double fs = 44100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "amp " << c.amp << " gain " << c.gain);
        DistoRig rig (fs);
        EXPECT_EQ (rig.latency, 4);
        rig.set_nat (Desc::Param_BIAS, 0);
        rig.set_nat (Desc::Param_HPF_FREQ, 3);
        rig.set_nat (Desc::Param_GAIN, c.gain);
        const int len = 44100;
        const std::vector<float> x = make_sine (fs, 20, c.amp, len);
        // Let the parameter ramps (10 ms) end before the trace starts.
        const std::vector<float> y = rig.run_mono (x);
        const std::vector<double> h = hpf_formula (x, fs, 3);
        double max_err = 0;
        for (int i = 2000; i < len; ++i)
            max_err
                = std::max (max_err, std::fabs (y[size_t (i)] - shaper_formula (c.gain * h[size_t (i - 4)])));
        // The samplers' true delay is a fraction of a sample off the reported 4 and their
        // low-passes round the corners at the clip points: both stay within one sample's
        // worth of the driven input's steepest slope.
        const double slope = c.gain * c.amp * 2 * M_PI * 20 / fs;
        EXPECT_LT (max_err, 1e-4 + slope);
    }
}

TEST (DistoSimple, FullScaleSineAtDefaultsIsClippedAbout21dBDown)
{
    DistoRig rig;
    const std::vector<float> x = make_sine (44100, 220, 1.0, 20000);
    const std::vector<float> y = rig.run_mono (x);
    float peak = 0;
    for (int i = 5000; i < 20000; ++i)
        peak = std::max (peak, std::fabs (y[size_t (i)]));
    EXPECT_NEAR (20 * std::log10 (peak), -21.0, 1.0);
}

TEST (DistoSimple, BiasMovesTheOperatingPointWithTheLevel)
{
    auto mean_out = [] (double bias)
    {
        DistoRig rig;
        rig.set_nat (Desc::Param_BIAS, bias);
        rig.set_nat (Desc::Param_GAIN, 1);
        const std::vector<float> y = rig.run_mono (make_sine (44100, 220, 0.05, 22050));
        double s = 0;
        for (int i = 11025; i < 22050; ++i)
            s += y[size_t (i)];
        return s / 11025;
    };
    const double m0 = mean_out (0);
    // Positive bias pushes towards the soft positive branch (a higher mean), negative towards
    // the quadratic negative branch.
    EXPECT_GT (mean_out (0.5), m0 + 0.005);
    EXPECT_LT (mean_out (-0.5), m0 - 0.005);
}

TEST (DistoSimple, HighPassChangeAloneRedesignsAtTheNextBlock)
{
    const std::vector<float> x = make_sine (44100, 100, 0.01, 8820);
    DistoRig ref;
    ref.set_nat (Desc::Param_BIAS, 0);
    const std::vector<float> y_ref = ref.run_mono (x);

    DistoRig rig;
    rig.set_nat (Desc::Param_BIAS, 0);
    std::vector<float> in = x;
    std::vector<float> out (x.size());
    std::vector<float> in_a (in.begin(), in.begin() + 4410), out_a (4410);
    rig.run ({ &in_a }, { &out_a });
    rig.set_nat (Desc::Param_HPF_FREQ, 3000);
    std::vector<float> in_b (in.begin() + 4410, in.end()), out_b (4410);
    rig.run ({ &in_b }, { &out_b });
    // First block after the change already differs; 50 ms later the 100 Hz tone is > 20 dB down
    // (relative to the 0.025 operating point, removed as the mean).
    bool differs = false;
    for (int i = 4; i < 64; ++i)
        differs = differs || out_b[size_t (i)] != y_ref[size_t (4410 + i)];
    EXPECT_TRUE (differs);
    auto ac_rms = [] (const float* v, int n)
    {
        double m = 0, s = 0;
        for (int i = 0; i < n; ++i)
            m += v[i];
        m /= n;
        for (int i = 0; i < n; ++i)
            s += (v[i] - m) * (v[i] - m);
        return std::sqrt (s / n);
    };
    EXPECT_LT (
        20 * std::log10 (ac_rms (out_b.data() + 2205, 2205) / ac_rms (y_ref.data() + 6615, 2205)), -20.0);
}

TEST (DistoSimple, GainFollowsAStraightLineWithinEachBlock)
{
    // Small signals keep the shaper linear (slope 1 around the 0.025 offset), so the output
    // is the high-passed input times the gain, 4 samples later. The Gain ramps over 10 ms on
    // its normalised scale; within a block the unit moves the natural gain linearly from the
    // block-start to the block-end value.
    const double fs = 44100;
    DistoRig rig (fs);
    rig.set_nat (Desc::Param_BIAS, 0);
    rig.set_nat (Desc::Param_HPF_FREQ, 3);
    rig.set_nat (Desc::Param_GAIN, 0.5);
    const int len0 = 4096;
    const std::vector<float> x = make_sine (fs, 50, 0.002, 8192);
    std::vector<float> in_a (x.begin(), x.begin() + len0), out_a (len0);
    rig.run ({ &in_a }, { &out_a });
    rig.set_nat (Desc::Param_GAIN, 2);
    std::vector<float> in_b (x.begin() + len0, x.end()), out_b (x.size() - len0);
    rig.run ({ &in_b }, { &out_b });

    const auto& gd = rig.unit.use_desc().get_param_info (piapi::ParamCateg_GLOBAL, Desc::Param_GAIN);
    const double n0 = gd.conv_nat_to_nrm (0.5), n1 = gd.conv_nat_to_nrm (2);
    const double step = (n1 - n0) / (0.01 * fs);
    auto nrm_at = [&] (int k) { return std::min (n0 + step * k, n1); };
    const std::vector<double> h = hpf_formula (x, fs, 3);
    double max_rel = 0;
    for (int i = 0; i < 1024; ++i)
    {
        const int blk = i / 64;
        const double g_beg = gd.conv_nrm_to_nat (nrm_at (64 * blk));
        const double g_end = gd.conv_nrm_to_nat (nrm_at (64 * (blk + 1)));
        const double g = g_beg + (g_end - g_beg) * (i % 64) / 64.0;
        const int j = len0 + i;
        if (std::fabs (h[size_t (j)]) > 0.0017 && i + 4 < int (out_b.size()))
            max_rel
                = std::max (max_rel, std::fabs ((out_b[size_t (i + 4)] + 7e-9) / (g * h[size_t (j)]) - 1));
    }
    EXPECT_LT (max_rel, 0.01);
}

// ------------------------------------------------------------------ latency

TEST (DistoSimple, ReportedLatencyIsFourAtTheUsualRates)
{
    for (double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (fs);
        DistoRig rig (fs);
        EXPECT_EQ (rig.latency, 4);
    }
}

// Phase (radians) at f of a linear system run on a sine, from its second half.
template <class F> double phase_of (double fs, double f, F&& process)
{
    const int len = int (fs);
    const std::vector<float> x = make_sine (fs, f, 0.001, len);
    const std::vector<float> y = process (x);
    std::complex<double> cx = 0, cy = 0;
    for (int i = len / 2; i < len; ++i)
    {
        const std::complex<double> w = std::polar (1.0, -2 * M_PI * f * i / fs);
        cx += double (x[size_t (i)]) * w;
        cy += double (y[size_t (i)]) * w;
    }
    return std::arg (cy / cx);
}

// Group delay (samples) at 1 kHz from the phase slope over +-20 Hz.
template <class F> double group_delay_1k (double fs, F&& process)
{
    const double df = 20;
    double dphi = phase_of (fs, 1000 + df, process) - phase_of (fs, 1000 - df, process);
    while (dphi > M_PI)
        dphi -= 2 * M_PI;
    while (dphi < -M_PI)
        dphi += 2 * M_PI;
    return -dphi / (2 * M_PI * 2 * df / fs);
}

TEST (DistoSimple, MeasuredGroupDelayAt1kHzIsTheReportedLatency)
{
    // Small signal (a linear shaper), Bias 0, HPF at 3 Hz: the unit delays by what its up- and
    // down-sampler pair delays plus the 3 oversampled samples it holds back (0.75 sample), so
    // that the real delay is the reported latency.
    double c42[3], c21[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c42, 3, 0.225513);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c21, 8, 0.0159287);
    for (double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (fs);
        const double gd_unit = group_delay_1k (fs,
            [&] (const std::vector<float>& x)
            {
                DistoRig rig (fs);
                rig.set_nat (Desc::Param_BIAS, 0);
                rig.set_nat (Desc::Param_HPF_FREQ, 3);
                return rig.run_mono (x);
            });
        const double gd_pair = group_delay_1k (fs,
            [&] (const std::vector<float>& x)
            {
                dsp::iir::Upsampler4xSimd<3, 8> us;
                dsp::iir::Downsampler4xSimd<3, 8> ds;
                us.set_coefs (c42, c21);
                ds.set_coefs (c42, c21);
                std::vector<float> up (4 * x.size()), y (x.size());
                us.process_block (up.data(), x.data(), int (x.size()));
                ds.process_block (y.data(), up.data(), int (x.size()));
                return y;
            });
        DistoRig rig (fs);
        // Plus the 3 Hz high-pass: a first-order section delays by fc / (2 pi (f^2 + fc^2)) s.
        const double gd_hpf = fs * 3 / (2 * M_PI * (1000.0 * 1000 + 9));
        EXPECT_NEAR (gd_unit, gd_pair + 0.75 + gd_hpf, 0.01);
        EXPECT_NEAR (gd_unit, double (rig.latency), 0.5);
        RecordProperty ("group_delay_" + std::to_string (int (fs)), std::to_string (gd_unit));
    }
}

// ------------------------------------------------------------------ channels and blocks

TEST (DistoSimple, OneInputGoesToBothOutputs)
{
    const std::vector<float> x = make_sine (44100, 300, 0.5, 3000);
    DistoRig ref;
    const std::vector<float> y_ref = ref.run_mono (x);
    DistoRig rig;
    std::vector<float> buf0 = x, buf1 (x.size(), 9.0f);
    rig.run ({ &buf0 }, { &buf0, &buf1 }); // in place on output 0
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_EQ (buf0[i], y_ref[i]) << i;
        ASSERT_EQ (buf1[i], y_ref[i]) << i;
    }
    // Two inputs, one output: only channel 0 is processed.
    DistoRig rig2;
    std::vector<float> l = x, r = make_sine (44100, 500, 0.5, 3000), o (x.size());
    rig2.run ({ &l, &r }, { &o });
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (o[i], y_ref[i]) << i;
}

TEST (DistoSimple, BlockSizesGiveTheSameOutput)
{
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> dist (-1, 1);
    std::vector<float> x (3000);
    for (auto& v : x)
        v = 0.3f * dist (rng);
    // The first block after a reset glides the bias from 0 to its value: all runs start with
    // the same 64-sample block, then go on in blocks of their own size.
    std::vector<float> l = x, r (x.size()), ol (x.size()), orr (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        r[i] = -0.5f * x[i];
    auto run_split = [&] (DistoRig& rig, std::vector<float>& pl, std::vector<float>& pr, int blk)
    {
        std::vector<float> l0 (l.begin(), l.begin() + 64), r0 (r.begin(), r.begin() + 64), a (64), b (64);
        rig.run ({ &l0, &r0 }, { &a, &b }, 64);
        std::vector<float> l1 (l.begin() + 64, l.end()), r1 (r.begin() + 64, r.end());
        std::vector<float> c (l1.size()), d (l1.size());
        rig.run ({ &l1, &r1 }, { &c, &d }, blk);
        std::copy (a.begin(), a.end(), pl.begin());
        std::copy (b.begin(), b.end(), pr.begin());
        std::copy (c.begin(), c.end(), pl.begin() + 64);
        std::copy (d.begin(), d.end(), pr.begin() + 64);
    };
    DistoRig ref;
    run_split (ref, ol, orr, 64);
    const int sizes[][2] = { { 1, 64 }, { 63, 64 }, { 65, 64 }, { 200, 64 }, { 200, 256 } };
    for (const auto& s : sizes)
    {
        SCOPED_TRACE (s[0]);
        DistoRig rig (44100, s[1]);
        std::vector<float> pl (x.size()), pr (x.size());
        run_split (rig, pl, pr, s[0]);
        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_NEAR (pl[i], ol[i], 1e-7f) << i;
            ASSERT_NEAR (pr[i], orr[i], 1e-7f) << i;
        }
    }
}

TEST (DistoSimple, ZeroSampleBlockAppliesEventsOnly)
{
    DistoRig rig;
    rig.set_nat (Desc::Param_GAIN, 100);
    std::vector<float> none, none_out;
    rig.run ({ &none }, { &none_out });
    // run() skips a 0-length signal: send the 0-sample block by hand.
    piapi::ProcInfo p;
    std::vector<const piapi::EventTs*> ep;
    for (const auto& e : rig.pending)
        ep.push_back (&e);
    p.nbr_in_chn = 1;
    p.nbr_out_chn = 1;
    const float* ip[1] = { nullptr };
    float* op[1] = { nullptr };
    p.in_buf_arr = ip;
    p.out_buf_arr = op;
    p.nbr_spl = 0;
    p.evt_arr = ep.data();
    p.nbr_evt = int (ep.size());
    rig.unit.process_block (p);
    const auto& gd = rig.unit.use_desc().get_param_info (piapi::ParamCateg_GLOBAL, Desc::Param_GAIN);
    EXPECT_NEAR (gd.conv_nrm_to_nat (rig.unit.get_param_val (piapi::ParamCateg_GLOBAL, Desc::Param_GAIN, 0)),
        100, 1e-6);
}

// ------------------------------------------------------------------ bad input

// Largest output the down-sampler can give for inputs within +-1. It is periodic (four input
// phases per output), so an output's bound is the sum over the four phases of the summed
// |response| to an impulse at that phase.
double downsampler_l1()
{
    double c42[3], c21[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c42, 3, 0.225513);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c21, 8, 0.0159287);
    double total = 0;
    for (int phase = 0; phase < 4; ++phase)
    {
        dsp::iir::Downsampler4xSimd<3, 8> ds;
        ds.set_coefs (c42, c21);
        std::vector<float> src (4 * 4096, 0.0f), dst (4096);
        src[size_t (phase)] = 1;
        ds.process_block (dst.data(), src.data(), 4096);
        double s = 0;
        for (float v : dst)
            s += std::fabs (v);
        total += s;
    }
    return total;
}

TEST (DistoSimple, BadInputStaysWithinTheShaperRangeAndTheDownsamplerOvershoot)
{
    const double l1 = downsampler_l1();
    // The shaper's output range is centred near 0; the bound takes its larger side.
    const double bound = 0.0875 * l1 * 1.0001;
    const int len = 16000;
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> dist (-1, 1);
    std::vector<float> noise (len), burst (len, 0.0f);
    for (int i = 0; i < len; ++i)
        noise[size_t (i)] = dist (rng);
    for (int i = 0; i < 3000; ++i)
        burst[size_t (i)] = 1e5f * dist (rng);
    const std::vector<float> signals[] = { std::vector<float> (len, 0.0f), std::vector<float> (len, 1e5f),
        std::vector<float> (len, -1e5f), noise, std::vector<float> (len, 0.5f), burst };
    struct Setting
    {
        double gain, bias, hpf;
    };
    const Setting settings[] = { { 1, 0.3, 30 }, { 1000, 1, 3 }, { 1000, -1, 3000 }, { 0.1, 0, 3 } };
    double worst = 0;
    for (double fs : { 2000.0, 8000.0, 44100.0 })
    {
        for (const Setting& st : settings)
        {
            for (size_t k = 0; k < std::size (signals); ++k)
            {
                SCOPED_TRACE (testing::Message() << fs << " Hz, signal " << k << ", gain " << st.gain);
                DistoRig rig (fs);
                rig.set_nat (Desc::Param_GAIN, st.gain);
                rig.set_nat (Desc::Param_BIAS, st.bias);
                rig.set_nat (Desc::Param_HPF_FREQ, st.hpf);
                const std::vector<float> y = rig.run_mono (signals[k], 63);
                for (float v : y)
                {
                    ASSERT_TRUE (std::isfinite (v));
                    ASSERT_LE (std::fabs (v), bound);
                    worst = std::max (worst, double (std::fabs (v)));
                }
            }
        }
    }
    // The bound is not loose: full-scale noise at full drive comes close to it.
    EXPECT_GT (worst, 0.0875);
    RecordProperty ("downsampler_l1", std::to_string (l1));
}

// Equal bits, or both NaN (a NaN's sign depends on the operand order the compiler picks).
bool same_sample (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (float)) == 0;
}

TEST (DistoSimple, StereoGivesEachChannelItsMonoResultBitForBit)
{
    // The two-channel path runs both channels side by side; the one-channel path is the plain
    // form. Blocks of every length 1..64, parameter changes at some blocks, in place and
    // apart, a special value in each channel at its own sample.
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = { 0.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf,
        std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), -0.0f };
    int n = 0;
    for (int len = 1; len <= 64; ++len)
        n += len;
    std::mt19937 rng (31);
    std::uniform_real_distribution<float> dist (-1, 1);
    const size_t nn = static_cast<size_t> (n);
    std::vector<float> base_l (nn), base_r (nn);
    for (int i = 0; i < n; ++i)
    {
        base_l[size_t (i)] = 0.4f * dist (rng);
        base_r[size_t (i)] = 0.2f * dist (rng) + 0.1f * std::sin (0.01f * float (i));
    }
    for (int run = 0; run < 4; ++run)
        for (float special : specials)
        {
            const bool in_place = (run & 1) != 0;
            const bool vex = (run & 2) != 0;
            if (vex && !dsp::vex_supported())
                continue;
            const VexSetting build (vex);
            SCOPED_TRACE (
                testing::Message() << "in place " << in_place << " vex " << vex << " special " << special);
            std::vector<float> l = base_l, r = base_r;
            if (special != 0)
            {
                l[size_t (n / 3)] = special;
                r[size_t (2 * n / 3)] = special;
            }
            DistoRig stereo, mono_l, mono_r;
            std::vector<float> out_l (nn), out_r (nn), ref_l (nn), ref_r (nn);
            std::vector<float> in_l = l, in_r = r;
            int pos = 0;
            for (int len = 1; len <= 64; ++len)
            {
                if (len % 9 == 0)
                {
                    for (DistoRig* rig : { &stereo, &mono_l, &mono_r })
                    {
                        rig->set_nat (Desc::Param_GAIN, 0.5 + len);
                        rig->set_nat (Desc::Param_BIAS, (len % 2 == 0) ? -0.7 : 0.9);
                        rig->set_nat (Desc::Param_HPF_FREQ, 5.0 * len);
                    }
                }
                const size_t ln = static_cast<size_t> (len);
                std::vector<float> bl (in_l.begin() + pos, in_l.begin() + pos + len);
                std::vector<float> br (in_r.begin() + pos, in_r.begin() + pos + len);
                std::vector<float> ol (ln), orr (ln), ml (ln), mr (ln);
                if (in_place)
                {
                    stereo.run ({ &bl, &br }, { &bl, &br }, len);
                    ol = bl;
                    orr = br;
                }
                else
                    stereo.run ({ &bl, &br }, { &ol, &orr }, len);
                std::vector<float> sl (in_l.begin() + pos, in_l.begin() + pos + len);
                std::vector<float> sr (in_r.begin() + pos, in_r.begin() + pos + len);
                mono_l.run ({ &sl }, { &ml }, len);
                mono_r.run ({ &sr }, { &mr }, len);
                std::copy (ol.begin(), ol.end(), out_l.begin() + pos);
                std::copy (orr.begin(), orr.end(), out_r.begin() + pos);
                std::copy (ml.begin(), ml.end(), ref_l.begin() + pos);
                std::copy (mr.begin(), mr.end(), ref_r.begin() + pos);
                pos += len;
            }
            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (same_sample (out_l[size_t (i)], ref_l[size_t (i)]))
                    << i << ": " << out_l[size_t (i)] << " vs " << ref_l[size_t (i)];
                ASSERT_TRUE (same_sample (out_r[size_t (i)], ref_r[size_t (i)]))
                    << i << ": " << out_r[size_t (i)] << " vs " << ref_r[size_t (i)];
            }
        }
}

} // namespace disto_simple_test
