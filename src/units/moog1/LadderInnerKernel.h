// The ladder of up to two channels within its stage shaper's identity range, in a layout that
// puts the idle lanes of the two-channel lane kernel to work. Every lane runs the operations of
// LadderKernel<4>::step<WsSqLinInner, WSF, MOD, false> in the same order, so the outputs and
// the state are those of the lane kernel, bit for bit.
#pragma once

#include "units/moog1/MoogLadderDAngeloData.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace vad::dsp::va
{

// Layout. A "pair" holds channel c in lane c (lanes 2 and 3 carry values that nothing reads;
// the pair coefficients are 0 there, which keeps those lanes finite and free of feedback). The
// per-stage state goes two stages to a register: stages 0 and 1 in s_a and z_a, stages 2 and 3
// in s_b and z_b, the earlier stage in lanes 0-1. The state updates then run for two stages per
// operation, and the register file holds the whole state.
//
// The chain from one sample to the next (predictor, loop input, four stages) is the lane
// kernel's: one product and one sum per link, with no shuffle on it.
class LadderInnerKernel
{
public:
    // Loads coefficients and state of nbr (1 or 2) ladders whose coefficients are up to date.
    // Without a second ladder, lane 1 takes the first one's coefficients and a zero state, as in
    // the lane kernel.
    void load(MoogLadderDAngeloData *const f[], int nbr)
    {
        using D = MoogLadderDAngeloData;
        const D &a = *f[0];
        const D &b = (nbr > 1) ? *f[1] : *f[0];
        const auto pair = [](float va, float vb) { return _mm_setr_ps(va, vb, 0.0f, 0.0f); };
        const auto dup = [](float va, float vb) { return _mm_setr_ps(va, vb, va, vb); };
        const auto quad = [](float a0, float b0, float a1, float b1) { return _mm_setr_ps(a0, b0, a1, b1); };
        gs = dup(a.stage_gain * a.inv_scale, b.stage_gain * b.inv_scale);
        gs_slope = dup(a.stage_gain_slope * a.inv_scale, b.stage_gain_slope * b.inv_scale);
        gs_max = dup(a.stage_gain_max * a.inv_scale, b.stage_gain_max * b.inv_scale);
        g = dup(a.stage_coef, b.stage_coef);
        g_slope = dup(a.stage_coef_slope, b.stage_coef_slope);
        g_max = dup(a.stage_coef_max, b.stage_coef_max);
        h = pair(a.in_gain, b.in_gain);
        h_px3 = quad(a.in_gain, b.in_gain, a.pred_x_coef[3], b.pred_x_coef[3]);
        gcm_s = pair(a.gain_comp_mult * a.scale, b.gain_comp_mult * b.scale);
        const float ka = a.fdbk_gain * a.scale;
        const float kb = b.fdbk_gain * b.scale;
        px0 = pair(a.pred_x_coef[0], b.pred_x_coef[0]);
        ps0 = pair(a.pred_y_coef[0] * ka, b.pred_y_coef[0] * kb);
        px12 = quad(a.pred_x_coef[1], b.pred_x_coef[1], a.pred_x_coef[2], b.pred_x_coef[2]);
        ps12 = quad(a.pred_y_coef[1] * ka, b.pred_y_coef[1] * kb, a.pred_y_coef[2] * ka,
                    b.pred_y_coef[2] * kb);
        ps3_hi = quad(0.0f, 0.0f, a.pred_y_coef[3] * ka, b.pred_y_coef[3] * kb);
        scale = dup(a.scale, b.scale);
        // Without a second ladder lane 1 starts from a zero state.
        const auto lane1 = [nbr](float v) { return (nbr > 1) ? v : 0.0f; };
        s_a = quad(a.integ[0] * a.inv_scale, lane1(b.integ[0] * b.inv_scale), a.integ[1] * a.inv_scale,
                   lane1(b.integ[1] * b.inv_scale));
        s_b = quad(a.integ[2] * a.inv_scale, lane1(b.integ[2] * b.inv_scale), a.integ[3] * a.inv_scale,
                   lane1(b.integ[3] * b.inv_scale));
        z_a = quad(a.stage_mem[0], lane1(b.stage_mem[0]), a.stage_mem[1], lane1(b.stage_mem[1]));
        z_b = quad(a.stage_mem[2], lane1(b.stage_mem[2]), a.stage_mem[3], lane1(b.stage_mem[3]));
        p0 = pair(a.pred_state[0], lane1(b.pred_state[0]));
        q12 = quad(a.pred_state[1], lane1(b.pred_state[1]), a.pred_state[2], lane1(b.pred_state[2]));
        p3 = quad(0.0f, 0.0f, a.pred_state[3], lane1(b.pred_state[3]));
        peak = _mm_setzero_ps();
    }

    // Writes the state of nbr ladders back.
    void store(MoogLadderDAngeloData *const f[], int nbr) const
    {
        alignas(16) float sa[4], sb[4], za[4], zb[4], v0[4], v12[4], v3[4];
        _mm_store_ps(sa, _mm_mul_ps(s_a, scale));
        _mm_store_ps(sb, _mm_mul_ps(s_b, scale));
        _mm_store_ps(za, z_a);
        _mm_store_ps(zb, z_b);
        _mm_store_ps(v0, p0);
        _mm_store_ps(v12, q12);
        _mm_store_ps(v3, p3);  // p3 in lanes 2-3
        for (int c = 0; c < nbr && c < 2; ++c)
        {
            MoogLadderDAngeloData &d = *f[c];
            d.integ[0] = sa[c];
            d.integ[1] = sa[c + 2];
            d.integ[2] = sb[c];
            d.integ[3] = sb[c + 2];
            d.stage_mem[0] = za[c];
            d.stage_mem[1] = za[c + 2];
            d.stage_mem[2] = zb[c];
            d.stage_mem[3] = zb[c + 2];
            d.pred_state[0] = v0[c];
            d.pred_state[1] = v12[c];
            d.pred_state[2] = v12[c + 2];
            d.pred_state[3] = v3[c + 2];
        }
    }

    // One sample with feedback shaper WSF: x_dup holds the input pair in lanes 0-1 and again in
    // lanes 2-3, pitch_dup the modulation pair likewise (read when MOD). Returns tap4 as a pair
    // (0 in lanes 2-3 while the values stay finite).
    template <typename WSF, bool MOD>
    __m128 step(__m128 x_dup, __m128 pitch_dup)
    {
        __m128 gs_p = gs;
        __m128 g_p = g;
        if constexpr (MOD)
        {
            const __m128 zero = _mm_setzero_ps();
            gs_p = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(gs_slope, pitch_dup), gs), zero), gs_max);
            g_p = _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(g_slope, pitch_dup), g), zero), g_max);
        }
        // h x in lanes 0-1 and, for p3, px3 x in lanes 2-3.
        const __m128 hx_px3x = _mm_mul_ps(h_px3, x_dup);
        const __m128 u = _mm_add_ps(hx_px3x, WSF::process_sample(_mm_mul_ps(h, p0)));
        // What each stage input adds to the state it already has: s + gs z, two stages at once.
        const __m128 pre_a = _mm_add_ps(s_a, _mm_mul_ps(gs_p, z_a));
        const __m128 pre_b = _mm_add_ps(s_b, _mm_mul_ps(gs_p, z_b));
        const __m128 pre_1 = dup_hi(pre_a);
        const __m128 pre_3 = dup_hi(pre_b);
        // The four stages in lanes 0-1, the identity shaper between them.
        const __m128 o1 = _mm_add_ps(pre_a, _mm_mul_ps(gs_p, u));
        const __m128 o2 = _mm_add_ps(pre_1, _mm_mul_ps(gs_p, o1));
        const __m128 o3 = _mm_add_ps(pre_b, _mm_mul_ps(gs_p, o2));
        const __m128 o4 = _mm_add_ps(pre_3, _mm_mul_ps(gs_p, o3));
        // Stage inputs and outputs, two stages per register.
        const __m128 in_a = _mm_movelh_ps(u, o1);
        const __m128 out_a = _mm_movelh_ps(o1, o2);
        const __m128 in_b = _mm_movelh_ps(o2, o3);
        const __m128 out_b = _mm_movelh_ps(o3, o4);
        const __m128 t_a = _mm_mul_ps(_mm_add_ps(z_a, in_a), gs_p);
        const __m128 t_b = _mm_mul_ps(_mm_add_ps(z_b, in_b), gs_p);
        s_a = _mm_add_ps(out_a, t_a);
        s_b = _mm_add_ps(out_b, t_b);
        z_a = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(out_a, in_a), g_p), out_a);
        z_b = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(out_b, in_b), g_p), out_b);
        // in_a, in_b and out_b hold every value that reached a stage shaper (u, o1..o4).
        const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        peak = _mm_max_ps(peak, _mm_and_ps(in_a, abs_mask));
        peak = _mm_max_ps(peak, _mm_and_ps(in_b, abs_mask));
        peak = _mm_max_ps(peak, _mm_and_ps(out_b, abs_mask));
        const __m128 tap4 = _mm_mul_ps(o4, gcm_s);
        // Predictor: p0 in lanes 0-1 (it is on the chain), p1 and p2 in q12, p3 in lanes 2-3 of
        // its own register.
        const __m128 p0_new = _mm_add_ps(_mm_mul_ps(ps0, o4), _mm_add_ps(_mm_mul_ps(px0, x_dup), q12));
        const __m128 p23 = _mm_shuffle_ps(q12, p3, _MM_SHUFFLE(3, 2, 3, 2));
        const __m128 o4_dup = dup_lo(o4);
        q12 = _mm_add_ps(_mm_mul_ps(ps12, o4_dup), _mm_add_ps(_mm_mul_ps(px12, x_dup), p23));
        p3 = _mm_add_ps(_mm_mul_ps(ps3_hi, o4_dup), hx_px3x);
        p0 = p0_new;
        return tap4;
    }

    // True when a value that reached a stage shaper since the load lay outside the identity
    // range (|v| > 0.5) or was not a number: then the outputs may differ from the shaped
    // ladder's. The peak is a plain maximum, which a NaN can reset; a NaN stage input, though,
    // reaches the last stage's integrator in its sample and stays there (only sums and products
    // act on it), so the state shows it.
    bool left_range() const
    {
        const __m128 over = _mm_cmpgt_ps(peak, _mm_set1_ps(0.5f));
        const __m128 nan = _mm_cmpunord_ps(s_a, s_b);
        return _mm_movemask_ps(_mm_or_ps(over, nan)) != 0;
    }

    // [v0 v1 v0 v1] and [v2 v3 v2 v3].
    static __m128 dup_lo(__m128 v) { return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), 0x44)); }
    static __m128 dup_hi(__m128 v) { return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), 0xEE)); }

private:
    __m128 gs, gs_slope, gs_max;  // stage gain, its slope and bound, divided by scale (dup)
    __m128 g, g_slope, g_max;     // stage coefficient, its slope and bound (dup)
    __m128 h, gcm_s;              // loop input gain, M * scale (pairs)
    __m128 h_px3;                 // h in lanes 0-1, the predictor's input weight of p3 in 2-3
    __m128 px0, ps0;              // predictor weights of p0 (pairs)
    __m128 ps3_hi;                // that of p3 in lanes 2-3 (0 in 0-1)
    __m128 px12, ps12;            // those of p1 and p2
    __m128 scale;                 // (dup)
    __m128 s_a, s_b, z_a, z_b;    // integrators divided by scale, stage memories
    __m128 p0, q12, p3;           // predictor registers (p3 in lanes 2-3)
    __m128 peak;                  // largest magnitude of the stage inputs so far
};

} // namespace vad::dsp::va
