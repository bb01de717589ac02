/*
 * Turns the distorted phase into each waveform's output. Sine, parabola and variable slope apply
 * sign and polarity through sign_pol, triangle and saw fold them into their formulas, and square
 * looks up levels prepared by its setters.
 */
#include "dsp/osc/OscShaped.h"

#include "dsp/osc/LfoFastMath.h"

#include <algorithm>
#include <cmath>

namespace vad::dsp::ctrl::lfo
{

double OscSine::do_get_val() const
{
    return sign_pol(double(fast::sine(float(shaped_phase()))));
}

double OscTri::do_get_val() const
{
    // a is 0.5 at phase 0 and 0 at mid-cycle, so the plain bipolar output runs from -1 up to 1 and
    // back.
    const double a = std::fabs(shaped_phase() - 0.5);
    if (_unipolar)
    {
        return _inv ? 2 * a : 1 - 2 * a;
    }
    return _inv ? 4 * a - 1 : 1 - 4 * a;
}

void OscSquare::do_set_sign(bool inv_flag)
{
    _inv = inv_flag;
    update_levels();
}

void OscSquare::do_set_polarity(bool unipolar_flag)
{
    _unipolar = unipolar_flag;
    update_levels();
}

void OscSquare::update_levels()
{
    const double low = _unipolar ? 0.0 : -1.0;
    _lvl[0] = _inv ? 1.0 : low;
    _lvl[1] = _inv ? low : 1.0;
}

double OscSquare::do_get_val() const
{
    return _lvl[(shaped_phase() < 0.5) ? 0 : 1];
}

double OscSaw::do_get_val() const
{
    const double p = shaped_phase();
    if (_unipolar)
    {
        return _inv ? 1 - p : p;
    }
    return _inv ? 1 - 2 * p : 2 * p - 1;
}

double OscParabola::do_get_val() const
{
    const double a = 2 * shaped_phase() - 1;
    return sign_pol(1 - 2 * a * a);
}

void OscVariSlope::do_set_variation(int index, double val)
{
    if (index == 0)
    {
        _brk = val;
    }
    else if (index == 1)
    {
        _jump = val;
    }
    update_slopes();
}

// Break 0.25 and jump 0 give slopes 8 and 2.667 and _c -1.667, so both parts meet at -1. Jump 1
// makes both slopes 0, leaving +1 and then -1. The 1e-9 floors avoid division by zero at breaks 0
// and 1.
void OscVariSlope::update_slopes()
{
    _s1 = 2 * (1 - _jump) / std::max(_brk, 1e-9);
    _s2 = 2 * (1 - _jump) / std::max(1 - _brk, 1e-9);
    _c = -1 - _s2 * _brk;
}

double OscVariSlope::do_get_val() const
{
    const double p = shaped_phase();
    return sign_pol((p < _brk) ? 1 - p * _s1 : p * _s2 + _c);
}

} // namespace vad::dsp::ctrl::lfo
