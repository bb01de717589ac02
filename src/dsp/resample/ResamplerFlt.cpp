/*
 * Plays a looped multi-level sample at a variable pitch, by fixed-point interpolation followed by
 * a half-band decimator. A pitch of 0 or more is rendered at twice the output rate from a level
 * picked by octave, a negative one at the output rate from level 0. When a new pitch needs another
 * level or rate, set_pitch only flags it, and interpolate_block starts a crossfade between two
 * play states that feed one decimator. Call set_sample before set_pitch and set_playback_pos,
 * because it replaces the current play state and zeroes the pitch.
 */
#include "dsp/resample/ResamplerFlt.h"

#include <algorithm>
#include <cmath>

namespace rskit
{

ResamplerFlt::ResamplerFlt()
    : _buf(size_t(BLOCK_LEN * 2), 0.0f)
{
    _dwnspl.set_coefs(Downsampler2Flt::COEF_ARR);
}

int ResamplerFlt::level_of(int64_t pitch) const
{
    if (pitch < 0)
    {
        return 0;
    }
    // Pitches above the top level read the top level at a larger step.
    const int top = (_sample != nullptr) ? _sample->get_nbr_tables() - 1 : 0;
    return int(std::min<int64_t>(pitch / OCTAVE, top));
}

// Step in 1/2^32 level samples per rendered value. Pitch 98304 (1.5 octaves) on level 1 gives ip
// 1, fr 32768 and shift 0, so about 0.707 per value and 1.414 per output pair. Negative pitches
// render one value per output, hence the extra shift of 1.
int64_t ResamplerFlt::step_of(int64_t pitch, int level)
{
    // floor(pitch / 65536) and the remainder in [0, 65536).
    const int64_t ip = (pitch >= 0) ? pitch / OCTAVE : -((-pitch + OCTAVE - 1) / OCTAVE);
    const int64_t fr = pitch - ip * OCTAVE;
    const int64_t base = int64_t(std::floor(std::exp2(double(fr) / OCTAVE) * 2147483648.0));
    // Shifts are kept within the 64-bit word for pitches far outside any use.
    const int64_t shift = std::clamp<int64_t>(ip - level + ((pitch < 0) ? 1 : 0), -63, 30);
    return (shift >= 0) ? (base << shift) : (base >> -shift);
}

void ResamplerFlt::bind_level(PlayState &s, int level) const
{
    s.level = level;
    s.len = _sample->get_lev_len(level);
    s.data = _sample->use_table(level);
    s.loop = _sample->is_looped();
}

// Level 0 is looked up here, so init_sample must have run; filling may finish later. The data
// pointer and length are cached, so another init_sample requires another set_sample.
void ResamplerFlt::set_sample(const MipMapFlt &spl)
{
    _sample = &spl;
    _cur = PlayState();
    bind_level(_cur, 0);
    _pitch = 0;
    _level_changed = false;
    _fading = false;
    _fade_pos = 0;
    _dwnspl.clear_buffers();
}

void ResamplerFlt::set_pitch(int64_t pitch)
{
    _pitch = pitch;
    const int level = level_of(pitch);
    if (level == _cur.level && (pitch >= 0) == _cur.ovrspl)
    {
        _cur.step = step_of(pitch, level);
        _level_changed = false;
    }
    else
    {
        // Taken at the next block, once no crossfade runs.
        _level_changed = true;
    }
}

bool ResamplerFlt::same_state(const ResamplerFlt &other) const
{
    return _sample == other._sample && _interp == other._interp && _cur == other._cur && _prev == other._prev
           && _pitch == other._pitch && _level_changed == other._level_changed && _fading == other._fading
           && _fade_pos == other._fade_pos && _dwnspl.same_state(other._dwnspl);
}

// The sample and interpolators stay shared by pointer; _buf is left out because each block
// rewrites it before reading.
void ResamplerFlt::copy_state(const ResamplerFlt &other)
{
    _sample = other._sample;
    _interp = other._interp;
    _dwnspl = other._dwnspl;
    _cur = other._cur;
    _prev = other._prev;
    _pitch = other._pitch;
    _level_changed = other._level_changed;
    _fading = other._fading;
    _fade_pos = other._fade_pos;
}

void ResamplerFlt::set_playback_pos(int64_t pos)
{
    // The position counts level 0 samples in 32.32 fixed point and must lie inside the loop, since
    // render reads before it wraps.
    _cur.pos = pos >> _cur.level;
    _prev.pos = pos >> _prev.level;
    _dwnspl.clear_buffers();
}

void ResamplerFlt::start_fade()
{
    _prev = _cur;
    const int level = level_of(_pitch);
    const int diff = level - _cur.level;
    bind_level(_cur, level);
    // Each level up halves the position: sample 100 on level 0 becomes 25 on level 2.
    _cur.pos = (diff >= 0) ? (_cur.pos >> diff) : (_cur.pos << -diff);
    _cur.step = step_of(_pitch, level);
    _cur.ovrspl = (_pitch >= 0);
    _level_changed = false;
    _fading = true;
    _fade_pos = 0;
}

void ResamplerFlt::render(PlayState &s, float *pair_ptr, long nbr_spl) const
{
    const int64_t len_fix = int64_t(s.len) << 32;
    auto advance = [&s, len_fix]() {
        s.pos += s.step;
        if (s.pos >= len_fix)
        {
            // One subtraction unless a pitch above the top level makes the step that long.
            s.pos = (s.pos - len_fix < len_fix) ? s.pos - len_fix : s.pos % len_fix;
        }
    };
    if (s.ovrspl)
    {
        const InterpFlt<2> &ip = _interp->use_interp_2x();
        for (long i = 0; i < 2 * nbr_spl; ++i)
        {
            // The decimator sums two chains with unit gain at DC, so halving keeps the level. The
            // 1x path feeds only one chain and needs no factor.
            pair_ptr[i] = 0.5f * ip.interpolate(s.data + (s.pos >> 32), uint32_t(s.pos));
            advance();
        }
    }
    else
    {
        // Each sample is the first of a pair whose second is 0: the decimator's phase
        // response stays that of the 2x path.
        const InterpFlt<1> &ip = _interp->use_interp_1x();
        for (long i = 0; i < nbr_spl; ++i)
        {
            pair_ptr[2 * i] = ip.interpolate(s.data + (s.pos >> 32), uint32_t(s.pos));
            pair_ptr[2 * i + 1] = 0;
            advance();
        }
    }
}

void ResamplerFlt::interpolate_block(float *dst_ptr, long nbr_spl)
{
    if (_sample == nullptr || _interp == nullptr || !_sample->is_ready())
    {
        std::fill(dst_ptr, dst_ptr + std::max(nbr_spl, 0L), 0.0f);
        return;
    }
    float old_buf[BLOCK_LEN * 2];
    long pos = 0;
    while (pos < nbr_spl)
    {
        if (_level_changed && !_fading)
        {
            start_fade();
        }
        long len = std::min(nbr_spl - pos, BLOCK_LEN);
        if (_fading)
        {
            // Ending the chunk with the fade lets a pending level change start on the next pass.
            len = std::min(len, FADE_LEN - _fade_pos);
        }
        render(_cur, _buf.data(), len);
        if (_fading)
        {
            render(_prev, old_buf, len);
            for (long i = 0; i < len; ++i)
            {
                const float g = float(_fade_pos + i) * (1.0f / FADE_LEN);
                for (long k = 2 * i; k < 2 * i + 2; ++k)
                {
                    // Both states yield pairs at the doubled rate, so they can be mixed before the
                    // decimator, whose memory runs on unbroken.
                    _buf[size_t(k)] = old_buf[k] + g * (_buf[size_t(k)] - old_buf[k]);
                }
            }
            _fade_pos += len;
            _fading = (_fade_pos < FADE_LEN);
        }
        _dwnspl.downsample_block(dst_ptr + pos, _buf.data(), len);
        if (!_cur.ovrspl)
        {
            // In the 1x path the second samples are 0, so their chain's memories decay towards
            // denormals, which are slow to compute with.
            _dwnspl.guard_denormals();
        }
        pos += len;
    }
}

} // namespace rskit
