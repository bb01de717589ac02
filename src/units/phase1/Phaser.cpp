/*
 * Turns parameter changes into settings for two phased voices and blends their rows with the dry
 * input in sub-blocks of at most 64 samples. The update step rewrites just the groups whose flag
 * is set, and writes the same values to both voices. Each sub-block first writes the dry part over
 * the output, then runs one or two voices and adds their rows, with gains ramping from the
 * previous mix to the current one. A reset has to size the buffers before handing them to the
 * voices, then force an update, then clear, because the clear takes the new mix as the ramp's
 * start.
 */
#include "units/phase1/Phaser.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::phase1
{

namespace
{
constexpr float phaser1_two_pi = 6.2831855f;

// Adds src times a gain ramping linearly from g0 (sample 0) towards g1 (one step short).
void phaser1_mix_ramp(float* dst, const float* src, int n, float g0, float g1) noexcept
{
    // Needs n of at least 1. From 0 to 1 over four samples the gains are 0, 0.25, 0.5 and 0.75;
    // the next block starts at 1, so no gain is repeated at the seam.
    const float step = (g1 - g0) / float(n);
    for (int i = 0; i < n; ++i)
        dst[i] += src[i] * (g0 + step * float(i));
}

// dst = src times the ramp; a constant 0 writes zeros, a constant 1 copies.
void phaser1_copy_ramp(float* dst, const float* src, int n, float g0, float g1) noexcept
{
    // The zeros have to be written even for a fully wet mix, because the voices add to the output
    // rather than set it.
    if (g0 == g1 && g0 == 0.0f)
        std::fill(dst, dst + n, 0.0f);
    else if (g0 == g1 && g0 == 1.0f)
        std::copy(src, src + n, dst);
    else
    {
        const float step = (g1 - g0) / float(n);
        for (int i = 0; i < n; ++i)
            dst[i] = src[i] * (g0 + step * float(i));
    }
}
} // namespace

Phaser::Phaser(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    // Parameters that share a flag are recomputed together, so moving the feedback, for instance,
    // leaves the LFO step alone.
    observe_group(param_change_flag_lfo, { Param_SPEED, Param_DEPTH, Param_PHASE_OFFSET, Param_HOLD, Param_DIRECTION });
    observe_group(param_change_flag_fdbk, { Param_FDBK_LEVEL, Param_FDBK_COLOR });
    observe_group(param_change_flag_bpf, { Param_BPF_FREQ, Param_BPF_Q });
    observe_group(param_change_flag_mix, { Param_PHASE_MIX, Param_MONO_MIX, Param_STEREO_MIX });
    observe_group(param_change_flag_phase, { Param_PHASE_SET });
    observe_group(param_change_flag_apf, { Param_AP_DELAY, Param_AP_COEF });
    set_default_nat(Param_SPEED, 2.0);
    set_default_nat(Param_DEPTH, 0.0);
    set_default_nat(Param_FDBK_LEVEL, 0.0);
    set_default_nat(Param_FDBK_COLOR, 0.0);
    set_default_nat(Param_PHASE_MIX, 0.5);
    set_default_nat(Param_PHASE_OFFSET, 0.0);
    set_default_nat(Param_PHASE_SET, 0.0);
    set_default_nat(Param_HOLD, 0.0);
    set_default_nat(Param_BPF_FREQ, 640.0);
    // 0.1 lies under the 0.101 threshold in update_param, so the band-pass starts switched off.
    set_default_nat(Param_BPF_Q, 0.1);
    set_default_nat(Param_DIRECTION, 0.0);
    set_default_nat(Param_MONO_MIX, 0.0);
    set_default_nat(Param_STEREO_MIX, 0.0);
    set_default_nat(Param_AP_DELAY, 0.0);
    set_default_nat(Param_AP_COEF, -0.5);
}

void Phaser::prepare_tables()
{
    for (int i = 0; i < PhasedVoice::_nbr_phase90; ++i)
        PhasedVoice::use_coefs(i);
}

void Phaser::reset_unit(int max_len, int& latency)
{
    latency = 0;
    for (Flag* f : { &param_change_flag_lfo, &param_change_flag_fdbk, &param_change_flag_bpf, &param_change_flag_mix,
                     &param_change_flag_phase, &param_change_flag_apf })
        f->set();
    const int sub_len = std::min(max_len, _sub_block_len);
    // Rounded up to a multiple of four (50 becomes 52, 64 stays) because the oscillators fill
    // their rows in groups of four. It also keeps each row's start a multiple of 16 bytes from the
    // buffer's start.
    buf_len = (sub_len + 3) & ~3;
    mix_buf.assign(size_t(4 * buf_len), 0.0f);
    // One oscillator scratch serves both voices, which works because they run one after the other.
    // Reallocating it means resetting the voices, since they are given its bare address.
    osc_buf.assign(size_t(4 * buf_len), 0.0f);
    for (PhasedVoice& v : voice_arr)
        v.reset(sample_freq, osc_buf.data(), sub_len, buf_len);
    update_param(true);
    clear_buffers();
}

void Phaser::clear_buffers() noexcept
{
    for (PhasedVoice& v : voice_arr)
        v.clear_buffers();
    // Without this the first block after a clear would glide from a stale mix.
    mix_old = mix;
}

void Phaser::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    if (take_flag(param_change_flag_lfo, force))
    {
        const float speed = float(param_nat_end(Param_SPEED));
        const bool up = param_index(Param_DIRECTION, 2, 0) != 0;
        // Radians per sample: 2 Hz at 44100 Hz gives about 0.000285.
        const float step = phaser1_two_pi * speed / sample_freq;
        const int depth = param_index(Param_DEPTH, PhasedVoice::_nbr_phase90, 0);
        const float ofs = phaser1_two_pi * float(param_nat_end(Param_PHASE_OFFSET));
        const bool hold = param_index(Param_HOLD, 2, 0) != 0;
        for (PhasedVoice& v : voice_arr)
        {
            v.lfo_freq = speed;
            // Direction lives in the sign of the step alone; lfo_freq stays positive.
            v.lfo_step = up ? -step : step;
            v.select_phase90(depth);
            v.phase_ofs = ofs;
            // The LFO and phase groups each rebuild this sum from the other's stored part, so
            // either may change alone. An offset of 0.25 turn and a set phase of 0.5 turn give
            // about 4.712. The sum is not wrapped here and can reach two turns.
            v.phase_total = v.phase_set + ofs;
            v.hold_flag = hold;
            v.dir_up_flag = up;
            v.step_dirty = true;
            v.lfo_changed = true;
        }
    }
    if (take_flag(param_change_flag_fdbk, force))
    {
        const float lvl = float(param_nat_end(Param_FDBK_LEVEL));
        const float color = float(param_nat_end(Param_FDBK_COLOR));
        // A level move keeps the colour's rotation.
        if (!(fdbk_rot_valid && phase1_same_bits(color, fdbk_rot_color)))
        {
            fdbk_rot_valid = true;
            fdbk_rot_color = color;
            // The angle is rounded to float before the double cosine, so a colour of 0.25 gives
            // about -4.4e-8 instead of exactly 0.
            fdbk_rot_cos = float(std::cos(double(phaser1_two_pi * color)));
            fdbk_rot_sin = float(std::sin(double(phaser1_two_pi * color)));
        }
        const float fc = fdbk_rot_cos;
        const float fs = fdbk_rot_sin;
        for (PhasedVoice& v : voice_arr)
        {
            v.fdbk_lvl = lvl;
            v.fdbk_color = color;
            v.fdbk_cos = fc;
            v.fdbk_sin = fs;
        }
    }
    if (take_flag(param_change_flag_bpf, force))
    {
        const float freq = float(param_nat_end(Param_BPF_FREQ));
        const float q = float(param_nat_end(Param_BPF_Q));
        for (PhasedVoice& v : voice_arr)
        {
            v.bpf_freq = freq;
            v.bpf_q = q;
            // The lowest selectivity, 0.1, means off; the small margin absorbs rounding in the
            // parameter's mapping.
            v.bpf_on = (q >= 0.101f);
            v.bpf_dirty = true;
        }
    }
    if (take_flag(param_change_flag_mix, force))
    {
        // mix_old is left alone here, so the next sub-block ramps from the old amount to this one.
        mix = float(param_nat_end(Param_PHASE_MIX));
        mono_mix_flag = param_index(Param_MONO_MIX, 2, 0) != 0;
        stereo_mode = param_index(Param_STEREO_MIX, StereoMode_NBR_ELT, StereoMode_SPAT_MIX);
    }
    if (take_flag(param_change_flag_phase, force))
    {
        const float set = phaser1_two_pi * float(param_nat_end(Param_PHASE_SET));
        for (PhasedVoice& v : voice_arr)
        {
            v.phase_set = set;
            v.phase_total = v.phase_ofs + set;
            v.step_dirty = true;
        }
    }
    if (take_flag(param_change_flag_apf, force))
    {
        const float dly = float(param_nat_end(Param_AP_DELAY));
        const float coef = float(param_nat_end(Param_AP_COEF));
        for (PhasedVoice& v : voice_arr)
        {
            v.ap_delay = dly;
            v.ap_coef = coef;
            v.ap_chain_dirty = true;
        }
    }
}

int Phaser::process_piece(const piapi::ProcInfo& proc)
{
    const int nbr_in = std::min(int(proc.nbr_in_chn), 2);
    const int nbr_out = std::min(int(proc.nbr_out_chn), 2);
    if (nbr_in < 1 || nbr_out < 1)
        return 0;
    const int n_total = proc.nbr_spl;
    // 150 samples run as 64, 64 and 22. A mix change is finished within the first of them, because
    // mix_old catches up at its end.
    for (int pos = 0; pos < n_total; pos += _sub_block_len)
    {
        // No parameter ramps: every sub-block of a piece has the piece's settings.
        const int n = std::min(_sub_block_len, n_total - pos);
        // With a single input both entries point to channel 0, so in[1] can be read in either
        // case; the outputs follow the same scheme.
        const float* in[2] = { proc.in_buf_arr[0] + pos, proc.in_buf_arr[nbr_in - 1] + pos };
        float* out[2] = { proc.out_buf_arr[0] + pos, proc.out_buf_arr[nbr_out - 1] + pos };
        process_sub_block(in, out, nbr_in, nbr_out, n);
    }
    return nbr_out;
}

void Phaser::process_sub_block(const float* const in[2], float* const out[2], int nbr_in, int nbr_out, int n) noexcept
{
    float* const row_src = mix_buf.data();
    float* const row_r0 = mix_buf.data() + buf_len;
    float* const row_r1 = mix_buf.data() + 2 * buf_len;
    float* const row_discard = mix_buf.data() + 3 * buf_len;
    // Two voices run only with two inputs in a separate mode. A mono input uses voice 0 in every
    // stereo mode.
    const bool sep = (nbr_in >= 2 && stereo_mode != StereoMode_SPAT_MIX);

    // Voice-0 source.
    const float* src0 = in[0];
    if (nbr_in >= 2 && stereo_mode == StereoMode_SPAT_MIX)
    {
        for (int i = 0; i < n; ++i)
            row_src[i] = 0.5f * (in[0][i] + in[1][i]);
        src0 = row_src;
    }

    // Dry part: one input feeds every output unless there are enough inputs.
    for (int c = 0; c < nbr_out; ++c)
    {
        // With one input and two outputs both get input 0; with two inputs and one output, only
        // input 0 is heard dry.
        const int k = (nbr_out <= nbr_in) ? c : 0;
        phaser1_copy_ramp(out[c], in[k], n, 1.0f - mix_old, 1.0f - mix);
    }

    // Voices and their wet parts.
    const int nbr_voices = sep ? 2 : 1;
    for (int v = 0; v < nbr_voices; ++v)
    {
        bool drop0 = false;
        bool drop1 = false;
        // In the separate spatial mode voice 0 keeps row 0 for the left and voice 1 keeps row 1
        // for the right, so the sides shift in opposite directions.
        if ((nbr_out == 1 && !mono_mix_flag) || (nbr_in >= 2 && stereo_mode == StereoMode_SPAT_SEP))
            (v == 0 ? drop1 : drop0) = true;
        else if (nbr_out >= 2 && stereo_mode == StereoMode_BI_MONO && !mono_mix_flag)
            drop1 = true;
        // The voice writes both rows regardless, so an unwanted one needs storage too. At most one
        // row is dropped per voice, so one discard row is enough.
        float* const rows[2] = { drop0 ? row_discard : row_r0, drop1 ? row_discard : row_r1 };
        voice_arr[size_t(v)].process_block(rows, v == 0 ? src0 : in[1], n);

        const int t = sep ? v : 0;
        // A lone voice spreads its rows over two outputs (u = 1); with u = 0 both rows go to the
        // same output.
        const int u = sep ? 0 : (nbr_out >= 2 ? 1 : 0);
        const bool second_is_r0 = (nbr_out >= 2 && stereo_mode == StereoMode_BI_MONO && !mono_mix_flag);
        const bool second_dropped = second_is_r0 ? drop0 : drop1;
        // With one output, the second voice of the separate modes has nowhere to go.
        if (t < nbr_out && !drop0)
            phaser1_mix_ramp(out[t], row_r0, n, mix_old, mix);
        if (t + u < nbr_out && !second_dropped)
            phaser1_mix_ramp(out[t + u], second_is_r0 ? row_r0 : row_r1, n, mix_old, mix);
    }
    // Updated only after the dry part and both voices have used the ramp; any earlier and the
    // later ones would jump to the new mix.
    mix_old = mix;
}

} // namespace vad::pi::phase1
