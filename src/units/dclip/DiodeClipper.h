// Diode clipper ("dclip", unit type 63): gain, 4x oversampling, an optional hard preclipper with
// polyBLAMP corner correction, an RC low-pass whose capacitor is shunted by a diode pair (solved
// per sample in closed form), level compensation and a 5 Hz DC blocker.
#pragma once

#include "dsp/halfband/Oversampler4x.h"
#include "units/dclip/DiodeClipperDesc.h"
#include "units/scheme/UnitScheme.h"

#include <array>

namespace vad::pi::dclip
{

/// Saturation currents and emission coefficients of the diode conducting for positive and for
/// negative voltages.
struct DiodeRow
{
    float is_p; ///< saturation current of the positive diode (A)
    float n_p;  ///< emission coefficient of the positive diode
    float is_n; ///< saturation current of the negative diode (A)
    float n_n;  ///< emission coefficient of the negative diode
};

/// The RC low-pass with its diode pair, discretised with the trapezoidal rule at 4x the rate.
/// Per sample the branch of the conducting diode is solved as y = u - d w, w the Wright omega
/// of b u + c, from a polynomial or logarithmic guess refined by one Newton step.
class DiodeCircuit
{
public:
    /// Thermal voltage (V).
    static constexpr float vt = 0.026f;
    /// Series resistance (ohms).
    static constexpr float res = 2200.0f;

    /// Rate of the circuit (4 x the unit's rate).
    void set_rate(float fs4_val) noexcept;
    /// Capacitance from the -3 dB frequency of the small-signal low-pass.
    void set_cutoff(float freq) noexcept;
    /// Diode characteristics.
    void set_diodes(const DiodeRow& row) noexcept;
    /// Zeroes the state.
    void clear() noexcept { st = 0.0f; }
    /// Recomputes the derived coefficients when the cutoff, the rate or the diodes changed.
    void update_coefs() noexcept;
    /// One sample (coefficients must be up to date).
    float process_sample(float x) noexcept;
    /// A block in place, coefficients updated first.
    void process_block(float* buf, int n) noexcept;
    /// Two circuits (the two channels) on their own blocks at once.
    static void process_block_pair(DiodeCircuit& ca, float* buf_a, DiodeCircuit& cb, float* buf_b, int n) noexcept;

    /// The Wright omega approximation the solver uses: the guess and one Newton step.
    static float wright_omega(float e) noexcept;
    /// ln(v) from the quick base-2 logarithm; v <= 0 counts as 1e-8.
    static float log_quick(float v) noexcept;
    /// e^z from the quick power of two.
    static float exp_quick(float z) noexcept;

    float fs4 = 4.0f * 44100.0f; ///< circuit rate
    float e2 = 8.0f * 44100.0f;  ///< 2 fs4, the trapezoidal integrator's gain
    float one = 1.0f;
    float is_p = 1e-16f, is_n = 1e-16f, n_p = 1.37931025f, n_n = 1.37931025f;
    float cap = 1e-08f; ///< capacitance (F)
    float g_in = 0, g_v = 0, a_p = 0, a_n = 0, b_p = 0, b_n = 0, c_p = 0, c_n = 0, st_mul = 0, d_p = 0, d_n = 0;
    float st = 0.0f; ///< capacitor history, in volts per RC
    bool dirty_flag = true;
};

/// Hard clipper at +-level run 3 oversampled samples late, whose corners are corrected by the
/// four-point polyBLAMP residual at each level crossing of the quadratic through the last three
/// inputs.
class Preclipper
{
public:
    /// One sample: returns the clipped sample of three samples ago.
    float process_sample(float x) noexcept;
    /// A block in place.
    void process_block(float* buf, int n) noexcept;
    /// The four residual weights (newest first) for a crossing at fraction d of the interval
    /// between the two inputs before the newest.
    static void blamp_residual(float d, float r[4]) noexcept;

    float level = 1.0f;                    ///< clipping level P
    float x1 = 0.0f, x2 = 0.0f, x3 = 0.0f; ///< the three inputs before the current one
    float dly[4] = {};                     ///< output delay line, newest first

private:
    void apply_crossing(float t, float lvl, float a, float d) noexcept;
};

/// First-order DC-blocking high-pass y = b0 x + b1 x1 - a1 y1.
struct DcBlocker
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f, x1 = 0.0f, y1 = 0.0f;

    /// Bilinear design at `freq` for 1 / rate `inv_fs` with the prewarp polynomial.
    void design(float freq, float inv_fs) noexcept;
    void clear() noexcept { x1 = y1 = 0.0f; }
    void process_block(float* buf, int n) noexcept;
};

/// The 4x samplers' half-band coefficients, designed once per process.
struct DiodeClipperTables
{
    double coef_42[3]; ///< 2x <-> 4x stage, transition 0.255
    double coef_21[8]; ///< 1x <-> 2x stage, transition 0.01
};

class DiodeClipper : public UnitScheme<DiodeClipper, DiodeClipperDesc>
{
public:
    /// Sub-block length of the signal path.
    static constexpr int sub_len = 64;

    /// One row per shape (Sym-H, Asym-H, Sym-S, Asym-S).
    static constexpr DiodeRow _diode_param_arr[nbr_shapes] = {
        { 1e-16f, 1.37931025f, 1e-16f, 1.37931025f },
        { 1e-16f, 1.37931025f, 1e-07f, 5.51724100f },
        { 8e-06f, 13.7931023f, 8e-06f, 13.7931023f },
        { 5e-06f, 13.7931023f, 1e-05f, 27.5862045f },
    };

    explicit DiodeClipper(piapi::HostInterface& host);

    /// The half-band tables; the first call (from any thread) designs them.
    static const DiodeClipperTables& use_tables();
    /// Designs the half-band tables now, so that no later construction (a preset load on the
    /// audio thread) designs them. Safe to call from several threads and more than once.
    static void prepare_tables() { (void) use_tables(); }
    /// Group delay at 1 kHz of the up- and down-sampler pair, in base-rate samples.
    static double compute_sampler_delay(double rate);
    /// The unit's delay at 1 kHz: the samplers' plus the preclipper's 0.75 sample; the reported
    /// latency is its nearest integer (4 at 44.1 to 192 kHz).
    static float compute_latency_exact(double rate);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// Channel record: samplers, preclipper, circuit and DC blocker.
    struct Channel
    {
        dsp::iir::Upsampler4xSimd<3, 8> us;
        dsp::iir::Downsampler4xSimd<3, 8> ds;
        Preclipper pcl;
        DiodeCircuit circuit;
        DcBlocker dc;
    };

    /// Per-channel state (tests read it).
    const Channel& use_channel(int c) const { return chn_arr[size_t(c)]; }
    float get_gain_cur() const noexcept { return gain_cur; }

private:
    void jump_gain() noexcept;

    std::array<Channel, 2> chn_arr;
    int blk_len = sub_len;
    int ramp_rem = 0;
    float inv_blk_len = 1.0f / float(sub_len);
    float gain_beg = 1.0f;
    float gain_cur = 1.0f;
    float gain_tgt = 1.0f;
    float gain_step = 0.0f;
    alignas(16) float buf[sub_len] = {};
    alignas(16) float buf_ovrspl[2][sub_len * 4] = {};
};

} // namespace vad::pi::dclip
