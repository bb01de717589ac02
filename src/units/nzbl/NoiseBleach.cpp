/*
 * Turns quiet bands down and rebuilds the sound from them, one block at a time. Parameter changes
 * reach the audio path as per-band thresholds stored in the channels, while the caller's controls
 * arrive in an output buffer that is read at the start of a block and written back at its end. All
 * channels are analysed and measured before a gain is worked out, because a gain may rest on both.
 * Gains pass through the gating mix, links, bypass and inversion, then scale the band buffers in
 * place, so copies of the unscaled bands must be taken earlier. Fades kept in each channel carry
 * solo and mix changes across blocks.
 */
#include "units/nzbl/NoiseBleach.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vad::pi::nzbl
{

namespace noise_bleach_detail
{
// Exponents of the band meters.
constexpr float _meter_exp[NoiseBleach::_nbr_bands] = { 0.9f, 0.8f, 0.8f, 0.7f, 0.6f, 0.45f, 0.4f, 0.35f };
// Smallest level whose square root is taken.
constexpr float _min_level = 1.17549435e-38f;

// The comparison is exact: a switch in the exchange block is on at 1 and off at 0.999.
inline bool is_one (float v) noexcept { return v == 1.0f; }

// Fades buf by a ramp starting at `fade`, stepping by `step` per sample within 0..1; returns the
// value reached.
inline float fade_ramp (float* buf, int n, float fade, float step) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // The factor is applied before it moves, so the returned value belongs to the first sample
        // of the next block and the fade continues without a repeated or skipped step.
        buf[i] *= fade;
        // The clamp makes a fade land on exactly 0 or 1, which the equality tests on the stored
        // fades in process_piece rely on.
        fade = std::min (std::max (fade + step, 0.0f), 1.0f);
    }
    return fade;
}
} // namespace noise_bleach_detail

NoiseBleach::NoiseBleach (piapi::HostInterface& host_ref) : UnitScheme (host_ref), channels (_max_nbr_chn)
{
    using D = NoiseBleachDesc;
    observe_group (param_change_flag_global, { D::Param_GLOBAL_LEVEL });
    // The eight band parameters share one flag, so a change to one of them makes update_param read
    // them all again.
    observe_group (param_change_flag_bands, { 1, 2, 3, 4, 5, 6, 7, 8 });
    set_default_nat (D::Param_GLOBAL_LEVEL, 1e-5);
    for (int b = 0; b < _nbr_bands; ++b)
        set_default_nat (D::Param_BAND_BASE + b, 0);
    // read_exchange falls back on this block, so it has to be filled before the first audio block.
    exchange::fill_default (xchg_default.data());
}

void NoiseBleach::reset_unit (int max_len, int& latency)
{
    latency = 0;
    for (int c = 0; c < _max_nbr_chn; ++c)
    {
        // Only channel 0 is asked for the latency. The other call returns 0, and the test below
        // keeps that from replacing the real value.
        const int lat = channels[size_t (c)].reset (double (sample_freq), max_len, c == 0);
        if (c == 0)
            latency = lat;
    }
    // Rounds the length up to a multiple of four: 510 becomes 512, and 512 stays.
    const size_t len4 = size_t ((max_len + 3) & ~3);
    for (auto& b : removed_buf)
        b.assign (len4, 0.0f);
    for (auto& b : monitor_buf)
        b.assign (len4, 0.0f);
    // Forced, so that the channels hold thresholds from the current parameters even when no change
    // is pending.
    update_param (true);
    clear_buffers();
}

void NoiseBleach::clear_buffers() noexcept
{
    for (Channel& c : channels)
        c.clear_buffers();
}

void NoiseBleach::set_thresholds() noexcept
{
    // The product is an RMS threshold: a global level of 1e-5 and a band level of 4 give 4e-5. A
    // band level of 0 gives 0, which compute_gain treats as open whatever the global level is.
    for (Channel& c : channels)
        for (int b = 0; b < _nbr_bands; ++b)
            c.use_band (b).thr = band_level_nat[size_t (b)] * global_level_nat;
}

void NoiseBleach::update_param (bool force)
{
    using D = NoiseBleachDesc;
    if (!take_master_flag (force))
        return;
    if (take_flag (param_change_flag_global, force))
    {
        global_level_nat = float (param_nat_end (D::Param_GLOBAL_LEVEL));
        // On a forced update this still uses the previous band levels; the call in the bands
        // branch then stores thresholds built from both new values.
        set_thresholds();
    }
    if (take_flag (param_change_flag_bands, force))
    {
        for (int b = 0; b < _nbr_bands; ++b)
            band_level_nat[size_t (b)] = float (param_nat_end (D::Param_BAND_BASE + b));
        set_thresholds();
    }
}

float NoiseBleach::compute_gain (float lvl, float thr, float ratio) noexcept
{
    // A threshold of 0 (the default band levels) keeps the band open; silence would give 0 / 0.
    if (!(thr > 0))
        return 1;
    const float rms = (lvl < noise_bleach_detail::_min_level) ? 0.0f : std::sqrt (lvl);
    // x runs from 1 at the threshold down to 0 at ratio times the threshold. With ratio 20 and rms
    // at twice thr, x is (10 - 1) / 19 = 0.474, so the gain is 0.526 to the fourth power, about
    // 0.077. Taking the larger of rms and thr also keeps silence from dividing by zero. The ratio
    // must not be 1.
    const float x = std::max (0.0f, (ratio * thr / std::max (rms, thr) - 1) / (ratio - 1));
    const float g = 1 - std::min (x, 1.0f);
    const float g2 = g * g;
    return g2 * g2;
}

float NoiseBleach::compute_link (float mode, float l, float o) noexcept
{
    mode = std::min (std::max (mode, 0.0f), 1.0f);
    // Five gains spaced 0.25 apart in mode: the source's complement, the lower of the two, the
    // band's own, the higher, and the source's.
    const float pts[5] = { 1 - l, std::min (l, o), o, std::max (l, o), l };
    const float pos = mode * 4;
    // The cap at 3 lets mode 1 read the last point with t = 1 instead of running past the array.
    // For mode 0.625, l = 0.8 and o = 0.4, pos is 2.5 and the result lies halfway between 0.4 and
    // 0.8, at 0.6.
    const int i = std::min (int (pos), 3);
    const float t = pos - float (i);
    const float v = pts[i] + (pts[i + 1] - pts[i]) * t;
    return std::min (std::max (v, 0.0f), 1.0f);
}

void NoiseBleach::read_exchange (const piapi::ProcInfo& proc) noexcept
{
    const bool full = proc.nbr_out_chn >= exchange::nbr_out_full && proc.out_buf_arr[exchange::out_exchange] != nullptr;
    if (full)
    {
        const float* src = proc.out_buf_arr[exchange::out_exchange];
        // A NaN or infinite control takes its default, so the later comparisons and integer
        // conversions see finite numbers. The buffer must hold exchange::size values however short
        // the audio block is.
        for (int i = 0; i < exchange::size; ++i)
            xchg_in[size_t (i)] = std::isfinite (src[i]) ? src[i] : xchg_default[size_t (i)];
        // The reply starts as a copy of what came in, so slots that process_piece does not write
        // go back unchanged.
        std::copy (src, src + exchange::size, xchg_out.begin());
    }
    else
    {
        xchg_in = xchg_default;
        xchg_out = xchg_default;
    }
}

void NoiseBleach::ramp (float* buf, int n, float g0, float g1) noexcept
{
    // The ramp stops one step short of g1, leaving that value for the next block to start on: from
    // 1 to 0 over four samples it gives 1, 0.75, 0.5, 0.25.
    const float step = (g1 - g0) / float (n);
    for (int i = 0; i < n; ++i)
        buf[i] *= g0 + step * float (i);
}

int NoiseBleach::process_piece (const piapi::ProcInfo& proc)
{
    using namespace noise_bleach_detail;
    namespace x = exchange;
    const int n = proc.nbr_spl;
    const bool full = proc.nbr_out_chn >= x::nbr_out_full && proc.out_buf_arr[x::out_exchange] != nullptr;
    read_exchange (proc);
    const auto& in = xchg_in;
    auto& out = xchg_out;
    const int nbr_chn = std::min (nbr_chn_common (proc), _max_nbr_chn);
    // With no channel to process, up to two outputs are silenced and the filters, envelopes and
    // fades stay as they were.
    if (nbr_chn < 1)
    {
        for (int c = 0; c < std::min (int (proc.nbr_out_chn), 2); ++c)
            std::fill (proc.out_buf_arr[c], proc.out_buf_arr[c] + n, 0.0f);
        return std::min (int (proc.nbr_out_chn), 2);
    }

    // Analysis and each channel's band levels.
    float slot[_max_nbr_chn][2][_nbr_bands] = {};
    if (nbr_chn == 2)
        Channel::analyse_pair (channels[0], channels[1], proc.in_buf_arr[0], proc.in_buf_arr[1], n);
    else
        channels[0].analyse_block (proc.in_buf_arr[0], n);
    // All envelopes are brought up to date before the gains, since the shared level below needs
    // both channels.
    for (int j = 0; j < nbr_chn; ++j)
    {
        Channel& bank = channels[size_t (j)];
        for (int b = 0; b < _nbr_bands; ++b)
            bank.update_envelope (b, n, slot[j][0][b], slot[j][1][b]);
    }
    // Both channels gate together on the mean of their slots, unless the caller splits them: then
    // each channel gates on its own levels (the full level, so a pair of equal channels gates the
    // same either way).
    const bool split = full && nbr_chn == 2 && is_one (in[x::split_detect]);
    float lvl_beg[_max_nbr_chn][_nbr_bands], lvl_end[_max_nbr_chn][_nbr_bands];
    for (int b = 0; b < _nbr_bands; ++b)
    {
        if (split)
            for (int j = 0; j < _max_nbr_chn; ++j)
            {
                lvl_beg[j][b] = slot[j][0][b];
                lvl_end[j][b] = slot[j][1][b];
            }
        else
        {
            // With one channel the second slot is still zero, so that channel gates on half its
            // mean-square level.
            lvl_beg[0][b] = lvl_beg[1][b] = 0.5f * (slot[0][0][b] + slot[1][0][b]);
            lvl_end[0][b] = lvl_end[1][b] = 0.5f * (slot[0][1][b] + slot[1][1][b]);
        }
    }

    // The monitor band, when on and within 0..7.
    int mon = -1;
    if (full && in[x::monitor_on] != 0)
    {
        // Truncation goes toward zero: 2.9 picks band 2, and -0.5 becomes -0, which passes the
        // test and picks band 0. From -1 down, no band is monitored.
        const float m = std::trunc (in[x::monitor_band]);
        if (m >= 0 && m < float (_nbr_bands))
            mon = int (m);
    }
    float removed = full ? in[x::removed_out] : 0.0f;
    const float amount = in[x::gate_amount];
    const piapi::ParamDescInterface& lvl_desc = desc.use_desc_set().use_param (piapi::ParamCateg_GLOBAL, 1);

    for (int j = 0; j < nbr_chn; ++j)
    {
        Channel& bank = channels[size_t (j)];
        float* dst = proc.out_buf_arr[j];
        float* rem_dst = full ? proc.out_buf_arr[x::out_removed + j] : nullptr;
        if (rem_dst == nullptr)
            removed = 0;

        float gs[_nbr_bands], ge[_nbr_bands];
        for (int b = 0; b < _nbr_bands; ++b)
        {
            Channel::Band& band = bank.use_band (b);
            // Copied before the gain ramps change the buffer, so the monitor carries the ungated
            // band.
            if (b == mon)
                std::copy (band.buf.begin(), band.buf.begin() + n, monitor_buf[size_t (j)].begin());
            gs[b] = compute_gain (lvl_beg[j][b], band.thr, bank.get_range_ratio());
            ge[b] = compute_gain (lvl_end[j][b], band.thr, bank.get_range_ratio());
            if (full)
            {
                out[size_t (x::gain_detector + b)] = ge[b];
                // The meter reads the detector level; the last channel's value is the one that
                // stays, so it is worked out for that channel only.
                if (j == nbr_chn - 1)
                {
                    const float nrm = float (lvl_desc.conv_nat_to_nrm (double (lvl_end[j][b])));
                    // Exponents below 1 lift low readings, more so in the upper bands: a
                    // normalised 0.25 shows as about 0.29 in band 0 and 0.62 in band 7.
                    out[size_t (x::meter + b)] = std::pow (std::min (std::max (nrm, 0.0f), 1.0f), _meter_exp[b]);
                }
            }
        }

        // Gating amount: the mix glides to the amount by 0.001 per sample.
        float mix = bank.gate_mix;
        if (amount == 0 && mix == 0)
            for (int b = 0; b < _nbr_bands; ++b)
                gs[b] = ge[b] = 1;
        if (amount < 1 || mix < 1)
        {
            // The start gains use the old mix and the end gains the new one, so the block's ramp
            // follows the glide. With a gain of 0.2, a mix going from 1 toward 0 and 64 samples,
            // the mix reaches 0.936 and the gain goes from 0.2 to 0.251.
            for (int b = 0; b < _nbr_bands; ++b)
                gs[b] = gs[b] * mix + (1 - mix);
            const float step = float (n) * _fade_step;
            mix = (mix < amount) ? std::min (mix + step, amount) : std::max (mix - step, amount);
            bank.gate_mix = mix;
            for (int b = 0; b < _nbr_bands; ++b)
                ge[b] = ge[b] * mix + (1 - mix);
        }
        // Tested after the glide, so links and solo keep working while the mix fades out and stop
        // in the block where it reaches 0.
        const bool active = (amount != 0 || mix != 0);

        // Links read the unlinked gains.
        float ls[_nbr_bands], le[_nbr_bands];
        // Results go to separate arrays, so links do not chain: if band 2 follows band 1 and band
        // 1 follows band 0, band 2 still sees band 1's own gain. Mode 0.5 means the band's own
        // gain and needs no work.
        for (int b = 0; b < _nbr_bands; ++b)
        {
            ls[b] = gs[b];
            le[b] = ge[b];
            const float s = std::trunc (in[size_t (x::link_src + b)]);
            const float mode = in[size_t (x::link_mode + b)];
            if (s >= 0 && s < float (_nbr_bands) && active && mode != 0.5f)
            {
                const int src = int (s);
                ls[b] = compute_link (mode, gs[src], gs[b]);
                le[b] = compute_link (mode, ge[src], ge[b]);
            }
        }
        for (int b = 0; b < _nbr_bands; ++b)
        {
            if (full)
                out[size_t (x::gain_final + b)] = le[b];
            // Must come before the ramps below, which overwrite the band buffers with the gated
            // signal.
            if (removed != 0)
                std::copy (bank.use_band (b).buf.begin(), bank.use_band (b).buf.begin() + n, removed_buf[size_t (b)].begin());
        }

        float cs[_nbr_bands], ce[_nbr_bands];
        for (int b = 0; b < _nbr_bands; ++b)
        {
            float g0 = ls[b], g1 = le[b];
            if (is_one (in[size_t (x::bypass + b)]))
                g0 = g1 = 1;
            // Inversion comes after bypass, so a band with both switches on gets gain 0 and falls
            // silent.
            if (is_one (in[x::invert]))
            {
                g0 = 1 - g0;
                g1 = 1 - g1;
            }
            // The removed copy gets the complement of the band's gain: where the band goes from
            // 0.3 to 0.7, the copy goes from 0.7 to 0.3, and the two add up to the full band at
            // each sample.
            cs[b] = (removed != 0) ? 1 - g0 : 1;
            ce[b] = (removed != 0) ? 1 - g1 : 1;
            if (g0 < 1 || g1 < 1)
                ramp (bank.use_band (b).buf.data(), n, g0, g1);
        }

        // Solo.
        bool any_solo = false;
        bool fading = false;
        for (int b = 0; b < _nbr_bands; ++b)
        {
            any_solo = any_solo || is_one (in[size_t (x::solo + b)]);
            // A fade still below 1 keeps the solo stage running after the last solo is released,
            // so the muted bands glide back instead of jumping.
            fading = fading || bank.band_fade[size_t (b)] != 1;
        }
        bool solo_active = any_solo || fading;
        if (!active)
        {
            solo_active = false;
            any_solo = false;
        }
        if (removed == 1)
        {
            float f = bank.removed_fade;
            if (solo_active)
            {
                if (f == 0)
                {
                    for (auto& rb : removed_buf)
                        std::fill (rb.begin(), rb.begin() + n, 0.0f);
                }
                else
                {
                    // Each band's ramp starts from the same f, and f is replaced only after the
                    // loop. Updating it inside would make each band carry on from where the
                    // previous one ended.
                    float reached = f;
                    for (auto& rb : removed_buf)
                        reached = fade_ramp (rb.data(), n, f, -_fade_step);
                    f = reached;
                }
            }
            else if (f != 1)
            {
                float reached = f;
                for (auto& rb : removed_buf)
                    reached = fade_ramp (rb.data(), n, f, _fade_step);
                f = reached;
            }
            bank.removed_fade = f;
        }
        if (!solo_active)
            bank.band_fade.fill (1.0f);
        else
            for (int b = 0; b < _nbr_bands; ++b)
            {
                float& fade = bank.band_fade[size_t (b)];
                float* buf = bank.use_band (b).buf.data();
                const bool soloed = is_one (in[size_t (x::solo + b)]);
                if (any_solo && !soloed)
                {
                    // Once a band is fully faded out, its reported gains are overwritten with 0;
                    // during the fade they still show the gate's own values.
                    if (fade == 0)
                    {
                        std::fill (buf, buf + n, 0.0f);
                        if (full)
                        {
                            out[size_t (x::gain_final + b)] = 0;
                            out[size_t (x::gain_detector + b)] = 0;
                        }
                    }
                    else
                        fade = fade_ramp (buf, n, fade, -_fade_step);
                }
                else if (fade < 1)
                    fade = fade_ramp (buf, n, fade, _fade_step);
            }

        // Sum of the bands.
        // Bands 0 and 1, then the pairs 2-3, 4-5 and 6-7 added in that order, in one pass.
        const auto sum_bands = [n] (float* d, auto&& band_of) {
            const float *b0 = band_of (0), *b1 = band_of (1), *b2 = band_of (2), *b3 = band_of (3);
            const float *b4 = band_of (4), *b5 = band_of (5), *b6 = band_of (6), *b7 = band_of (7);
            // The grouping is part of the result: floating-point addition rounds at each step, so
            // another order could change the last bits.
            for (int i = 0; i < n; ++i)
                d[i] = (((b0[i] + b1[i]) + (b2[i] + b3[i])) + (b4[i] + b5[i])) + (b6[i] + b7[i]);
        };
        sum_bands (dst, [&bank] (int b) { return bank.use_band (b).buf.data(); });
        if (removed == 1)
        {
            for (int b = 0; b < _nbr_bands; ++b)
                if (cs[b] < 1 || ce[b] < 1)
                    ramp (removed_buf[size_t (b)].data(), n, cs[b], ce[b]);
            // rem_dst cannot be null here, because a null one has already set removed to 0.
            sum_bands (rem_dst, [this] (int b) { return removed_buf[size_t (b)].data(); });
        }
    }

    if (full)
    {
        if (mon >= 0)
            for (int j = 0; j < nbr_chn; ++j)
            {
                float* m = proc.out_buf_arr[(j == 0 ? x::out_monitor_0 : x::out_monitor_1) + mon];
                if (m != nullptr)
                    std::copy (monitor_buf[size_t (j)].begin(), monitor_buf[size_t (j)].begin() + n, m);
            }
        // Written after both channels are done, since each of them adds gains to the reply.
        std::copy (out.begin(), out.end(), proc.out_buf_arr[x::out_exchange]);
    }
    // Only the audio outputs: the scheme copies output 0 into no further channel.
    return full ? proc.nbr_out_chn : nbr_chn;
}

} // namespace vad::pi::nzbl
