// Four-stage nonlinear transistor-ladder low-pass whose zero-delay feedback loop is solved by
// a linear prediction of the feedback signal; the feedback shaper is a template argument.
#pragma once

#include "units/moog1/LadderShapers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vad::dsp::va
{

// Every member of the ladder, shared by all its shaper variants so that one variant's whole
// object (parameters, coefficients, dirty flag, state) can be copied into another's.
struct MoogLadderDAngeloData
{
    float sample_freq = 0;          // the filter's own rate, Hz
    float inv_fs = 0;               // 1 / sample_freq
    float cutoff_freq = 1000;       // f_c, Hz
    float fdbk_gain = 0;            // k = resonance * fdbk_max
    float gain_comp = 0;            // c_g, 0..1
    float half_scale = 0.5f;        // scale / 2
    bool dirty = true;              // coefficients to recompute before the next sample
    float gain_comp_mult = 1;       // M = 1 + min(fdbk_max, k) c_g
    float out_gain = 1;             // M * scale
    float freq_corr = 0;            // resonance-dependent cutoff correction
    float inv_freq_corr = 0;        // 1 / freq_corr
    float fdbk_max = 4.0000005f;    // the float right above 4: k for resonance 1
    float stage_coef = 0;           // g, warped stage coefficient
    float stage_coef_slope = 0;     // g', change of g per octave of modulation
    float stage_coef_max = 31.820547f;  // g_max (tan(0.49 pi) until init)
    float scale = 1;                // signal scaling into the shapers' range
    float inv_scale = 1;            // 1 / scale
    float stage_gain = 0;           // gs = scale g / (1 + g)
    float stage_gain_slope = 0;     // gs', change of gs per octave
    float stage_gain_max = 0.96953130f; // gs_max
    float in_gain = 0;              // h, input gain of the loop
    float pred_x_coef[4] = {0, 0, 0, 0};  // A1..A4
    float pred_y_coef[4] = {0, 0, 0, 0};  // B1..B4
    int32_t binom[4] = {4, 6, 4, 1};      // binomial coefficients of order 4
    float integ[4] = {0, 0, 0, 0};        // s1..s4, stage integrators
    float stage_mem[4] = {0, 0, 0, 0};    // z1..z4, stage memories
    float pred_state[4] = {0, 0, 0, 0};   // p0..p3, predictor delay registers
};

template <int N, typename WS, typename WSF>
class MoogLadderDAngelo : public MoogLadderDAngeloData
{
    static_assert(N == 4, "the predictor and its binomial table are written for four stages");

public:
    // Prepares for a rate; max_freq bounds the modulated cutoff, scale maps the signal into the
    // shapers' range. Zeroes the state.
    void init(float sample_freq_arg, float max_freq, float scale_arg)
    {
        half_scale = 0.5f * scale_arg;
        scale = scale_arg;
        inv_scale = 1.0f / scale_arg;
        gain_comp_mult = 1.0f + std::min(fdbk_max, fdbk_gain) * gain_comp;
        out_gain = gain_comp_mult * scale;
        sample_freq = sample_freq_arg;
        inv_fs = 1.0f / sample_freq_arg;
        binom[0] = 4;
        binom[1] = 6;
        binom[2] = 4;
        binom[3] = 1;
        clear_buffers();
        dirty = true;
        // A bound at or above half the rate would give a negative or infinite tangent.
        const float ratio = std::min(std::max(max_freq * inv_fs, 0.0f), 0.49f);
        stage_coef_max = float(std::tan(3.141592653589793 * double(ratio)));
        stage_gain_max = (1.0f - 1.0f / (stage_coef_max + 1.0f)) * (2.0f * half_scale);
    }

    // Cutoff in Hz, resonance (1 gives k = fdbk_max), gain compensation 0..1.
    void set_param(float freq, float reso, float gain_comp_arg)
    {
        cutoff_freq = freq;
        fdbk_gain = reso * fdbk_max;
        const float r = std::pow(std::max(fdbk_gain, 0.0f), 0.25f);
        const double rd = r;
        freq_corr = float(std::sqrt((rd - 1.4142135623730951) * rd + 1.0));
        inv_freq_corr = 1.0f / freq_corr;
        dirty = true;
        gain_comp = gain_comp_arg;
        gain_comp_mult = 1.0f + std::min(fdbk_max, fdbk_gain) * gain_comp;
        out_gain = gain_comp_mult * scale;
    }

    // One sample modulated by pitch octaves; taps[0..3] receive tap0..tap3, tap4 is returned.
    float process_sample_pitch_mod(float x, float pitch, float taps[4])
    {
        update_coefs_if_dirty();
        float gs_p, g_p;
        compute_modulated_gains(pitch, gs_p, g_p);
        return process_one<true>(x, gs_p, g_p, taps);
    }

    // nbr_spl samples without modulation; dst[n] = tap4; dst may equal src.
    void process_block(float dst[], const float src[], int nbr_spl)
    {
        update_coefs_if_dirty();
        const float gs_p = stage_gain;
        const float g_p = stage_coef;
        for (int n = 0; n < nbr_spl; ++n)
        {
            dst[n] = process_one<false>(src[n], gs_p, g_p, nullptr);
        }
    }

    // The same with a modulation of pitch[n] octaves per sample.
    void process_block_pitch_mod(float dst[], const float src[], const float pitch[], int nbr_spl)
    {
        update_coefs_if_dirty();
        for (int n = 0; n < nbr_spl; ++n)
        {
            float gs_p, g_p;
            compute_modulated_gains(pitch[n], gs_p, g_p);
            dst[n] = process_one<false>(src[n], gs_p, g_p, nullptr);
        }
    }

    // Zeroes the 12 state values; parameters and coefficients stay.
    void clear_buffers()
    {
        for (int i = 0; i < 4; ++i)
        {
            integ[i] = 0;
            stage_mem[i] = 0;
            pred_state[i] = 0;
        }
    }

    // The whole object as the variant-independent data.
    MoogLadderDAngeloData *use_data() { return this; }
    const MoogLadderDAngeloData *use_data() const { return this; }

private:
    void update_coefs_if_dirty()
    {
        if (!dirty)
        {
            return;
        }
        dirty = false;
        const float w = cutoff_freq * 3.14159274f * inv_fs;
        const float w2 = w * w;
        const float sn = w * (1.0f + w2 * (-0.166666672f + w2 * (0.00833333377f + w2 * (-0.000198412701f))));
        const float tn = sn / std::sqrt(1.0f - sn * sn);
        const float g = tn * inv_freq_corr;
        const float gd = (g * g + 1.0f) * (w * 0.693147182f);
        const float a = 1.0f / (g + 1.0f);
        stage_coef = g;
        stage_coef_slope = gd;
        stage_gain = g * (2.0f * half_scale * a);
        stage_gain_slope = (2.0f * half_scale * a) * gd;
        const float one_minus_a = 1.0f - a;
        const float g2 = one_minus_a * one_minus_a;
        const float g4 = g2 * g2;
        const float b1 = (g - 1.0f) * a;
        const float kg4 = fdbk_gain * g4;
        const float s = 1.0f / (kg4 + 1.0f);
        in_gain = -s * inv_scale;
        float b1_pow = 1.0f;
        for (int i = 0; i < 4; ++i)
        {
            b1_pow *= b1;
            const float bi = float(binom[i]);
            pred_x_coef[i] = -bi * kg4;
            pred_y_coef[i] = -bi * (kg4 + b1_pow);
        }
    }

    void compute_modulated_gains(float pitch, float &gs_p, float &g_p) const
    {
        gs_p = stage_gain_slope * pitch + stage_gain;
        gs_p = (gs_p < 0.0f) ? 0.0f : std::min(gs_p, stage_gain_max);
        g_p = stage_coef_slope * pitch + stage_coef;
        g_p = (g_p < 0.0f) ? 0.0f : std::min(g_p, stage_coef_max);
    }

    template <bool TAPS>
    float process_one(float x, float gs_p, float g_p, float taps[4])
    {
        const float h = in_gain;
        const float u = h * x + WSF::process_sample(h * pred_state[0]);
        float o_prev = WS::process_sample(u);
        if constexpr (TAPS)
        {
            taps[0] = out_gain * o_prev;
        }
        float sigma = 0;
        for (int i = 0; i < 4; ++i)
        {
            const float t = (stage_mem[i] + o_prev) * gs_p;
            sigma = integ[i] + t;
            integ[i] = sigma + t;
            const float o = WS::process_sample(inv_scale * sigma);
            stage_mem[i] = (o - o_prev) * g_p - o;
            if constexpr (TAPS)
            {
                if (i < 3)
                {
                    taps[i + 1] = out_gain * o;
                }
            }
            o_prev = o;
        }
        const float tap4 = sigma * gain_comp_mult;
        const float y = fdbk_gain * sigma;
        const float p0 = pred_state[1] + (pred_y_coef[0] * y + pred_x_coef[0] * x);
        const float p1 = pred_state[2] + (pred_y_coef[1] * y + pred_x_coef[1] * x);
        const float p2 = pred_state[3] + (pred_y_coef[2] * y + pred_x_coef[2] * x);
        const float p3 = pred_y_coef[3] * y + pred_x_coef[3] * x;
        pred_state[0] = p0;
        pred_state[1] = p1;
        pred_state[2] = p2;
        pred_state[3] = p3;
        return tap4;
    }
};

} // namespace vad::dsp::va
