// The per-sample computation of the ladder, written once over a number type: float for one
// ladder (1 lane), __m128 for up to four ladders (4 lanes) in the lanes of SSE registers. Both run the same
// operations in the same order, so every lane gives what the one-ladder form gives.
#pragma once

#include "units/moog1/LadderShapers.h"
#include "units/moog1/MoogLadderDAngeloData.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace vad::dsp::va
{

namespace ladder_lane_ops
{

inline float add(float a, float b) { return a + b; }
inline float sub(float a, float b) { return a - b; }
inline float mul(float a, float b) { return a * b; }
// Zero below 0, else limited to hi (the order of the lane form: max first, then min).
inline float clamp0(float v, float hi)
{
    const float lo_limited = (v > 0.0f) ? v : 0.0f;
    return (lo_limited < hi) ? lo_limited : hi;
}
inline float splat(float v) { return v; }

inline __m128 add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
inline __m128 sub(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
inline __m128 mul(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
inline __m128 clamp0(__m128 v, __m128 hi) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), hi); }

} // namespace ladder_lane_ops

// Number type of a kernel of NL lanes.
template <int NL>
struct LadderLaneType;
template <>
struct LadderLaneType<1>
{
    using type = float;
};
template <>
struct LadderLaneType<4>
{
    using type = __m128;
};

// True for a shaper that marks the lanes whose values left its range.
template <typename WS>
constexpr bool marks_outside(long)
{
    return false;
}
template <typename WS>
constexpr auto marks_outside(int) -> decltype(WS::marks_outside)
{
    return WS::marks_outside;
}

template <int NL>
class LadderKernel
{
public:
    using V = typename LadderLaneType<NL>::type;

    // The signal runs in the shapers' domain inside the kernel (the stage integrators divided
    // by scale), which saves a multiplication per stage on the sample's critical path; with
    // the unit's scale of 1/8 the conversion is exact. Sums are grouped so that the terms known
    // early (previous state, input) are added first and the chain from one stage to the next
    // is one product, one sum and the shaper.
    V gs, gs_slope, gs_max;  // stage gain, its slope and bound, divided by scale
    V g, g_slope, g_max;     // stage coefficient, its slope and bound
    V h, out_gain, gcm_s;    // loop input gain, tap gain, M * scale
    V pred_x[4];             // A1..A4
    V pred_s[4];             // B1..B4 times k times scale: the predictor's weights of sigma_4
    V s[4];                  // stage integrators divided by scale
    V z[4], p[4];            // stage memories, predictor registers
    V scale, inv_scale;
    // Lanes in which a value reached a shaper that marks values outside its range (see
    // WsSqLinInner); the caller clears it.
    V outside;

    // Loads the coefficients and the state of nbr ladders (1 for float, up to 4 for __m128; the
    // coefficients must be up to date). Unused lanes get the first ladder's coefficients and a
    // zero state, which stays zero under a zero input.
    void load(MoogLadderDAngeloData *const f[], int nbr);
    // Writes the state back.
    void store(MoogLadderDAngeloData *const f[], int nbr) const;

    // One sample: input x, modulation pitch (octaves, used when MOD). With TAPS, taps[0..3]
    // receive tap0..tap3. Returns tap4.
    template <typename WS, typename WSF, bool MOD, bool TAPS>
    V step(V x, V pitch, V taps[4])
    {
        using namespace ladder_lane_ops;
        const auto shape = [this](V v) {
            if constexpr (marks_outside<WS>(0))
            {
                static_assert(NL == 4, "the range marks are kept in lanes");
                outside = _mm_or_ps(outside, WS::outside(v));
            }
            return WS::process_sample(v);
        };
        V gs_p = gs;
        V g_p = g;
        if constexpr (MOD)
        {
            gs_p = clamp0(add(mul(gs_slope, pitch), gs), gs_max);
            g_p = clamp0(add(mul(g_slope, pitch), g), g_max);
        }
        const V u = add(mul(h, x), WSF::process_sample(mul(h, p[0])));
        V o_prev = shape(u);
        if constexpr (TAPS)
        {
            taps[0] = mul(out_gain, o_prev);
        }
        V sigma = o_prev;
        for (int i = 0; i < 4; ++i)
        {
            const V pre = add(s[i], mul(gs_p, z[i]));
            const V t = mul(add(z[i], o_prev), gs_p);
            sigma = add(pre, mul(gs_p, o_prev));
            s[i] = add(sigma, t);
            const V o = shape(sigma);
            z[i] = sub(mul(sub(o, o_prev), g_p), o);
            if constexpr (TAPS)
            {
                if (i < 3)
                {
                    taps[i + 1] = mul(out_gain, o);
                }
            }
            o_prev = o;
        }
        const V tap4 = mul(sigma, gcm_s);
        const V p0 = add(mul(pred_s[0], sigma), add(mul(pred_x[0], x), p[1]));
        const V p1 = add(mul(pred_s[1], sigma), add(mul(pred_x[1], x), p[2]));
        const V p2 = add(mul(pred_s[2], sigma), add(mul(pred_x[2], x), p[3]));
        const V p3 = add(mul(pred_s[3], sigma), mul(pred_x[3], x));
        p[0] = p0;
        p[1] = p1;
        p[2] = p2;
        p[3] = p3;
        return tap4;
    }
};

template <>
inline void LadderKernel<1>::load(MoogLadderDAngeloData *const f[], int /*nbr*/)
{
    const MoogLadderDAngeloData &d = *f[0];
    scale = d.scale;
    inv_scale = d.inv_scale;
    gs = d.stage_gain * d.inv_scale;
    gs_slope = d.stage_gain_slope * d.inv_scale;
    gs_max = d.stage_gain_max * d.inv_scale;
    g = d.stage_coef;
    g_slope = d.stage_coef_slope;
    g_max = d.stage_coef_max;
    h = d.in_gain;
    out_gain = d.out_gain;
    gcm_s = d.gain_comp_mult * d.scale;
    for (int i = 0; i < 4; ++i)
    {
        pred_x[i] = d.pred_x_coef[i];
        pred_s[i] = d.pred_y_coef[i] * (d.fdbk_gain * d.scale);
        s[i] = d.integ[i] * d.inv_scale;
        z[i] = d.stage_mem[i];
        p[i] = d.pred_state[i];
    }
}

template <>
inline void LadderKernel<1>::store(MoogLadderDAngeloData *const f[], int /*nbr*/) const
{
    MoogLadderDAngeloData &d = *f[0];
    for (int i = 0; i < 4; ++i)
    {
        d.integ[i] = s[i] * scale;
        d.stage_mem[i] = z[i];
        d.pred_state[i] = p[i];
    }
}

namespace ladder_lane_ops
{

// Lane l of a field read through `get` from ladder l (or the first one beyond nbr). Built from
// the four values in registers: four scalar stores read back as one vector would wait for the
// stores to drain.
template <typename GET>
inline __m128 gather_coef(MoogLadderDAngeloData *const f[], int nbr, GET get)
{
    const auto at = [&](int l) { return get(*f[(l < nbr) ? l : 0]); };
    return _mm_setr_ps(at(0), at(1), at(2), at(3));
}

template <typename GET>
inline __m128 gather_state(MoogLadderDAngeloData *const f[], int nbr, GET get)
{
    const auto at = [&](int l) { return (l < nbr) ? get(*f[l]) : 0.0f; };
    return _mm_setr_ps(at(0), at(1), at(2), at(3));
}

} // namespace ladder_lane_ops

template <>
inline void LadderKernel<4>::load(MoogLadderDAngeloData *const f[], int nbr)
{
    using ladder_lane_ops::gather_coef;
    using ladder_lane_ops::gather_state;
    using D = MoogLadderDAngeloData;
    scale = gather_coef(f, nbr, [](const D &d) { return d.scale; });
    inv_scale = gather_coef(f, nbr, [](const D &d) { return d.inv_scale; });
    gs = gather_coef(f, nbr, [](const D &d) { return d.stage_gain * d.inv_scale; });
    gs_slope = gather_coef(f, nbr, [](const D &d) { return d.stage_gain_slope * d.inv_scale; });
    gs_max = gather_coef(f, nbr, [](const D &d) { return d.stage_gain_max * d.inv_scale; });
    g = gather_coef(f, nbr, [](const D &d) { return d.stage_coef; });
    g_slope = gather_coef(f, nbr, [](const D &d) { return d.stage_coef_slope; });
    g_max = gather_coef(f, nbr, [](const D &d) { return d.stage_coef_max; });
    h = gather_coef(f, nbr, [](const D &d) { return d.in_gain; });
    out_gain = gather_coef(f, nbr, [](const D &d) { return d.out_gain; });
    gcm_s = gather_coef(f, nbr, [](const D &d) { return d.gain_comp_mult * d.scale; });
    for (int i = 0; i < 4; ++i)
    {
        pred_x[i] = gather_coef(f, nbr, [i](const D &d) { return d.pred_x_coef[i]; });
        pred_s[i] = gather_coef(f, nbr, [i](const D &d) { return d.pred_y_coef[i] * (d.fdbk_gain * d.scale); });
        s[i] = gather_state(f, nbr, [i](const D &d) { return d.integ[i] * d.inv_scale; });
        z[i] = gather_state(f, nbr, [i](const D &d) { return d.stage_mem[i]; });
        p[i] = gather_state(f, nbr, [i](const D &d) { return d.pred_state[i]; });
    }
}

template <>
inline void LadderKernel<4>::store(MoogLadderDAngeloData *const f[], int nbr) const
{
    for (int i = 0; i < 4; ++i)
    {
        alignas(16) float vs[4], vz[4], vp[4];
        _mm_store_ps(vs, _mm_mul_ps(s[i], scale));
        _mm_store_ps(vz, z[i]);
        _mm_store_ps(vp, p[i]);
        for (int l = 0; l < nbr && l < 4; ++l)
        {
            f[l]->integ[i] = vs[l];
            f[l]->stage_mem[i] = vz[l];
            f[l]->pred_state[i] = vp[l];
        }
    }
}

} // namespace vad::dsp::va
