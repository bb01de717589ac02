// The signal engine of the Hilbert phaser: input plus feedback through an optional dispersive
// all-pass chain and a 90-degree pair, the pair's outputs multiplied by a quadrature LFO into two
// rows shifted in frequency by the LFO rate, one each way; feedback from the same products,
// rotated and soft-clipped; each row through an optional band-pass and a fixed shaper.
#pragma once

#include "dsp/iir/Biquad.h"
#include "units/phase1/Phase90.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vad::pi::phase1
{

/// True when a and b have the same bits (a memo keyed by a float must tell -0 from +0).
inline bool phase1_same_bits(float a, float b) noexcept
{
    uint32_t ua;
    uint32_t ub;
    std::memcpy(&ua, &a, sizeof(ua));
    std::memcpy(&ub, &b, sizeof(ub));
    return ua == ub;
}

class PhasedVoice
{
public:
    /// Number of 90-degree pairs (4, 8, 16 and 32 coefficients).
    static constexpr int _nbr_phase90 = 4;
    /// Coefficient count of pair i.
    static constexpr int nbr_coefs_of(int i) noexcept { return 4 << i; }
    /// Transition bandwidth (relative to the rate) of pair i's design.
    static double transition_of(int i) noexcept;
    /// Pair i's coefficients, designed once per process (thread-safe).
    static const double* use_coefs(int i);

    /// A quadrature oscillator: four successive phasor values and the rotations by one and four
    /// samples.
    struct QuadOsc
    {
        float re[4] = { 1, 1, 1, 1 };
        float im[4] = { 0, 0, 0, 0 };
        float w_c = 1, w_s = 0, w4_c = 1, w4_s = 0;
        /// The rotation w_c, w_s, w4_c and w4_s stand for.
        float step_omega = 0;
        /// The last anchor angle (when anchor_valid) and its cosine and sine.
        float anchor_theta = 0;
        float anchor_c = 1, anchor_s = 0;
        bool anchor_valid = false;
        /// Rotation of omega radians per sample (the rotation already set costs nothing).
        void set_step(float omega) noexcept;
        /// z_i = e^(j theta) w^i.
        void anchor(float theta) noexcept;
        /// Real parts into re_row, imaginary parts into im_row for n samples (rounded up to 4).
        void fill(float* re_row, float* im_row, int n) noexcept;
    };

    PhasedVoice();
    PhasedVoice(const PhasedVoice&) = delete;
    PhasedVoice& operator=(const PhasedVoice&) = delete;

    // ---- settings, written by the unit
    float lfo_freq = 0;
    float lfo_step = 0;
    bool hold_flag = false;
    bool dir_up_flag = false;
    float phase_ofs = 0;
    float phase_set = 0;
    float phase_total = 0;
    bool step_dirty = true;
    bool lfo_changed = true;
    float fdbk_lvl = 0;
    float fdbk_color = 0;
    float fdbk_cos = 1;
    float fdbk_sin = 0;
    float ap_delay = 0;
    float ap_coef = 0;
    bool ap_chain_dirty = true;
    float bpf_freq = 640;
    float bpf_q = 0.1f;
    bool bpf_on = false;
    bool bpf_dirty = true;

    /// Selects pair i (limited to 0..3).
    void select_phase90(int i) noexcept;
    /// The pair in use.
    int get_phase90_index() const noexcept { return _phase90_idx; }

    /// Reset-time setup: rate, the oscillator scratch (four rows of buf_len floats) and the
    /// chain storage for the longest delay (1 ms), then a clear.
    void reset(float sample_freq, float* osc_buf, int max_block_len, int buf_len);
    /// Clears the signal memories; keeps the LFO phase, the settings and the chain's layout.
    void clear_buffers() noexcept;
    /// nbr_spl (1..max_block_len) samples of src into rows dst_arr[0] and dst_arr[1], which do
    /// not alias src.
    void process_block(float* const dst_arr[2], const float src[], int nbr_spl) noexcept;

    /// phase + delta wrapped into [0, 2 pi).
    static float advance_phase(float phase, float delta) noexcept;
    /// The output shaper: u + k u^2 on u limited to -5..2, k = 0.1 below 0, else -0.25.
    static float shape(float x) noexcept;
    /// The feedback soft clip: f limited to +-1.5, then f - 4/27 f^3.
    static float clip_feedback(float f) noexcept;

    float get_lfo_phase() const noexcept { return _lfo_phase; }
    float get_held_phase() const noexcept { return _held_phase; }
    float get_fdbk_state() const noexcept { return _fdbk_state; }
    /// Chain length and stage coefficients (for tests).
    int get_chain_len() const noexcept { return _chain_len; }
    float get_chain_coef(int i) const noexcept { return _chain_coef[size_t(i)]; }
    float get_chain_mem(int i) const noexcept { return _chain_mem[size_t(i)]; }
    int get_chain_capacity() const noexcept { return int(_chain_coef.size()); }
    const dsp::iir::Biquad& use_bpf(int r) const noexcept { return _bpf[size_t(r)]; }

private:
    template <int N>
    void run_loop(halfband::QuadraturePhaseSse<N>& pair, float* row0, float* row1, const float* src, int n,
                  bool color_glide) noexcept;
    template <int N>
    void run_open_loop(halfband::QuadraturePhaseSse<N>& pair, float* row0, float* row1, const float* src,
                       int n) noexcept;
    void update_chain() noexcept;
    void update_bpf() noexcept;

    float _sample_freq = 44100;
    float _inv_fs = 1.0f / 44100;
    float _lfo_phase = 0;
    float _held_phase = 0;
    bool _cleared = true;
    float _phase_total_old = 0;
    float _fdbk_lvl_old = 0;
    float _fdbk_color_old = 0;
    float _fdbk_state = 0;
    // The dispersive chain: per stage a coefficient and an output memory, plus the input memory.
    std::vector<float> _chain_coef;
    std::vector<float> _chain_mem;
    float _chain_in_mem = 0;
    int _chain_len = 0;
    Phase90Simd<4> _p4;
    Phase90Simd<8> _p8;
    Phase90Simd<16> _p16;
    Phase90Simd<32> _p32;
    std::array<Phase90Interface*, _nbr_phase90> _phase90_arr { { &_p4, &_p8, &_p16, &_p32 } };
    int _phase90_idx = 0;
    QuadOsc _osc_lfo;
    QuadOsc _osc_color;
    float* _osc_buf = nullptr;
    int _max_block_len = 64;
    int _buf_len = 64;
    std::array<dsp::iir::Biquad, 2> _bpf;
};

} // namespace vad::pi::phase1
