// Four-stage nonlinear transistor-ladder low-pass whose zero-delay feedback loop is solved by
// a linear prediction of the feedback signal; the feedback shaper is a template argument.
#pragma once

#include "units/moog1/LadderKernel.h"
#include "units/moog1/LadderShapers.h"
#include "units/moog1/MoogLadderDAngeloData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vad::dsp::va
{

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
        LadderKernel<1> kern;
        MoogLadderDAngeloData *self = this;
        kern.load(&self, 1);
        const float tap4 = kern.step<WS, WSF, true, true>(x, pitch, taps);
        kern.store(&self, 1);
        return tap4;
    }

    // nbr_spl samples without modulation; dst[n] = tap4; dst may equal src.
    void process_block(float dst[], const float src[], int nbr_spl)
    {
        update_coefs_if_dirty();
        LadderKernel<1> kern;
        MoogLadderDAngeloData *self = this;
        kern.load(&self, 1);
        for (int n = 0; n < nbr_spl; ++n)
        {
            dst[n] = kern.step<WS, WSF, false, false>(src[n], 0.0f, nullptr);
        }
        kern.store(&self, 1);
    }

    // The same with a modulation of pitch[n] octaves per sample.
    void process_block_pitch_mod(float dst[], const float src[], const float pitch[], int nbr_spl)
    {
        update_coefs_if_dirty();
        LadderKernel<1> kern;
        MoogLadderDAngeloData *self = this;
        kern.load(&self, 1);
        for (int n = 0; n < nbr_spl; ++n)
        {
            dst[n] = kern.step<WS, WSF, true, false>(src[n], pitch[n], nullptr);
        }
        kern.store(&self, 1);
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
};

} // namespace vad::dsp::va
