/*
 * Produces a sine whose phase jumps in steps: _pos counts the steps, its whole part picks one of
 * the phases, and the slowly advancing _base_phase is added to it. Rate, period and variation
 * changes all go through update, which derives both step sizes.
 */
#include "dsp/osc/OscNPhase.h"

#include "dsp/osc/LfoFastMath.h"

#include <cmath>

namespace vad::dsp::ctrl::lfo
{

OscNPhase::OscNPhase(bool biphase_flag)
: _biphase(biphase_flag)
{
    // Both steps default to 0, so the phases would stand still without this.
    update();
}

void OscNPhase::do_set_sample_freq(double fs)
{
    _sample_freq = fs;
    update();
}

void OscNPhase::do_set_period(double per)
{
    _period = per;
    update();
}

void OscNPhase::do_set_variation(int index, double val)
{
    if (index == 0 || index == 1)
    {
        _var[index] = val;
        update();
    }
}

void OscNPhase::update()
{
    // Speed factor 1..256.
    _speed = fast::pow2(float(8 * _var[0]));
    const double spl_per = _sample_freq * _period;
    if (_biphase)
    {
        _nbr_phases = 2;
        _spacing = _var[1];
        _base_step = 1 / spl_per;
    }
    else
    {
        // Variation 1 at 0, 0.5 and 1 gives 2, 5 and 8 phases.
        _nbr_phases = int(std::lround(6 * _var[1] + 2));
        _spacing = 1.0 / _nbr_phases;
        _base_step = 1 / (_nbr_phases * spl_per);
    }
    _pos_step = double(_speed) / spl_per;
}

void OscNPhase::do_set_phase(double phase)
{
    _base_phase = phase;
    _pos = _nbr_phases * double(_speed) * phase;
}

void OscNPhase::do_tick(int n)
{
    _base_phase += n * _base_step;
    if (_base_phase >= 1)
    {
        _base_phase -= std::floor(_base_phase);
    }
    _pos += n * _pos_step;
    if (_pos >= _nbr_phases)
    {
        _pos = std::fmod(_pos, double(_nbr_phases));
    }
}

double OscNPhase::do_get_val() const
{
    // With four phases, _pos 2.7 and base 0.1, k is 2 and q is 0.6.
    const int k = fast::floor_int(float(_pos));
    double q = k * _spacing + _base_phase;
    // A loop, because _pos is not wrapped until the next tick after set_phase and k may then
    // exceed the phase count.
    while (q >= 1)
    {
        q -= 1;
    }
    q = _dist.process(q);
    double y = double(fast::sine(float(q)));
    y = _inv ? -y : y;
    return _unipolar ? (y + 1) * 0.5 : y;
}

} // namespace vad::dsp::ctrl::lfo
