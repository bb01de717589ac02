/*
 * Runs each channel through eight notches in series and turns parameter changes into notch
 * settings. update_param collects raised flags into thresholds, centre frequencies and
 * selectivities; the filters themselves are redesigned later, inside Notch::process_block.
 * process_piece feeds the input to the first notch and lets the others work in place on the
 * output. reset_unit has to come first, since it hands the notches their rate and scratch buffer.
 */
#include "units/nzcl/NoiseChlorine.h"

#include <algorithm>

namespace vad::pi::nzcl
{

NoiseChlorine::NoiseChlorine (piapi::HostInterface& host_ref) : UnitScheme (host_ref)
{
    using D = NoiseChlorineDesc;
    observe_group (param_change_flag_global, { D::Param_GLOBAL_LEVEL });
    set_default_nat (D::Param_GLOBAL_LEVEL, 1e-5);
    for (int i = 0; i < _nbr_notches; ++i)
    {
        // One flag covers a notch's three parameters, so moving one notch leaves the other seven
        // alone.
        observe_group (param_change_flag_notch[size_t (i)], { D::notch_param (i, D::Notch_FREQ),
                                                              D::notch_param (i, D::Notch_Q),
                                                              D::notch_param (i, D::Notch_LEVEL) });
        // Octave steps: notch 0 at 80 Hz, notch 3 at 640 Hz, notch 7 at 10240 Hz.
        set_default_nat (D::notch_param (i, D::Notch_FREQ), 80.0 * double (1 << i));
        set_default_nat (D::notch_param (i, D::Notch_Q), 1.0);
        set_default_nat (D::notch_param (i, D::Notch_LEVEL), 0.0);
    }
}

void NoiseChlorine::reset_unit (int max_len, int& latency)
{
    latency = 0;
    // Rounded up to a multiple of 4: 61 gives 64. One buffer serves all notches because they run
    // in turn and none needs its contents after its own call.
    buf_bp.assign (size_t ((max_len + 3) & ~3), 0.0f);
    for (auto& chn : notch_arr)
        for (Notch& n : chn)
        {
            n.set_sample_freq (sample_freq);
            n.set_buffer (buf_bp.data());
            n.clear_buffers();
        }
    update_param (true);
    clear_buffers();
}

void NoiseChlorine::clear_buffers() noexcept
{
    for (auto& chn : notch_arr)
        for (Notch& n : chn)
            n.clear_buffers();
}

void NoiseChlorine::update_param (bool force)
{
    using D = NoiseChlorineDesc;
    if (!take_master_flag (force))
        return;
    // Handled before the notches, so the second loop multiplies by the new global level.
    if (take_flag (param_change_flag_global, force))
    {
        // The thresholds only: the band filters stay as designed.
        global_lvl = float (param_nat_end (D::Param_GLOBAL_LEVEL));
        for (auto& chn : notch_arr)
            for (int i = 0; i < _nbr_notches; ++i)
                chn[size_t (i)].set_thresh (notch_lvl[size_t (i)] * global_lvl);
    }
    for (int i = 0; i < _nbr_notches; ++i)
    {
        if (!take_flag (param_change_flag_notch[size_t (i)], force))
            continue;
        notch_lvl[size_t (i)] = float (param_nat_end (D::notch_param (i, D::Notch_LEVEL)));
        const float freq = float (param_nat_end (D::notch_param (i, D::Notch_FREQ)));
        const float q = float (param_nat_end (D::notch_param (i, D::Notch_Q)));
        for (auto& chn : notch_arr)
        {
            Notch& n = chn[size_t (i)];
            // Both setters mark the filter for a redesign, so a change of level alone triggers one
            // too.
            n.set_center_freq (freq);
            n.set_selectivity (q);
            n.set_thresh (notch_lvl[size_t (i)] * global_lvl);
        }
    }
}

int NoiseChlorine::process_piece (const piapi::ProcInfo& proc)
{
    const int n = proc.nbr_spl;
    const int nbr_chn = std::min (nbr_chn_common (proc), _max_nbr_chn);
    if (nbr_chn < 1)
    {
        for (int c = 0; c < proc.nbr_out_chn; ++c)
            std::fill (proc.out_buf_arr[c], proc.out_buf_arr[c] + n, 0.0f);
        return proc.nbr_out_chn;
    }
    for (int c = 0; c < nbr_chn; ++c)
    {
        auto& chn = notch_arr[size_t (c)];
        float* dst = proc.out_buf_arr[c];
        chn[0].process_block (dst, proc.in_buf_arr[c], n);
        for (int i = 1; i < _nbr_notches; ++i)
            chn[size_t (i)].process_block (dst, dst, n);
    }
    return nbr_chn;
}

} // namespace vad::pi::nzcl
