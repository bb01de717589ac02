/*
 * Advances a wrapped phase and, when chaos is on, adds an offset that random excursions move.
 * Between excursions a counter runs up to _interval; then tick draws length, kind and direction,
 * and _pos travels from -1 to 1 while _offset follows a curve of it.
 */
#include "dsp/osc/PhaseGen.h"

#include "dsp/osc/LfoFastMath.h"

#include <algorithm>
#include <cmath>

namespace vad::dsp::ctrl::lfo
{

void PhaseGen::set_sample_freq(double fs)
{
    _sample_freq = fs;
    update_step();
}

void PhaseGen::set_period(double per)
{
    _period = per;
    update_step();
}

void PhaseGen::tick(int n)
{
    _phase += double(n) * _step;
    if (_phase >= 1)
    {
        _phase -= std::floor(_phase);
    }
}

void PhaseGenChaos::set_sample_freq(double fs)
{
    _phase_gen.set_sample_freq(fs);
    update_interval();
}

void PhaseGenChaos::set_period(double per)
{
    _phase_gen.set_period(per);
    update_interval();
}

void PhaseGenChaos::update_interval()
{
    // Two thirds of a period, the period taken in single precision.
    const double per = double(float(_phase_gen.get_period()));
    // A 1 s period at 44100 Hz gives 29400 samples. A running excursion keeps the step it started
    // with.
    _interval = int(std::lround(per * _phase_gen.get_sample_freq() * 2.0 / 3.0));
    _counter = 0;
}

void PhaseGenChaos::set_chaos(double chaos)
{
    _amount = fast::floor_int(float(chaos * 256));
    if (_amount <= 0)
    {
        _active = false;
        _pos = 0;
        _offset = 0;
    }
}

void PhaseGenChaos::end_excursion()
{
    _active = false;
    _counter = 0;
    _pos = 0;
    // tick adds n * _step even when idle, so a zero step keeps _pos at rest.
    _step = 0;
    _offset = 0;
}

void PhaseGenChaos::tick(int n)
{
    _phase_gen.tick(n);
    if (_amount <= 0)
    {
        return;
    }
    if (!_active && n > 0)
    {
        _counter += std::min(_interval - _counter, n);
        if (_counter >= _interval)
        {
            _counter = 0;
            _active = true;
            const double u = double(fast::minstd_next(_rnd_state)) * (1.0 / 2147483648.0);
            // Excursion length 0.25 to 4 periods.
            const double v = ((2.1875 * u + 1.25) * u + 0.3125) * u + 0.25;
            const float spl_per = float(_phase_gen.get_period() * _phase_gen.get_sample_freq());
            // _pos covers a distance of 2 in v periods.
            _step = double(2.0f / (spl_per * float(v)));
            _pos = -1;
            // An amount of 128 picks the glide about half the time, 256 always.
            _kind = ((fast::minstd_next(_rnd_state) % 256) < _amount) ? 1 : 0;
            if (_kind == 1)
            {
                // Glides shorter than one period only go forward, since a backward one would take
                // off more than the v cycles the base adds.
                _neg = (v < 1) ? 0 : (fast::minstd_next(_rnd_state) % 2);
            }
            else
            {
                const double a = double(fast::minstd_next(_rnd_state)) * (1.0 / 2147483648.0);
                _amp = a * a;
                _neg = fast::minstd_next(_rnd_state) % 2;
            }
        }
    }
    _pos += double(n) * _step;
    if (_pos > 1)
    {
        end_excursion();
        return;
    }
    if (_active)
    {
        const double x2 = double(float(_pos * _pos));
        double ofs;
        if (_kind == 1)
        {
            // Runs from 0 through 0.5 to 1; ending on a whole cycle lets the offset drop to 0
            // without a phase jump.
            ofs = 0.25 * _pos * (3 - x2) + 0.5;
        }
        else
        {
            // Zero at both ends with its peak, _amp, at _pos 0.
            ofs = (1 - x2) * (1 - x2) * _amp;
        }
        _offset = (_neg == 1) ? -ofs : ofs;
    }
}

double PhaseGenChaos::get_phase() const
{
    double p = _phase_gen.get_phase();
    if (_amount > 0)
    {
        // The offset can approach -1, so adding a whole cycle keeps the sum from going negative
        // before wrapping.
        p += _offset + 1;
        while (p >= 1)
        {
            p -= 1;
        }
    }
    return p;
}

void PhaseGenChaos::clear_buffers()
{
    end_excursion();
    _rnd_state = 1;
}

} // namespace vad::dsp::ctrl::lfo
