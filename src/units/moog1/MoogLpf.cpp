/*
 * Filters one or two channels through a nonlinear ladder at four times the host rate, with the
 * channels side by side in SSE lanes. reset_unit sizes the buffers and sets up the filters, then
 * update_param turns changed parameter groups into tap weights, ladder settings, ramp targets and
 * coefficients. process_piece cuts a block into sub-blocks and, for each, advances the ramps,
 * upsamples, lets dispatch_lanes pick a path and downsamples the buffer that path returns. Filter
 * state rests in the channel records between sub-blocks and moves to registers within one, so each
 * path loads it first and stores it last. The work buffers are empty until reset_unit has run, so
 * it must precede processing.
 */
#include "units/moog1/MoogLpf.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "dsp/mix/Align.h"
#include "units/moog1/LadderInnerKernel.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::moog1
{

// Every designed frequency stays below this fraction of the rate its filter runs at, so the
// slot's lowest rates (2000 Hz) still give stable designs.
constexpr float moog_lpf_max_design_ratio = 0.49f;

// The table is a function-local static filled by a lambda, so it can be const and later calls only
// return the reference. The designs take no sample rate, so one table serves all instances and
// rates.
const MoogLpf::CoefTables &MoogLpf::use_coef_tables()
{
    static const CoefTables tables = [] {
        CoefTables t {};
        halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(t._coef_42, 3, 0.255);
        halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(t._coef_21, 8, 0.01);
        return t;
    }();
    return tables;
}

// Sums the delay of both half-band stages at 1 kHz. w4 and w2 are that frequency in radians per
// sample at the 4x and 2x rates, so the delays come out in samples of those rates; the factors
// 0.25 and 0.5 turn them into host samples, and the factor 2 counts the way up and the way down.
// Delays of 2 and 5, for instance, would give 2 * (0.5 + 2.5) = 6.
int MoogLpf::compute_latency(double sample_freq)
{
    const CoefTables &t = use_coef_tables();
    const double two_pi = 6.283185307179586;
    const double w4 = two_pi * 1000 * 0.25 / sample_freq;
    const double w2 = two_pi * 1000 * 0.5 / sample_freq;
    const double s42 = vad::pi::scheme::halfband_path_group_delay(t._coef_42, 3, w4);
    const double s21 = vad::pi::scheme::halfband_path_group_delay(t._coef_21, 8, w2);
    const float lat = float(2 * (0.25 * s42 + 0.5 * s21));
    return int(std::nearbyint(lat));
}

MoogLpf::MoogLpf(vad::piapi::HostInterface &host_ref) : UnitScheme(host_ref)
{
    vad::dsp::mix::Align::setup();
    set_default_nat(MoogLpfDesc::Param_MODE, 0);
    set_default_nat(MoogLpfDesc::Param_VARIANT, 0);
    set_default_nat(MoogLpfDesc::Param_FREQ, 20480);
    set_default_nat(MoogLpfDesc::Param_RESO, 0);
    set_default_nat(MoogLpfDesc::Param_GCOMP, 0.5);
    set_default_nat(MoogLpfDesc::Param_SC_FM, 0);
    set_default_nat(MoogLpfDesc::Param_SC_FM_AMP, 0);
    set_default_nat(MoogLpfDesc::Param_SELF_FM, 0);
    set_default_nat(MoogLpfDesc::Param_SELF_FM_AMP, 0);
    set_default_nat(MoogLpfDesc::Param_SELF_FM_LPF_FREQ, 20480);

    // The parameters fall into three groups with a flag each, so that update_param redoes only the
    // work a change calls for. A parameter added to the unit needs a place in the group whose
    // branch in update_param reads it.
    observe_group(param_change_flag_type, {MoogLpfDesc::Param_MODE, MoogLpfDesc::Param_VARIANT});
    observe_group(param_change_flag_filter,
                  {MoogLpfDesc::Param_FREQ, MoogLpfDesc::Param_RESO, MoogLpfDesc::Param_GCOMP});
    observe_group(param_change_flag_fm, {MoogLpfDesc::Param_SC_FM, MoogLpfDesc::Param_SC_FM_AMP,
                                         MoogLpfDesc::Param_SELF_FM, MoogLpfDesc::Param_SELF_FM_AMP,
                                         MoogLpfDesc::Param_SELF_FM_LPF_FREQ});

    set_ramp(MoogLpfDesc::Param_SC_FM_AMP, 0.01);
    set_ramp(MoogLpfDesc::Param_SELF_FM_AMP, 0.01);

    // The half-band coefficients are independent of the host rate, so they are set here once;
    // reset_unit only clears the samplers' memories.
    const CoefTables &t = use_coef_tables();
    upsampler.set_coefs(t._coef_42, t._coef_21);
    upsampler_sc.set_coefs(t._coef_42, t._coef_21);
    downsampler.set_coefs(t._coef_42, t._coef_21);
}

// ---------------------------------------------------------------- ramps

void MoogLpf::AmpRamp::set_target(float tgt)
{
    // The slope starts from val_cur, not from the old target, so a new target in the middle of a
    // ramp causes no jump. From 0 to 4 with ramp_len 256 the step is 0.015625, and four sub-blocks
    // of 64 end at 1, 2, 3 and 4.
    val_tgt = tgt;
    step = (val_tgt - val_cur) * ramp_inv_len;
    ramp_left = ramp_len;
}

// Ends the ramp at its target at once. Setting val_start as well makes the next sub-block see a
// slope of zero.
void MoogLpf::AmpRamp::snap()
{
    val_start = val_tgt;
    val_cur = val_tgt;
    step = 0;
    ramp_left = 0;
}

// Fits a running ramp to the length of the block about to be processed, so that it still ends with
// that block. A ramp set for 256 samples that meets a block of 64 gets its step derived again from
// the distance left and finishes within those 64.
void MoogLpf::AmpRamp::adapt_block_len(int nbr_spl)
{
    if (nbr_spl == ramp_len)
    {
        return;
    }
    const float inv = (nbr_spl > 0) ? 1.0f / float(nbr_spl) : 0.0f;
    ramp_len = nbr_spl;
    ramp_inv_len = inv;
    if (ramp_left > 0 && step != 0)
    {
        step = (val_tgt - val_cur) * inv;
        ramp_left = nbr_spl;
    }
}

// Moves the window from val_start to val_cur on by one sub-block. A block of 100 runs as 64 and
// 36, taking ramp_left from 100 to 36 to 0. At the end val_cur is set to the target itself, which
// removes the rounding error of the added steps; once the ramp is over, both ends of the window
// are equal.
void MoogLpf::AmpRamp::advance(int len)
{
    val_start = val_cur;
    if (ramp_left > 0)
    {
        val_cur += float(len) * step;
        ramp_left -= len;
        if (ramp_left <= 0)
        {
            ramp_left = 0;
            step = 0;
            val_cur = val_tgt;
        }
    }
}

// ---------------------------------------------------------------- parameters

FltInterface &MoogLpf::Channel::use_variant(int v)
{
    switch (v)
    {
    case 1:
        return flt_quant;
    case 2:
        return flt_flip;
    default:
        return flt_std;
    }
}

float MoogLpf::read_param_end(int index, float dflt) const
{
    const double v = param_nat_end(index);
    return std::isfinite(v) ? float(v) : dflt;
}

// The master flag is a cheap early exit for when nothing changed; after it, each group's own flag
// decides whether its branch runs.
void MoogLpf::update_param(bool force)
{
    if (!take_master_flag(force))
    {
        return;
    }

    if (take_flag(param_change_flag_type, force))
    {
        mode_index = param_index(MoogLpfDesc::Param_MODE, _nbr_modes, 0);
        std::copy(std::begin(_weight_table[mode_index]), std::end(_weight_table[mode_index]), weights);
        const int v = param_index(MoogLpfDesc::Param_VARIANT, 3, 0);
        // init and set_param reach only the ladder in flt_cur, so the idle variants hold stale
        // settings until the copy below overwrites them. Both channels must switch together,
        // because dispatch_lanes picks one shaper from variant_index for all lanes.
        if (v != variant_index)
        {
            for (Channel &chn : chn_arr)
            {
                FltInterface &dst = chn.use_variant(v);
                // The variants share one layout: the whole ladder (parameters, coefficients,
                // state) carries over, so the signal continues.
                *dst.use_data() = *chn.flt_cur->use_data();
                chn.flt_cur = &dst;
            }
            variant_index = v;
        }
    }

    if (take_flag(param_change_flag_filter, force))
    {
        // The ladder's cutoff must stay below half its rate; 20480 Hz only reaches the bound
        // at host rates below about 10.4 kHz.
        const float f_max = moog_lpf_max_design_ratio * _os_ratio * sample_freq;
        const float freq = std::min(read_param_end(MoogLpfDesc::Param_FREQ, 20480), f_max);
        const float reso = read_param_end(MoogLpfDesc::Param_RESO, 0);
        const float gcomp = read_param_end(MoogLpfDesc::Param_GCOMP, 0.5f);
        for (Channel &chn : chn_arr)
        {
            chn.flt_cur->set_param(freq, reso, gcomp);
        }
    }

    if (take_flag(param_change_flag_fm, force))
    {
        sc_on = (read_param_end(MoogLpfDesc::Param_SC_FM, 0) >= 0.5f);
        // The natural amplitude is scaled by 8, so 0.5 sets a target of 4. Only the target changes
        // here; the value itself moves in AmpRamp::advance.
        sc_amp_ramp.set_target(8 * read_param_end(MoogLpfDesc::Param_SC_FM_AMP, 0));
        self_on = (read_param_end(MoogLpfDesc::Param_SELF_FM, 0) >= 0.5f);
        // run_lanes neither reads nor writes self_fm_spl, so without this an output from before
        // the switch-off could feed the first sample when self-FM comes back.
        if (!self_on)
        {
            for (Channel &chn : chn_arr)
            {
                chn.self_fm_spl = 0;
            }
        }
        self_amp_ramp.set_target(8 * read_param_end(MoogLpfDesc::Param_SELF_FM_AMP, 0));
        design_self_fm_lpf(read_param_end(MoogLpfDesc::Param_SELF_FM_LPF_FREQ, 20480));
    }
}

// Designs a second-order Butterworth low-pass by the bilinear transform and gives the same section
// to both stages of each channel. With k = 1, inv_x is about 0.2929, b1 0.5858, a1 0 and a2
// 0.1716; the gain at DC is 4 * inv_x / (1 + a1 + a2) = 1, as it is for other k. The histories are
// left alone, so a moved cutoff does not restart the filter.
void MoogLpf::design_self_fm_lpf(float freq)
{
    const float f = std::min(freq, moog_lpf_max_design_ratio * _os_ratio * sample_freq);
    const float k = vad::pi::scheme::prewarp_cot(f * inv_fs_os);
    const float k2 = k * k;
    const float sqrt2 = 1.41421354f;
    const float inv_x = vad::pi::scheme::rcp_refined(k2 + sqrt2 * k + 1);
    for (Channel &chn : chn_arr)
    {
        for (vad::dsp::iir::Biquad &bq : chn.self_fm_lpf)
        {
            bq.b0 = inv_x;
            bq.b1 = 2 * inv_x;
            bq.b2 = inv_x;
            bq.a1 = 2 * (1 - k2) * inv_x;
            bq.a2 = (k2 - sqrt2 * k + 1) * inv_x;
        }
    }
}

// First-order high-pass from the bilinear transform. b1 is exactly -b0, so a constant input gives
// no steady output. With k = 3 the coefficients are b0 = 0.75, b1 = -0.75 and a1 = -0.5. It reads
// inv_fs_os, which reset_unit must have set for the new rate.
void MoogLpf::design_dc_blocker(Channel &chn)
{
    chn.dc_fs = _os_ratio * sample_freq;
    chn.dc_inv_fs = inv_fs_os;
    const float f = std::min(chn.dc_freq, moog_lpf_max_design_ratio * chn.dc_fs);
    const float k = vad::pi::scheme::prewarp_cot(f * chn.dc_inv_fs);
    const float inv = vad::pi::scheme::rcp_refined(1 + k);
    chn.dc_blocker.b0 = k * inv;
    chn.dc_blocker.b1 = -k * inv;
    chn.dc_blocker.a1 = (1 - k) * inv;
}

// ---------------------------------------------------------------- reset and clear

void MoogLpf::reset_unit(int /*max_block_len*/, int &latency)
{
    // This comes first because the DC blocker design below and the self-FM low-pass design inside
    // update_param both read it.
    inv_fs_os = 1.0f / (_os_ratio * sample_freq);
    // Four times the 64-sample sub-block, whatever the largest block: longer blocks run in
    // sub-blocks.
    buf_main.assign(size_t(4 * _os_ratio * _sub_block_len), 0.0f);
    // Each buffer holds 4 * 4 * 64 = 1024 floats, that is 256 registers of four lanes. The
    // processing code casts the data to __m128 pointers, so the 16-byte alignment of AlignedBuf
    // has to stay.
    buf_sc.assign(size_t(4 * _os_ratio * _sub_block_len), 0.0f);
    buf_inner.assign(size_t(4 * _os_ratio * _sub_block_len), 0.0f);
    inner_wait = 0;
    inner_backoff = 0;
    nbr_unshaped_sub_blocks = 0;
    for (Channel &chn : chn_arr)
    {
        chn.flt_cur->init(_os_ratio * sample_freq, 0.6f * sample_freq, 0.125f);
        design_dc_blocker(chn);
    }
    latency = compute_latency(sample_freq);
    param_change_flag_type.set();
    param_change_flag_filter.set();
    param_change_flag_fm.set();
    param_change_flag.set();
    // This has to run before clear_buffers, which snaps the amplitude ramps to the targets set
    // here; in the other order the first block would fade in from the old values.
    update_param(true);
    clear_buffers();
}

// Only the ladder in use is cleared. The other variants need no clearing, since a switch
// overwrites all their data.
void MoogLpf::clear_channels()
{
    upsampler.clear_buffers();
    upsampler_sc.clear_buffers();
    downsampler.clear_buffers();
    for (Channel &chn : chn_arr)
    {
        chn.self_fm_spl = 0;
        chn.flt_cur->clear_buffers();
        chn.dc_blocker.clear_buffers();
        for (vad::dsp::iir::Biquad &bq : chn.self_fm_lpf)
        {
            bq.clear_buffers();
        }
    }
}

void MoogLpf::clear_buffers()
{
    clear_channels();
    sc_amp_ramp.snap();
    self_amp_ramp.snap();
}

// ---------------------------------------------------------------- processing

void MoogLpf::do_process_block(vad::piapi::ProcInfo &proc)
{
    if (proc.nbr_spl <= max_block_len)
    {
        UnitScheme::do_process_block(proc);
        return;
    }
    // The scheme's own pieces carry the main inputs only; here the side chain, which follows
    // them, goes along. The first piece takes the events.
    const int nbr_in = std::min(int(proc.nbr_in_chn), _max_nbr_chn);
    const int nbr_out = std::min(int(proc.nbr_out_chn), _max_nbr_chn);
    const float *in_arr[2 * _max_nbr_chn] = {};
    float *out_arr[_max_nbr_chn] = {};
    vad::piapi::ProcInfo piece = proc;
    piece.in_buf_arr = in_arr;
    piece.out_buf_arr = out_arr;
    // process_piece looks for the side chain right after nbr_in_chn main inputs, so the count
    // given to the pieces must match the packing of in_arr. With one main input, in_arr[0] is the
    // main signal and in_arr[1] its side chain.
    piece.nbr_in_chn = nbr_in;
    piece.nbr_out_chn = nbr_out;
    for (int pos = 0; pos < proc.nbr_spl; pos += max_block_len)
    {
        for (int c = 0; c < nbr_in; ++c)
        {
            in_arr[c] = proc.in_buf_arr[c] + pos;
            const float *sc = sc_on ? proc.in_buf_arr[proc.nbr_in_chn + c] : nullptr;
            in_arr[nbr_in + c] = (sc != nullptr) ? sc + pos : nullptr;
        }
        for (int c = 0; c < nbr_out; ++c)
        {
            out_arr[c] = proc.out_buf_arr[c] + pos;
        }
        // The last piece takes what is left: 2500 samples with a limit of 1024 run as 1024, 1024
        // and 452.
        piece.nbr_spl = std::min(max_block_len, proc.nbr_spl - pos);
        UnitScheme::do_process_block(piece);
        // Dropped after the first piece, so that the later ones do not apply the same events
        // again.
        piece.evt_arr = nullptr;
        piece.nbr_evt = 0;
    }
    // Outputs past the two the unit has get output 0.
    for (int c = nbr_out; c < proc.nbr_out_chn; ++c)
    {
        // A channel that shares the buffer of output 0 already holds the signal, and copying a
        // range onto itself is not allowed for std::copy.
        if (proc.out_buf_arr[c] != proc.out_buf_arr[0])
        {
            std::copy(proc.out_buf_arr[0], proc.out_buf_arr[0] + proc.nbr_spl, proc.out_buf_arr[c]);
        }
    }
}

int MoogLpf::process_piece(const vad::piapi::ProcInfo &proc)
{
    const int nbr_chn = std::min(nbr_chn_common(proc), _max_nbr_chn);
    const int nbr_spl = proc.nbr_spl;
    // Both ramps must know the block length before the first advance, or they would not end with
    // this block.
    sc_amp_ramp.adapt_block_len(nbr_spl);
    self_amp_ramp.adapt_block_len(nbr_spl);
    if (nbr_chn <= 0)
    {
        return 0;
    }
    __m128 *bm = reinterpret_cast<__m128 *>(buf_main.data());
    __m128 *bs = reinterpret_cast<__m128 *>(buf_sc.data());

    for (int pos = 0; pos < nbr_spl; pos += _sub_block_len)
    {
        const int len = std::min(_sub_block_len, nbr_spl - pos);
        // The ramps advance before the audio runs, because the paths below read the start and end
        // values that advance sets for this sub-block.
        sc_amp_ramp.advance(len);
        self_amp_ramp.advance(len);
        const float *src1 = (nbr_chn > 1) ? proc.in_buf_arr[1] + pos : nullptr;
        upsampler.process_block(bm, proc.in_buf_arr[0] + pos, src1, len);
        // The side chain follows the main inputs; a caller that leaves it out (a null
        // pointer) modulates nothing.
        const float *sc0 = sc_on ? proc.in_buf_arr[proc.nbr_in_chn] : nullptr;
        const bool sc = (sc0 != nullptr);
        if (sc)
        {
            const float *sc1 = (nbr_chn > 1) ? proc.in_buf_arr[proc.nbr_in_chn + 1] : nullptr;
            upsampler_sc.process_block(bs, sc0 + pos, (sc1 != nullptr) ? sc1 + pos : nullptr, len);
        }
        // The result may lie in buf_main or in buf_inner, depending on the path taken, so the
        // down-sampler must read from the returned pointer.
        const __m128 *res = dispatch_lanes(len, nbr_chn, sc);
        float *dst1 = (nbr_chn > 1) ? proc.out_buf_arr[1] + pos : nullptr;
        downsampler.process_block(proc.out_buf_arr[0] + pos, dst1, res, len);
    }
    return nbr_chn;
}

// Parameter changes only mark a ladder's coefficients as stale; the recomputation happens here,
// once per sub-block at most, and must come before a kernel loads the ladders.
void MoogLpf::take_ladders(vad::dsp::va::MoogLadderDAngeloData *ladders[], int nbr_chn)
{
    for (int c = 0; c < nbr_chn; ++c)
    {
        ladders[c] = chn_arr[size_t(c)].flt_cur->use_data();
        ladders[c]->update_coefs_if_dirty();
    }
}

// Turns the run-time path number into template arguments, so that the sample loops carry no tests
// for side chain or self-FM. Paths 0 and 1 return whichever buffer run_lanes used, while the
// others fall through to the common return.
template <typename WSF>
const __m128 *MoogLpf::run_path(int path, int len, int nbr_chn)
{
    switch (path)
    {
    case 0: return run_lanes<WSF, false>(len, nbr_chn);
    case 1: return run_lanes<WSF, true>(len, nbr_chn);
    case 2: run_taps<WSF, false, false>(len, nbr_chn); break;
    case 3: run_taps<WSF, true, false>(len, nbr_chn); break;
    case 4: run_taps<WSF, false, true>(len, nbr_chn); break;
    default: run_taps<WSF, true, true>(len, nbr_chn); break;
    }
    // The tap path works in place.
    return reinterpret_cast<const __m128 *>(buf_main.data());
}

const __m128 *MoogLpf::dispatch_lanes(int len, int nbr_chn, bool sc)
{
    using vad::dsp::shape::WsBitcrush;
    using vad::dsp::shape::WsBypass;
    using vad::dsp::shape::WsNegCond;
    // Self-FM needs the previous output before the next sample can start, and modes other than 0
    // need the inner taps, so either one rules out the block form.
    const bool taps = self_on || mode_index != 0;
    // Path: 0 block form, 1 with side chain, 2..5 per sample (+1 side chain, +2 self-FM).
    const int path = taps ? 2 + (sc ? 1 : 0) + (self_on ? 2 : 0) : (sc ? 1 : 0);
    // The numbering follows Channel::use_variant, so that the shaper type matches the ladder
    // record it works on.
    switch (variant_index)
    {
    case 0: return run_path<WsBypass>(path, len, nbr_chn);
    case 1: return run_path<WsBitcrush<std::ratio<2, 1>, false>>(path, len, nbr_chn);
    default: return run_path<WsNegCond<std::ratio<1, 4>, std::ratio<1, 2>>>(path, len, nbr_chn);
    }
}

// Tries a short unshaped run into buf_inner first and falls back to the shaped kernel in buf_main.
// The attempt works on copies of the state and commits them only on success, which is what allows
// the rerun.
template <typename WSF, bool SC>
const __m128 *MoogLpf::run_lanes(int len, int nbr_chn)
{
    using vad::dsp::shape::WsSqLin;
    using vad::dsp::va::MoogLadderDAngeloData;
    const int len_os = len * _os_ratio;
    __m128 *bm = reinterpret_cast<__m128 *>(buf_main.data());
    const __m128 *bs = reinterpret_cast<const __m128 *>(buf_sc.data());

    MoogLadderDAngeloData *ladders[_max_nbr_chn] = {};
    take_ladders(ladders, nbr_chn);
    // Per-lane DC blocker, loaded from and stored back to the channel records (unused lanes stay
    // at zero).
    const auto chn_lanes = [this, nbr_chn](auto get) {
        const float v0 = get(chn_arr[0]);
        const float v1 = (nbr_chn > 1) ? get(chn_arr[1]) : 0.0f;
        return _mm_setr_ps(v0, v1, 0.0f, 0.0f);
    };
    const __m128 dc_b0 = chn_lanes([](const Channel &c) { return c.dc_blocker.b0; });
    const __m128 dc_b1 = chn_lanes([](const Channel &c) { return c.dc_blocker.b1; });
    const __m128 dc_a1 = chn_lanes([](const Channel &c) { return c.dc_blocker.a1; });
    __m128 dc_x1 = chn_lanes([](const Channel &c) { return c.dc_blocker.mem_x; });
    __m128 dc_y1 = chn_lanes([](const Channel &c) { return c.dc_blocker.mem_y; });
    const auto store_dc = [this, nbr_chn](__m128 x1, __m128 y1) {
        alignas(16) float vx[4], vy[4];
        _mm_store_ps(vx, x1);
        _mm_store_ps(vy, y1);
        for (int c = 0; c < nbr_chn; ++c)
        {
            chn_arr[size_t(c)].dc_blocker.mem_x = vx[c];
            chn_arr[size_t(c)].dc_blocker.mem_y = vy[c];
        }
    };

    // The side chain's gain moves from val_start to val_cur over the 4 len samples.
    const float sc_g0 = sc_amp_ramp.val_start;
    // Going from 0 to 1 over 64 host samples gives a slope of 1/256: the last oversampled sample
    // gets 255/256 and the next sub-block starts at 1, with no repeated or skipped value.
    const float sc_dg = (sc_amp_ramp.val_cur - sc_amp_ramp.val_start) / float(len_os);

    const auto dc_step = [&](__m128 y, __m128 &x1, __m128 &y1) {
        const __m128 out = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(dc_b0, y), _mm_mul_ps(dc_b1, x1)),
                                      _mm_mul_ps(dc_a1, y1));
        x1 = y;
        y1 = out;
        return out;
    };
    // The side-chain modulation of oversampled sample i.
    const auto sc_pitch = [&](int i) { return _mm_mul_ps(bs[i], _mm_set1_ps(sc_g0 + sc_dg * float(i))); };
    // While every stage input of the sub-block stays within the shaper's identity range the
    // ladder runs without it: the same values through a far shorter chain per sample, into
    // buf_inner, so that bm still holds the input. A sub-block in which a value left that
    // range runs again, shaped, from the state of the channel records, which the unshaped
    // run leaves alone; after repeated misses the next few sub-blocks go straight to the shaped
    // path (inner_backoff).
    if (inner_wait > 0)
    {
        --inner_wait;
    }
    else if (unshaped_runs)
    {
        using Inner = vad::dsp::va::LadderInnerKernel;
        Inner inner;
        inner.load(ladders, nbr_chn);
        // The DC blocker's memories share a register here, x1 in lanes 0-1 and y1 in lanes
        // 2-3: one product gives b1 x1 and a1 y1.
        const __m128 dc_b1_a1 = _mm_movelh_ps(dc_b1, dc_a1);
        // A copy of the DC blocker's memories: dc_x1 and dc_y1 keep the values from the start of
        // the sub-block, which the shaped rerun needs if this attempt fails.
        __m128 dc_xy = _mm_movelh_ps(dc_x1, dc_y1);
        __m128 *dst = reinterpret_cast<__m128 *>(buf_inner.data());
        for (int i = 0; i < len_os; ++i)
        {
            const __m128 x = Inner::dup_lo(bm[i]);
            const __m128 pitch = SC ? Inner::dup_lo(sc_pitch(i)) : _mm_setzero_ps();
            const __m128 y = inner.template step<WSF, SC>(x, pitch);
            const __m128 prod = _mm_mul_ps(dc_b1_a1, dc_xy);
            // The product holds b1 x1 in lanes 0-1 and a1 y1 in lanes 2-3; dup_hi brings the
            // second pair down so that lanes 0-1 yield b0 y + b1 x1 - a1 y1, the same formula as
            // dc_step.
            const __m128 out = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(dc_b0, y), prod), Inner::dup_hi(prod));
            dc_xy = _mm_movelh_ps(y, out);
            dst[i] = out;
        }
        // The range is checked once after the whole sub-block rather than per sample. Nothing may
        // be stored to the channel records before this test passes.
        if (!inner.left_range())
        {
            inner.store(ladders, nbr_chn);
            store_dc(dc_xy, Inner::dup_hi(dc_xy));
            ++nbr_unshaped_sub_blocks;
            inner_backoff = 0;
            return dst;
        }
        // The wait takes the back-off before it grows, so a first miss sets no wait and the next
        // sub-block tries unshaped again.
        inner_wait = inner_backoff;
        inner_backoff = std::min(2 * inner_backoff + 1, inner_backoff_max);
    }
    vad::dsp::va::LadderKernel<4> kern;
    // Loads the ladders afresh from the channel records, not from the state the failed attempt
    // reached.
    kern.load(ladders, nbr_chn);
    for (int i = 0; i < len_os; ++i)
    {
        __m128 y;
        if constexpr (SC)
        {
            y = kern.step<WsSqLin, WSF, true, false>(bm[i], sc_pitch(i), nullptr);
        }
        else
        {
            y = kern.step<WsSqLin, WSF, false, false>(bm[i], _mm_setzero_ps(), nullptr);
        }
        bm[i] = dc_step(y, dc_x1, dc_y1);
    }
    kern.store(ladders, nbr_chn);
    store_dc(dc_x1, dc_y1);
    return bm;
}

// Runs strictly sample by sample: low-pass the previous output, build the pitch modulation, step
// the ladder, mix the taps and block DC. The output overwrites its own input in buf_main, which is
// fine because bm[i] is not read again.
template <typename WSF, bool SC, bool SELF>
void MoogLpf::run_taps(int len, int nbr_chn)
{
    using vad::dsp::shape::WsSqLin;
    using vad::dsp::va::MoogLadderDAngeloData;
    const int len_os = len * _os_ratio;
    __m128 *bm = reinterpret_cast<__m128 *>(buf_main.data());
    const __m128 *bs = reinterpret_cast<const __m128 *>(buf_sc.data());

    MoogLadderDAngeloData *ladders[_max_nbr_chn] = {};
    take_ladders(ladders, nbr_chn);
    vad::dsp::va::LadderKernel<4> kern;
    kern.load(ladders, nbr_chn);

    // Per-lane DC blocker and self-FM low-pass sections, loaded from and stored back to the
    // channel records (unused lanes stay at zero).
    alignas(16) float tmp[7][4] = {};
    for (int c = 0; c < nbr_chn; ++c)
    {
        const Channel &chn = chn_arr[size_t(c)];
        tmp[0][c] = chn.dc_blocker.b0;
        tmp[1][c] = chn.dc_blocker.b1;
        tmp[2][c] = chn.dc_blocker.a1;
        tmp[3][c] = chn.dc_blocker.mem_x;
        tmp[4][c] = chn.dc_blocker.mem_y;
        tmp[5][c] = chn.self_fm_spl;
    }
    const __m128 dc_b0 = _mm_load_ps(tmp[0]);
    const __m128 dc_b1 = _mm_load_ps(tmp[1]);
    const __m128 dc_a1 = _mm_load_ps(tmp[2]);
    __m128 dc_x1 = _mm_load_ps(tmp[3]);
    __m128 dc_y1 = _mm_load_ps(tmp[4]);

    // The side chain's gain moves from val_start to val_cur over the 4 len samples.
    const float sc_g0 = sc_amp_ramp.val_start;
    const float sc_dg = (sc_amp_ramp.val_cur - sc_amp_ramp.val_start) / float(len_os);

    // The low-pass and the tap mix in a block of their own: their arrays end with it (alive to
    // the end of the function, they cost the loop more spills).
    {
        // Self-FM low-pass: two sections per lane, newest history first.
        __m128 bq_c[2][5];
        __m128 bq_x1[2], bq_x2[2], bq_y1[2], bq_y2[2];
        for (int sec = 0; sec < 2; ++sec)
        {
            alignas(16) float v[9][4] = {};
            for (int c = 0; c < nbr_chn; ++c)
            {
                const vad::dsp::iir::Biquad &bq = chn_arr[size_t(c)].self_fm_lpf[size_t(sec)];
                // mem_pos is the slot of the newest history value and 1 - p the older one. With p
                // = 1, x1 comes from mem_x[1] and x2 from mem_x[0].
                const int p = bq.mem_pos;
                v[0][c] = bq.b0;
                v[1][c] = bq.b1;
                v[2][c] = bq.b2;
                v[3][c] = bq.a1;
                v[4][c] = bq.a2;
                v[5][c] = bq.mem_x[p];
                v[6][c] = bq.mem_x[1 - p];
                v[7][c] = bq.mem_y[p];
                v[8][c] = bq.mem_y[1 - p];
            }
            for (int j = 0; j < 5; ++j)
            {
                bq_c[sec][j] = _mm_load_ps(v[j]);
            }
            bq_x1[sec] = _mm_load_ps(v[5]);
            bq_x2[sec] = _mm_load_ps(v[6]);
            bq_y1[sec] = _mm_load_ps(v[7]);
            bq_y2[sec] = _mm_load_ps(v[8]);
        }
        __m128 q = _mm_load_ps(tmp[5]);
        float a = self_on ? self_amp_ramp.val_start : 0.0f;
        const float da = self_on ? 0.25f * self_amp_ramp.step : 0.0f;
        __m128 w[_nbr_taps];
        for (int j = 0; j < _nbr_taps; ++j)
        {
            w[j] = _mm_set1_ps(weights[j]);
        }
        for (int i = 0; i < len_os; ++i)
        {
            // Without self-FM the low-pass input is 0 (q times a zero amplitude), written
            // without q so that no sample waits for the previous output.
            __m128 r = SELF ? _mm_mul_ps(q, _mm_set1_ps(a)) : _mm_setzero_ps();
            // The sections run in series, r carrying the output of the first into the second. They
            // run with self-FM off too, on zero input, so what is left in their memories rings out
            // instead of stopping dead.
            for (int sec = 0; sec < 2; ++sec)
            {
                const __m128 *bc = bq_c[sec];
                const __m128 y = _mm_sub_ps(
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(bc[0], r), _mm_mul_ps(bc[1], bq_x1[sec])), _mm_mul_ps(bc[2], bq_x2[sec])),
                    _mm_add_ps(_mm_mul_ps(bc[3], bq_y1[sec]), _mm_mul_ps(bc[4], bq_y2[sec])));
                bq_x2[sec] = bq_x1[sec];
                bq_x1[sec] = r;
                bq_y2[sec] = bq_y1[sec];
                bq_y1[sec] = y;
                r = y;
            }
            // Only the self-FM part is limited to -1..1; the side chain is added after the limit.
            // A low-pass output of 2.5 with a side-chain value of 0.5 gives a pitch of 1.5. The
            // operand order matters: with r first, a NaN becomes -1 instead of reaching the ladder
            // through this term.
            __m128 pitch = _mm_min_ps(_mm_max_ps(r, _mm_set1_ps(-1.0f)), _mm_set1_ps(1.0f));
            if constexpr (SC)
            {
                pitch = _mm_add_ps(pitch, _mm_mul_ps(bs[i], _mm_set1_ps(sc_g0 + sc_dg * float(i))));
            }
            __m128 taps[4];
            const __m128 tap4 = kern.step<WsSqLin, WSF, true, true>(bm[i], pitch, taps);
            // Weight 4 belongs to the returned tap4 and weights 0 to 3 to the taps array. The
            // initial weights 0, 0, 0, 0, 1 pass tap4 alone.
            const __m128 mix = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w[4], tap4), _mm_mul_ps(w[0], taps[0])),
                                      _mm_mul_ps(w[1], taps[1])),
                           _mm_mul_ps(w[2], taps[2])),
                _mm_mul_ps(w[3], taps[3]));
            const __m128 out = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(dc_b0, mix), _mm_mul_ps(dc_b1, dc_x1)),
                                          _mm_mul_ps(dc_a1, dc_y1));
            dc_x1 = mix;
            dc_y1 = out;
            bm[i] = out;
            // The feedback is taken after the DC blocker, so a constant offset in the mix does not
            // hold the cutoff off its setting. It acts on the next oversampled sample, a quarter
            // of a host sample later.
            q = out;
            a += da;
        }
        _mm_store_ps(tmp[5], q);
        for (int sec = 0; sec < 2; ++sec)
        {
            alignas(16) float x1[4], x2[4], y1[4], y2[4];
            _mm_store_ps(x1, bq_x1[sec]);
            _mm_store_ps(x2, bq_x2[sec]);
            _mm_store_ps(y1, bq_y1[sec]);
            _mm_store_ps(y2, bq_y2[sec]);
            for (int c = 0; c < nbr_chn; ++c)
            {
                vad::dsp::iir::Biquad &bq = chn_arr[size_t(c)].self_fm_lpf[size_t(sec)];
                // The registers hold the newest value first, so slot 0 becomes the newest and
                // mem_pos has to say so; leaving the old position would swap the two histories at
                // the next load.
                bq.mem_pos = 0;
                bq.mem_x[0] = x1[c];
                bq.mem_x[1] = x2[c];
                bq.mem_y[0] = y1[c];
                bq.mem_y[1] = y2[c];
            }
        }
        for (int c = 0; c < nbr_chn; ++c)
        {
            chn_arr[size_t(c)].self_fm_spl = tmp[5][c];
        }
    }

    kern.store(ladders, nbr_chn);
    _mm_store_ps(tmp[3], dc_x1);
    _mm_store_ps(tmp[4], dc_y1);
    for (int c = 0; c < nbr_chn; ++c)
    {
        chn_arr[size_t(c)].dc_blocker.mem_x = tmp[3][c];
        chn_arr[size_t(c)].dc_blocker.mem_y = tmp[4][c];
    }
}

} // namespace vad::pi::moog1
