/*
 * Colours the signal with a biquad cascade followed by a short comb, then overwrites the outputs
 * that should not carry the processed signal. Sections are kept as analogue coefficients in
 * filter_specs; update_shelves() rewrites the adjustable ones and update_filter() turns the
 * current type's row into digital biquads. nbr_chn_cur doubles as a stale mark: at 0, the next
 * process_piece() that has channels calls lay_out(), which loads the coefficients. reset_unit()
 * has to run before processing because it sizes the comb lines and sets the delay.
 */
#include "units/spkem/SpeakerEmu.h"

#include "dsp/mix/Align.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vad::pi::spkem
{

namespace speaker_emu_detail
{
// Highest share of the rate a section frequency may reach (the prewarp polynomial stands for
// cot (pi x) only below a half).
constexpr float _max_freq_ratio = 0.49f;
// Longest comb delay the lines are sized for, s.
constexpr double _max_comb_time = 0.005;
// Comb delay at 44.1 kHz, samples.
constexpr float _comb_delay_441 = 24;
} // namespace speaker_emu_detail

SpeakerEmu::SpeakerEmu (piapi::HostInterface& host_ref) : UnitScheme (host_ref)
{
    using D = SpeakerEmuDesc;
    observe_all();
    set_default_nat (D::Param_TYPE, 0);
    set_default_nat (D::Param_MID_LVL, 2.23872113);
    set_default_nat (D::Param_MID_FREQ, 1700);
    set_default_nat (D::Param_TREBLE_LVL, 0.0223872121);
    set_default_nat (D::Param_TREBLE_FREQ, 6500);
    set_default_nat (D::Param_COMB_LVL, 0.31);
    set_default_nat (D::Param_CHANNELS, 0);

    using namespace speaker_tables;
    // The tables are copied because update_shelves() overwrites sections 3 and 5 to 7 of type 0.
    std::copy (std::begin (kType0), std::end (kType0), filter_specs[0].begin());
    std::copy (std::begin (kType1A), std::end (kType1A), filter_specs[1].begin());
    std::copy (std::begin (kType1B), std::end (kType1B), filter_specs[2].begin());
    update_shelves();
    // The largest layout once: later layouts only move records within it.
    biq_pack.reserve (kMaxSections, _max_nbr_chn);
    for (auto& line : comb_lines)
    {
        line.set_sample_freq (1);
        line.set_max_delay_time (1);
    }
}

void SpeakerEmu::reset_unit (int max_len, int& latency)
{
    latency = 0;
    for (auto& line : comb_lines)
    {
        // The buffer size is updated last, once rate, delay time and block length have been given.
        line.set_sample_freq (double (sample_freq));
        line.set_max_delay_time (speaker_emu_detail::_max_comb_time);
        line.set_extra_len (max_len);
        line.update_buffer_size();
    }
    // The delay scales with the rate to keep its duration: 48 kHz gives 26.12, rounded to 26
    // samples.
    comb_delay = int (std::lrint (sample_freq * speaker_emu_detail::_comb_delay_441 / 44100.0f));
    // A delay of 0 would read back the sample just written, and one of the full length would wrap
    // onto it too.
    comb_delay = std::max (1, std::min (comb_delay, comb_lines[0].get_len() - 1));
    // Coefficients depend on the rate, so the next block has to lay out again.
    nbr_chn_cur = 0;
    update_param (true);
    clear_buffers();
}

void SpeakerEmu::clear_buffers() noexcept
{
    comb_pos = 0;
    biq_pack.clear_buffers();
    for (auto& line : comb_lines)
        line.clear_buffers();
}

void SpeakerEmu::update_shelves() noexcept
{
    // Mid shelf rising to mid_level above its frequency, Q 1.5.
    const float t = std::sqrt (mid_level_cur);
    const float u = std::sqrt (t) / 1.5f;
    // The constant terms are both 1 and the squared ones t and 1 / t, so the gain runs from 1 to t
    // * t = mid_level.
    filter_specs[0][3] = { 1, u, t, 1, u / t, 1 / t, mid_freq_cur };
    // Three treble shelves, each reaching the cube root of treble_level, Q 0.75.
    const float v = std::sqrt (std::cbrt (treble_level_cur));
    // The default 0.0224 (-33 dB) has cube root 0.282, or -11 dB per section; v is the square root
    // of that, about 0.531.
    const float w = std::sqrt (v) / 0.75f;
    for (int s = 5; s < 8; ++s)
        filter_specs[0][size_t (s)] = { 1, w, v, 1, w / v, 1 / v, treble_freq_cur };
}

void SpeakerEmu::update_filter() noexcept
{
    const int nbr_sec = get_nbr_sections (type_cur);
    for (int s = 0; s < nbr_sec; ++s)
    {
        const Section& sec = filter_specs[size_t (type_cur)][size_t (s)];
        // At a rate of 8 kHz, 6500 Hz would be 0.8125 of the rate and is held at 0.49, or 3920 Hz.
        const float x = std::min (sec.f * inv_fs, speaker_emu_detail::_max_freq_ratio);
        const float k = scheme::prewarp_cot (x);
        const float k2 = k * k;
        // Bilinear transform: s becomes k (1 - 1/z) / (1 + 1/z), and both polynomials are
        // multiplied by (1 + 1/z)^2. d is the constant term of the denominator; scaling by its
        // reciprocal makes a[0] equal to 1.
        const float d = sec.a0 + sec.a1 * k + sec.a2 * k2;
        const float r = scheme::rcp_refined (d);
        const float b[3] = { (sec.b0 + sec.b1 * k + sec.b2 * k2) * r, 2 * (sec.b0 - sec.b2 * k2) * r,
                             (sec.b0 - sec.b1 * k + sec.b2 * k2) * r };
        const float a[3] = { 1, 2 * (sec.a0 - sec.a2 * k2) * r, (sec.a0 - sec.a1 * k + sec.a2 * k2) * r };
        // Writes nothing while the count is 0; lay_out() calls again once it is known.
        for (int c = 0; c < nbr_chn_cur; ++c)
            biq_pack.set_biquad (s, c, b, a);
    }
}

void SpeakerEmu::lay_out (int nbr_chn) noexcept
{
    biq_pack.reserve (get_nbr_sections (type_cur), nbr_chn);
    // Set before update_filter(), which writes coefficients for this many channels.
    nbr_chn_cur = nbr_chn;
    update_filter();
}

void SpeakerEmu::update_param (bool force)
{
    using D = SpeakerEmuDesc;
    if (!take_master_flag (force))
        return;
    mid_level_cur = float (param_nat_end (D::Param_MID_LVL));
    mid_freq_cur = float (param_nat_end (D::Param_MID_FREQ));
    treble_level_cur = float (param_nat_end (D::Param_TREBLE_LVL));
    treble_freq_cur = float (param_nat_end (D::Param_TREBLE_FREQ));
    comb_level_cur = float (param_nat_end (D::Param_COMB_LVL));
    const int type = param_index (D::Param_TYPE, speaker_tables::kNbrTypes, 0);
    if (type != type_cur)
    {
        type_cur = type;
        // Laid out again for the new section count at the next block.
        nbr_chn_cur = 0;
    }
    // Type 0 alone has sections that depend on parameters. Just after a switch to it the count is
    // 0, so update_filter() writes nothing and the next layout loads the shelves.
    if (type_cur == 0)
    {
        update_shelves();
        update_filter();
    }
    const int chn = param_index (D::Param_CHANNELS, 3, 0);
    // Index 1 (Left) is binary 01 and index 2 (Right) is 10, so the index serves directly as the
    // mask.
    chn_mask = (chn == 0) ? ~0 : chn;
}

int SpeakerEmu::process_piece (const piapi::ProcInfo& proc)
{
    const int n = proc.nbr_spl;
    const int nbr_in = proc.nbr_in_chn;
    const int nbr_chn = std::min (nbr_chn_common (proc), _max_nbr_chn);
    if (nbr_chn != nbr_chn_cur)
        lay_out (nbr_chn);

    if (nbr_chn > 0)
    {
        biq_pack.process_block (proc.out_buf_arr, proc.in_buf_arr, n);
        // Feed-forward comb; the read wraps through the mask like the write.
        const int mask = comb_lines[0].get_mask();
        const float lvl = comb_level_cur;
        for (int c = 0; c < nbr_chn; ++c)
        {
            float* line = comb_lines[size_t (c)].get_buffer();
            float* y = proc.out_buf_arr[c];
            // Both channels start from the same position; comb_pos moves once, after the loop.
            int w = comb_pos;
            for (int i = 0; i < n; ++i)
            {
                // Stored before the comb term is added, which keeps the comb free of feedback.
                line[w] = y[i];
                y[i] += lvl * line[(w - comb_delay) & mask];
                w = (w + 1) & mask;
            }
        }
    }
    comb_pos = (comb_pos + n) & comb_lines[0].get_mask();

    // Channel selection: a deselected channel gets its dry input, an output beyond the inputs
    // a copy of output 0 when selected.
    for (int v = 0; v < proc.nbr_out_chn; ++v)
    {
        const bool selected = (v < 31) && ((chn_mask >> v) & 1) != 0;
        // The processed signal is already in place here. A selected channel past the second was
        // not filtered and goes on to receive its dry input.
        if (selected && v < nbr_in && v < nbr_chn)
            continue;
        // With one input, two outputs and "Left", output 0 stays processed and output 1, neither
        // selected nor backed by an input, takes input 0.
        const float* src = nullptr;
        if (selected && v >= nbr_in)
            src = proc.out_buf_arr[0];
        else if (v < nbr_in)
            src = proc.in_buf_arr[v];
        else if (nbr_in > 0)
            src = proc.in_buf_arr[0];
        float* dst = proc.out_buf_arr[v];
        if (src == nullptr)
            std::fill (dst, dst + n, 0.0f);
        else if (src != dst)
            std::memmove (dst, src, sizeof (float) * size_t (n));
    }
    return proc.nbr_out_chn;
}

} // namespace vad::pi::spkem
