// The SSE forms (ladders and 4x samplers with channels in lanes) against the one-channel forms.

#include "LadderUnitRunner.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/halfband/Oversampler4x.h"
#include "dsp/iir/Biquad.h"
#include "units/moog1/FltWrap.h"
#include "units/moog1/LadderKernel.h"
#include "units/moog1/MoogLpfTables.h"
#include "units/moog1/Oversampler4xLanes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ladder_lanes_test
{

using ladder_unit_runner::LadderRunner;
using ladder_unit_runner::noise;
using ladder_unit_runner::Signal;
using P = vad::pi::moog1::MoogLpfDesc;

// Runs two ladders in lanes 0 and 1 of a single kernel and two reference ladders through their
// one-channel calls, then demands bit-equal results for each sample. TAPS takes priority over MOD
// when the reference call is picked and that call takes the pitch signal, so a TAPS instantiation
// needs MOD set as well.
template <typename FLT, bool MOD, bool TAPS>
void check_kernel_lanes_match_scalar()
{
    using Kernel = vad::dsp::va::LadderKernel<4>;
    // a and b only lend their data to the kernel, while ref_a and ref_b do their own processing.
    // Each pair must get the same init and settings or the exact comparison is meaningless.
    FLT a, b, ref_a, ref_b;
    const float rate = 176400;
    // The limits keep the proportions that reference_chain uses: for a 44100 Hz base rate, 4 x
    // 44100 = 176400 and 0.6 x 44100 = 26460.
    a.init(rate, 26460, 0.125f);
    b.init(rate, 26460, 0.125f);
    ref_a.init(rate, 26460, 0.125f);
    ref_b.init(rate, 26460, 0.125f);
    // Different settings per lane: each lane carries its own coefficients.
    a.set_param(1200, 0.7f, 0.3f);
    ref_a.set_param(1200, 0.7f, 0.3f);
    b.set_param(9000, 1.4f, 1.0f);
    ref_b.set_param(9000, 1.4f, 1.0f);
    const int n = 4000;
    const Signal xa = noise(n, 1.0f, 1), xb = noise(n, 0.05f, 2);
    const Signal pa = noise(n, 2.0f, 3), pb = noise(n, 0.5f, 4);
    vad::dsp::va::MoogLadderDAngeloData *ptr[2] = {a.use_data(), b.use_data()};
    // The kernel is loaded once, before the loop, so the changes made by set_param have to be
    // turned into coefficients first.
    ptr[0]->update_coefs_if_dirty();
    ptr[1]->update_coefs_if_dirty();
    Kernel kern;
    kern.load(ptr, 2);
    for (int i = 0; i < n; ++i)
    {
        // The two upper lanes get zero input, which lets the loop check that an unused lane stays
        // silent.
        const __m128 x = _mm_setr_ps(xa[size_t(i)], xb[size_t(i)], 0, 0);
        const __m128 p = _mm_setr_ps(pa[size_t(i)], pb[size_t(i)], 0, 0);
        __m128 taps[4];
        const __m128 y = kern.step<vad::dsp::shape::WsSqLin, typename FLT::Shaper, MOD, TAPS>(x, p, taps);
        alignas(16) float yv[4];
        _mm_store_ps(yv, y);
        // Filled and compared only in the TAPS branch; the other branches look at the final output
        // alone.
        float ta[4], tb[4];
        float ya, yb;
        if constexpr (TAPS)
        {
            ya = ref_a.process_sample_pitch_mod(xa[size_t(i)], pa[size_t(i)], ta);
            yb = ref_b.process_sample_pitch_mod(xb[size_t(i)], pb[size_t(i)], tb);
            for (int t = 0; t < 4; ++t)
            {
                alignas(16) float tv[4];
                _mm_store_ps(tv, taps[t]);
                ASSERT_EQ(tv[0], ta[t]) << i;
                ASSERT_EQ(tv[1], tb[t]) << i;
            }
        }
        else if constexpr (MOD)
        {
            // Blocks of one sample keep the reference in step with the kernel, so a mismatch is
            // reported at the first sample where it occurs.
            ref_a.process_block_pitch_mod(&ya, &xa[size_t(i)], &pa[size_t(i)], 1);
            ref_b.process_block_pitch_mod(&yb, &xb[size_t(i)], &pb[size_t(i)], 1);
        }
        else
        {
            ref_a.process_block(&ya, &xa[size_t(i)], 1);
            ref_b.process_block(&yb, &xb[size_t(i)], 1);
        }
        ASSERT_EQ(yv[0], ya) << i;
        ASSERT_EQ(yv[1], yb) << i;
        ASSERT_EQ(yv[2], 0.0f);
    }
    // Writes the lane state back into a and b. The checks below then compare the integrators of
    // lane 0 and the predictor state of lane 1 with the references, so a state error shows even if
    // the outputs agreed.
    kern.store(ptr, 2);
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ(a.integ[s], ref_a.integ[s]);
        EXPECT_EQ(b.pred_state[s], ref_b.pred_state[s]);
    }
}

// The ladder types of the three variants with their feedback shaper named.
template <typename WSF>
struct LanesLadder : vad::dsp::va::MoogLadderDAngelo<4, vad::dsp::shape::WsSqLin, WSF>
{
    using Shaper = WSF;
};

TEST(LadderLanes, KernelLanesGiveTheOneLadderResult)
{
    using Std = LanesLadder<vad::dsp::shape::WsBypass>;
    using Quant = LanesLadder<vad::dsp::shape::WsBitcrush<std::ratio<2, 1>, false>>;
    using Flip = LanesLadder<vad::dsp::shape::WsNegCond<std::ratio<1, 4>, std::ratio<1, 2>>>;
    // The plain shaper covers the three usable flag pairs: fixed pitch, modulated, and modulated
    // with taps. The other two shapers each run with taps and with one of the forms without taps.
    check_kernel_lanes_match_scalar<Std, false, false>();
    check_kernel_lanes_match_scalar<Std, true, false>();
    check_kernel_lanes_match_scalar<Std, true, true>();
    check_kernel_lanes_match_scalar<Quant, true, true>();
    check_kernel_lanes_match_scalar<Quant, false, false>();
    check_kernel_lanes_match_scalar<Flip, true, true>();
    check_kernel_lanes_match_scalar<Flip, true, false>();
}

TEST(LadderLanes, SamplerLanesGiveTheOneChannelSamplers)
{
    // The array lengths must match the <3, 8> template arguments of the samplers, and both the
    // lane and one-channel versions take the same coefficients.
    double c42[3], c21[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c42, 3, 0.255);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c21, 8, 0.01);
    vad::pi::moog1::Upsampler4xLanes<3, 8> up;
    vad::pi::moog1::Downsampler4xLanes<3, 8> down;
    up.set_coefs(c42, c21);
    down.set_coefs(c42, c21);
    vad::dsp::iir::Upsampler4xSimd<3, 8> up0, up1;
    vad::dsp::iir::Downsampler4xSimd<3, 8> down0, down1;
    for (auto *u : {&up0, &up1})
    {
        u->set_coefs(c42, c21);
    }
    for (auto *d : {&down0, &down1})
    {
        d->set_coefs(c42, c21);
    }
    const int n = 64;
    alignas(16) __m128 lanes[4 * n];
    // The samplers are not reset between blocks, so from the second block on the test also covers
    // the state carried over. Seeds 10 to 29 and 50 to 69 do not overlap, which gives the channels
    // different noise.
    for (int blk = 0; blk < 20; ++blk)
    {
        const Signal x0 = noise(n, 1.0f, unsigned(10 + blk)), x1 = noise(n, 0.3f, unsigned(50 + blk));
        Signal u0(4 * n), u1(4 * n);
        up.process_block(lanes, x0.data(), x1.data(), n);
        up0.process_block(u0.data(), x0.data(), n);
        up1.process_block(u1.data(), x1.data(), n);
        for (int i = 0; i < 4 * n; ++i)
        {
            alignas(16) float v[4];
            _mm_store_ps(v, lanes[i]);
            ASSERT_EQ(v[0], u0[size_t(i)]) << blk << " " << i;
            ASSERT_EQ(v[1], u1[size_t(i)]) << blk << " " << i;
            ASSERT_EQ(v[2], 0.0f);
        }
        // The one-channel down-samplers read u0 and u1, already proven equal to lanes 0 and 1
        // above, so a failure here points to the down-sampling step.
        Signal d0(n), d1(n), r0(n), r1(n);
        down.process_block(d0.data(), d1.data(), lanes, n);
        down0.process_block(r0.data(), u0.data(), n);
        down1.process_block(r1.data(), u1.data(), n);
        ASSERT_EQ(d0, r0) << blk;
        ASSERT_EQ(d1, r1) << blk;
    }
}

// The unit's signal path written with the one-channel parts: samplers, ladder through its
// interface, 3-sample hold before the down-sampler, DC blocker, mode mix.
struct FmSetting
{
    float self_amp = 0;   // octaves per unit of output (8 x the natural amplitude), 0 = off
    float self_lpf = 20480;
    const Signal *sc = nullptr;
    float sc_amp = 0;     // octaves per unit of side chain (8 x the natural amplitude)
};

// Renders one channel from freshly constructed filters, so a caller can only compare it with a
// unit run that also starts from silence. The float expressions keep a fixed order of operations
// because the callers compare the result exactly; an algebraically equal rewrite may change the
// last bit.
Signal reference_chain(const Signal &x, int mode, int variant, float fc, float reso, float gcomp, double rate,
                       const FmSetting &fm = FmSetting())
{
    double c42[3], c21[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c42, 3, 0.255);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c21, 8, 0.01);
    vad::dsp::iir::Upsampler4xSimd<3, 8> up;
    vad::dsp::iir::Downsampler4xSimd<3, 8> down;
    up.set_coefs(c42, c21);
    down.set_coefs(c42, c21);
    vad::pi::moog1::FltStd f_std;
    vad::pi::moog1::FltQuant f_quant;
    vad::pi::moog1::FltFlip f_flip;
    // Variant 1 picks the quantising ladder, 2 the flip ladder, and any other value the standard
    // one. The casts give the branches of the conditional a common pointer type.
    vad::pi::moog1::FltInterface *flt = (variant == 1) ? static_cast<vad::pi::moog1::FltInterface *>(&f_quant)
                                        : (variant == 2) ? static_cast<vad::pi::moog1::FltInterface *>(&f_flip)
                                                         : static_cast<vad::pi::moog1::FltInterface *>(&f_std);
    flt->init(float(4 * rate), 0.6f * float(rate), 0.125f);
    flt->set_param(fc, reso, gcomp);
    // DC blocker at 5 Hz, 4x rate, with the prewarp polynomial.
    const float m = 5.0f * (1.0f / (4.0f * float(rate)));
    // k approximates 1 / tan(pi m). At 48 kHz, m = 5 / 192000 and k is about 12223, which puts the
    // pole near 0.99984. Since b1 = -b0, the gain at DC is zero.
    const float k = (0.31830987f + m * m * (-1.0471976f - 0.86128545f * m * m)) * (1.0f / m);
    vad::dsp::iir::OnePole dc;
    dc.b0 = k * (1.0f / (1 + k));
    dc.b1 = -k * (1.0f / (1 + k));
    dc.a1 = (1 - k) * (1.0f / (1 + k));
    // Self-FM low-pass: two identical Butterworth sections from the prewarp polynomial.
    vad::dsp::iir::Biquad lpf[2];
    {
        const float ms = fm.self_lpf * (1.0f / (4.0f * float(rate)));
        const float ks = (0.31830987f + ms * ms * (-1.0471976f - 0.86128545f * ms * ms)) * (1.0f / ms);
        // inv_x normalises the section. The b terms sum to 4 inv_x and so does 1 + a1 + a2, hence
        // a gain of one at DC and slow feedback passes unscaled.
        const float inv_x = 1.0f / (ks * ks + 1.41421354f * ks + 1);
        for (auto &bq : lpf)
        {
            bq.b0 = inv_x;
            bq.b1 = 2 * inv_x;
            bq.b2 = inv_x;
            bq.a1 = 2 * (1 - ks * ks) * inv_x;
            bq.a2 = (ks * ks - 1.41421354f * ks + 1) * inv_x;
        }
    }
    Signal sc_os(4 * x.size(), 0.0f);
    // The side chain has its own up-sampler with the same coefficients as the audio path. It must
    // hold at least x.size() samples; a null pointer leaves sc_os at zero and skips the
    // modulation.
    if (fm.sc != nullptr)
    {
        vad::dsp::iir::Upsampler4xSimd<3, 8> up_sc;
        up_sc.set_coefs(c42, c21);
        up_sc.process_block(sc_os.data(), fm.sc->data(), int(x.size()));
    }
    // Mixing taps needs the per-sample call, and self-FM needs the previous output before the next
    // sample can be computed. Mode 0 without self-FM needs neither and goes through the block
    // calls.
    const bool per_sample = (mode != 0 || fm.self_amp != 0);
    float q = 0;
    const float *w = vad::pi::moog1::MoogLpfTables::_weight_table[mode];
    // Output i lands at held[i + 3] behind three zeros. With 1024 input samples held has 4099
    // entries and the down-sampler reads the first 4096, so the last three values are dropped.
    Signal os(4 * x.size()), held(4 * x.size() + 3, 0.0f), y(x.size());
    up.process_block(os.data(), x.data(), int(x.size()));
    for (size_t i = 0; i < os.size(); ++i)
    {
        float v;
        if (per_sample)
        {
            const float r = lpf[1].process_sample(lpf[0].process_sample(q * fm.self_amp));
            // Only the self-FM part is limited. A filtered value of 1.6 becomes 1, and the side
            // chain is then added on top without a limit.
            float pitch = std::min(std::max(r, -1.0f), 1.0f);
            if (fm.sc != nullptr)
            {
                pitch += sc_os[i] * fm.sc_amp;
            }
            float taps[4];
            const float tap4 = flt->process_sample_pitch_mod(os[i], pitch, taps);
            v = vad::pi::moog1::MoogLpfTables::mix_taps(w, taps, tap4);
        }
        else if (fm.sc != nullptr)
        {
            const float pitch = sc_os[i] * fm.sc_amp;
            flt->process_block_pitch_mod(&v, &os[i], &pitch, 1);
        }
        else if (mode == 0)
        {
            flt->process_block(&v, &os[i], 1);
        }
        else
        {
            float taps[4];
            const float tap4 = flt->process_sample_pitch_mod(os[i], 0.0f, taps);
            v = vad::pi::moog1::MoogLpfTables::mix_taps(w, taps, tap4);
        }
        // The feedback value q is taken after the DC blocker, so self-FM sees the output one
        // oversampled step late and without its DC offset.
        held[i + 3] = dc.process_sample(v);
        q = held[i + 3];
    }
    down.process_block(y.data(), held.data(), int(x.size()));
    return y;
}

TEST(LadderLanes, UnitEqualsTheOneChannelChainPerChannel)
{
    struct Case
    {
        int mode, variant;
        float fc, reso, gcomp;
    };
    const Case cases[] = {{0, 0, 1500, 0.7f, 0.5f}, {2, 0, 800, 1.2f, 1.0f}, {9, 1, 3000, 0.5f, 0.0f},
                          {8, 2, 5000, 1.5f, 0.5f}, {0, 2, 20480, 0.2f, 0.5f}};
    const double rate = 48000;
    // Different noise and levels per channel make swapped or leaking channels show up as a
    // mismatch.
    const Signal l = noise(2048, 0.05f, 20), r = noise(2048, 0.02f, 21);
    for (const Case &c : cases)
    {
        LadderRunner run(rate);
        run.set(P::Param_MODE, c.mode);
        run.set(P::Param_VARIANT, c.variant);
        run.set(P::Param_FREQ, c.fc);
        run.set(P::Param_RESO, c.reso);
        run.set(P::Param_GCOMP, c.gcomp);
        const auto y = run.run(l, r);
        // The values the unit received: the event's float normalised value, mapped back.
        auto received = [&run](int index, double nat) {
            const auto &d = run.unit->use_desc().get_param_info(vad::piapi::ParamCateg_GLOBAL, index);
            // The narrowing to float in the middle can shift the value slightly, so using the
            // case's number directly could break the exact comparison.
            return float(d.conv_nrm_to_nat(double(float(d.conv_nat_to_nrm(nat)))));
        };
        // The cutoff is read back from filter 0 after the run and used for both channels.
        const float fc_set = run.unit->use_filter(0).use_data()->cutoff_freq;
        const float reso_set = received(P::Param_RESO, c.reso);
        const float gcomp_set = received(P::Param_GCOMP, c.gcomp);
        EXPECT_EQ(y[0], reference_chain(l, c.mode, c.variant, fc_set, reso_set, gcomp_set, rate)) << c.mode;
        EXPECT_EQ(y[1], reference_chain(r, c.mode, c.variant, fc_set, reso_set, gcomp_set, rate)) << c.mode;
    }
}

TEST(LadderLanes, UnitFmPathsEqualTheOneChannelChain)
{
    struct Case
    {
        int mode;
        double self_amp, sc_amp;  // natural amplitudes, 0 = off
        float self_lpf;
    };
    // The third case has side chain only in mode 0 and so reaches the block call with pitch; the
    // others run per sample. The last one combines both sources, with amplitudes of about 24 and
    // 5.6 after the factor 8.
    const Case cases[] = {{0, 2.0, 0.0, 1000}, {3, 0.5, 0.0, 20480}, {0, 0.0, 1.0, 20480}, {6, 3.0, 0.7, 400}};
    const double rate = 44100;
    const Signal l = noise(1024, 0.05f, 30), r = noise(1024, 0.03f, 31);
    const Signal scl = noise(1024, 0.2f, 32), scr = noise(1024, 0.1f, 33);
    for (const Case &c : cases)
    {
        LadderRunner run(rate);
        run.set(P::Param_MODE, c.mode);
        run.set(P::Param_FREQ, 2000);
        run.set(P::Param_RESO, 0.6);
        run.set(P::Param_SELF_FM, c.self_amp > 0 ? 1 : 0);
        run.set(P::Param_SELF_FM_AMP, c.self_amp);
        run.set(P::Param_SELF_FM_LPF_FREQ, c.self_lpf);
        run.set(P::Param_SC_FM, c.sc_amp > 0 ? 1 : 0);
        run.set(P::Param_SC_FM_AMP, c.sc_amp);
        // One block lets the amplitudes ramp in; the clear then starts from silence with them
        // in place.
        run.run(Signal(64, 0.0f), Signal(64, 0.0f), &scl, &scr);
        // Must come between the two runs: reference_chain begins with zeroed filters, so the unit
        // has to drop its state but keep the ramped amplitudes.
        run.request_clear();
        const auto y = run.run(l, r, &scl, &scr);
        auto received = [&run](int index, double nat) {
            const auto &d = run.unit->use_desc().get_param_info(vad::piapi::ParamCateg_GLOBAL, index);
            return float(d.conv_nrm_to_nat(double(float(d.conv_nat_to_nrm(nat)))));
        };
        const float fc_set = run.unit->use_filter(0).use_data()->cutoff_freq;
        FmSetting fm;
        // An exact zero is passed when self-FM is off, because reference_chain compares self_amp
        // with 0 to choose its path. sc_amp needs no such guard, as a null sc disables it.
        fm.self_amp = (c.self_amp > 0) ? 8 * received(P::Param_SELF_FM_AMP, c.self_amp) : 0.0f;
        fm.self_lpf = received(P::Param_SELF_FM_LPF_FREQ, c.self_lpf);
        fm.sc_amp = 8 * received(P::Param_SC_FM_AMP, c.sc_amp);
        fm.sc = (c.sc_amp > 0) ? &scl : nullptr;
        const float reso_set = received(P::Param_RESO, 0.6);
        // GCOMP is not set in this test, so 0.5 has to match the value the unit starts with. The
        // same holds for variant 0 in the calls below.
        const float gcomp_set = received(P::Param_GCOMP, 0.5);
        EXPECT_EQ(y[0], reference_chain(l, c.mode, 0, fc_set, reso_set, gcomp_set, rate, fm)) << c.mode;
        // The right channel is modulated by its own side chain; the other settings are shared.
        fm.sc = (c.sc_amp > 0) ? &scr : nullptr;
        EXPECT_EQ(y[1], reference_chain(r, c.mode, 0, fc_set, reso_set, gcomp_set, rate, fm)) << c.mode;
    }
}

} // namespace ladder_lanes_test
