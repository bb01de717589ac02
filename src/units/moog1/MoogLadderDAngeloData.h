// Every member of the ladder filter, shared by all its feedback-shaper variants.
#pragma once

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

    // Recomputes the derived coefficients when a parameter changed since the last time.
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
};

} // namespace vad::dsp::va
