// Photocell phaser: descriptor, the network's photocell law and bounds, notches that move with
// the lamp drive, mix, crossmix, pan, the stereo phase relation and bad input.

#include "units/zavod/ZavodEzud.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zavod_test
{

using namespace vad::pi::zavod;
using unit_rig::Rig;
using unit_rig::Signal;

// The expected table is matched entry by entry, so a parameter's index, its alternative names
// split by line breaks, its limits and its shown text all have to change together with the
// descriptor.
TEST(ZavodEzudDesc, MatchesTheParameterTable)
{
    ZavodEzudDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "zavod");
    EXPECT_EQ(info.name, "Zavod-Ezud\nRudOzev\nVIdar");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "modulation", "spatial" }));
    EXPECT_EQ(info.chn_mode, 2);
    unit_rig::check_param_table<ZavodEzud>({
        { 0, "Sp\nSpd\nSpeed", "Hz", 0.01, 100, 3, 0, 1, 1, "1.000" },
        { 1, "Width\nWd", "%", 0, 1.4, 0, 0, 0.5, 0.5, "50.0" },
        { 2, "Depth\nDp", "%", 0, 1, 0, 0, 0.15, 0.15, "15.0" },
        { 3, "Phase Mix\nPh Mix\nMix\nM", "%", 0, 1, 0, 0, 0.5, 0.5, "50.0" },
        { 4, "Feedback level\nFdbk level\nFeedback\nFdbk\nF", "%", -0.995, 0.995, 0, 0, 0, 0.5, "+50.0" },
        { 5, "Stereo difference\nWd", "\xc2\xb0", -0.5, 0.5, 0, 0, 0.25, 0.25, "+90" },
        { 6, "Channel crossmix\nChn crossmix\nChn Xmix\nChn X\nCx", "%", -1, 1, 0, 0, 0, -0.5, "-50.0" },
        { 7, "Stereo panning\nPanning\nPan", "%", -1, 1, 0, 0, 0, 0, "Mid" },
        { 8, "W\nWavef\nWaveform", "", 0, 8, 0, 0, 1, 5, "Biphase" },
        { 9, "SnH\nSplHold\nSample & hold\nSample and hold", "%", 0, 1, 0, 0, 0, 0, nullptr },
        { 10, "Sm\nSmooth\nSmoothing", "%", 0, 1, 0, 0, 0, 0, nullptr },
        { 11, "C\nChaos\nChaos amt\nChaos amount", "%", 0, 1, 0, 0, 0, 0, nullptr },
        { 12, "PDA\nPhDistA\nPhDistAmt\nPhase dist amt\nPhase dist amount\nPhase distortion amount", "%", 0, 1, 0,
          0, 0.5, 0.5, "50.0" },
        { 13, "PDO\nPhDistO\nPhDistOfs\nPhase dist ofs\nPhase dist offset\nPhase distortion offset", "%", 0, 1, 0,
          0, 0, 0, nullptr },
        { 14, "Si\nSign", "", 0, 1, 0, 0, 0, 0, "Normal" },
        { 15, "Po\nPolar\nPolarity", "", 0, 1, 0, 0, 0, 0, "Bipolar" },
        { 16, "V1\nVar 1\nVariation 1", "%", 0, 1, 0, 0, 0, 0, nullptr },
        { 17, "V2\nVar 2\nVariation 2", "%", 0, 1, 0, 0, 0, 0, nullptr },
        { 18, "PS\nPh set\nPhase set", "\xc2\xb0", 0, 1, 0, 0, 0, 0.5, "180" },
    });
    // Mix and feedback maps: the S curve and the saturating bipolar law.
    const auto& mix = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, Param_MIX);
    // The mix curve is symmetric about the middle. Both points fit 2x² below 0.5 and 1 - 2(1 - x)²
    // above it: 2 * 0.0625 = 0.125, and 1 - 0.125 = 0.875.
    EXPECT_NEAR(mix.conv_nrm_to_nat(0.25), 0.125, 1e-12);
    EXPECT_NEAR(mix.conv_nrm_to_nat(0.75), 0.875, 1e-12);
    const auto& fb = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, Param_FDBK);
    EXPECT_NEAR(fb.conv_nrm_to_nat(1.0), 0.995, 1e-12);
    // Normalised 0.75 is halfway from the centre to the upper end, yet the result is 1.4925 -
    // 0.74625 = 0.74625, three quarters of the 0.995 limit instead of half. The next check wants
    // the same size with the opposite sign at 0.25.
    EXPECT_NEAR(fb.conv_nrm_to_nat(0.75), 1.4925 - 0.74625 / 1.0, 1e-12);
    EXPECT_NEAR(fb.conv_nrm_to_nat(0.25), -(1.4925 - 0.74625 / 1.0), 1e-12);
    const auto& pan = d.get_param_info(vad::piapi::ParamCateg_GLOBAL, Param_PAN);
    EXPECT_EQ(unit_rig::strip_spaces(pan.conv_nat_to_str(pan.conv_nrm_to_nat(1.0), 0)), "R100");
    // The exact text is compared here, so the space that pads "L 50" counts, while the check above
    // strips spaces first.
    EXPECT_EQ(pan.conv_nat_to_str(pan.conv_nrm_to_nat(0.25), 0), "L 50");
}

TEST(PhotocellNetwork, PhotocellSettlesAtHalfTheLampAndFollowsItsLaw)
{
    // From dark to half light the resistance falls about 183 times (500013.6 to 2731.97) and the
    // time constant from about 45 ms to 10.6 ms, so the cell reacts faster when lit.
    EXPECT_NEAR(PhotocellNetwork::resistance(0.0f), 500013.6f, 1.0f);
    EXPECT_NEAR(PhotocellNetwork::time_constant(0.0f), 0.044954687f, 1e-7f);
    EXPECT_NEAR(PhotocellNetwork::resistance(0.5f), 2731.97f, 0.5f);
    EXPECT_NEAR(PhotocellNetwork::time_constant(0.5f), 0.0105995f, 1e-6f);
    PhotocellRate rate;
    rate.set_sample_freq(44100.0f);
    PhotocellNetwork net;
    net.reset(rate);
    net.clear();
    // A tenth of a second without drive. The last index wraps at 64, as it does in the other loops
    // that step the network directly.
    for (int i = 0; i < 4410; ++i)
        net.process_sample(0.0f, 0.0f, 0.0f, i & 63, rate);
    // Exact equality is intended: without drive the cell must stay at zero, with no residue.
    EXPECT_EQ(net.get_photocell(), 0.0f);
    // Lamp drive 1: the lamp reaches 1 - 1/e after about 12 ms, the photocell s = 0.5 later.
    net.clear();
    // 529 samples at 44100 Hz are 11.995 ms, one lamp time constant, so the lamp should stand near
    // 1 - 1/e = 0.632.
    for (int i = 0; i < 529; ++i)
        net.process_sample(0.0f, 1.0f, 0.0f, i & 63, rate);
    EXPECT_NEAR(net.get_lamp(), 1.0 - std::exp(-1.0), 0.01);
    // There is no clear in between, so this second continues from the state above. It lasts over
    // 20 time constants even at the cell's slowest 45 ms.
    for (int i = 0; i < 44100; ++i)
        net.process_sample(0.0f, 1.0f, 0.0f, i & 63, rate);
    EXPECT_NEAR(net.get_photocell(), 0.5f, 1e-3f);
    // The time constant in use must have followed the cell to its new state and agree with the
    // static law at 0.5.
    EXPECT_NEAR(net.get_tau(), 0.0106f, 1e-4f);
}

TEST(PhotocellNetwork, OutputStaysWithinTheSaturatorBoundsForAnyInput)
{
    // The saturator is asymmetric, about -0.882 below and 0.993 above. The loop's limits are these
    // values widened in the last digit to allow for float rounding.
    EXPECT_NEAR(PhotocellNetwork::saturate(-5.0f), -0.88235295f, 1e-7f);
    EXPECT_NEAR(PhotocellNetwork::saturate(5.0f), 0.99264717f, 1e-6f);
    EXPECT_NEAR(PhotocellNetwork::saturate(0.0f), 0.0f, 1e-6f);
    PhotocellRate rate;
    rate.set_sample_freq(48000.0f);
    PhotocellNetwork net;
    net.reset(rate);
    net.clear();
    // Noise at a scale of 1e5 drives the saturator far past both bounds.
    const Signal x = unit_rig::noise(20000, 1e5);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The drive steps through 0, 1/6 and so on up to 1, while the third argument flips between
        // both ends of the feedback range on successive samples. The network therefore gets no
        // time to settle.
        const float y = net.process_sample(x[i], float(i % 7) / 6.0f, (i & 1) ? 0.995f : -0.995f, int(i & 63), rate);
        ASSERT_GE(y, -0.88235296f);
        ASSERT_LE(y, 0.99264718f);
    }
}

// Frequencies of the notches (local minima below -6 dB, third-octave grid) of the unit with a
// constant lamp drive (width 0) from `depth`: from a small impulse once the photocell has settled.
std::vector<double> zavod_notches(double depth)
{
    // Width 0 keeps the lamp drive constant. A moving drive would shift the notches while the
    // response is being recorded.
    Rig<ZavodEzud> rig;
    rig.set_nat(Param_WIDTH, 0.0);
    rig.set_nat(Param_DEPTH, depth);
    rig.request(true, false);
    // Half a second is about 11 of the cell's slowest time constants, so the network is steady
    // when the impulse arrives. The 8192 samples after it hold the response.
    const size_t settle = 22050, len = 8192;
    Signal x(settle + len, 0.0f);
    // The impulse is small because the saturator is not linear. Dividing by 0.01 further down
    // scales the response back to that of a unit impulse.
    x[settle] = 0.01f;
    const Signal y = rig.run_mono(x);
    std::vector<double> f, l, out;
    // Starting at 40 Hz, this gives 26 points, the last near 12.9 kHz.
    for (double v = 40; v < 16000; v *= std::pow(2.0, 1.0 / 3.0))
    {
        // A Fourier sum at this one frequency, with time counted from the impulse, so the grid
        // need not fall on FFT bins.
        std::complex<double> acc = 0.0;
        for (size_t k = 0; k < len; ++k)
            acc += double(y[settle + k]) / 0.01 * std::exp(std::complex<double>(0.0, -2.0 * unit_rig::pi * v * double(k) / 44100.0));
        f.push_back(v);
        l.push_back(20 * std::log10(std::abs(acc)));
    }
    // The end points are left out because they lack a neighbour. Strict on the left and not on the
    // right, the test counts a flat two-point minimum once, at its first point.
    for (size_t i = 1; i + 1 < f.size(); ++i)
        if (l[i] < l[i - 1] && l[i] <= l[i + 1] && l[i] < -6.0)
            out.push_back(f[i]);
    return out;
}

TEST(ZavodEzud, NotchesMoveUpWithTheLampDrive)
{
    // From about a third of full light on the network shows a low and a high notch; more light
    // (a lower photocell resistance) moves both up.
    const auto a = zavod_notches(0.3), c = zavod_notches(0.6);
    // These must be ASSERTs, as the lines below index both vectors.
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(c.size(), 2u);
    // Frequencies are grid points a factor of 1.26 apart. The low notch must therefore rise by at
    // least two steps (1.587) and the high one by at least one.
    EXPECT_GT(c[0] / a[0], 1.5);
    EXPECT_GT(c[1] / a[1], 1.2);
}

TEST(ZavodEzud, MixZeroIsTheDryInputAndOneHasNoDry)
{
    Rig<ZavodEzud> dry;
    dry.set_nrm(Param_MIX, 0.0f);
    dry.request(true, false);
    // Each channel gets its own noise call, so that swapped outputs would show.
    const Signal x = unit_rig::noise(4096, 0.5), y = unit_rig::noise(4096, 0.5, 3);
    const auto o = dry.run(x, y);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Bit-exact: at mix 0 the wet path must add nothing at all, not just something small.
        ASSERT_EQ(o[0][i], x[i]);
        ASSERT_EQ(o[1][i], y[i]);
    }
    // Mix 1 with a dark cell: the dry is gone, what remains is bounded by the saturator.
    Rig<ZavodEzud> wet;
    wet.set_nrm(Param_MIX, 1.0f);
    wet.request(true, false);
    // With a constant input of 50, a dry share of just 2 % would already add 1.0 and break the
    // limit below.
    const auto w = wet.run(Signal(4096, 50.0f), Signal(4096, 50.0f));
    // The mix ramp starts from 0 at construction and glides over the first block.
    EXPECT_LE(unit_rig::peak(w[0], 64), 0.9927f);
}

TEST(ZavodEzud, CrossmixAndPanRouteTheWetSignals)
{
    const Signal x = unit_rig::noise(8192, 0.3), z(8192, 0.0f);
    // The first 2048 samples are left out so that the start-up does not count as sound.
    auto energy = [](const Signal& s) {
        double e = 0;
        for (size_t i = 2048; i < s.size(); ++i)
            e += double(s[i]) * s[i];
        return e;
    };
    struct Case
    {
        float xmix_nrm, pan_nrm;
        bool out0_silent, out1_silent;
    };
    // Left input only, right silent; mix 1 so only wet signals remain.
    for (const Case c : { Case { 0.5f, 0.5f, false, true }, Case { 1.0f, 0.5f, true, false },
                          Case { 0.0f, 0.5f, true, false }, Case { 0.5f, 1.0f, true, true } })
    {
        Rig<ZavodEzud> rig;
        rig.set_nrm(Param_MIX, 1.0f);
        // With only the left input fed, 0.5 keeps its wet signal on output 0, while either extreme
        // moves it wholly to output 1.
        rig.set_nrm(Param_XMIX, c.xmix_nrm);
        // Pan 1 silences output 0. Output 1 keeps its gain but, without crossmix, carries the wet
        // signal of the silent right input, so both are expected silent.
        rig.set_nrm(Param_PAN, c.pan_nrm);
        rig.request(true, false);
        const auto o = rig.run(x, z);
        const double e0 = energy(o[0]), e1 = energy(o[1]);
        SCOPED_TRACE(testing::Message() << "xmix " << c.xmix_nrm << " pan " << c.pan_nrm << " " << e0 << " " << e1);
        EXPECT_EQ(e0 < 1e-6, c.out0_silent);
        EXPECT_EQ(e1 < 1e-6, c.out1_silent);
    }
    float g0 = 0, g1 = 0;
    ZavodEzud::pan_gains(0.0f, g0, g1);
    EXPECT_NEAR(g0, 1.0f, 1e-6f);
    EXPECT_NEAR(g1, 1.0f, 1e-6f);
    ZavodEzud::pan_gains(1.0f, g0, g1);
    EXPECT_NEAR(g0, 0.0f, 1e-6f);
    // At the far side the remaining channel is raised to 16/11, about 3.25 dB above its centre
    // gain of 1. The bound in the bad-input test builds on this factor.
    EXPECT_NEAR(g1, 16.0f / 11.0f, 1e-6f);
}

TEST(ZavodEzud, StereoDifferenceSetsChannelOnesPhaseAfterAReset)
{
    for (double diff : { 0.25, -0.25, 0.0 })
    {
        Rig<ZavodEzud> rig;
        rig.set_nat(Param_STEREO_DIFF, diff);
        // A phase set other than zero shifts both channels alike and must cancel in the
        // difference.
        rig.set_nat(Param_PHASE_SET, 0.1);
        rig.run_mono(Signal(64, 0.0f));
        double d = rig.unit->use_lfo(1).get_phase() - rig.unit->use_lfo(0).get_phase();
        // Phases are compared modulo one turn: a difference of -0.25 becomes 0.75 on both sides.
        d -= std::floor(d);
        double want = diff - std::floor(diff);
        EXPECT_NEAR(d, want, 1e-6) << diff;
    }
}

TEST(ZavodEzud, WidthZeroHoldsTheLampAtTheDepthsDrive)
{
    Rig<ZavodEzud> rig;
    rig.set_nat(Param_WIDTH, 0.0);
    rig.set_nat(Param_DEPTH, 0.4);
    rig.request(true, false);
    // One second is over 80 lamp time constants, so the lamp has reached its drive on both
    // channels.
    rig.run_mono(Signal(44100, 0.0f));
    EXPECT_NEAR(rig.unit->use_network(0).get_lamp(), ZavodEzud::drive_of(0.4f), 1e-4f);
    EXPECT_NEAR(rig.unit->use_network(1).get_lamp(), ZavodEzud::drive_of(0.4f), 1e-4f);
    EXPECT_EQ(ZavodEzud::drive_of(0.0f), 0.0f);
    EXPECT_NEAR(ZavodEzud::drive_of(1.0f), 1.0f, 1e-6f);
}

TEST(ZavodEzud, OneOutputMixesChannelZerosWetWithTheDry)
{
    Rig<ZavodEzud> a, b;
    const Signal x = unit_rig::noise(1024, 0.3);
    Signal mono(1024), ref0(1024), ref1(1024);
    for (size_t pos = 0; pos < x.size(); pos += 64)
    {
        const float* ip[2] = { x.data() + pos, x.data() + pos };
        float* op1[1] = { mono.data() + pos };
        // Two inputs and one output, in the same 64-sample steps over 1024 samples.
        a.block(ip, op1, 64, 2, 1);
    }
    // With the pan at the centre and no crossmix the stereo left output is the same mix.
    b.run(x, x);
    // A fresh rig starts from the same initial state as the mono one. A rig that had already run
    // would differ in its LFO and network state.
    const auto o = Rig<ZavodEzud>().run(x, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(mono[i], o[0][i], 1e-6f);
}

// Three settings are tried: the defaults, extremes with full positive feedback, and extremes with
// full negative feedback and a NaN depth. The limit allows for dry input of 1e5 with 0.1 % to
// spare, and the added 2 covers the wet peak of 16/11.
TEST(ZavodEzud, BadInputGivesFiniteBoundedOutput)
{
    // Wet bounded by 16/11 x 1; dry passes with weight up to 1.
    unit_rig::check_bad_input<ZavodEzud>({ {},
                                           { { Param_FDBK, 1.0f }, { Param_WIDTH, 1.0f }, { Param_SPEED, 1.0f },
                                             { Param_PAN, 1.0f }, { Param_XMIX, 0.0f }, { Param_MIX, 1.0f } },
                                           { { Param_FDBK, 0.0f }, { Param_WAVEFORM, 1.0f }, { Param_SMOOTH, 1.0f },
                                             { Param_SNH, 1.0f }, { Param_DEPTH, NAN } } },
                                         1e5f * 1.001f + 2.0f);
}

} // namespace zavod_test
