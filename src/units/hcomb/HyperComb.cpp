/*
 * Mixes up to eight comb voices, each with its own note, polarity, duration and gain, into the
 * output. Parameter changes travel through a chain of flags from the voice parameters up to the
 * master flag, and update_param walks the chain back down to recompute only what changed. The
 * first active voice overwrites the output and later ones add to it, each through a gain that
 * ramps towards its target across pieces.
 */
#include "units/hcomb/HyperComb.h"

#include "dsp/mix/Fpu.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::hcomb
{

HyperComb::HyperComb(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    using D = HyperCombDesc;
    observe_group(param_change_flag_tune, { D::Param_TUNE, D::Param_DURATION });
    observe_group(param_change_flag_flt, { D::Param_FLT_FREQ, D::Param_FLT_RESO, D::Param_FLT_DAMP });
    observe_group(param_change_flag_vol, { D::Param_VOLUME });
    static constexpr float note_arr[_nbr_voices] = { 48, 52, 55, 59, 60, 62, 67, 72 };
    for (int k = 0; k < _nbr_voices; ++k)
    {
        VoicePack& pack = pack_arr[size_t(k)];
        // Relies on the note-related parameters being contiguous from Voice_POL to Voice_DUR_MULT.
        // Gain has its own flag, so a gain change does not retune the voice.
        for (int p = D::Voice_POL; p <= D::Voice_DUR_MULT; ++p)
            state_set.use_observable(D::voice_param(k, p)).add_observer(pack.param_change_flag_note);
        state_set.use_observable(D::voice_param(k, D::Voice_GAIN)).add_observer(pack.param_change_flag_gain);
        // Note and gain changes raise the voice flag, which raises the master flag. Without these
        // links update_param would return early and miss the change.
        pack.param_change_flag_note.add_observer(pack.param_change_flag_voice);
        pack.param_change_flag_gain.add_observer(pack.param_change_flag_voice);
        pack.param_change_flag_voice.add_observer(param_change_flag);
        set_default_nat(D::voice_param(k, D::Voice_POL), k == 0 ? D::Polarity_POS : D::Polarity_OFF);
        set_default_nat(D::voice_param(k, D::Voice_NOTE), note_arr[k]);
        set_default_nat(D::voice_param(k, D::Voice_FINETUNE), 0.0);
        set_default_nat(D::voice_param(k, D::Voice_DUR_MULT), 1.0);
        set_default_nat(D::voice_param(k, D::Voice_GAIN), 1.0);
        pack.active = (k == 0);
    }
    set_default_nat(D::Param_TUNE, 0.0);
    set_default_nat(D::Param_DURATION, 1.0);
    set_default_nat(D::Param_VOLUME, 1.0);
    set_default_nat(D::Param_FLT_FREQ, 4000.0);
    set_default_nat(D::Param_FLT_RESO, 0.0);
    set_default_nat(D::Param_FLT_DAMP, 0.5);
}

void HyperComb::do_process_block(piapi::ProcInfo& info)
{
    // Parameter events only, applied as the scheme's event handling would apply them.
    for (int k = 0; k < info.nbr_evt; ++k)
    {
        const piapi::EventTs& evt = *info.evt_arr[k];
        if (evt.type != piapi::EventType_PARAM)
            continue;
        const int index = evt.evt.param.index;
        const float val = evt.evt.param.val;
        if (index >= 0 && index < state_set.get_nbr_param() && std::isfinite(val))
            state_set.set_val(index, double(val));
    }
    // The base class gets a copy without events, so they are not applied a second time; the
    // caller's structure stays unchanged.
    piapi::ProcInfo rest = info;
    rest.evt_arr = nullptr;
    rest.nbr_evt = 0;
    UnitScheme::do_process_block(rest);
}

void HyperComb::reset_unit(int max_len, int& latency)
{
    latency = 0;
    // Rounded up to a multiple of 4: 61 becomes 64, and 64 stays 64.
    const size_t len = size_t((max_len + 3) & ~3);
    buf_in.assign(len, 0.0f);
    for (BufAlign& b : buf_out_arr)
        b.assign(len, 0.0f);
    param_change_flag_tune.set();
    param_change_flag_flt.set();
    param_change_flag_vol.set();
    for (VoicePack& pack : pack_arr)
    {
        // The voices share buf_in as one work buffer and receive its raw pointer, so it must be
        // resized before this call and not reallocated afterwards.
        pack.voice.reset(sample_freq, max_len, buf_in.data());
        pack.param_change_flag_note.set();
        pack.param_change_flag_gain.set();
    }
    // Must come before clear_buffers, which copies the gain targets computed here into the current
    // gains, so that playback starts without a ramp.
    update_param(true);
    clear_buffers();
}

void HyperComb::clear_buffers() noexcept
{
    for (VoicePack& pack : pack_arr)
    {
        pack.voice.clear_buffers();
        // Ends any running ramp by jumping to the target.
        pack.gain_beg = pack.gain_tgt;
        pack.gain_cur = pack.gain_tgt;
        pack.gain_step = 0;
        pack.ramp_pos = 0;
    }
}

void HyperComb::update_param(bool force)
{
    using D = HyperCombDesc;
    if (!take_master_flag(force))
        return;
    bool tune_changed = false;
    bool vol_changed = false;
    if (take_flag(param_change_flag_tune, force))
    {
        tune = float(param_nat_end(D::Param_TUNE));
        duration = float(param_nat_end(D::Param_DURATION));
        tune_changed = true;
    }
    if (take_flag(param_change_flag_flt, force))
    {
        flt_freq = float(param_nat_end(D::Param_FLT_FREQ));
        flt_reso = float(param_nat_end(D::Param_FLT_RESO));
        flt_damp = float(param_nat_end(D::Param_FLT_DAMP));
        // Designed once and handed to each voice, as the filter settings and the rate are common
        // to them.
        const LoopFilterCoefs coefs = LoopFilterCoefs::design(flt_freq, flt_reso, flt_damp, sample_freq);
        for (VoicePack& pack : pack_arr)
        {
            pack.voice.set_filter(flt_freq, flt_reso, flt_damp);
            pack.voice.set_filter_coefs(coefs);
        }
    }
    if (take_flag(param_change_flag_vol, force))
    {
        volume = float(param_nat_end(D::Param_VOLUME));
        vol_changed = true;
    }
    for (int k = 0; k < _nbr_voices; ++k)
    {
        VoicePack& pack = pack_arr[size_t(k)];
        bool notes_changed = false;
        bool gain_changed = false;
        // The voice flag guards the two finer flags, which are looked at only when it was raised
        // or when forced.
        if (take_flag(pack.param_change_flag_voice, force))
        {
            if (take_flag(pack.param_change_flag_note, force))
            {
                pack.note = float(param_nat_end(D::voice_param(k, D::Voice_NOTE)));
                pack.finetune = float(param_nat_end(D::voice_param(k, D::Voice_FINETUNE)));
                const int pol = param_index(D::voice_param(k, D::Voice_POL), D::Polarity_NBR_ELT,
                                            k == 0 ? D::Polarity_POS : D::Polarity_OFF);
                pack.active = (pol != D::Polarity_OFF);
                pack.voice.set_neg(pol == D::Polarity_NEG);
                pack.dur_mult = float(param_nat_end(D::voice_param(k, D::Voice_DUR_MULT)));
                notes_changed = true;
            }
            if (take_flag(pack.param_change_flag_gain, force))
            {
                pack.gain = float(param_nat_end(D::voice_param(k, D::Voice_GAIN)));
                gain_changed = true;
            }
        }
        // A global tune or duration change reaches each voice, even one whose own flags are clear.
        // The parts simply add up: note 52, fine tune 0.25 and tune -12 give 40.25.
        if (tune_changed || notes_changed || force)
        {
            pack.voice.set_note(pack.note + pack.finetune + tune);
            pack.voice.set_duration(duration * pack.dur_mult);
        }
        if (vol_changed || gain_changed || force)
        {
            pack.gain_tgt = pack.gain * volume;
            // The ramp starts from the gain reached so far, so a change in mid-ramp causes no
            // jump; it just takes a full _ramp_len again.
            pack.gain_step = (pack.gain_tgt - pack.gain_cur) * (1.0f / float(_ramp_len));
            pack.ramp_pos = _ramp_len;
        }
    }
}

int HyperComb::process_piece(const piapi::ProcInfo& proc)
{
    const int n = proc.nbr_spl;
    const int nbr_chn = std::min(nbr_chn_common(proc), _max_nbr_chn);
    if (nbr_chn < 1)
        return 0;
    bool first = true;
    for (VoicePack& pack : pack_arr)
    {
        // An inactive voice is skipped entirely, so its gain ramp does not advance either.
        if (!pack.active)
            continue;
        for (int c = 0; c < nbr_chn; ++c)
            pack.voice.process_channel(c, buf_out_arr[size_t(c)].data(), proc.in_buf_arr[c], n);
        // Called once per voice, after its last channel, not once per channel.
        pack.voice.end_block();
        pack.gain_beg = pack.gain_cur;
        if (pack.ramp_pos > 0)
        {
            // A ramp that ends within this piece lands exactly on the target, free of accumulated
            // rounding. With 100 samples left and pieces of 64, the first piece moves 64 steps and
            // leaves 36; the second ends on the target, its slope spread over its full 64 samples.
            if (pack.ramp_pos <= n)
            {
                pack.ramp_pos = 0;
                pack.gain_step = 0;
                pack.gain_cur = pack.gain_tgt;
            }
            else
            {
                pack.gain_cur += pack.gain_step * float(n);
                pack.ramp_pos -= n;
            }
        }
        for (int c = 0; c < nbr_chn; ++c)
        {
            float* dst = proc.out_buf_arr[c];
            const float* src = buf_out_arr[size_t(c)].data();
            // Later voices read the inputs again after this write, so the input and output buffers
            // must be distinct.
            if (first)
                dsp::mix::Fpu::copy_1_1_vlrauto(dst, src, n, pack.gain_beg, pack.gain_cur);
            else
                dsp::mix::Fpu::mix_1_1_vlrauto(dst, src, n, pack.gain_beg, pack.gain_cur);
        }
        first = false;
    }
    if (first)
    {
        // No active voice: silence, rather than whatever the caller's buffers held.
        for (int c = 0; c < nbr_chn; ++c)
            std::fill(proc.out_buf_arr[c], proc.out_buf_arr[c] + n, 0.0f);
    }
    return nbr_chn;
}

} // namespace vad::pi::hcomb
