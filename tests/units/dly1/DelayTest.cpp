// Delay: descriptor, echoes at time x rate per side with each repeat scaled by the feedback and
// the tone filter's response, linking, ping-pong, the 256-sample time cross-fade and a second
// change waiting for its end, the tone map's band edges, clears and bad input.

#include "units/dly1/Delay.h"

#include "../support/UnitRig.h"

#include <gtest/gtest.h>

namespace dly1_test
{

using namespace vad::pi::dly1;
using unit_rig::Rig;
using unit_rig::Signal;
using cplx = std::complex<double>;

// Compares the identity strings and then the parameter table. Hosts and saved settings may depend
// on them, so a deliberate change to the descriptor has to be made here as well.
TEST(DelayDesc, MatchesTheParameterTable)
{
    DelayDesc d;
    const auto info = d.get_info();
    EXPECT_EQ(info.unique_id, "delay1");
    EXPECT_EQ(info.name, "Delay");
    EXPECT_EQ(info.tag_list, (std::vector<std::string> { "delay" }));
    EXPECT_EQ(info.chn_mode, 2);
    // The last two columns of a row pair a natural value with the text it must display. Times are
    // held in seconds although the unit reads ms, so 0.25 shows as "250.0"; levels are linear
    // gains, so 0.5 shows as "-6.0".
    unit_rig::check_param_table<Delay>({
        { 0, "MixI\nMix In\nInput mix\nInput mix level", "dB", 0, 10, 0, 0, 1, 0.5, "-6.0" },
        { 1, "MixD\nMix Dly\nDelay mix\nDelay mix level", "dB", 0, 10, 0, 0, 0.5, 2.0, "+6.0" },
        { 2, "TL\nTime L\nTime Left", "ms", 0.015625, 4, 0, 0, 0.375, 0.25, "250.0" },
        { 3, "FbkL\nFdbk L\nFeedback L\nFeedback Left", "%", 0, 1, 0, 0, 0.5, 0.25, "25.0" },
        { 4, "FltL\nFilter L\nFilter Left", "%", -1, 1, 0, 0, 0, -0.5, "-50.0" },
        { 5, "Link\nChn Link\nChannel Link", "", 0, 1, 0, 0, 1, 0, "Off" },
        { 6, "TR\nTime R\nTime Right", "ms", 0.015625, 4, 0, 0, 0.375, 1.5, "1500.0" },
        { 7, "FbkR\nFdbk R\nFeedback R\nFeedback Right", "%", 0, 1, 0, 0, 0.5, 1, "100.0" },
        { 8, "FltR\nFilter R\nFilter Right", "%", -1, 1, 0, 0, 0, 0.25, "+25.0" },
        { 9, "PP\nPiPo\nPing-pong\nPing-pong feedback", "%", 0, 1, 0, 0, 0, 0.5, "50.0" },
    });
}

// The tone map transcribed: band edges for a filter value at a rate.
DelayToneBand dly1_band(double x, double fs)
{
    // Odd curve that keeps -1, 0 and 1 in place and is flatter around the middle. For x = 0.5 it
    // gives 1.0625 * 0.5 * 0.5 = 0.2656.
    const double c = (x * x * x * x + 1) * x * 0.5;
    const double h = 0.48 * fs;
    // Approximates 2^v: the whole part becomes an exponent and the fraction goes through 1 + 2f/3
    // + f²/3. That polynomial is exact at both ends (1 and 2), so the pieces join without a step;
    // at f = 0.5 it gives 1.4167 where the true value is 1.4142.
    auto p2 = [](double v) {
        const double fl = std::floor(v), f = v - fl;
        return std::ldexp(1 + f * (2.0 / 3 + f / 3), int(fl));
    };
    // One edge moves at a time while the other keeps its starting value, 5 Hz or 0.48 fs.
    double lo = 5, hi = h;
    // Negative c lowers the top edge, positive c raises the bottom one. Within 0.1 of zero the
    // edge moves linearly, beyond it by octaves over 20 to 20480 Hz. For x = 0.5, c = 0.2656 gives
    // p2(1.84) = 3.59 and a low edge near 72 Hz. Nothing is clamped here, so the formula is meant
    // for rates whose 0.48 fs lies above 20480 Hz, as 44100 does with 21168.
    if (c < -0.1)
        hi = 20 * p2((c + 1) / 0.9 * 10);
    else if (c < 0)
        hi = (h - 20480) * ((c + 0.1) / 0.1) + 20480;
    else if (c < 0.1)
        lo = c / 0.1 * 15 + 5;
    else
        lo = 20 * p2((c - 0.1) / 0.9 * 10);
    return { float(lo), float(hi) };
}

// Prototype s b / ((s + a)(s + b)), s normalised to the prewarped centre.
cplx dly1_tone_response(double lo, double hi, double f, double fs)
{
    // The edges and the test frequency go through the same tangent, which is the bilinear
    // transform's frequency warp. The result can therefore be compared directly with a digital
    // filter running at fs.
    const double w = unit_rig::pi / fs;
    const double tc = std::tan(w * std::sqrt(lo * hi));
    // Both edges are expressed relative to the geometric centre of the band, so a is below 1 and b
    // above it.
    const double a = std::tan(w * lo) / tc, b = std::tan(w * hi) / tc;
    const cplx s(0.0, std::tan(unit_rig::pi * f / fs) / tc);
    // Zero at DC, falling again far above b, and close to 1 where s lies well between a and b. At
    // s = ja with b much larger than a, the magnitude is 1 / sqrt(2).
    return s * b / ((s + a) * (s + b));
}

// Checks compute_band three ways: against literal values at the ends and centre, against the
// transcribed map between them, and for edge order at a rate too low for the map's upper
// frequencies.
TEST(Delay, ToneMapPutsTheBandEdgesWhereTheMapSays)
{
    struct Case
    {
        double x, lo, hi;
    };
    const double fs = 44100.0;
    // Ends and the break points of the map.
    for (const Case c : { Case { 0.0, 5, 0.48 * fs }, Case { -1.0, 5, 20 }, Case { 1.0, 20480, 0.48 * fs } })
    {
        // Tolerances scale with the expected edge, because the values run from 5 Hz to above 20
        // kHz and the result is in single precision.
        const DelayToneBand b = DelayChn::compute_band(float(c.x), fs);
        EXPECT_NEAR(b.lo, c.lo, c.lo * 1e-4) << c.x;
        EXPECT_NEAR(b.hi, c.hi, c.hi * 1e-4) << c.x;
    }
    // The points lie on both sides of the map's break at |c| = 0.1: x = 0.19 gives c = 0.095,
    // still on the linear piece, and x = 0.25 gives 0.126, already on the octave piece.
    for (double x : { -0.9, -0.5, -0.25, -0.19, -0.05, 0.05, 0.19, 0.25, 0.5, 0.9 })
    {
        const DelayToneBand want = dly1_band(x, fs);
        const DelayToneBand got = DelayChn::compute_band(float(x), fs);
        EXPECT_NEAR(got.lo, want.lo, want.lo * 1e-4) << x;
        EXPECT_NEAR(got.hi, want.hi, want.hi * 1e-4) << x;
        EXPECT_LE(got.lo, got.hi);
    }
    // At a low rate the low edge never passes the high one.
    for (double x : { -0.15, -0.05, 0.5, 1.0 })
    {
        // At 2000 Hz the ceiling is 0.48 * 2000 = 960 Hz, while x = 1 asks for a low edge of 20480
        // Hz. Both edges have to be brought down and stay in order; the extra 1e-3 allows for
        // float rounding.
        const DelayToneBand b = DelayChn::compute_band(float(x), 2000.0);
        EXPECT_LE(b.hi, 960.0f + 1e-3f);
        EXPECT_LE(b.lo, b.hi);
    }
}

// Isolates one pass through the tone filter and compares its magnitude with the design formula.
// The expected band comes from the transcribed map and not from the unit, so an error in either
// the map or the filter design shows up.
TEST(Delay, ToneFilterMeasuredResponseIsTheDesignsWithMinusThreeDecibelEdges)
{
    for (double x : { 0.0, -0.5, 0.5, 0.3 })
    {
        SCOPED_TRACE(x);
        const double fs = 48000.0;
        const DelayToneBand band = dly1_band(x, fs);
        // A new rig is built for each signal, so no echo of an earlier measurement is left in the
        // line.
        auto proc = [&](const Signal& in) {
            Rig<Delay> rig(fs);
            // With the dry path at 0, delay level at 1 and feedback at 0, the output is a single
            // filtered copy of the input. The shortest time, 0.015625 s or 750 samples at 48 kHz,
            // keeps that copy early. Its delay turns the phase, which is why only magnitudes are
            // compared below.
            rig.set_nat(Param_DRY_LEVEL, 0.0);
            rig.set_nat(Param_DLY_LEVEL, 1.0);
            rig.set_nat(Param_FDBK_L, 0.0);
            rig.set_nat(Param_FILTER_L, x);
            rig.set_nat(Param_TIME_L, 0.015625);
            return rig.run_mono(in);
        };
        for (double f : { double(band.lo), double(band.hi), std::sqrt(double(band.lo) * band.hi) })
        {
            // Edges close to DC or to half the rate are left out. At x = 0 the edges are 5 Hz and
            // 23040 Hz, so just the centre near 339 Hz is measured.
            if (f < 30 || f > 20000)
                continue;
            const double got = std::abs(unit_rig::measure_response(proc, f, fs, 0.1, 4096));
            const double want = std::abs(dly1_tone_response(band.lo, band.hi, f, fs));
            EXPECT_NEAR(20 * std::log10(got), 20 * std::log10(want), 0.05) << f;
        }
    }
    // With the band far apart each edge is about -3 dB.
    const double lo = 200, hi = 10000;
    // This checks the reference formula itself. With edges a factor of 50 apart, one edge hardly
    // affects the level at the other, so the loss there is about 3.01 dB.
    EXPECT_NEAR(20 * std::log10(std::abs(dly1_tone_response(lo, hi, lo, 48000))), -3.0, 0.1);
    EXPECT_NEAR(20 * std::log10(std::abs(dly1_tone_response(lo, hi, hi, 48000))), -3.0, 0.1);
}

// A Hann burst of a tone; echo k is measured by the single-bin DFT over its window.
struct Dly1Echo
{
    double gain;
    double phase_err;
};

// Returns total samples of which the first len hold the burst and the rest are zero; len must not
// exceed total. The window rises from zero and returns to it, which keeps the energy close to f,
// so one frequency bin describes the echo well.
Signal dly1_burst(double f, double fs, size_t len, size_t total)
{
    Signal x(total, 0.0f);
    for (size_t i = 0; i < len; ++i)
        x[i] = float(0.5 * (1 - std::cos(2 * unit_rig::pi * double(i) / double(len))) *
                     std::sin(2 * unit_rig::pi * f * double(i) / fs));
    return x;
}

// The phase reference is sample 0 of the signal, not the start of the window. An echo d samples
// late therefore reads as the original bin turned by -2 pi f d / fs, which the echo test relies
// on. A window reaching past the end of x is cut short.
cplx dly1_bin(const Signal& x, double f, double fs, size_t from, size_t len)
{
    cplx acc;
    for (size_t i = from; i < from + len && i < x.size(); ++i)
        acc += double(x[i]) * std::polar(1.0, -2 * unit_rig::pi * f * double(i) / fs);
    return acc;
}

// Sends the same burst into both sides and compares the first three echoes with the source in
// level and phase.
TEST(Delay, EchoesAtTimeTimesRateEachScaledByFeedbackAndToneResponse)
{
    struct Case
    {
        double fs, time_l, time_r, fb_l, fb_r, filt;
        bool link;
    };
    // The linked cases check that the right side's own settings are ignored: the last one sets a
    // right time of 0.9 s and feedback of 0.1, yet the right side must repeat at 0.1 s with
    // feedback 0.8.
    for (const Case c : { Case { 44100, 0.25, 0.25, 0.5, 0.5, 0.0, true }, Case { 48000, 0.1, 0.15, 0.7, 0.3, -0.4, false },
                          Case { 96000, 0.05, 0.02, 0.6, 0.9, 0.4, false }, Case { 44100, 0.1, 0.9, 0.8, 0.1, 0.3, true } })
    {
        SCOPED_TRACE(testing::Message() << c.fs << " " << c.time_l << "/" << c.time_r << (c.link ? " linked" : ""));
        Rig<Delay> rig(c.fs);
        rig.set_nat(Param_DRY_LEVEL, 0.0);
        rig.set_nat(Param_DLY_LEVEL, 1.0);
        rig.set_nat(Param_LINK, c.link ? 1.0 : 0.0);
        rig.set_nat(Param_TIME_L, c.time_l);
        rig.set_nat(Param_TIME_R, c.time_r);
        rig.set_nat(Param_FDBK_L, c.fb_l);
        rig.set_nat(Param_FDBK_R, c.fb_r);
        rig.set_nat(Param_FILTER_L, c.filt);
        // The right tone is the mirror image of the left one, so in unlinked cases with a non-zero
        // tone, mixing up the two sides gives a wrong response.
        rig.set_nat(Param_FILTER_R, -c.filt);
        const double f = 1500.0;
        const size_t blen = 512;
        const double tl = std::exp(std::log(c.time_l)), tr = c.link ? c.time_l : c.time_r;
        // Room for four periods of the slower side plus two bursts, so the third echo and its
        // measuring window fit. In the second case that is 4 * 7200 + 1024 = 29824 samples, with
        // the third echo at 21600.
        const size_t total = size_t(4 * std::max(tl, tr) * c.fs) + 2 * blen;
        const Signal x = dly1_burst(f, c.fs, blen, total);
        const auto y = rig.run(x, x);
        const cplx ref = dly1_bin(x, f, c.fs, 0, blen);
        for (int side = 0; side < 2; ++side)
        {
            const double t = side == 0 ? tl : tr;
            // A linked right side takes time, feedback and tone from the left one, so the expected
            // values are chosen by the same rule as tr above.
            const double fb = side == 0 ? c.fb_l : (c.link ? c.fb_l : c.fb_r);
            const double filt = side == 0 || c.link ? c.filt : -c.filt;
            const DelayToneBand band = dly1_band(filt, c.fs);
            const cplx h = dly1_tone_response(band.lo, band.hi, f, c.fs);
            const double d = t * c.fs;
            for (int k = 1; k <= 3; ++k)
            {
                const size_t at = size_t(std::lround(k * d));
                // The window must lie inside the signal, since a truncated sum would read as a
                // level error.
                if (at + blen + 64 > total)
                    break;
                // Nothing arrives early.
                const double early = std::abs(dly1_bin(y[size_t(side)], f, c.fs, at - std::min(at, blen), blen / 2));
                EXPECT_LT(early, std::abs(ref) * 1e-3) << "side " << side << " echo " << k;
                // The 64 samples added to the burst length take in the filter's ringing after the
                // burst.
                const cplx got = dly1_bin(y[size_t(side)], f, c.fs, at, blen + 64);
                // Echo k has passed the tone filter k times but the feedback gain k - 1 times,
                // because the first echo leaves the line before any feedback. With feedback 0.5
                // the third echo is 0.25 * h^3 of the source, turned by k delays.
                const cplx want = ref * std::pow(h, k) * std::pow(fb, k - 1) * std::polar(1.0, -2 * unit_rig::pi * f * k * d / c.fs);
                EXPECT_NEAR(20 * std::log10(std::abs(got) / std::abs(want)), 0.0, 0.1) << "side " << side << " echo " << k;
                // Taking the angle of the quotient avoids a false difference of 2 pi where the two
                // phases lie on either side of the wrap.
                EXPECT_NEAR(std::arg(got / want), 0.0, 0.02) << "side " << side << " echo " << k;
            }
        }
    }
}

// Feeds the left side alone at full ping-pong. The first echo must already appear on the right,
// and later ones alternate.
TEST(Delay, PingPongOneSwapsSidesAtEveryPass)
{
    const double fs = 44100.0;
    Rig<Delay> rig(fs);
    rig.set_nat(Param_DRY_LEVEL, 0.0);
    rig.set_nat(Param_DLY_LEVEL, 1.0);
    rig.set_nat(Param_TIME_L, 0.05);
    rig.set_nat(Param_FDBK_L, 0.8);
    rig.set_nat(Param_PINGPONG, 1.0);
    // 0.05 s is 2205 samples, far longer than the 256-sample burst, so neighbouring echoes do not
    // overlap in the measuring windows.
    const size_t d = size_t(0.05 * fs), blen = 256;
    const Signal x = dly1_burst(2000.0, fs, blen, 5 * d + blen);
    const Signal zero(x.size(), 0.0f);
    const auto y = rig.run(x, zero);
    const double ref = std::abs(dly1_bin(x, 2000.0, fs, 0, blen));
    for (int k = 1; k <= 4; ++k)
    {
        const size_t at = size_t(k) * d;
        const double on_r = std::abs(dly1_bin(y[1], 2000.0, fs, at, blen + 32));
        const double on_l = std::abs(dly1_bin(y[0], 2000.0, fs, at, blen + 32));
        const double loud = k % 2 == 1 ? on_r : on_l;
        const double quiet = k % 2 == 1 ? on_l : on_r;
        // The floor of 0.2 leaves room for the feedback: by the fourth echo 0.8^3 = 0.512 remains
        // before the tone filter's loss. The silent side is held to a much tighter limit, so
        // leakage between sides is caught.
        EXPECT_GT(loud, ref * 0.2) << k;
        EXPECT_LT(quiet, ref * 1e-4) << k;
    }
    // Ping-pong 0.5: both sides carry the same mix.
    Rig<Delay> half(fs);
    half.set_nat(Param_PINGPONG, 0.5);
    half.set_nat(Param_DRY_LEVEL, 0.0);
    const auto yh = half.run(x, zero);
    // (after the dry level's 1.25 ms glide to 0)
    for (size_t i = 128; i < x.size(); ++i)
        ASSERT_NEAR(yh[0][i], yh[1][i], 1e-6f) << i;
}

// Complex amplitude of a steady tone in y[from..from+len) (whole periods).
cplx dly1_fit(const Signal& y, double f, double fs, size_t from, size_t len)
{
    // Over whole periods a tone of amplitude A sums to A * len / 2 in its bin, and the factor 2 /
    // len undoes that. With a partial period the conjugate term would not cancel and the fit would
    // be off.
    return dly1_bin(y, f, fs, from, len) * (2.0 / double(len));
}

double dly1_tone_at(cplx a, double f, double fs, size_t i)
{
    // Turns the fitted amplitude back into the sample at absolute index i. It works outside the
    // fitted range because the fit uses index 0 as its phase reference.
    return std::real(a * std::polar(1.0, 2 * unit_rig::pi * f * double(i) / fs));
}

// Predicts the output sample by sample from three steady tones, one per delay time, and blends
// them linearly where a fade should run. Feedback is 0, so no earlier delay time lingers in later
// echoes.
TEST(Delay, TimeChangeCrossFadesOver256SamplesAndALaterOneWaitsForItsEnd)
{
    const double fs = 44100.0;
    const double f = 441.0; // 100 samples per period
    Rig<Delay> rig(fs);
    rig.set_nat(Param_DRY_LEVEL, 0.0);
    rig.set_nat(Param_DLY_LEVEL, 1.0);
    rig.set_nat(Param_FDBK_L, 0.0);
    rig.set_nat(Param_TIME_L, 0.02);
    const size_t n = 32768;
    const Signal x = unit_rig::sine(f, fs, n, 0.5);
    Signal y;
    // Extends y in blocks of 64, keeping one unit and its state throughout. The targets must be
    // multiples of 64 and no larger than n, or the slice of x would run past its end. A time set
    // between two calls takes effect at the block that follows.
    auto run_to = [&](size_t end) {
        while (y.size() < end)
        {
            const Signal b(x.begin() + long(y.size()), x.begin() + long(y.size() + 64));
            const Signal o = rig.run_mono(b);
            y.insert(y.end(), o.begin(), o.end());
        }
    };
    run_to(8192);
    // Skips the first 4096 samples, where the fade from the default time takes place, and fits 40
    // whole periods of 100 samples.
    const cplx a = dly1_fit(y, f, fs, 4096, 4000);
    // 0.02 s -> 0.03 s, then 64 samples later 0.04 s: the second fade starts at 8192 + 256.
    rig.set_nat(Param_TIME_L, 0.03);
    run_to(8192 + 64);
    rig.set_nat(Param_TIME_L, 0.04);
    run_to(n);
    const cplx c = dly1_fit(y, f, fs, n - 4000, 4000);
    // A change of time shifts the tone but must not alter its level once the fades are over.
    EXPECT_NEAR(std::abs(a), std::abs(c), 1e-3);
    // The middle reading: the tone delayed by 0.03 s instead of 0.02 s, 441 samples more.
    const cplx b = a * std::polar(1.0, -2 * unit_rig::pi * f * (0.01 * fs) / fs);
    // The two changes add up to 882 samples, or 8.82 periods. The odd fraction matters: a shift by
    // whole periods would look the same as no change.
    EXPECT_NEAR(std::abs(c - a * std::polar(1.0, -2 * unit_rig::pi * f * (0.02 * fs) / fs)), 0.0, 2e-3);
    const size_t t0 = 8192;
    double worst = 0.0;
    // Starts 500 samples ahead of the change to show that the output is still undisturbed there,
    // and ends 512 samples after the second fade.
    for (size_t i = t0 - 500; i < t0 + 1024; ++i)
    {
        double want = dly1_tone_at(a, f, fs, i);
        if (i >= t0 && i < t0 + 256)
        {
            const double g = double(i - t0) / 256.0;
            // Both readings run side by side during the fade. At i = t0 + 128 they count half
            // each, and the request for 0.04 s made at t0 + 64 must not show yet.
            want = (1 - g) * dly1_tone_at(a, f, fs, i) + g * dly1_tone_at(b, f, fs, i);
        }
        else if (i >= t0 + 256 && i < t0 + 512)
        {
            const double g = double(i - t0 - 256) / 256.0;
            want = (1 - g) * dly1_tone_at(b, f, fs, i) + g * dly1_tone_at(c, f, fs, i);
        }
        else if (i >= t0 + 512)
            want = dly1_tone_at(c, f, fs, i);
        worst = std::max(worst, std::fabs(double(y[i]) - want));
    }
    EXPECT_LT(worst, 0.01);
}

// Events that leave the right side's time as it is must not start a cross-fade there: a fade of
// the line with itself would hold back a real change that follows for up to 256 samples.
TEST(Delay, AResentTimeStartsNoCrossFadeAndDelaysNoLaterChange)
{
    const double fs = 44100.0;
    enum Dly1Resend
    {
        Dly1Resend_FIRST_BLOCK, ///< the first block's full update (output count 0 -> 2) and unlink
        Dly1Resend_LEFT_TIME,   ///< the left time moves: the time group is updated
        Dly1Resend_LINK_KEPT,   ///< a link event that stays in the "Off" half
        Dly1Resend_SAME_VALUE   ///< the right time sent again unchanged
    };
    const struct
    {
        Dly1Resend trigger;
        const char* name;
    } cases[] = { { Dly1Resend_FIRST_BLOCK, "first block" },
                  { Dly1Resend_LEFT_TIME, "left time" },
                  { Dly1Resend_LINK_KEPT, "link kept" },
                  { Dly1Resend_SAME_VALUE, "same value" } };
    // Silence is enough here, since the test looks at the fade state and the reader's time and not
    // at the sound.
    const Signal silence(64, 0.0f);
    const float* in[2] = { silence.data(), silence.data() };
    Signal ol(64), orr(64);
    float* out[2] = { ol.data(), orr.data() };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig<Delay> rig(fs);
        if (c.trigger != Dly1Resend_FIRST_BLOCK)
        {
            rig.set_nat(Param_LINK, 0.0);
            rig.set_nat(Param_TIME_L, 0.02);
            rig.set_nat(Param_TIME_R, 0.02);
            for (int b = 0; b < 16; ++b) // the two fades from the defaults end
                rig.block(in, out, 64);
            // Without this starting condition, a fade left over from the setup would be mistaken
            // for one caused by the trigger.
            ASSERT_FALSE(rig.unit->use_chn(1).is_crossfading());
            if (c.trigger == Dly1Resend_LEFT_TIME)
                rig.set_nat(Param_TIME_L, 0.025);
            else if (c.trigger == Dly1Resend_LINK_KEPT)
                rig.set_nrm(Param_LINK, 0.2f);
            else
                rig.set_nat(Param_TIME_R, 0.02);
        }
        else
            rig.set_nat(Param_LINK, 0.0); // both times stay at the defaults' 0.375 s
        rig.block(in, out, 64);
        if (c.trigger == Dly1Resend_LEFT_TIME)
        {
            // Shows that the time event really was handled, so the missing fade on the right is
            // not just an event that got lost.
            EXPECT_TRUE(rig.unit->use_chn(0).is_crossfading());
        }
        EXPECT_FALSE(rig.unit->use_chn(1).is_crossfading());
        rig.set_nat(Param_TIME_R, 0.03);
        rig.block(in, out, 64);
        EXPECT_TRUE(rig.unit->use_chn(1).is_crossfading());
        // The change's own fade, begun with its block, ends 256 samples after it.
        for (int b = 0; b < 3; ++b)
            rig.block(in, out, 64);
        // Four blocks of 64 have now passed since the change. Had the trigger begun a fade one
        // block earlier, the real one would have started 192 samples late and would still be
        // running.
        EXPECT_FALSE(rig.unit->use_chn(1).is_crossfading());
        EXPECT_NEAR(rig.unit->use_chn(1).get_reader_time(), 0.03, 1e-9);
    }
}

// One unit led through rate changes, link changes and repeated tone values keeps, on both
// sides, the design a fresh unit makes for the same setting.
TEST(Delay, ToneDesignsFollowRateAndLinkAsAFreshUnitMakesThem)
{
    const struct
    {
        double fs;
        bool linked;
        double tone_l;
        double tone_r;
    } steps[] = {
        { 44100.0, false, 0.5, -0.5 }, { 96000.0, false, 0.5, -0.5 }, // a new rate, the same values
        { 96000.0, true, 0.5, -0.5 },  { 96000.0, false, 0.5, -0.5 }, // linked, then unlinked again
        { 96000.0, false, 0.5, 0.5 },  { 96000.0, false, -0.9, 0.5 }, // one side, then the other
        { 44100.0, true, -0.9, 0.5 },  { 8000.0, false, -0.9, 0.5 },  // edges past 0.48 x rate
    };
    const Signal silence(64, 0.0f);
    const float* in[2] = { silence.data(), silence.data() };
    Signal ol(64), orr(64);
    float* out[2] = { ol.data(), orr.data() };
    // This unit lives through all the steps, so a design wrongly kept from an earlier step would
    // show up against the fresh unit.
    Rig<Delay> rig(steps[0].fs);
    double fs_run = steps[0].fs;
    for (const auto& st : steps)
    {
        SCOPED_TRACE(testing::Message() << st.fs << " Hz linked " << st.linked << " " << st.tone_l << " " << st.tone_r);
        rig.set_nat(Param_LINK, st.linked ? 1.0 : 0.0);
        rig.set_nat(Param_FILTER_L, st.tone_l);
        rig.set_nat(Param_FILTER_R, st.tone_r);
        // The block runs at the old rate before the reset, so the new values have already been
        // taken in. The reset then has to lead to a new design without a further parameter event.
        rig.block(in, out, 64);
        if (st.fs != fs_run)
        {
            rig.unit->reset(st.fs, 64, rig.latency);
            rig.block(in, out, 64);
            fs_run = st.fs;
        }
        Rig<Delay> fresh(st.fs);
        fresh.set_nat(Param_LINK, st.linked ? 1.0 : 0.0);
        fresh.set_nat(Param_FILTER_L, st.tone_l);
        fresh.set_nat(Param_FILTER_R, st.tone_r);
        fresh.block(in, out, 64);
        for (int c = 0; c < 2; ++c)
        {
            // Exact equality is intended: the same setting at the same rate should go through the
            // same arithmetic, whatever came before.
            const auto& got = rig.unit->use_chn(c).use_filter();
            const auto& want = fresh.unit->use_chn(c).use_filter();
            EXPECT_EQ(got.b0, want.b0) << c;
            EXPECT_EQ(got.b2, want.b2) << c;
            EXPECT_EQ(got.a1, want.a1) << c;
            EXPECT_EQ(got.a2, want.a2) << c;
            EXPECT_EQ(rig.unit->use_chn(c).get_freq_hi(), fresh.unit->use_chn(c).get_freq_hi()) << c;
            EXPECT_EQ(rig.unit->use_chn(c).get_freq_lo(), fresh.unit->use_chn(c).get_freq_lo()) << c;
        }
        // The side that follows the left one has the left design.
        if (st.linked)
        {
            // In the linked steps tone_r differs from tone_l, so equal coefficients mean that the
            // right side's own value was set aside.
            EXPECT_EQ(rig.unit->use_chn(1).use_filter().a1, rig.unit->use_chn(0).use_filter().a1);
        }
        else if (st.tone_l != st.tone_r)
        {
            // The step with equal tones on both sides is excluded, because there the designs
            // rightly agree.
            EXPECT_NE(rig.unit->use_chn(1).use_filter().a1, rig.unit->use_chn(0).use_filter().a1);
        }
    }
}

TEST(Delay, DefaultsPassTheInputAndEchoAtMinusSixDecibelsHalvingEachRepeat)
{
    const double fs = 44100.0;
    Rig<Delay> rig(fs);
    const double d = 0.375 * fs;
    const size_t blen = 512;
    const Signal x = dly1_burst(1000.0, fs, blen, size_t(3 * d) + 2 * blen);
    const auto y = rig.run(x, x);
    const double ref = std::abs(dly1_bin(x, 1000.0, fs, 0, blen));
    // The first window holds just the direct signal, since the first echo comes 16537.5 samples
    // later; a default dry level of 1 must return it unchanged.
    EXPECT_NEAR(std::abs(dly1_bin(y[0], 1000.0, fs, 0, blen)) / ref, 1.0, 1e-3);
    for (int k = 1; k <= 2; ++k)
    {
        const size_t at = size_t(std::lround(k * d));
        const double g = std::abs(dly1_bin(y[0], 1000.0, fs, at, blen + 64)) / ref;
        // The delay level of 0.5 sets the first echo to -6.02 dB and the feedback of 0.5 takes off
        // as much again, giving -12.04 dB for the second.
        EXPECT_NEAR(20 * std::log10(g), -6.02 * k, 0.05) << k;
    }
}

TEST(Delay, ClearRequestAndOutputCountChangeClearTheEchoes)
{
    const double fs = 44100.0;
    const Signal x = dly1_burst(1000.0, fs, 256, 4096);
    const Signal silence(32768, 0.0f);
    {
        Rig<Delay> rig(fs);
        // At 0.1 s the first echo is due after 4410 samples, later than the 4096 samples of x. The
        // echoes are therefore still waiting in the line when the clear arrives.
        rig.set_nat(Param_TIME_L, 0.1);
        rig.run(x, x);
        rig.request(false, true); // no parameter change with it
        const auto y = rig.run(silence, silence);
        EXPECT_EQ(unit_rig::peak(y[0]), 0.0f);
        EXPECT_EQ(unit_rig::peak(y[1]), 0.0f);
    }
    {
        Rig<Delay> rig(fs);
        rig.set_nat(Param_TIME_L, 0.1);
        rig.run(x, x);
        Signal o(64);
        float* out[1] = { o.data() };
        const float* in[1] = { silence.data() };
        double peak = 0.0;
        for (int b = 0; b < 300; ++b)
        {
            // The run before used two outputs, so this first call with one output is the change
            // that must empty the line. The 300 blocks cover 19200 samples, more than four echo
            // times.
            rig.block(in, out, 64, 1, 1);
            peak = std::max(peak, double(unit_rig::peak(o)));
        }
        EXPECT_EQ(peak, 0.0);
    }
    {
        // Without a clear the echoes come.
        Rig<Delay> rig(fs);
        rig.set_nat(Param_TIME_L, 0.1);
        rig.run(x, x);
        const auto y = rig.run(silence, silence);
        // Counterpart to the two blocks above: it proves that the silence there comes from the
        // clear and not from echoes that never existed.
        EXPECT_GT(unit_rig::peak(y[0]), 0.1f);
    }
}

// Runs two equal units on the same noise, one with separate buffers and one writing over its
// input, for the combinations of channel counts and linking.
TEST(Delay, EveryPathIsInPlaceSafe)
{
    const double fs = 44100.0;
    const Signal l = unit_rig::noise(8192, 0.5, 1), r = unit_rig::noise(8192, 0.5, 2);
    for (int nbr_in = 1; nbr_in <= 2; ++nbr_in)
        for (int nbr_out = 1; nbr_out <= 2; ++nbr_out)
            for (bool linked : { true, false })
            {
                SCOPED_TRACE(testing::Message() << nbr_in << " in " << nbr_out << " out " << linked);
                Rig<Delay> a(fs), b(fs);
                for (auto* rg : { &a, &b })
                {
                    rg->set_nat(Param_TIME_L, 0.02);
                    rg->set_nat(Param_TIME_R, 0.03);
                    rg->set_nat(Param_LINK, linked ? 1.0 : 0.0);
                    rg->set_nat(Param_PINGPONG, 0.3);
                }
                Signal ol(l.size()), orr(l.size());
                Signal il = l, ir = r;
                for (size_t pos = 0; pos < l.size(); pos += 64)
                {
                    const float* in[2] = { l.data() + pos, r.data() + pos };
                    float* out[2] = { ol.data() + pos, orr.data() + pos };
                    a.block(in, out, 64, nbr_in, nbr_out);
                    // Input and output share their pointers here. A unit that wrote a sample
                    // before it had finished reading that position would drift away from the first
                    // one.
                    const float* in2[2] = { il.data() + pos, ir.data() + pos };
                    float* out2[2] = { il.data() + pos, ir.data() + pos };
                    b.block(in2, out2, 64, nbr_in, nbr_out);
                }
                EXPECT_EQ(il, ol);
                // With fewer than two inputs or outputs the right buffers are not compared.
                if (nbr_out == 2 && nbr_in == 2)
                    EXPECT_EQ(ir, orr);
            }
}

// One unit per rate and setting (a 4-second line is costly to build), cleared between signals.
TEST(Delay, BadInputGivesFiniteBoundedOutput)
{
    // Values are normalised, so entries such as -3 and 9 lie outside the 0 to 1 range on purpose.
    // The second setting combines full feedback, full ping-pong and the shortest times.
    const std::vector<unit_rig::Setting> settings = {
        {},
        { { Param_FDBK_L, 1.0f }, { Param_FDBK_R, 1.0f }, { Param_TIME_L, 0.0f }, { Param_LINK, 0.0f },
          { Param_TIME_R, 0.0f }, { Param_PINGPONG, 1.0f }, { Param_DLY_LEVEL, 1.0f } },
        { { Param_FILTER_L, -3.0f }, { Param_FILTER_R, 5.0f }, { Param_TIME_L, 9.0f }, { Param_LINK, 7.0f },
          { Param_FDBK_L, 2.0f } },
    };
    for (double fs : { 44100.0, 2000.0, 8000.0, 192000.0 })
        for (const auto& st : settings)
        {
            Rig<Delay> rig(fs);
            for (const auto& kv : st)
                rig.set_nrm(kv.first, kv.second);
            for (const auto& sig : unit_rig::bad_signals(4096))
                for (int blk : { 0, 1, 63, 64, 65 })
                {
                    const auto out = rig.run(sig.second, sig.second, blk);
                    const float pk = std::max(unit_rig::peak(out[0]), unit_rig::peak(out[1]));
                    ASSERT_LE(pk, 1e8f) << sig.first << " rate " << fs << " block " << blk;
                    // Clears the line, so that one signal's echoes do not count towards the peak
                    // of the next.
                    rig.request(false, true);
                }
        }
}

} // namespace dly1_test
