// One dynamic notch: a constant-peak band-pass isolates the band, its mean power is followed
// with attack and release times, and the band is subtracted from the signal with a gain of 1
// while the band's RMS level is at or below the threshold, falling to 0 at `ratio` times it.
#pragma once

#include "dsp/iir/Biquad.h"

namespace vad::pi::nzcl
{

class Notch
{
public:
    /// Thresholds below this bypass the notch.
    static constexpr float _bypass_thr = 1e-9f;
    /// Envelope segment length.
    static constexpr int _seg_len = 64;

    /// Rate; marks the notch for a redesign and sets the envelope's rate.
    void set_sample_freq (float fs) noexcept;
    /// Scratch buffer for the band-pass signal (at least the longest block).
    void set_buffer (float* buf) noexcept { buf_bp = buf; }
    void set_center_freq (float f) noexcept { center_freq = f; dirty = true; }
    void set_selectivity (float q) noexcept { selectivity = q; dirty = true; }
    void set_thresh (float t) noexcept { thresh = t; }
    /// Zeroes the band filter and the envelope.
    void clear_buffers() noexcept;
    /// dst = src minus the gated band; dst may be src.
    void process_block (float dst[], const float src[], int nbr_spl) noexcept;

    /// The gain that removes the band at envelope e (mean power).
    float compute_gain (float e) const noexcept;

    float get_center_freq() const noexcept { return center_freq; }
    float get_thresh() const noexcept { return thresh; }
    float get_env() const noexcept { return env; }
    float get_t_att() const noexcept { return t_att; }
    float get_t_rel() const noexcept { return t_rel; }
    bool is_dirty() const noexcept { return dirty; }
    const dsp::iir::Biquad& use_bpf() const noexcept { return bpf; }

private:
    void update_design() noexcept;

    float sample_freq = 0;
    float inv_fs = 0;
    float center_freq = 5000;
    float selectivity = 0.25f;
    float thresh = 1;
    float ratio = 20;
    bool dirty = true;
    dsp::iir::Biquad bpf;
    float env_fs = 44100;
    float t_att = 0.001f;
    float t_rel = 0.1f;
    float env = 0;
    float coef_att = 0.02242102f;
    float coef_rel = 0.00022673162f;
    // (1 - c)^64 of both coefficients, for whole segments.
    float decay_att_seg = 0;
    float decay_rel_seg = 0;
    float* buf_bp = nullptr;
};

} // namespace vad::pi::nzcl
