// The library-unit wrappers: gates, events, dry/wet law, on/off crossfade and each row's exception,
// measured on each type's own wrapper holding a spy in its unit's place (the spy passes its input
// through, so every change of level comes from the wrapper, and keeps the events of its last
// block); the comb resonator's row is checked on the parameter states of its own unit.

#include "effects/library/MR_Cpx.h"
#include "effects/library/MR_DelayReverbFreeze.h"
#include "effects/library/MR_Distortions.h"
#include "effects/library/MR_FilterDynamics.h"
#include "effects/library/MR_Modulation.h"
#include "LibraryUnitSpy.h"
#include "effects/library/MR_MoogLpf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace wrapper_family_test
{

// The wrappers under test, each with a spy as its unit.
using SpyColorMe = MR_ColorMeWith<LibraryUnitSpy>;
using SpyCpx = MR_CpxWith<LibraryUnitSpy>;
using SpyDiodeClipper = MR_DiodeClipperWith<LibraryUnitSpy>;
using SpyDistApf = MR_DistApfWith<LibraryUnitSpy>;
using SpyDistoPwm2 = MR_DistoPwm2With<LibraryUnitSpy>;
using SpyMoogLpf = MR_MoogLpfWith<LibraryUnitSpy>;
using SpyRorevizov = MR_RorevizovWith<LibraryUnitSpy>;

/// One parameter buffer of 64 values with its varies flag.
struct Param
{
    // One block's worth of values. A wrapper reads them together with the flag, so a test that
    // writes v directly must keep varies in step.
    float v[64];
    int64_t varies = 0;
    explicit Param (float x = 0.5f) { set (x); }
    void set (float x)
    {
        for (float& e : v)
            e = x;
        // Clears the flag so that a buffer which was ramped earlier counts as constant again.
        varies = 0;
    }
    // Divides by 63, not 64, so that both ends are hit: v[0] is a and v[63] is b. With ramp (0.1,
    // 0.9) each step is 0.8 / 63, about 0.0127.
    void ramp (float a, float b)
    {
        for (int i = 0; i < 64; ++i)
            v[i] = a + (b - a) * (float) i / 63.0f;
        varies = 1;
    }
};

/// Calls a standard filter operation with F parameter pairs taken from `params`.
template <class W, class M, size_t... J>
void call_pairs (W& w, M method, float* l, float* r, std::vector<Param>& params, Param& dw, bool on, int64_t n,
                 std::index_sequence<J...>)
{
    // Turns one position of the argument list into a value. Even positions give a buffer and odd
    // ones its flag, so J = 4 is params[2].v and J = 5 is params[2].varies. The position travels
    // as a type because the two branches return different types, which needs if constexpr.
    auto element = [&params] (auto j) {
        constexpr size_t index = decltype (j)::value;
        if constexpr (index % 2 == 0)
            return (float*) params[index / 2].v;
        else
            return params[index / 2].varies;
    };
    (w.*method) (l, r, element (std::integral_constant<size_t, J>())..., dw.v, dw.varies, on, n);
}

// F is given by the caller, W and M are deduced. `params` must hold at least F entries, since the
// indexing is unchecked; F must also match the method's signature or the call does not compile.
template <int F, class W, class M>
void call_standard (W& w, M method, float* l, float* r, std::vector<Param>& params, Param& dw, bool on, int64_t n)
{
    // Two arguments per parameter, so F = 3 expands positions 0 to 5.
    call_pairs (w, method, l, r, params, dw, on, n, std::make_index_sequence<2 * F>());
}

/// A block of constant ones on both channels.
struct Ones
{
    // The length of 64 equals that of Param, so one index serves samples and parameter values
    // alike. The wrappers work in place: after a run these vectors hold the output, and a test
    // must refill them before the next block.
    std::vector<float> l = std::vector<float> (64, 1.0f), r = std::vector<float> (64, 1.0f);
    void fill (float x)
    {
        std::fill (l.begin(), l.end(), x);
        std::fill (r.begin(), r.end(), x);
    }
};

// SpyDistApf, the model wrapper, in one call.
struct Apf
{
    // A new wrapper per test matters: its on/off level starts at 0 and it has sent no parameter
    // yet, and both states carry over from block to block.
    SpyDistApf w { 44100.0 };
    std::vector<Param> p = std::vector<Param> (3);
    Param dw { 1.0f };
    // n may be at most 64 here, the length of the buffers in Ones; the test with 130 samples
    // brings its own.
    void run (Ones& b, bool on, int n = 64) { call_standard<3> (w, &SpyDistApf::filter_DistApf, b.l.data(), b.r.data(), p, dw, on, n); }
};

TEST (WrapperFamily, FreshWrapperSendsEveryParameterAndFadesInByHalfAPercentPerSample)
{
    Apf a;
    a.dw.set (0.5f); // output = processed + input: with a pass-through unit 1 + g per sample
    Ones b;
    a.run (b, true);
    // Nothing was sent before, so each of the three parameters counts as changed even though it is
    // constant.
    ASSERT_EQ (a.w.unit->last_event_count, 3);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (a.w.unit->last_events[k].evt.param.index, k);
        EXPECT_EQ (a.w.unit->last_events[k].timestamp, 0);
        EXPECT_FLOAT_EQ (a.w.unit->last_events[k].evt.param.val, 0.5f);
    }
    // The first sample already carries 0.005, so it reads 1.005 and the last one of this block
    // 1.32.
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (b.l[(size_t) i], 1.0f + 0.005f * (float) (i + 1), 1e-5f) << i;
    // 200 samples after the start the processed signal is full: 1 + 1.
    for (int k = 0; k < 3; ++k)
    {
        // With these three blocks 256 samples have run, more than the 200 the fade needs, so the
        // level sits at its cap of 1.
        b.fill (1.0f);
        a.run (b, true);
    }
    EXPECT_FLOAT_EQ (a.w.on_off_level, 1.0f);
    EXPECT_FLOAT_EQ (b.l[63], 2.0f);
    // The fourth block sent nothing: the values did not change.
    EXPECT_EQ (a.w.unit->last_event_count, 0);
}

TEST (WrapperFamily, OffFromTheStartPassesTheBlockAndNeverRunsTheUnit)
{
    Apf a;
    Ones b;
    b.fill (0.3f);
    for (int k = 0; k < 5; ++k)
        a.run (b, false);
    EXPECT_EQ (a.w.unit->process_count, 0);
    EXPECT_EQ (b.l, std::vector<float> (64, 0.3f));
    EXPECT_EQ (a.w.on_off_level, 0.0f);
}

TEST (WrapperFamily, SwitchedOffItCrossfadesToTheInputAndStopsTheUnitAtZero)
{
    Apf a;
    a.dw.set (0.5f);
    Ones b;
    // Four blocks bring the level to 1. The refill after each one matters because the output, up
    // to 2, would otherwise become the next input.
    for (int k = 0; k < 4; ++k)
        a.run (b, true), b.fill (1.0f);
    ASSERT_FLOAT_EQ (a.w.on_off_level, 1.0f);
    // Taken before switching off, so that the counts below measure the fade-out alone.
    const int runs = a.w.unit->process_count;
    std::vector<float> out;
    // The fade-out takes 200 samples and the fourth block covers samples 192 to 255, so 0 is
    // reached within it and its remainder is plain input.
    for (int k = 0; k < 4; ++k)
    {
        b.fill (1.0f);
        a.run (b, false);
        out.insert (out.end(), b.l.begin(), b.l.end());
    }
    // Level 1, 0.995, ... : out = 1 + g.
    for (int i = 0; i < 200; ++i)
        ASSERT_NEAR (out[(size_t) i], 1.0f + std::max (0.0f, 1.0f - 0.005f * (float) i), 1e-4f) << i;
    EXPECT_EQ (a.w.on_off_level, 0.0f);
    // The unit ran in the four fading blocks (the level reached 0 inside the fourth) and no more.
    EXPECT_EQ (a.w.unit->process_count, runs + 4);
    // This block starts at level 0 with the switch off, so the unit is skipped altogether.
    a.run (b, false);
    EXPECT_EQ (a.w.unit->process_count, runs + 4);
}

TEST (WrapperFamily, ReversedFadeContinuesFromTheLevelReached)
{
    Apf a;
    Ones b;
    a.run (b, true, 40);  // 0.005 + 40 x 0.005 = 0.205
    a.run (b, false, 20); // 0.105
    EXPECT_NEAR (a.w.on_off_level, 0.105f, 1e-5f);
    // At half wet both the dry and the processed gain are 1, so the output reads 1 + level and
    // shows the fade directly.
    a.dw.set (0.5f);
    b.fill (1.0f);
    // The first sample uses 0.105 itself. The jump to 0.005 belongs to a start from level 0; a
    // fade reversed midway must show no step.
    a.run (b, true, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (b.l[(size_t) i], 1.0f + 0.105f + 0.005f * (float) i, 1e-4f);
}

TEST (WrapperFamily, DryWetLawAndItsGates)
{
    // At 0.25 the sum is 1 x 0.5 + 1 x 1 = 1.5, at 0.75 it is 1 x 1 + 1 x 0.5 = 1.5. Values
    // outside 0..1 are held to the nearer end, and NaN counts as 0, so the unit stays idle for it.
    struct Case
    {
        float dw;
        float expected; // processed x min(1, 2w) + input x min(1, 2 - 2w), both 1
        bool unit_runs;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = { { 0.0f, 1.0f, false }, { 0.25f, 1.5f, true }, { 0.5f, 2.0f, true }, { 0.75f, 1.5f, true },
                           { 1.0f, 1.0f, true },  { 1.5f, 1.0f, true },  { -0.5f, 1.0f, false }, { nan, 1.0f, false } };
    for (const Case& c : cases)
    {
        Apf a;
        a.dw.set (c.dw);
        Ones b;
        // Each case gets 256 samples, enough to finish the 200-sample fade, so the last sample
        // shows the dry/wet law alone.
        for (int k = 0; k < 4; ++k)
            b.fill (1.0f), a.run (b, true);
        EXPECT_NEAR (b.l[63], c.expected, 1e-5f) << c.dw;
        EXPECT_EQ (a.w.unit->process_count > 0, c.unit_runs) << c.dw;
        // Dry/wet 0: the level still jumped to 0.005 at the first block and stayed there.
        if (! c.unit_runs)
        {
            EXPECT_FLOAT_EQ (a.w.on_off_level, 0.005f) << c.dw;
        }
    }
}

TEST (WrapperFamily, VaryingDryWetIsReadPerSample)
{
    Apf a;
    Ones b;
    for (int k = 0; k < 4; ++k)
        b.fill (1.0f), a.run (b, true);
    // The level is already 1 here, so the ramp is the sole cause of change. At i = 21 the value is
    // 1/3 and the output 2/3 + 1 = 1.667.
    a.dw.ramp (0.0f, 1.0f);
    b.fill (1.0f);
    a.run (b, true);
    for (int i = 0; i < 64; ++i)
    {
        const float x = a.dw.v[i];
        ASSERT_NEAR (b.l[(size_t) i], std::min (1.0f, 2 * x) + std::min (1.0f, 2 - 2 * x), 1e-5f) << i;
    }
}

TEST (WrapperFamily, ConstantParametersAreSentOnceVaryingOnesEveryBlockValuesUnchanged)
{
    Apf a;
    Ones b;
    // This block uses up the initial sending of all three parameters, so the counts below show
    // changes only.
    a.run (b, true);
    a.p[1].ramp (0.1f, 0.9f);
    a.p[2].set (1.5f); // outside 0..1: forwarded as it is
    for (int k = 0; k < 3; ++k)
    {
        a.run (b, true);
        // In the first pass parameter 1 varies and parameter 2 went from 0.5 to 1.5, giving two
        // events. Afterwards parameter 2 is constant at the value already sent, and just the
        // varying one is left.
        const int expected = k == 0 ? 2 : 1;
        ASSERT_EQ (a.w.unit->last_event_count, expected) << k;
        EXPECT_EQ (a.w.unit->last_events[0].evt.param.index, 1);
        EXPECT_FLOAT_EQ (a.w.unit->last_events[0].evt.param.val, 0.1f); // the block-start value
        if (k == 0)
        {
            EXPECT_FLOAT_EQ (a.w.unit->last_events[1].evt.param.val, 1.5f);
        }
    }
    EXPECT_FLOAT_EQ (a.w.last_sent[2], 1.5f);
}

TEST (WrapperFamily, BlocksOfZeroChangeNothingLongBlocksRunInPieces)
{
    Apf a;
    Ones b;
    // An empty block must not even make the first jump to 0.005, or the fade would start before
    // any sound.
    a.run (b, true, 0);
    EXPECT_EQ (a.w.on_off_level, 0.0f);
    EXPECT_EQ (a.w.unit->process_count, 0);
    // 130 samples split into 64 + 64 + 2, hence three runs of the unit and a last piece of 2
    // samples. The fade has to run on across the pieces: the final sample reads 1 + 130 x 0.005 =
    // 1.65.
    std::vector<float> l (130, 1.0f), r (130, 1.0f);
    a.dw.set (0.5f);
    call_standard<3> (a.w, &SpyDistApf::filter_DistApf, l.data(), r.data(), a.p, a.dw, true, 130);
    EXPECT_EQ (a.w.unit->process_count, 3);
    EXPECT_EQ (a.w.unit->last_block_samples, 2);
    for (int i = 0; i < 130; ++i)
        ASSERT_NEAR (l[(size_t) i], 1.0f + std::min (1.0f, 0.005f * (float) (i + 1)), 1e-4f) << i;
}

TEST (WrapperFamily, RowsForwardTheirCountOfParameters)
{
    Ones b;
    {
        SpyDistoPwm2 w (44100.0);
        std::vector<Param> p (3);
        Param dw (1.0f);
        call_standard<3> (w, &SpyDistoPwm2::filter_DistoPwm2, b.l.data(), b.r.data(), p, dw, true, 64);
        // The unit has 18 parameters but the method takes three, so the other 15 get no event.
        EXPECT_EQ (w.unit->param_count, 18);
        EXPECT_EQ (w.unit->last_event_count, 3);
        EXPECT_DOUBLE_EQ (w.unit->param_target (3), 0.0); // never sent: the unit's own default
    }
    {
        // The comb resonator's own unit: the 26 sent parameters take their values, voices 4..7
        // (parameters 26..45) keep the unit's defaults.
        MR_HyperComb w (44100.0);
        // Held by reference: the same object is read before the call for the defaults and after it
        // for the new targets.
        const vad::pi::ParamStateSet& states = w.unit->use_state_set();
        ASSERT_EQ (states.get_nbr_param(), 46);
        std::vector<double> defaults;
        for (int i = 0; i < 46; ++i)
            defaults.push_back (states.get_val_tgt (i));
        std::vector<Param> p;
        // A different value for each index, from 0.1 to 0.85, so that a swapped or shifted
        // parameter would show up.
        for (int i = 0; i < 26; ++i)
            p.emplace_back (0.1f + 0.03f * (float) i);
        Param dw (1.0f);
        call_standard<26> (w, &MR_HyperComb::filter_HyperComb, b.l.data(), b.r.data(), p, dw, true, 64);
        for (int i = 0; i < 26; ++i)
            EXPECT_NEAR (states.get_val_tgt (i), 0.1 + 0.03 * i, 1e-6) << i;
        for (int i = 26; i < 46; ++i)
            EXPECT_EQ (states.get_val_tgt (i), defaults[(size_t) i]) << i;
    }
    {
        SpyColorMe w (44100.0);
        std::vector<Param> p (14);
        Param dw (1.0f);
        call_standard<14> (w, &SpyColorMe::filter_ColorMe, b.l.data(), b.r.data(), p, dw, true, 64);
        EXPECT_EQ (w.unit->last_event_count, 14);
    }
}

TEST (WrapperFamily, CompexGainModeSmoothsTheGainAndLeavesTheUnitAlone)
{
    SpyCpx w (44100.0);
    Param gain (1.0f), dw (1.0f);
    Ones b;
    // Gain 1: +36 dB reached linearly over 441 samples.
    std::vector<float> out;
    // Eight blocks are 512 samples, so the 441-sample glide has finished before the last sample is
    // checked.
    for (int k = 0; k < 8; ++k)
    {
        b.fill (1.0f);
        w.filter_Gain (b.l.data(), b.r.data(), gain.v, 0, 0.0f, dw.v, 0, true, 64);
        out.insert (out.end(), b.l.begin(), b.l.end());
    }
    EXPECT_EQ (w.unit->process_count, 0);
    // 36 dB is a factor of about 63.1, so the gain rises by roughly 62.1 / 441 = 0.141 per sample.
    const float top = juce::Decibels::decibelsToGain (36.0f);
    const float step = (top - 1.0f) / 441.0f;
    for (int i = 200; i < 441; ++i) // past the on/off fade-in: the smoother alone
        ASSERT_NEAR (out[(size_t) i], 1.0f + step * (float) (i + 1), 1e-3f) << i;
    EXPECT_NEAR (out.back(), top, 1e-3f);
    // Gain 0.5 is 0 dB; the compressor block afterwards shares the on/off level and runs the unit.
    gain.set (0.5f);
    // Again 512 samples, this time for the gain to glide back from +36 dB to 0 dB.
    for (int k = 0; k < 8; ++k)
        b.fill (1.0f), w.filter_Gain (b.l.data(), b.r.data(), gain.v, 0, 0.0f, dw.v, 0, true, 64);
    EXPECT_NEAR (b.l[63], 1.0f, 1e-4f);
    std::vector<Param> p (7);
    b.fill (0.7f);
    call_standard<7> (w, &SpyCpx::filter_Compex, b.l.data(), b.r.data(), p, dw, true, 64);
    EXPECT_EQ (w.unit->process_count, 1);
    // The gain mode sent no parameters, so this first compressor block still owes all seven.
    EXPECT_EQ (w.unit->last_event_count, 7);
    EXPECT_FLOAT_EQ (b.l[5], 0.7f);
}

TEST (WrapperFamily, DiodeClipperClampsItsInputAndAppliesLevel)
{
    // The input is held to -1..1 before the unit and the level to 0..1: 3 becomes 1, 0.5 at level
    // 0.5 gives 0.25, and level 2 leaves 0.4 as it is. A NaN input turns into 0 and so cannot stay
    // in the unit's state.
    struct Case
    {
        float in;
        float level;
        float expected;
    };
    const Case cases[] = { { 3.0f, 1.0f, 1.0f }, { -3.0f, 1.0f, -1.0f }, { 0.5f, 0.5f, 0.25f }, { 2.0f, 0.0f, 0.0f },
                           { 0.4f, 2.0f, 0.4f }, { std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f } };
    for (const Case& c : cases)
    {
        SpyDiodeClipper w (44100.0);
        std::vector<Param> p (4);
        Param level (c.level), dw (1.0f);
        Ones b;
        // Fully wet and past the fade after 256 samples, so the last sample contains no dry input
        // that would hide the clamp.
        for (int k = 0; k < 4; ++k)
        {
            b.fill (c.in);
            w.filter_DiodeClipper (b.l.data(), b.r.data(), p[0].v, 0, p[1].v, 0, p[2].v, 0, p[3].v, 0, level.v, 0,
                                   dw.v, 0, true, 64);
        }
        EXPECT_FLOAT_EQ (b.l[63], c.expected) << c.in << " " << c.level;
        EXPECT_FLOAT_EQ (b.r[63], c.expected);
    }
    // A varying level scales each sample by its own value.
    SpyDiodeClipper w (44100.0);
    std::vector<Param> p (4);
    Param level, dw (1.0f);
    level.ramp (0.0f, 1.0f);
    Ones b;
    for (int k = 0; k < 5; ++k)
    {
        b.fill (0.5f);
        // The flag 1 after level.v makes the wrapper read the whole level buffer; the other
        // parameters are passed as constant.
        w.filter_DiodeClipper (b.l.data(), b.r.data(), p[0].v, 0, p[1].v, 0, p[2].v, 0, p[3].v, 0, level.v, 1, dw.v,
                               0, true, 64);
    }
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (b.l[(size_t) i], 0.5f * level.v[i], 1e-6f);
}

TEST (WrapperFamily, RorevizovResetsOnReactivationAndTakesTheSlotClear)
{
    SpyRorevizov w (44100.0);
    // Construction accounts for one reset, so the counts below start from 1.
    EXPECT_EQ (w.unit->reset_count, 1);
    std::vector<Param> p (20);
    Param dw (1.0f);
    Ones b;
    call_standard<20> (w, &SpyRorevizov::filter_Rorevizov, b.l.data(), b.r.data(), p, dw, true, 64);
    EXPECT_EQ (w.unit->reset_count, 2); // switched on from level 0
    // Blocks that continue an active effect must not reset the unit, as that would cut its sound
    // at each block border.
    for (int k = 0; k < 4; ++k)
        call_standard<20> (w, &SpyRorevizov::filter_Rorevizov, b.l.data(), b.r.data(), p, dw, true, 64);
    EXPECT_EQ (w.unit->reset_count, 2);
    // 256 samples with the switch off take the level from 1 to 0. The next activation counts as a
    // new start because the level is back at 0.
    for (int k = 0; k < 4; ++k)
        call_standard<20> (w, &SpyRorevizov::filter_Rorevizov, b.l.data(), b.r.data(), p, dw, false, 64);
    ASSERT_EQ (w.on_off_level, 0.0f);
    call_standard<20> (w, &SpyRorevizov::filter_Rorevizov, b.l.data(), b.r.data(), p, dw, true, 64);
    EXPECT_EQ (w.unit->reset_count, 3);
    const float level = w.on_off_level;
    const float sent = w.last_sent[4];
    // Clearing reaches the unit but leaves the fade level (0.32 after one block) and the record of
    // sent values alone, so the sound does not fade in again and parameters are not resent.
    w.clear_buffers();
    EXPECT_EQ (w.unit->clear_count, 1);
    EXPECT_EQ (w.on_off_level, level);
    EXPECT_EQ (w.last_sent[4], sent);
}

// ---------------------------------------------------------------- the ladder wrapper
struct Moog
{
    SpyMoogLpf w { 44100.0 };
    // Fields without a value start at Param's 0.5. The switches are set to 1 on purpose, so that a
    // test can tell when the wrapper does not pass them on.
    Param variant, cutoff { 0.5f }, reso, gcomp, scEna { 1.0f }, scAmp, selfEna { 1.0f }, selfAmp { 1.0f }, selfLpf,
        env { 1.0f }, dw { 1.0f };
    bool lin = false;
    void run (Ones& b, int mode, bool on, int n = 64)
    {
        // The order is positional: mode first, then ten buffer and flag pairs, then lin, and
        // dry/wet last. Swapping two pairs would still compile.
        w.filter_MoogLpf (b.l.data(), b.r.data(), mode, variant.v, variant.varies, cutoff.v, cutoff.varies, reso.v,
                          reso.varies, gcomp.v, gcomp.varies, scEna.v, scEna.varies, scAmp.v, scAmp.varies, selfEna.v,
                          selfEna.varies, selfAmp.v, selfAmp.varies, selfLpf.v, selfLpf.varies, env.v, env.varies, lin,
                          dw.v, dw.varies, on, n);
    }
    // Looks through the events of the last block only and returns the first match. A parameter
    // that did not change has no event there, so use it after a first block or a change.
    float sent (int index) const
    {
        for (int k = 0; k < w.unit->last_event_count; ++k)
            if (w.unit->last_events[k].evt.param.index == index)
                return w.unit->last_events[k].evt.param.val;
        // Lies far outside the parameter values used here, so a missing event fails the comparison
        // instead of passing as 0.
        return -100.0f;
    }
};

TEST (MoogWrapper, CutoffCurveAndLinAndHeldSwitches)
{
    EXPECT_FLOAT_EQ (MR_MoogLpf::map_cutoff (0.5f), 0.65715f);
    EXPECT_FLOAT_EQ (MR_MoogLpf::map_cutoff (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (MR_MoogLpf::map_cutoff (2.0f), 0.94398f);
    EXPECT_FLOAT_EQ (MR_MoogLpf::map_cutoff (-1.0f), 0.0f);
    EXPECT_FLOAT_EQ (MR_MoogLpf::map_cutoff (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Halfway between two neighbouring points of the curve the result is their mean, 0.65846,
    // which shows linear interpolation.
    EXPECT_NEAR (MR_MoogLpf::map_cutoff (0.505f), 0.5 * (0.65715 + 0.65977), 1e-6);
    Moog m;
    Ones b;
    m.run (b, 0, true);
    EXPECT_FLOAT_EQ (m.sent (2), 0.65715f);
    EXPECT_FLOAT_EQ (m.sent (0), 0.0f);
    EXPECT_FLOAT_EQ (m.sent (5), 0.0f); // "SideCH ENA" at 1 has no effect
    // Parameters 7 and 8 arrive as 0 although selfEna and selfAmp are passed as 1.
    EXPECT_FLOAT_EQ (m.sent (7), 0.0f);
    EXPECT_FLOAT_EQ (m.sent (8), 0.0f);
    EXPECT_FLOAT_EQ (m.scEna.v[0], 1.0f); // the caller's buffers are read, not written
    // A second, fresh wrapper sends its whole set of parameters again. With lin on, the cutoff
    // skips the curve and stays 0.5; mode 3 is sent as 3 / 9.
    Moog l;
    l.lin = true;
    l.run (b, 3, true);
    EXPECT_FLOAT_EQ (l.sent (2), 0.5f);
    EXPECT_FLOAT_EQ (l.sent (0), 3.0f / 9.0f);
}

TEST (MoogWrapper, CutoffJumpSendsACatchUpEventAtTheLastSample)
{
    Moog m;
    Ones b;
    m.cutoff.set (0.0f);
    m.run (b, 0, true);
    // Start and end of this block lie at opposite ends of the curve, a large enough move to need a
    // second event.
    m.cutoff.ramp (0.0f, 1.0f);
    b.fill (1.0f);
    m.run (b, 0, true);
    int count = 0;
    for (int k = 0; k < m.w.unit->last_event_count; ++k)
    {
        const auto& e = m.w.unit->last_events[k];
        if (e.evt.param.index != 2)
            continue;
        // The first event carries the block-start value at sample 0, the second the mapped end
        // value at sample 63.
        EXPECT_EQ (e.timestamp, count == 0 ? 0 : 63);
        EXPECT_FLOAT_EQ (e.evt.param.val, count == 0 ? 0.0f : 0.94398f);
        ++count;
    }
    EXPECT_EQ (count, 2);
    // The record keeps the block-start value, not the 0.94398 of the catch-up event.
    EXPECT_EQ (m.w.last_sent[2], 0.0f);
    // The same move without variation within a block: one event.
    Moog s;
    s.cutoff.set (0.0f);
    s.run (b, 0, true);
    s.cutoff.set (1.0f);
    s.run (b, 0, true);
    EXPECT_EQ (s.w.unit->last_event_count, 1);
}

TEST (MoogWrapper, UnitSeesTwoPercentAndOutputIsScaledBack)
{
    Moog m;
    Ones b;
    for (int k = 0; k < 5; ++k)
        b.fill (1.0f), m.run (b, 0, true);
    // The input 1 reaches the unit as 0.02, and the output is multiplied by 50 to come back to 1.
    // The pass-through spy makes both factors visible.
    EXPECT_FLOAT_EQ (m.w.unit_in[0][10], 0.02f);
    EXPECT_NEAR (b.l[10], 1.0f, 1e-5f);
}

TEST (MoogWrapper, FirstBlockFadesInAndAModeChangeFadesOutThenIn)
{
    Moog m;
    m.dw.set (1.0f);
    Ones b;
    std::vector<float> out;
    for (int k = 0; k < 6; ++k)
    {
        b.fill (1.0f);
        // Blocks 0 to 3 use mode 0 and blocks 4 and 5 use mode 5, so the change falls on sample
        // 256, when the on/off fade is long over.
        m.run (b, k < 4 ? 0 : 5, true);
        out.insert (out.end(), b.l.begin(), b.l.end());
    }
    // Block 0: on/off fade g_i = 0.005 (i + 1) times the mode fade-in (i + 1) / 64; dry/wet 1.
    for (int i = 0; i < 64; ++i)
    {
        // At i = 31 the level is 0.16 and the mode fade 0.5: 0.84 dry + 0.08 wet = 0.92. At i = 63
        // the mode fade is complete and the sum is 1 again.
        const float g = 0.005f * (float) (i + 1);
        ASSERT_NEAR (out[(size_t) i], (1.0f - g) + g * (float) (i + 1) / 64.0f, 1e-4f) << i;
    }
    // Block 4: mode 0 -> 5, faded out in mode 0 (the last sample 0); block 5 fades in, in mode 5.
    for (int i = 0; i < 64; ++i)
    {
        // Fully wet, the output equals the mode fade: 63/64 down to 0, then 1/64 up to 1. The new
        // mode thus takes over at silence, where its jump cannot be heard.
        ASSERT_NEAR (out[(size_t) (256 + i)], 1.0f - (float) (i + 1) / 64.0f, 1e-4f) << i;
        ASSERT_NEAR (out[(size_t) (320 + i)], (float) (i + 1) / 64.0f, 1e-4f) << i;
    }
    EXPECT_EQ (m.w.last_mode, 5);
    EXPECT_FLOAT_EQ (m.w.last_sent[0], 5.0f / 9.0f);
}

TEST (MoogWrapper, ModeChangedWhileBypassedIsAdoptedAtOnceAndTheBlockPasses)
{
    Moog m;
    Ones b;
    for (int k = 0; k < 5; ++k)
        b.fill (1.0f), m.run (b, 0, true);
    for (int k = 0; k < 5; ++k)
        b.fill (1.0f), m.run (b, 0, false);
    ASSERT_EQ (m.w.on_off_level, 0.0f);
    b.fill (0.3f);
    m.run (b, 2, false);
    EXPECT_EQ (b.l, std::vector<float> (64, 0.3f));
    // With the effect inaudible there is nothing to fade out, so the new mode is taken without the
    // extra block.
    EXPECT_EQ (m.w.last_mode, 2);
    // The pending flag makes the next audible block rise from silence in the new mode.
    EXPECT_TRUE (m.w.fade_in_pending);
    // Dry/wet 0 holds the block the same way.
    m.dw.set (0.0f);
    m.run (b, 4, true);
    EXPECT_EQ (b.l, std::vector<float> (64, 0.3f));
    EXPECT_EQ (m.w.last_mode, 4);
}

TEST (MoogWrapper, ChangeMeetingAPendingFadeInKeepsTheDryPartAtHalfWet)
{
    Moog m;
    m.dw.set (0.5f);
    Ones b;
    for (int k = 0; k < 5; ++k)
        b.fill (1.0f), m.run (b, 0, true);
    // This block still runs in mode 0 and ends silent, leaving the fade-in of mode 1 pending.
    m.run (b, 1, true); // fades out
    ASSERT_TRUE (m.w.fade_in_pending);
    const int runs = m.w.unit->process_count;
    b.fill (1.0f);
    // The wet part is already silent, so mode 2 replaces mode 1 without another fade-out. The
    // fade-in stays pending and moves to the next block.
    m.run (b, 2, true); // meets the pending fade-in: adopted at once, wet silent
    EXPECT_EQ (m.w.unit->process_count, runs);
    for (int i = 0; i < 64; ++i)
        ASSERT_FLOAT_EQ (b.l[(size_t) i], 1.0f); // dry at gain 1, wet 0
    EXPECT_EQ (m.w.last_mode, 2);
    EXPECT_TRUE (m.w.fade_in_pending);
}

TEST (MoogWrapper, EnvelopeModeScalesWithoutRunningTheUnit)
{
    Moog m;
    m.env.set (0.5f);
    Ones b;
    // Mode 10 multiplies the input by the env buffer, so 1 becomes 0.5 while the ladder unit stays
    // idle.
    for (int k = 0; k < 5; ++k)
        b.fill (1.0f), m.run (b, 10, true);
    EXPECT_EQ (m.w.unit->process_count, 0);
    EXPECT_FLOAT_EQ (b.l[20], 0.5f);
    // A NaN envelope counts as 0 and silences the block instead of spreading NaN to the output.
    m.env.set (std::numeric_limits<float>::quiet_NaN());
    b.fill (1.0f);
    m.run (b, 10, true);
    EXPECT_FLOAT_EQ (b.l[20], 0.0f);
    // Modes outside 0..10 are held to the range.
    b.fill (1.0f);
    m.env.set (1.0f);
    m.run (b, 99, true);
    EXPECT_EQ (m.w.last_mode, 10);
}

} // namespace wrapper_family_test
