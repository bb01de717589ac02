// Resonant multimode ladder filter unit "moog1": 4x oversampling, the ladder core in one of
// three variants, ten tap mixes, a 5 Hz DC blocker, side-chain and self cutoff FM. Inputs: the
// main channels, then as many side-chain channels (read only while "Side chain FM" is on; a
// null side-chain pointer modulates nothing). Both channels run in the lanes of SSE registers;
// each gets what the one-channel chain gives.
#pragma once

#include "dsp/halfband/Oversampler4xLanes.h"
#include "dsp/iir/Biquad.h"
#include "dsp/vbase/AllocAlign.h"
#include "units/moog1/FltWrap.h"
#include "units/moog1/MoogLpfDesc.h"
#include "units/moog1/MoogLpfTables.h"
#include "units/scheme/UnitScheme.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vad::pi::moog1
{

class MoogLpf : public vad::pi::UnitScheme<MoogLpf, MoogLpfDesc>, public MoogLpfTables
{
    friend class vad::pi::UnitScheme<MoogLpf, MoogLpfDesc>;

public:
    static constexpr int _max_nbr_chn = 2;
    // Host samples per sub-block; the oversampled work buffers hold 4 times as many.
    static constexpr int _sub_block_len = 64;
    static constexpr int _os_ratio = 4;

    // Half-band all-pass coefficients of the 4x samplers: 3 for the 2x <-> 4x stage
    // (transition 0.255) and 8 for the 1x <-> 2x stage (transition 0.01).
    struct CoefTables
    {
        double _coef_42[3];
        double _coef_21[8];
    };
    // Built once per process, at the first call (thread-safe).
    static const CoefTables &use_coef_tables();
    // Builds the coefficient tables now, so that no later construction (a preset load on the
    // audio thread) designs them. Safe from several threads and more than once.
    static void prepare_tables() { (void) use_coef_tables(); }

    // Latency in host samples at a rate: the 1 kHz group delay of the samplers' even paths.
    static int compute_latency(double sample_freq);

    explicit MoogLpf(vad::piapi::HostInterface &host);

    // Polls the change flags; force recomputes every group.
    void update_param(bool force);

    // Current mode (0..9) and variant (0..2).
    int get_mode_index() const noexcept { return mode_index; }
    int get_variant_index() const noexcept { return variant_index; }
    // The ladder in use on a channel.
    FltInterface &use_filter(int chn) noexcept { return *chn_arr[size_t(chn)].flt_cur; }
    // On (the default), a sub-block whose stage inputs stay within the stage shaper's identity
    // range runs without the shaper, with the same result; off, every sub-block is shaped (the
    // reference the equivalence checks compare with).
    void set_unshaped_runs(bool allowed) noexcept { unshaped_runs = allowed; }
    // Sub-blocks that ran without the stage shaper since the last reset.
    std::int64_t get_nbr_unshaped_sub_blocks() const noexcept { return nbr_unshaped_sub_blocks; }
    // Last oversampled output of a channel (the self-FM source).
    float get_self_fm_spl(int chn) const noexcept { return chn_arr[size_t(chn)].self_fm_spl; }

private:
    // Linear ramp of an FM amplitude over one block, advanced per 64-sample sub-block.
    struct AmpRamp
    {
        int ramp_len = 64;             // last block length
        int ramp_left = 0;             // host samples still to go
        float ramp_inv_len = 1.0f / 64; // 1 / ramp_len
        float val_start = 0;           // value at the start of the current sub-block
        float val_cur = 0;             // value at its end
        float val_tgt = 0;             // target
        float step = 0;                // change per host sample

        void set_target(float tgt);
        void snap();
        void adapt_block_len(int nbr_spl);
        void advance(int len);
    };

    // One channel's record. Its ladders hold the channel's filter state; the samplers of both
    // channels live in the unit (lane samplers), the rest is loaded into lanes per sub-block.
    struct alignas(16) Channel
    {
        float self_fm_spl = 0;
        FltStd flt_std;
        FltQuant flt_quant;
        FltFlip flt_flip;
        FltInterface *flt_cur = &flt_std;
        vad::dsp::iir::OnePole dc_blocker;
        float dc_fs = 44100;      // the DC blocker's own rate
        float dc_inv_fs = 1.0f / 44100;
        float dc_freq = 5;
        std::array<vad::dsp::iir::Biquad, 2> self_fm_lpf;

        Channel() = default;
        Channel(const Channel &) = delete;
        Channel &operator=(const Channel &) = delete;
        FltInterface &use_variant(int v);
    };

    using AlignedBuf = std::vector<float, vbase::AllocAlign<float, 16>>;

    // Blocks longer than the reset's largest run in pieces that keep the side-chain inputs.
    void do_process_block(vad::piapi::ProcInfo &proc) override;

    // Scheme hooks.
    void reset_unit(int max_block_len, int &latency);
    void clear_buffers();
    int process_piece(const vad::piapi::ProcInfo &proc);

    void clear_channels();
    void design_dc_blocker(Channel &chn);
    void design_self_fm_lpf(float freq);
    // The ladders and DC blockers of nbr_chn channels in SSE lanes over the 4 len oversampled
    // lane samples of buf_main (buf_sc holds the side chain when SC), tap4 alone (mode 0, no
    // self-FM). Returns the lane buffer that holds the result: buf_main or buf_inner.
    template <typename WSF, bool SC>
    const __m128 *run_lanes(int len, int nbr_chn);
    // The same with the tap mix and the self-FM low-pass (SELF: self-FM on), per sample, in
    // place in buf_main.
    template <typename WSF, bool SC, bool SELF>
    void run_taps(int len, int nbr_chn);
    // The current ladders of the nbr_chn channels into ladders, their coefficients up to date.
    void take_ladders(vad::dsp::va::MoogLadderDAngeloData *ladders[], int nbr_chn);
    // Runs path (see dispatch_lanes) with the stage shaper WSF; returns the lane buffer that
    // holds the result.
    template <typename WSF>
    const __m128 *run_path(int path, int len, int nbr_chn);
    // Runs the path of the current settings; returns the lane buffer that holds the result.
    const __m128 *dispatch_lanes(int len, int nbr_chn, bool sc);
    // Natural value at block end, limited to the descriptor's range; the default when not finite.
    float read_param_end(int index, float dflt) const;

    float inv_fs_os = 1.0f / (4 * 44100.0f);
    std::array<Channel, _max_nbr_chn> chn_arr;
    int mode_index = 0;
    int variant_index = 0;
    AmpRamp sc_amp_ramp;
    AmpRamp self_amp_ramp;
    bool sc_on = false;
    bool self_on = false;
    // Both channels' 4x samplers, channel c in the lanes of channel c; the down-sampler holds
    // the filtered signal back so that the real delay is the reported latency.
    dsp::iir::Upsampler4xLanes<3, 8> upsampler;
    dsp::iir::Upsampler4xLanes<3, 8> upsampler_sc;
    dsp::iir::Downsampler4xLanes<3, 8, dsp::iir::os4x_align_len> downsampler;
    // Lane buffers of the oversampled signal and side-chain modulation: one __m128 (4 floats)
    // per oversampled sample, channel c in lane c.
    AlignedBuf buf_main;
    AlignedBuf buf_sc;
    // The ladder's output while it runs within its shaper's identity range (see run_lanes), the
    // sub-blocks still to run shaped after a sub-block left that range, and how many the next
    // miss sets: 0 after an unshaped sub-block, then 1, 3, 7, 15 while the misses go on, so that
    // a lone loud sub-block costs one shaped rerun and a loud passage a rerun every 16.
    AlignedBuf buf_inner;
    int inner_wait = 0;
    int inner_backoff = 0;
    bool unshaped_runs = true;
    std::int64_t nbr_unshaped_sub_blocks = 0;
    static constexpr int inner_backoff_max = 15;
    float weights[_nbr_taps] = {0, 0, 0, 0, 1};

    vbase::util::NotificationFlagCascadeSingle param_change_flag_type;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_filter;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_fm;
};

} // namespace vad::pi::moog1
