/*
 * Transposes by writing each input block into a per-channel delay line and letting a pitch reader
 * play it back at another speed, with crossfades between its heads. reset_unit sizes the buffers
 * and connects line, reader and fade table; update_param turns pitch and window into speed, head
 * delay and fade length. Both channels share one fade table, passed by pointer, so the readers are
 * handed it again after a rebuild.
 */
#include "units/psh1/PitchShift1.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vad::pi::psh1
{

namespace
{
constexpr double kPsh1MaxWindow = 0.32;  // s, the top of the Window range
constexpr double kPsh1MaxHeadDelay = 0.64; // s, a head's birth delay at +1 octave and the longest window
} // namespace

PitchShift1::PitchShift1(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_all();
    set_default_nat(Param_PITCH, 0.0);
    set_default_nat(Param_WINDOW, 0.1);
    for (Channel& chn : chn_arr)
        chn.line.set_interpolator(interp);
}

// Splits p into floor and fraction and replaces 2^f by a polynomial that runs from 1 to 2, so
// octaves join without a step. For p = -0.25: i = -1, f = 0.75, m = 1.6875, ratio 0.84375.
float PitchShift1::ratio_of(float p) noexcept
{
    const int i = scheme::floor_int(p);
    const float f = p - float(i);
    const float m = 1.0f + f * (0.6666667f + f * 0.33333334f);
    return std::ldexp(m, i);
}

void PitchShift1::build_table(int len)
{
    // Smoothstep x^2 (3 - 2x), x = j / len; three guard entries past the end.
    fade_table.resize(size_t(len) + 3);
    const float inv = 1.0f / float(std::max(len, 1));
    for (int j = 0; j < len + 3; ++j)
    {
        const float x = std::min(std::max(float(j) * inv, 0.0f), 1.0f);
        fade_table[size_t(j)] = x * x * (3.0f - 2.0f * x);
    }
}

void PitchShift1::reset_unit(int max_len, int& latency)
{
    latency = 0;
    scratch.assign(size_t((max_len + 3) & ~3), 0.0f);
    table_fs = sample_freq;
    // The longest window's table is reserved here, so that a window change never allocates.
    fade_table.reserve(size_t(std::lround(kPsh1MaxWindow * table_fs)) + 3);
    // update_param rebuilds on a window change only, so a new sample rate is taken in here: 0.1 s
    // is 4410 samples at 44.1 kHz, 4800 at 48 kHz.
    const int x = int(std::lround(window * table_fs));
    if (x != fade_len || fade_table.empty())
    {
        fade_len = x;
        build_table(x);
    }
    for (Channel& chn : chn_arr)
    {
        chn.line.set_sample_freq(sample_freq, 0);
        chn.line.set_max_delay_time(kPsh1MaxHeadDelay + double(max_len) / double(sample_freq));
        chn.reader.set_tmp_buf(scratch.data(), int(scratch.size()));
        chn.reader.set_delay_line(chn.line);
        chn.reader.set_resampling_range(-2.0f, 2.0f);
        chn.reader.set_crossfades_keep_progress(fade_len, fade_table.data(), false);
    }
    min_target_dly = float(chn_arr[0].line.get_min_delay_time() + 0.000001);
    param_change_flag.set();
    update_param(true);
    // Comes last, so that the heads restart on the settings just computed.
    jump_readers();
}

void PitchShift1::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    float p = float(param_nat_end(Param_PITCH));
    float w = float(param_nat_end(Param_WINDOW));
    // Only NaN differs from itself; it falls back to the default.
    if (!(p == p))
        p = 0.0f;
    if (!(w == w))
        w = 0.1f;
    if (double(w) != window)
    {
        window = w;
        // Before the first reset the rate is unknown; reset_unit then builds the table from the
        // stored window.
        if (table_fs > 0.0)
        {
            const int x = std::max(1, int(std::lround(float(table_fs * window))));
            if (x != fade_len)
            {
                fade_len = x;
                build_table(x);
            }
        }
    }
    const float r = ratio_of(p);
    // At speed r a head gains r - 1 seconds per second on the input, so this delay lasts two
    // windows: +1 octave with 0.1 s gives 0.2 s. At unison and below, the minimum applies.
    target_dly = std::max(min_target_dly, (r - 1.0f) * 2.0f * w);
    const bool pitch_mode = std::fabs(1.0f - r) > 0.001f;
    for (Channel& chn : chn_arr)
    {
        chn.reader.set_delay_time(target_dly, 0);
        chn.reader.set_pitch(r);
        chn.reader.set_crossfades_keep_progress(fade_len, fade_table.data(), pitch_mode);
    }
}

void PitchShift1::jump_readers()
{
    for (Channel& chn : chn_arr)
        chn.reader.jump();
}

void PitchShift1::clear_buffers()
{
    // The delay lines keep their contents; only the heads restart.
    jump_readers();
}

int PitchShift1::process_piece(const piapi::ProcInfo& p)
{
    const int n = p.nbr_spl;
    const int nc = std::min(nbr_chn_common(p), 2);
    if (nc <= 0)
    {
        for (int c = 0; c < p.nbr_out_chn; ++c)
            std::fill(p.out_buf_arr[c], p.out_buf_arr[c] + n, 0.0f);
        return p.nbr_out_chn;
    }
    for (int c = 0; c < nc; ++c)
    {
        Channel& chn = chn_arr[size_t(c)];
        // The whole block goes in before any of it is read, which is why reset_unit adds max_len
        // to the line's length.
        chn.line.push_block(p.in_buf_arr[c], n);
        chn.reader.read_data(p.out_buf_arr[c], n);
    }
    return nc;
}

} // namespace vad::pi::psh1
