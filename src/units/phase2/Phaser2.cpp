/*
 * Runs each channel through a chain of all-pass stages whose break frequency an LFO sweeps, with
 * feedback from a selectable stage through a saturator, and blends the result with the dry input.
 * Parameter flags cascade from group to LFO to master, so an update can skip whole branches. In
 * processing, the LFO moves once per sub-block of at most 64 samples and the coefficient is
 * interpolated between those points. The coefficient reached at the end is stored in the stages,
 * and the wet amount in mix_prev, so the next piece continues without a step.
 */
#include "units/phase2/Phaser2.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <type_traits>
#include <cmath>

namespace vad::pi::phase2
{

namespace phaser2_detail
{
// The observer of a group flag of the LFO, which forwards to the LFO flag.
inline void observe_lfo_group(ParamStateSet& set, vbase::util::NotificationFlagCascadeSingle& group,
                              vbase::util::NotificationFlagCascadeSingle& lfo_flag, std::initializer_list<int> indices)
{
    for (int i : indices)
        set.use_observable(i).add_observer(group);
    // A change thus marks both its own group and the LFO flag, which lets update_param pass over
    // all the LFO groups with one test.
    group.add_observer(lfo_flag);
}

inline float finite_or(double v, float dflt) noexcept
{
    // The comparison fails only for NaN, which takes the default; infinities pass through. It
    // relies on a build that honours NaN comparisons.
    return v == v ? float(v) : dflt;
}
} // namespace phaser2_detail

Phaser2::Phaser2(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_group(param_change_flag_main, { Param_PHASE_MIX, Param_FDBK_LEVEL, Param_NBR_STAGES_HALF, Param_FDBK_SOURCE });
    observe_group(param_change_flag_freq, { Param_FREQ_MIN, Param_FREQ_MAX });
    using phaser2_detail::observe_lfo_group;
    observe_lfo_group(state_set, param_change_flag_lfo_speed, param_change_flag_lfo, { Param_SPEED });
    observe_lfo_group(state_set, param_change_flag_lfo_shape, param_change_flag_lfo,
                      { Param_CHAOS, Param_PHASE_DIST_AMT, Param_PHASE_DIST_OFS });
    observe_lfo_group(state_set, param_change_flag_phase, param_change_flag_lfo, { Param_PHASE_SET });
    observe_lfo_group(state_set, param_change_flag_lfo_out, param_change_flag_lfo,
                      { Param_SNH, Param_SMOOTH, Param_SIGN, Param_POLARITY });
    observe_lfo_group(state_set, param_change_flag_lfo_type, param_change_flag_lfo,
                      { Param_WAVEFORM, Param_VARIATION_1, Param_VARIATION_2 });
    param_change_flag_lfo.add_observer(param_change_flag);

    set_default_nat(Param_SPEED, 1.0);
    set_default_nat(Param_PHASE_MIX, 0.5);
    set_default_nat(Param_FDBK_LEVEL, 0.0);
    // Counts pairs of stages, so 2 means a chain of four; the feedback source of 4 below is then
    // its last stage.
    set_default_nat(Param_NBR_STAGES_HALF, 2.0);
    set_default_nat(Param_FREQ_MIN, 320.0);
    set_default_nat(Param_FREQ_MAX, 2560.0);
    set_default_nat(Param_FDBK_SOURCE, 4.0);
    set_default_nat(Param_WAVEFORM, double(Waveform_TRIANGLE));
    set_default_nat(Param_SNH, 0.0);
    set_default_nat(Param_SMOOTH, 0.0);
    set_default_nat(Param_CHAOS, 0.0);
    set_default_nat(Param_PHASE_DIST_AMT, 0.5);
    set_default_nat(Param_PHASE_DIST_OFS, 0.0);
    set_default_nat(Param_SIGN, 0.0);
    set_default_nat(Param_POLARITY, 0.0);
    set_default_nat(Param_VARIATION_1, 0.0);
    set_default_nat(Param_VARIATION_2, 0.0);
    set_default_nat(Param_PHASE_SET, 0.0);
    set_ramp(Param_PHASE_MIX, 0.01);
    // Every stage count up to the largest grows without allocating.
    for (Channel& c : chn_arr)
        c.chain.reserve(max_nbr_stages);
}

float Phaser2::saturate(float u) noexcept
{
    const float u2 = u * u;
    // The even powers bend the two signs differently. The constant cancels the 0.1 bias that
    // process_piece adds: u = 0.1 gives 0.1 - 0.001896 + 0.000002 - 0.098105, practically 0, so
    // silence stays silent.
    return u + u2 * (0.016181728f * u2 - 0.18962963f) - 0.09810533f;
}

float Phaser2::compute_coef(float f, float inv_fs) noexcept
{
    const float x = f * inv_fs;
    const float k = scheme::prewarp_cot(x);
    const float q = scheme::rcp_refined(1.0f + k);
    // For positive k the result lies between -1 and 1: k = 1 gives 0 and k = 3 gives -0.5. Low
    // frequencies have a large k and approach -1.
    return (1.0f - k) * q;
}

dsp::ctrl::lfo::LfoModule::Type Phaser2::waveform_to_type(int index) noexcept
{
    using T = dsp::ctrl::lfo::LfoModule::Type;
    // Indexed by the Waveform value, so the entries have to keep the order of that enumeration.
    static constexpr T table[Waveform_NBR_ELT] = {
        T::Type_SINE,     T::Type_TRI,     T::Type_SQUARE,    T::Type_SAW,        T::Type_PARABOLA,
        T::Type_BIPHASE,  T::Type_N_PHASE, T::Type_VARISLOPE, T::Type_NOISE_FLT2,
    };
    if (index < 0 || index >= Waveform_NBR_ELT)
        return T::Type_SINE;
    return table[index];
}

void Phaser2::reset_unit(int /*max_len*/, int& latency)
{
    latency = 0;
    lfo.set_sample_freq(sample_freq);
    for (auto* f : { &param_change_flag_main, &param_change_flag_freq, &param_change_flag_lfo,
                     &param_change_flag_lfo_speed, &param_change_flag_lfo_shape, &param_change_flag_phase,
                     &param_change_flag_lfo_out, &param_change_flag_lfo_type })
        f->set();
    // Has to precede the two steps below: mix_prev takes the new mix, so the first piece does not
    // glide, and the clear covers the chain length set here.
    update_param(true);
    mix_prev = mix;
    clear_buffers();
}

void Phaser2::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    using phaser2_detail::finite_or;
    if (take_flag(param_change_flag_main, force))
    {
        mix = finite_or(param_nat_end(Param_PHASE_MIX), 0.5f);
        fdbk_gain = finite_or(param_nat_end(Param_FDBK_LEVEL), 0.0f);
        // A setting of 3 gives 2 * 2 + 2 = 6 stages, so the count is even and at least two.
        nbr_stages = 2 * clamp_index(param_nat_tgt(Param_NBR_STAGES_HALF) - 1.0, 20, 1) + 2;
        // Both channels are resized together, so the length of the first stands for both.
        if (nbr_stages != chn_arr[0].chain.get_length())
            for (Channel& c : chn_arr)
                c.chain.set_length(nbr_stages);
        // Limited to the current stage count: a source of 10 with four stages becomes 4. This is
        // why both parameters share a group. The number counts from 1.
        fdbk_src = std::min(nbr_stages, clamp_index(param_nat_tgt(Param_FDBK_SOURCE) - 1.0, max_nbr_stages, 3) + 1);
    }
    if (take_flag(param_change_flag_freq, force))
    {
        // Limited to 0.49 x rate: the cotangent of the coefficient stays positive at low rates.
        const float f_lim = 0.49f * sample_freq;
        const float fmin = std::min(finite_or(param_nat_end(Param_FREQ_MIN), 320.0f), f_lim);
        const float fmax = std::min(finite_or(param_nat_end(Param_FREQ_MAX), 2560.0f), f_lim);
        // The floor keeps the logarithm finite for a zero or negative limit. The limits need not
        // be in order; a minimum above the maximum merely reverses the sweep.
        freq_min_l2 = scheme::log2_quick(fmin > 0.0f ? fmin : 1e-8f);
        freq_max_l2 = scheme::log2_quick(fmax > 0.0f ? fmax : 1e-8f);
    }
    // What follows belongs to the LFO alone. A group outside it has to be handled above this
    // return, or it would be skipped whenever the LFO is unchanged.
    if (!take_flag(param_change_flag_lfo, force))
        return;
    if (take_flag(param_change_flag_lfo_speed, force))
        lfo.set_period(1.0 / double(finite_or(param_nat_tgt(Param_SPEED), 1.0f)));
    if (take_flag(param_change_flag_lfo_shape, force))
    {
        lfo.set_chaos(finite_or(param_nat_tgt(Param_CHAOS), 0.0f));
        lfo.set_phase_dist(finite_or(param_nat_tgt(Param_PHASE_DIST_AMT), 0.5f));
        lfo.set_phase_dist_offset(finite_or(param_nat_tgt(Param_PHASE_DIST_OFS), 0.0f));
    }
    if (take_flag(param_change_flag_phase, force))
    {
        double p = finite_or(param_nat_tgt(Param_PHASE_SET), 0.0f);
        // Anything outside 0..1 restarts the cycle and is not wrapped: 1.25 becomes 0, not 0.25.
        if (p >= 1.0 || p < 0.0)
            p = 0.0;
        lfo.set_phase(p);
    }
    if (take_flag(param_change_flag_lfo_out, force))
    {
        lfo.set_snh(finite_or(param_nat_tgt(Param_SNH), 0.0f));
        lfo.set_smooth(finite_or(param_nat_tgt(Param_SMOOTH), 0.0f));
        lfo.set_sign(param_nat_tgt(Param_SIGN) >= 0.5);
        lfo.set_polarity(param_nat_tgt(Param_POLARITY) >= 0.5);
    }
    if (take_flag(param_change_flag_lfo_type, force))
    {
        // The variations share the type's group, so they are sent again after each waveform
        // change.
        lfo.set_type(waveform_to_type(param_index(Param_WAVEFORM, Waveform_NBR_ELT, Waveform_SINE)));
        lfo.set_variation(0, finite_or(param_nat_tgt(Param_VARIATION_1), 0.0f));
        lfo.set_variation(1, finite_or(param_nat_tgt(Param_VARIATION_2), 0.0f));
    }
}

// Leaves the stage coefficients as they are and touches only the stages in use.
void Phaser2::clear_channel(Channel& c) noexcept
{
    c.x1 = 0.0f;
    c.fdbk_state = 0.0f;
    for (int i = 0; i < c.chain.get_length(); ++i)
        c.chain[i].state = 0.0f;
}

void Phaser2::clear_buffers()
{
    lfo.clear_buffers();
    for (Channel& c : chn_arr)
        clear_channel(c);
}

int Phaser2::process_piece(const piapi::ProcInfo& p)
{
    // The frame has advanced the ramps and updated the parameters for the whole piece; the LFO
    // and the coefficient move per sub-block of at most 64 samples, the wet amount linearly over
    // the piece.
    const int n = p.nbr_spl;
    const int nc = std::min(nbr_chn_common(p), 2);
    float a = get_coef();
    // Needs a piece of at least one sample.
    const float dmix = (mix - mix_prev) / float(n);
    for (int pos = 0; pos < n; pos += 64)
    {
        const int len = std::min(64, n - pos);
        lfo.tick(len);
        // The sweep stays between its limits (an LFO value past -1..1 would put the break
        // frequency above half the rate, where the coefficient leaves -1..1).
        float v = float(lfo.get_val());
        // NaN fails the self-comparison and puts the sweep at its centre.
        v = (v == v) ? std::min(std::max(v, -1.0f), 1.0f) : 0.0f;
        // Interpolating the base-2 logarithm makes the sweep even in octaves: with 320 and 2560
        // Hz, an LFO value of 0 gives about 905 Hz, 1.5 octaves from each end.
        const float t = freq_min_l2 + (freq_max_l2 - freq_min_l2) * (v + 1.0f) * 0.5f;
        const float f = scheme::pow2_quick(t);
        const float a_tgt = compute_coef(f, inv_fs);
        // Sample j uses a + j * s, so the sub-block starts at the old coefficient and stops one
        // step short of the target, where the next one begins.
        const float s = (a_tgt - a) / float(len);
        // The channels side by side, sample by sample: their chains overlap. Without feedback
        // the feedback term adds nothing (a zero gain times the bounded state) and leaves the
        // sample's input off the previous sample's chain.
        const int src = fdbk_src - 1;
        // The wet rows are complete before any output of the sub-block is written, and each dry
        // sample is read before its own output, so a channel can be processed in place.
        float wet[2][64];
        const auto run = [&](auto with_fdbk) {
            for (int j = 0; j < len; ++j)
            {
                const float c_j = a + float(j) * s;
                for (int c = 0; c < nc; ++c)
                {
                    Channel& ch = chn_arr[size_t(c)];
                    const float x = p.in_buf_arr[c][pos + j];
                    float u = with_fdbk ? ch.fdbk_state * fdbk_gain + x + 0.1f : x + 0.1f;
                    // Outside this range the fourth power would take over in the polynomial;
                    // inside it the saturator's output stays within about -2.44 to 1.31.
                    u = std::min(std::max(u, -1.875f), 1.875f);
                    const float w = saturate(u);
                    wet[c][j] = ch.chain.process_sample(w, c_j, ch.x1);
                    // Read after the chain has run, so the feedback arrives one sample later. It
                    // is kept up to date at zero gain too, ready for when the gain rises.
                    ch.fdbk_state = ch.chain[src].state;
                }
            }
        };
        if (fdbk_gain == 0.0f)
            run(std::false_type{});
        else
            run(std::true_type{});
        for (int c = 0; c < nc; ++c)
        {
            const float* in = p.in_buf_arr[c] + pos;
            float* out = p.out_buf_arr[c] + pos;
            for (int j = 0; j < len; ++j)
            {
                // The position counts from the start of the piece, not the sub-block: going from 0
                // to 1 over 200 samples, sample 64 gets 0.32.
                const float xf = mix_prev + dmix * float(pos + j);
                const float dry = in[j];
                out[j] = dry + (wet[c][j] - dry) * xf;
            }
        }
        a += float(len) * s;
    }
    // Both channels are written even when only one was processed, so they hold the same
    // coefficient if the second joins later.
    for (Channel& ch : chn_arr)
        for (int i = 0; i < ch.chain.get_length(); ++i)
            ch.chain[i].coef = a;
    mix_prev = mix;
    return nc;
}

} // namespace vad::pi::phase2
