/*
 * Produces an envelope by running one exponential segment at a time, each stored as a distance
 * that is multiplied by a constant factor and added to an asymptote. The setters recompute a
 * segment's factor and re-aim it from its present level, while note_on, note_off and advance
 * choose the running segment and aim it from _cur_val. process_block consumes the precomputed
 * sample count and calls advance when it reaches zero. A null _cur_ptr means off, and _cur_seg and
 * _cur_ptr must change together.
 */
#include "dsp/ctrl/env/AdsrRc.h"

#include <cmath>

namespace vad::dsp::ctrl::env
{

namespace
{
// ln(0.01): the decay, finite sustain and release shrink their distance to 1 % in their time.
constexpr float ln_one_percent = -4.6051702f;
// Distance beyond the final level at which decay, sustain and release aim.
constexpr float eps_std = 0.01f;
} // namespace

const unsigned AdsrRc::_next_seg[Seg_NBR_ELT] = { Seg_ATK, Seg_DCY, Seg_SUS, Seg_RLS, Seg_OFF };

AdsrRc::AdsrRc()
{
    _seg_ptr_arr[Seg_OFF] = nullptr;
    // Segment numbers start at 1 for the attack, so segment s + 1 lives in array slot s; the null
    // entry for Seg_OFF is what stops advance.
    for (int s = 0; s < 4; ++s)
        _seg_ptr_arr[s + 1] = &_seg_arr[s];
    set_sample_freq(44100);
}

// Works out asymptote, distance and sample count for a start at v. An attack from 0 with the
// defaults has asymptote 1.5 and distance -1.5, and shrinks to 0.5 in 220.5 steps, rounded up to
// 221.
void AdsrRc::aim(SegInfo &seg, float v)
{
    seg._asym = seg._final;
    const float gap = std::fabs(v - seg._final);
    // Already close enough: a finite segment gets no samples and is skipped by advance, an endless
    // one holds its level. The 0.05 cap matters for the attack, whose _end_eps is 0.5.
    if (gap <= 0.05f && gap <= seg._end_eps)
    {
        seg._dist = 0;
        seg._remaining = (seg._mult >= 1) ? _endless : 0;
        return;
    }
    seg._asym = (v > seg._final) ? seg._final - seg._end_eps : seg._final + seg._end_eps;
    seg._dist = v - seg._asym;
    // A factor of 1 has logarithm 0, so it must leave before the division below.
    if (seg._mult >= 1)
    {
        seg._remaining = _endless;
        return;
    }
    const double ratio = std::log(double(seg._end_eps) / std::fabs(double(seg._dist)));
    const double steps = std::ceil(ratio / double(std::log(seg._mult)));
    seg._remaining = (steps >= double(_endless)) ? _endless : int(steps);
}

// Used when a setting changes: the count is the full decay time again (0.05 s at 44100 Hz gives
// 2205), whatever the distance. A decay entered through advance goes through aim and ends when it
// reaches its level.
void AdsrRc::aim_decay(float v)
{
    SegInfo &seg = _seg_arr[Seg_DCY - 1];
    if (std::fabs(v - _sus_lvl) <= eps_std)
    {
        seg._asym = _sus_lvl;
        seg._dist = 0;
    }
    else
    {
        seg._asym = (v > _sus_lvl) ? _sus_lvl - eps_std : _sus_lvl + eps_std;
        seg._dist = v - seg._asym;
    }
    seg._remaining = int(std::lround(double(_dcy_time) * double(_sample_freq)));
}

void AdsrRc::update_mult(int seg)
{
    SegInfo &s = *_seg_ptr_arr[seg];
    const double fs = _sample_freq;
    switch (seg)
    {
    case Seg_ATK:
        s._final = 1;
        s._end_eps = _atk_virt_lvl - 1;
        // The factor is chosen so that a rise from 0 to 1 takes _atk_time; an attack from a higher
        // level is shorter.
        s._mult = float(std::exp(std::log(double((_atk_virt_lvl - 1) / _atk_virt_lvl)) / (_atk_time * fs)));
        break;
    case Seg_DCY:
        s._final = _sus_lvl;
        s._end_eps = eps_std;
        s._mult = float(std::exp(ln_one_percent / (_dcy_time * fs)));
        break;
    case Seg_SUS:
        s._final = 0;
        s._end_eps = eps_std;
        s._mult = (_sus_time >= _sus_time_endless) ? 1.0f : float(std::exp(ln_one_percent / (_sus_time * fs)));
        break;
    default:
        s._final = 0;
        s._end_eps = eps_std;
        s._mult = float(std::exp(ln_one_percent / (_rls_time * fs)));
        break;
    }
}

void AdsrRc::retarget(int seg)
{
    SegInfo &s = *_seg_ptr_arr[seg];
    // The level must be read before update_mult and the new aim change the segment, otherwise the
    // curve would jump.
    const float v = s._dist + s._asym;
    update_mult(seg);
    if (seg == Seg_DCY)
        aim_decay(v);
    else
        aim(s, v);
}

// Loops because a newly aimed segment can have no samples, for instance a finite sustain that
// starts at level 0.
void AdsrRc::advance()
{
    while (_cur_ptr != nullptr && _cur_ptr->_remaining < 1)
    {
        _cur_seg = int(_next_seg[_cur_seg]);
        _cur_ptr = _seg_ptr_arr[_cur_seg];
        if (_cur_ptr == nullptr)
            return;
        aim(*_cur_ptr, _cur_val);
        if (_cur_ptr->_remaining > 0)
            return;
    }
}

void AdsrRc::set_sample_freq(float fs)
{
    _sample_freq = fs;
    retarget(Seg_ATK);
    advance();
    retarget(Seg_DCY);
    advance();
    retarget(Seg_SUS);
    advance();
    // Passing the unchanged level sends a running endless sustain back through the decay at the
    // new rate.
    set_sus_lvl(_sus_lvl);
    retarget(Seg_RLS);
    advance();
}

void AdsrRc::set_sus_lvl(float lvl)
{
    _sus_lvl = lvl;
    SegInfo &dcy = _seg_arr[Seg_DCY - 1];
    if (_cur_seg == Seg_SUS && _sus_time >= _sus_time_endless)
    {
        _cur_seg = Seg_DCY;
        _cur_ptr = &dcy;
        // Makes distance plus asymptote equal _cur_val, since retarget takes the starting level
        // from that sum and would otherwise resume at the decay's old end.
        dcy._dist = _cur_val - dcy._asym;
    }
    retarget(Seg_DCY);
    advance();
}

void AdsrRc::note_on()
{
    _cur_seg = Seg_ATK;
    _cur_ptr = _seg_ptr_arr[Seg_ATK];
    aim(*_cur_ptr, _cur_val);
    advance();
}

void AdsrRc::note_off()
{
    if (_cur_seg == Seg_OFF || _cur_seg == Seg_RLS)
        return;
    _cur_seg = Seg_RLS;
    _cur_ptr = _seg_ptr_arr[Seg_RLS];
    aim(*_cur_ptr, _cur_val);
    advance();
}

void AdsrRc::process_block(float *dst, int nbr_spl)
{
    int pos = 0;
    while (pos < nbr_spl)
    {
        if (_cur_ptr == nullptr)
        {
            for (; pos < nbr_spl; ++pos)
                dst[pos] = 0;
            _cur_val = 0;
            return;
        }
        SegInfo &s = *_cur_ptr;
        const int m = (s._remaining < nbr_spl - pos) ? s._remaining : nbr_spl - pos;
        double d = s._dist;
        const double mult = s._mult;
        const float asym = s._asym;
        for (int i = 0; i < m; ++i)
        {
            dst[pos + i] = asym + float(d);
            d *= mult;
        }
        s._dist = float(d);
        // An endless count must stay untouched, as counting it down would end the segment.
        if (s._remaining != _endless)
            s._remaining -= m;
        // This is the next sample to be written, not the last one, so the following segment starts
        // on it without repeating a value.
        _cur_val = s._dist + s._asym;
        pos += m;
        if (s._remaining < 1)
            advance();
    }
}

} // namespace vad::dsp::ctrl::env
