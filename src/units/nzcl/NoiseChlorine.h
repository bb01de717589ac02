// Notch noise reducer: eight dynamic notches in series per channel, each removing its band
// while the band stays below its threshold (the notch level times the global level). All
// notches start bypassed (level 0), so the unit is transparent until a level is raised.
#pragma once

#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/util/Notification.h"
#include "units/nzcl/Notch.h"
#include "units/nzcl/NoiseChlorineDesc.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad::pi::nzcl
{

class NoiseChlorine final : public UnitScheme<NoiseChlorine, NoiseChlorineDesc>
{
public:
    static constexpr int _nbr_notches = NoiseChlorineDesc::_nbr_notches;
    static constexpr int _max_nbr_chn = 2;

    /// Defaults: global level 1e-5, notch i at 80 2^i Hz, selectivity 1, level 0.
    explicit NoiseChlorine (piapi::HostInterface& host);

    /// Notch i of channel c (for tests).
    const Notch& use_notch (int c, int i) const noexcept { return notch_arr[size_t (c)][size_t (i)]; }

    // ---- called by the scheme's frames
    void reset_unit (int max_block_len, int& latency);
    void update_param (bool force);
    void clear_buffers() noexcept;
    int process_piece (const piapi::ProcInfo& proc);

private:
    using BufAlign = std::vector<float, vbase::AllocAlign<float, 16>>;

    vbase::util::NotificationFlagCascadeSingle param_change_flag_global;
    std::array<vbase::util::NotificationFlagCascadeSingle, _nbr_notches> param_change_flag_notch;

    std::array<std::array<Notch, _nbr_notches>, _max_nbr_chn> notch_arr;
    float global_lvl = 0.0001f;
    std::array<float, _nbr_notches> notch_lvl {};
    BufAlign buf_bp;
};

} // namespace vad::pi::nzcl
