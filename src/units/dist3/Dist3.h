// The library unit "dist3" (type 64): the third distortion on the unit scheme. It owns one
// Dist3Proc, hands it the settings of its five parameter groups and runs it once per block, or
// in pieces of at most 16 samples when the bias is fed back from the output. Latency: the
// rounded group delay at 1 kHz of its 4x samplers (4 samples at the usual rates).
#pragma once

#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/SingleObj.h"
#include "units/dist3/Dist3Desc.h"
#include "units/dist3/Dist3Proc.h"
#include "units/scheme/UnitScheme.h"

namespace vad::pi::dist3
{

class Dist3 final : public UnitScheme<Dist3, Dist3Desc>
{
public:
    /// Defaults and 10 ms ramps of the parameter table; the processor built.
    explicit Dist3(piapi::HostInterface& host);

    /// Builds the process-wide tables the unit reads (shaper tables, half-band coefficients),
    /// so that the first unit built on an audio thread finds them ready.
    static void prepare_tables();

    /// The latency do_reset reports for a rate: rint of the samplers' group delay at 1 kHz.
    static int compute_latency(double sample_freq);

    /// The processor (tests read its designed filters).
    const Dist3Proc& use_proc() const noexcept { return *proc; }

    // ---- called by the scheme's frames
    void reset_unit(int max_block_len, int& latency);
    void update_param(bool force);
    void clear_buffers() { proc->clear_buffers(); }
    int process_piece(const piapi::ProcInfo& p);

private:
    vbase::util::NotificationFlagCascadeSingle param_change_flag_in;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_out;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_bias;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_psu;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_dist;
    vbase::SingleObj<Dist3Proc, vbase::AllocAlign<Dist3Proc, 16>> proc;
};

} // namespace vad::pi::dist3
