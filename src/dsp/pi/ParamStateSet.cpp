/*
 * Moves normalised parameter values toward their targets block by block and notifies observers of
 * the changes. Setting a value only stores the target and the step and marks the parameter;
 * process_block then advances the marked ones and publishes the block's start and end values,
 * which the getters convert through each state's descriptor. The change bits keep idle parameters
 * out of that loop.
 */
#include "dsp/pi/ParamStateSet.h"

#include <cmath>

namespace vad
{
namespace pi
{

// Fresh states have no ramp time and a rate of 44100 Hz, so set_ramp_time and set_sample_freq have
// to follow init. References obtained earlier from use_observable or use_state become invalid.
void ParamStateSet::init (piapi::ParamCateg categ, const ParamDescSet& desc_set)
{
    _categ = categ;
    const int nbr_param = desc_set.get_nbr_param (categ);
    // Built in place: observers keep the address of each state's observable.
    _state_arr = std::vector<ParamState> (size_t (nbr_param));
    for (int index = 0; index < nbr_param; ++index)
    {
        // A plain address is kept, so the descriptor must outlive this state.
        _state_arr [size_t (index)].desc = &desc_set.use_param (categ, index);
    }
    _change_bits.set_nbr_elt (nbr_param);
}

void ParamStateSet::set_ramp_time (int index, double seconds) noexcept
{
    ParamState& st = _state_arr [size_t (index)];
    // A running ramp keeps its step; the new duration counts from the next set_val.
    st.ramp_time = seconds;
    st.update_ramp_rate ();
}

void ParamStateSet::set_sample_freq (double fs) noexcept
{
    for (auto& st : _state_arr)
    {
        st.sample_freq = fs;
        st.update_ramp_rate ();
        // The running step was computed per sample at the old rate, so the ramp is ended rather
        // than rescaled.
        st.end_at_target ();
        notify (st);
    }
    _change_bits.fill ();
}

void ParamStateSet::clear_buffers () noexcept
{
    for (auto& st : _state_arr)
    {
        st.end_at_target ();
        notify (st);
    }
    _change_bits.fill ();
}

void ParamStateSet::set_val (int index, double nrm) noexcept
{
    ParamState& st = _state_arr [size_t (index)];
    // Without a ramp time the rate is infinite, and a zero distance times infinity would give NaN.
    if (st.ramp_time == 0)
    {
        st.ramp_from = nrm;
        st.ramp_to = nrm;
        st.ramp_pos = nrm;
        st.ramp_step = 0;
    }
    else
    {
        // For example 0.1 s at 44100 Hz is 4410 samples, so going from 0 to 1 takes a step of
        // 1/4410.
        const double step_new = (nrm - st.ramp_pos) * st.ramp_rate;
        const bool running = (st.ramp_to != st.ramp_from);
        // A steeper step running in the same direction survives the retarget, so the ramp
        // never slows down; it overshoots the nearer target and stops there.
        if (! running || step_new * st.ramp_step <= 0 || std::abs (step_new) > std::abs (st.ramp_step))
        {
            st.ramp_step = step_new;
        }
        st.ramp_from = st.ramp_pos;
        st.ramp_to = nrm;
    }
    notify (st);
    _change_bits.set_bit (index);
}

void ParamStateSet::set_val_nat (const ParamDescSet& desc_set, int index, double nat) noexcept
{
    set_val (index, desc_set.use_param (_categ, index).conv_nat_to_nrm (nat));
}

void ParamStateSet::process_block (int nbr_spl) noexcept
{
    const int nbr_param = int (_state_arr.size ());
    for (int index = _change_bits.get_next_bit_set_from_rec (0, 0, nbr_param); index >= 0;
         index = _change_bits.get_next_bit_set_from_rec (0, index + 1, nbr_param))
    {
        ParamState& st = _state_arr [size_t (index)];
        if (st.ramp_step != 0)
        {
            st.val_blk_beg = st.ramp_pos;
            st.ramp_pos += st.ramp_step * nbr_spl;
            // The sign of the step makes one test serve both directions. From 0.5 toward 1 with
            // step 0.01, 64 samples reach 1.14, which is set back to 1.
            if ((st.ramp_pos - st.ramp_to) * st.ramp_step >= 0)
            {
                st.ramp_pos = st.ramp_to;
                st.ramp_from = st.ramp_to;
                st.ramp_step = 0;
            }
            st.val_blk_end = st.ramp_pos;
            notify (st);
        }
        else
        {
            st.val_blk_end = st.ramp_to;
            if (st.val_blk_beg != st.ramp_to)
            {
                st.val_blk_beg = st.ramp_to;
                notify (st);
            }
        }
        // A ramp that has just landed still has different start and end values, so its bit stays
        // for one more block, where the start value catches up and observers hear of it.
        if (st.val_blk_end == st.val_blk_beg)
        {
            _change_bits.clear_bit (index);
        }
    }
}

void ParamStateSet::jump_all () noexcept
{
    for (auto& st : _state_arr)
    {
        // A bit still set is cleared by the next process_block, which finds equal values and does
        // not notify again.
        st.end_at_target ();
        notify (st);
    }
}

double ParamStateSet::get_val_end_nat (int index) const
{
    const ParamState& st = _state_arr [size_t (index)];
    return st.desc->conv_nrm_to_nat (st.val_blk_end);
}

double ParamStateSet::get_val_beg_nat (int index) const
{
    const ParamState& st = _state_arr [size_t (index)];
    return st.desc->conv_nrm_to_nat (st.val_blk_beg);
}

double ParamStateSet::get_val_tgt_nat (int index) const
{
    const ParamState& st = _state_arr [size_t (index)];
    return st.desc->conv_nrm_to_nat (st.ramp_to);
}

} // namespace pi
} // namespace vad
