// Eight-band downward expander: each channel is split by a FilterBankSimd, every band below
// its threshold (global level times band level) is turned down, and the bands are added back.
// Both channels gate together on the mean of their band levels. With a record of 21 outputs the
// caller drives links, bypass, solo, inversion, the gating amount, the removed-signal and monitor
// outputs and whether each channel gates on its own levels through the exchange block at output
// 20 (NoiseBleachExchange.h) and reads back band gains and meters; with fewer outputs the gate
// runs on a default block (full gating, nothing linked, channels together) and writes only its
// audio outputs.
#pragma once

#include "dsp/vbase/AllocAlign.h"
#include "dsp/vbase/util/Notification.h"
#include "units/nzbl/FilterBankSimd.h"
#include "units/nzbl/NoiseBleachDesc.h"
#include "units/nzbl/NoiseBleachExchange.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <vector>

namespace vad::pi::nzbl
{

class NoiseBleach final : public UnitScheme<NoiseBleach, NoiseBleachDesc>
{
public:
    static constexpr int _nbr_bands = NoiseBleachDesc::_nbr_bands;
    static constexpr int _max_nbr_chn = 2;
    /// Fade step of the gating mix, the solo and the removed-signal fades, per sample.
    static constexpr float _fade_step = 0.001f;

    using Channel = FilterBankSimd;

    /// Defaults: global level 1e-5, every band level 0 (all bands open).
    explicit NoiseBleach (piapi::HostInterface& host);

    /// Gain of a band at mean-square level `lvl` against threshold `thr`: 0 at or below it,
    /// 1 from `ratio` times it on, (1 - x)^4 between; a threshold of 0 or less keeps it open.
    static float compute_gain (float lvl, float thr, float ratio) noexcept;
    /// A link's gain for mode 0..1 from the source band's gain L and the band's own O.
    static float compute_link (float mode, float l, float o) noexcept;

    const Channel& use_channel (int c) const noexcept { return channels[size_t (c)]; }

    // ---- called by the scheme's frames
    void reset_unit (int max_block_len, int& latency);
    void update_param (bool force);
    void clear_buffers() noexcept;
    int process_piece (const piapi::ProcInfo& proc);

private:
    using BufAlign = std::vector<float, vbase::AllocAlign<float, 16>>;

    void read_exchange (const piapi::ProcInfo& proc) noexcept;
    void set_thresholds() noexcept;
    static void ramp (float* buf, int n, float g0, float g1) noexcept;

    vbase::util::NotificationFlagCascadeSingle param_change_flag_global;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_bands;
    std::vector<Channel, vbase::AllocAlign<Channel, 16>> channels;
    float global_level_nat = 0.0001f;
    std::array<float, _nbr_bands> band_level_nat {};

    // The exchange block of this block, read and written.
    std::array<float, exchange::size> xchg_in {};
    std::array<float, exchange::size> xchg_out {};
    std::array<float, exchange::size> xchg_default {};
    // Band copies before gain for the removed signal, and the monitor signal of each channel.
    std::array<BufAlign, _nbr_bands> removed_buf;
    std::array<BufAlign, _max_nbr_chn> monitor_buf;
};

} // namespace vad::pi::nzbl
