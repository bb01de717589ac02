// Phase distortion of the LFO oscillators: maps [0, a) of the cycle (from the offset) onto
// its first half and [a, 1) onto the second.
#pragma once

namespace vad::dsp::ctrl::lfo
{

class PhaseDist
{
public:
    // Amount 0..1; within 0.5 +- 0.00005 the distortion is off.
    void set_amount(double a)
    {
        if (a > 0.49995 && a < 0.50005)
        {
            _active = false;
            return;
        }
        _active = true;
        if (a < 1e-4)
        {
            _brk = 0; _slope1 = 1; _add = 1; _slope2 = 0.5;
        }
        else if (a > 0.9999)
        {
            _brk = 1; _slope1 = 0.5; _add = 0; _slope2 = 1;
        }
        else
        {
            _brk = a;
            _slope1 = 1 / (2 * a);
            _add = 1 - 2 * a;
            _slope2 = 1 / (2 * (1 - a));
        }
    }
    // Phase 0..1 at which the distortion starts.
    void set_offset(double ofs) { _offset = ofs; }
    // Distorted phase p in [0, 1).
    double process(double p) const
    {
        if (!_active)
        {
            return p;
        }
        double d = p - _offset;
        if (d < 0)
        {
            d += 1;
        }
        p = (d < _brk) ? _offset + d * _slope1 : _offset + (d + _add) * _slope2;
        if (p >= 1)
        {
            p -= 1;
        }
        return p;
    }

private:
    bool _active = false;
    double _offset = 0;
    double _brk = 0.5;
    double _slope1 = 1;
    double _add = 0;
    double _slope2 = 1;
};

} // namespace vad::dsp::ctrl::lfo
