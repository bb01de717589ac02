// Live parameter values of a unit, with linear ramps and change bits.
#pragma once

#include "dsp/pi/ParamDescSet.h"
#include "dsp/pi/ParamState.h"
#include "dsp/vbase/BitFieldSparse.h"

#include <vector>

namespace vad
{
namespace pi
{

class ParamStateSet
{
public:
    // One state per descriptor of the category, each pointing to its descriptor; bits clear.
    void init (piapi::ParamCateg categ, const ParamDescSet& desc_set);
    // Number of parameters.
    int get_nbr_param () const noexcept { return int (_state_arr.size ()); }

    // Ramp duration of a parameter, seconds (0 = none).
    void set_ramp_time (int index, double seconds) noexcept;
    // New rate for every parameter: ramps end at their targets, all marked and notified.
    void set_sample_freq (double fs) noexcept;
    // Every ramp ends at its target; all marked and notified.
    void clear_buffers () noexcept;
    // New normalised target (starts or retargets the ramp).
    void set_val (int index, double nrm) noexcept;
    // New natural target, converted by the descriptor of that index.
    void set_val_nat (const ParamDescSet& desc_set, int index, double nat) noexcept;
    // Advances the marked parameters by one block of nbr_spl samples.
    void process_block (int nbr_spl) noexcept;
    // Ends every ramp at its target and notifies (change bits untouched).
    void jump_all () noexcept;

    // Natural value at the end of the block.
    double get_val_end_nat (int index) const;
    // Natural value at the start of the block.
    double get_val_beg_nat (int index) const;
    // Normalised target.
    double get_val_tgt (int index) const noexcept { return _state_arr [size_t (index)].ramp_to; }
    // Natural target.
    double get_val_tgt_nat (int index) const;
    // The parameter's observable, to which units add their flags.
    vbase::util::NotificationFlagCascadeMulti& use_observable (int index) noexcept { return _state_arr [size_t (index)].observable; }
    // The whole state of a parameter.
    const ParamState& use_state (int index) const noexcept { return _state_arr [size_t (index)]; }
    // True when the parameter's change bit is set.
    bool is_marked (int index) const noexcept { return _change_bits.get_bit (index); }

private:
    static void notify (ParamState& st) { st.observable.notify_observers (); }

    piapi::ParamCateg _categ = piapi::ParamCateg_GLOBAL;
    std::vector<ParamState> _state_arr;
    vbase::BitFieldSparse _change_bits;
};

} // namespace pi
} // namespace vad
