/*
 * Times DSP filters, oversamplers, shapers and delay readers on short blocks, in several cases
 * pairing a scalar loop with a SIMD one that does the same work. Each benchmark builds its unit
 * and buffers first and then hands a lambda to run(), so only the lambda is timed. Unit state and
 * in-place buffers carry over from one iteration to the next. The sample count given to run() has
 * to match the work in the lambda, since the printed rate rests on it.
 */
#include "dsp/delay/DelayLine.h"
#include "dsp/delay/DelayLineReader.h"
#include "dsp/delay/DelayLineReaderPitch.h"
#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/halfband/Oversampler4x.h"
#include "dsp/halfband/Oversampler4xLanes.h"
#include "dsp/halfband/QuadraturePhaseSse.h"
#include "dsp/halfband/VexEncoding.h"
#include "dsp/iir/Biquad.h"
#include "dsp/iir/Biquad4Simd.h"
#include "dsp/iir/BiquadPackSimd.h"
#include "dsp/iir/FilterComb.h"
#include "dsp/shaper/DistAttract.h"
#include "dsp/shaper/LimiterRms.h"
#include "dsp/vbase/AllocAlign.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// Every benchmark runs 64-sample blocks; items processed = samples, so the reported
// rate converts to ns per sample.
using namespace vad::dsp;

namespace
{

constexpr int BLK = 64;

// The fixed seed makes the input repeatable. Two calls with the same n return identical data, so
// channels filled by separate calls carry the same signal.
std::vector<float> noise(int n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> ud(-1, 1);
    std::vector<float> v(static_cast<size_t>(n));
    for (float &x : v) { x = ud(rng); }
    return v;
}

// Low-pass with unity gain at DC: the b values sum to 0.08, and so do 1 - 1.56 + 0.64. The poles
// are a complex pair of radius sqrt(0.64) = 0.8, inside the unit circle, so the filter is stable.
void set_lp(float b[3], float a[3])
{
    b[0] = 0.02f; b[1] = 0.04f; b[2] = 0.02f; a[0] = 1; a[1] = -1.56f; a[2] = 0.64f;
}

// ClobberMemory makes the compiler treat memory as observed after each call, so writes into the
// output buffers cannot be dropped as dead.
template <typename F>
void run(benchmark::State &state, F &&fn, int spl_per_iter = BLK)
{
    for (auto _ : state)
    {
        fn();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * spl_per_iter);
}

void BM_Biquad(benchmark::State &state)
{
    iir::Biquad bq;
    float b[3], a[3];
    set_lp(b, a);
    bq.set_z_eq(b, a);
    std::vector<float> buf = noise(BLK);
    run(state, [&] { bq.process_block(buf.data(), buf.data(), BLK); });
}

// Four cascaded biquads, one lane at a time (scalar reference).
void BM_Biquad4ScalarCascade(benchmark::State &state)
{
    iir::Biquad bq[4];
    float b[3], a[3];
    set_lp(b, a);
    for (auto &q : bq) { q.set_z_eq(b, a); }
    std::vector<float> buf = noise(BLK);
    run(state, [&] { for (auto &q : bq) { q.process_block(buf.data(), buf.data(), BLK); } });
}

// Counts 64 samples, not 256, because the four lanes act as sections in series on one signal. The
// coefficients are those of the scalar cascade, which makes the two rates comparable.
void BM_Biquad4SimdSerialImmediate(benchmark::State &state)
{
    iir::Biquad4Simd f;
    float b[3], a[3];
    set_lp(b, a);
    for (int k = 0; k < 4; ++k) { f.set_z_eq_one(k, b, a); }
    std::vector<float> buf = noise(BLK);
    run(state, [&] { f.process_block_serial_immediate(buf.data(), buf.data(), BLK); });
}

// Four independent channels: 4 x 64 samples per iteration.
void BM_Biquad4ScalarParallel(benchmark::State &state)
{
    iir::Biquad bq[4];
    float b[3], a[3];
    set_lp(b, a);
    for (auto &q : bq) { q.set_z_eq(b, a); }
    std::vector<float> ch[4] = {noise(BLK), noise(BLK), noise(BLK), noise(BLK)};
    run(state, [&] { for (int k = 0; k < 4; ++k) { bq[k].process_block(ch[k].data(), ch[k].data(), BLK); } }, 4 * BLK);
}

// The buffer holds 4 x 64 = 256 floats while the length passed is 64, so the length counts steps
// of four lanes.
void BM_Biquad4SimdParallel(benchmark::State &state)
{
    iir::Biquad4Simd f;
    float b[3], a[3];
    set_lp(b, a);
    for (int k = 0; k < 4; ++k) { f.set_z_eq_one(k, b, a); }
    std::vector<float> buf = noise(4 * BLK);
    run(state, [&] { f.process_block_parallel(buf.data(), buf.data(), BLK); }, 4 * BLK);
}

void BM_Biquad4Simd2x2(benchmark::State &state)
{
    iir::Biquad4Simd f;
    float b[3], a[3];
    set_lp(b, a);
    for (int k = 0; k < 4; ++k) { f.set_z_eq_one(k, b, a); }
    std::vector<float> src = noise(2 * BLK), dst(2 * BLK);
    run(state, [&] { iir::Biquad4SimdProcStd::process_block_2x2_latency(f.data, dst.data(), src.data(), BLK); }, 2 * BLK);
}

void BM_QuadraturePhaseSse8(benchmark::State &state)
{
    double c[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c, 8, 0.001);
    halfband::QuadraturePhaseSse<8> q;
    q.set_coefs(c);
    std::vector<float> in = noise(BLK), o0(BLK), o1(BLK);
    run(state, [&] { q.process_block(o0.data(), o1.data(), in.data(), BLK); });
}

// The same 8 sections per sample, one lane at a time.
void BM_QuadraturePhaseScalar8(benchmark::State &state)
{
    double c[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c, 8, 0.001);
    float cf[8];
    for (int i = 0; i < 8; ++i) { cf[i] = float(c[i]); }
    // Input and output memories of each section, two slots deep. Slot ph was last written two
    // samples ago, so it must be read before it is overwritten: sample 5 uses slot 1, filled at
    // sample 3.
    float xm[8][2] = {}, ym[8][2] = {};
    float prev = 0;
    int ph = 0;
    std::vector<float> in = noise(BLK), o0(BLK), o1(BLK);
    run(state, [&] {
        for (int i = 0; i < BLK; ++i)
        {
            // Even sections process the current sample and odd ones the sample before it; the two
            // chains never mix. prev lives outside the lambda, so the delay carries across block
            // borders.
            float p0 = in[size_t(i)], p1 = prev;
            prev = in[size_t(i)];
            for (int k = 0; k < 8; k += 2)
            {
                // Each section is an all-pass in z^-2: y[n] = c * (x[n] + y[n-2]) - x[n-2]. With c
                // = 0.5 and cleared memory, an impulse gives 0.5, 0, then 0.5 * 0.5 - 1 = -0.75.
                float y0 = cf[k] * (p0 + ym[k][ph]) - xm[k][ph];
                xm[k][ph] = p0; ym[k][ph] = y0; p0 = y0;
                float y1 = cf[k + 1] * (p1 + ym[k + 1][ph]) - xm[k + 1][ph];
                xm[k + 1][ph] = p1; ym[k + 1][ph] = y1; p1 = y1;
            }
            o0[size_t(i)] = p0;
            o1[size_t(i)] = p1;
            ph ^= 1;
        }
    });
}

void BM_Upsampler4x(benchmark::State &state)
{
    // The wide transition band of 0.225513 gets by with 3 coefficients, the narrow one of
    // 0.0159287 takes 8. The template arguments must match these array sizes. Items count input
    // samples: 64 in, 256 out.
    double c42[3], c21[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c42, 3, 0.225513);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c21, 8, 0.0159287);
    iir::Upsampler4xSimd<3, 8> us;
    us.set_coefs(c42, c21);
    std::vector<float> in = noise(BLK), out(4 * BLK);
    run(state, [&] { us.process_block(out.data(), in.data(), BLK); });
}

// Uses the upsampler's coefficient sets; items count the 64 output samples, not the 256 read.
void BM_Downsampler4x(benchmark::State &state)
{
    double c42[3], c21[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c42, 3, 0.225513);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c21, 8, 0.0159287);
    iir::Downsampler4xSimd<3, 8> ds;
    ds.set_coefs(c42, c21);
    std::vector<float> in = noise(4 * BLK), out(BLK);
    run(state, [&] { ds.process_block(out.data(), in.data(), BLK); });
}

// The two-channel samplers (lane samples for range(0) == 0, frames for 1; the SSE2 build of the
// loops for range(1) == 0, the VEX build for 1 where the processor has AVX), 2 x BLK samples.
struct VexScope
{
    // Initialised before the constructor body runs, so it holds the flag from before the change.
    // The destructor puts it back, which keeps one benchmark's choice from leaking into the next.
    bool saved = vex_enabled;
    // Without processor support the flag stays false even when VEX is asked for, so argument 1
    // then times the same build as argument 0.
    explicit VexScope(bool on) { vex_enabled = on && vex_supported(); }
    ~VexScope() { vex_enabled = saved; }
};

void BM_Upsampler4xLanes(benchmark::State &state)
{
    // Declared first, so the flag is set before the sampler is built and restored only after the
    // sampler is destroyed.
    const VexScope build(state.range(1) != 0);
    double c42[3], c21[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c42, 3, 0.225513);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c21, 8, 0.0159287);
    iir::Upsampler4xLanes<3, 8> us;
    us.set_coefs(c42, c21);
    std::vector<float> l = noise(BLK), r = noise(BLK);
    // Both layouts hold 4 x 64 = 256 output steps: four floats each as lanes, 1024 in all, or two
    // each as frames, 512. Access through __m128 pointers requires the 16-byte alignment.
    std::vector<float, vbase::AllocAlign<float, 16>> lanes(16 * BLK);
    std::vector<float> frames(8 * BLK);
    __m128 *lane_spl = reinterpret_cast<__m128 *>(lanes.data());
    if (state.range(0) == 0)
        run(state, [&] { us.process_block(lane_spl, l.data(), r.data(), BLK); });
    else
        run(state, [&] { us.process_block(frames.data(), l.data(), r.data(), BLK); });
}

void BM_Downsampler4xLanes(benchmark::State &state)
{
    const VexScope build(state.range(1) != 0);
    double c42[3], c21[8];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c42, 3, 0.225513);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c21, 8, 0.0159287);
    iir::Downsampler4xLanes<3, 8, iir::os4x_align_len> ds;
    ds.set_coefs(c42, c21);
    std::vector<float> frames = noise(8 * BLK), l(BLK), r(BLK);
    std::vector<float, vbase::AllocAlign<float, 16>> lanes(16 * BLK, 0.0f);
    // Spreads the same noise over the lane layout: lanes 0 and 1 take the two channels, lanes 2
    // and 3 keep their zeros. For k = 3, frames[6] and frames[7] land in lanes[12] and lanes[13].
    for (int k = 0; k < 4 * BLK; ++k)
    {
        lanes[size_t(4 * k)] = frames[size_t(2 * k)];
        lanes[size_t(4 * k + 1)] = frames[size_t(2 * k + 1)];
    }
    const __m128 *lane_spl = reinterpret_cast<const __m128 *>(lanes.data());
    if (state.range(0) == 0)
        run(state, [&] { ds.process_block(l.data(), r.data(), lane_spl, BLK); });
    else
        run(state, [&] { ds.process_block(l.data(), r.data(), frames.data(), BLK); });
}

// Two filters, each with its own memory and buffer, advance in one call. Items count 64, so the
// rate is per pair of samples.
void BM_BiquadDual(benchmark::State &state)
{
    const VexScope build(state.range(0) != 0);
    iir::Biquad fa, fb;
    float b[3], a[3];
    set_lp(b, a);
    fa.set_z_eq(b, a);
    fb.set_z_eq(b, a);
    std::vector<float> ba = noise(BLK), bb = noise(BLK);
    run(state,
        [&] { iir::Biquad::process_block_dual(fa, ba.data(), ba.data(), fb, bb.data(), bb.data(), BLK); });
}

void BM_FilterComb(benchmark::State &state)
{
    iir::FilterCombStd comb;
    comb.set_sample_freq(44100);
    comb.set_freq(220);
    std::vector<float> buf = noise(BLK);
    run(state, [&] { comb.process_block(buf.data(), buf.data(), BLK); });
}

void BM_LimiterRms(benchmark::State &state)
{
    dyn::LimiterRms lim;
    lim.set_level(0.3f);
    std::vector<float> buf = noise(BLK);
    run(state, [&] { lim.process_block(buf.data(), buf.data(), BLK); });
}

void BM_DistAttract(benchmark::State &state)
{
    shape::DistAttract d;
    d.set_sample_freq(44100);
    std::vector<float> in = noise(BLK), out(BLK);
    // Stretches the noise to -3..3. The output goes to its own buffer, so this level holds in
    // every iteration.
    for (float &v : in) { v *= 3; }
    run(state, [&] { d.process_block(out.data(), in.data(), BLK); });
}

void BM_DistRandWalk(benchmark::State &state)
{
    shape::DistRandWalk d;
    d.set_sample_freq(44100);
    std::vector<float> in = noise(BLK), out(BLK);
    run(state, [&] { d.process_block(out.data(), in.data(), BLK); });
}

void BM_DelayLineReadHermite(benchmark::State &state)
{
    rspl::InterpolatorHermite43 herm;
    dly::DelayLine line;
    line.set_interpolator(herm);
    line.set_sample_freq(44100, 0);
    line.set_max_delay_time(1);
    dly::DelayLineReader rd;
    float tmp[BLK];
    rd.set_delay_line(line);
    rd.set_tmp_buf(tmp, BLK);
    rd.set_delay_time(0.01, 0);
    std::vector<float> in = noise(BLK), out(BLK);
    double t = 0.01;
    run(state, [&] {
        // The block is written before it is read, which is why the read below is given a position
        // 64 samples back.
        line.push_block(in.data(), BLK);
        // Each block adds 0.1 ms, or 4.41 samples at 44100 Hz. After about 100 blocks t passes
        // 0.02 and drops back to 0.01, well within the 1 s maximum.
        t = (t > 0.02) ? 0.01 : t + 0.0001; // keeps gliding
        rd.set_delay_time(t, BLK);
        rd.read_data(out.data(), BLK, -BLK);
    });
}

// Pitch mode: two sweeping grains cross-faded all the time (the worst case).
void BM_DelayLineReaderPitch(benchmark::State &state)
{
    dly::DelayLine line;
    rspl::InterpolatorHermite43 herm;
    line.set_interpolator(herm);
    line.set_sample_freq(44100, 0);
    line.set_max_delay_time(0.2);
    dly::DelayLineReaderPitch<float> rd;
    float tmp[BLK];
    rd.set_delay_line(line);
    rd.set_tmp_buf(tmp, BLK);
    rd.set_pitch_mode(true);
    rd.set_pitch(1.5f);
    rd.set_crossfade_pitchshift(2048, nullptr);
    rd.set_delay_time(0.05f, 0);
    std::vector<float> in = noise(BLK), out(BLK);
    run(state, [&] {
        line.push_block(in.data(), BLK);
        rd.read_data(out.data(), BLK);
    });
}

// One channel of 8 stages; argument 1: every block retargets a section (a 64-sample ramp).
void BM_BiquadPackSimd(benchmark::State &state)
{
    iir::BiquadPackSimd pack;
    pack.reserve(8, 1);
    pack.set_ramp_len(64);
    const float b[2][3] = {{0.2f, 0.4f, 0.2f}, {0.3f, 0.3f, 0.1f}};
    const float a[3] = {1, -0.5f, 0.3f};
    const bool ramp = state.range(0) != 0;
    // The first coefficients load with a zero ramp length, so the timed loop does not begin inside
    // a ramp. The 64-sample length is set again afterwards.
    pack.set_ramp_len(0);
    for (int s = 0; s < 8; ++s)
    {
        pack.set_biquad(s, 0, b[0], a);
    }
    pack.set_ramp_len(64);
    std::vector<float> buf = noise(BLK);
    float *p = buf.data();
    int k = 0;
    run(state, [&] {
        if (ramp)
        {
            // Loading used b[0], so the first toggle already picks a different set. The DC gain of
            // this section then alternates between 0.7 / 0.8 = 0.875 and 0.8 / 0.8 = 1.
            k ^= 1;
            pack.set_biquad(3, 0, b[k], a);
        }
        pack.process_block(&p, &p, BLK);
    });
}

} // namespace

BENCHMARK(BM_Biquad);
BENCHMARK(BM_Biquad4ScalarCascade);
BENCHMARK(BM_Biquad4SimdSerialImmediate);
BENCHMARK(BM_Biquad4ScalarParallel);
BENCHMARK(BM_Biquad4SimdParallel);
BENCHMARK(BM_Biquad4Simd2x2);
BENCHMARK(BM_QuadraturePhaseScalar8);
BENCHMARK(BM_QuadraturePhaseSse8);
BENCHMARK(BM_Upsampler4x);
BENCHMARK(BM_Downsampler4x);
BENCHMARK(BM_Upsampler4xLanes)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_Downsampler4xLanes)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_BiquadDual)->Arg(0)->Arg(1);
BENCHMARK(BM_FilterComb);
BENCHMARK(BM_LimiterRms);
BENCHMARK(BM_DistAttract);
BENCHMARK(BM_DistRandWalk);
BENCHMARK(BM_DelayLineReadHermite);
BENCHMARK(BM_DelayLineReaderPitch);
BENCHMARK(BM_BiquadPackSimd)->Arg(0)->Arg(1);
