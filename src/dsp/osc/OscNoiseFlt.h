// LFO oscillator of low-passed noise drawn at a decimated rate, NBR_STAGES one-pole stages.
#pragma once

#include "dsp/osc/LfoFastMath.h"
#include "dsp/osc/OscInterface.h"
#include "dsp/osc/PhaseGen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vad::dsp::ctrl::lfo
{

// Phase and noise run side by side: _pg supplies the reported phase and stores rate and period,
// while a sample counter decides when a new random value enters the low-pass. Sign, polarity,
// distortion and chaos have empty handlers.
template <int NBR_STAGES>
class OscNoiseFlt final : public OscInterface
{
    static_assert(NBR_STAGES == 1 || NBR_STAGES == 2, "one or two stages");

public:
    // _k defaults to 0, which would freeze the output, so the coefficients are computed at once.
    OscNoiseFlt() { update(); }

    // Samples between two noise draws.
    int get_decim() const { return _decim; }

protected:
    void do_set_sample_freq(double fs) override { _pg.set_sample_freq(fs); update(); }
    void do_set_period(double per) override { _pg.set_period(per); update(); }
    void do_set_phase(double phase) override { _pg.set_phase(phase); }
    void do_set_chaos(double) override {}
    void do_set_phase_dist(double) override {}
    void do_set_phase_dist_offset(double) override {}
    void do_set_sign(bool) override {}
    void do_set_polarity(bool) override {}
    void do_set_variation(int, double) override {}
    bool do_is_using_variation(int) const override { return false; }
    void do_tick(int n) override
    {
        _pg.tick(n);
        _counter += n;
        // With _decim at 64 and an empty counter, tick(200) draws three values and leaves 8
        // samples counted for next time.
        while (_counter >= _decim)
        {
            _counter -= _decim;
            // Needs 64 bits: the combined product below reaches about 4.6e18.
            const int64_t s1 = fast::minstd_next(_rnd_state);
            const int64_t s2 = fast::minstd_next(_rnd_state);
            // Two draws make one uniform value in [0, 1); the divisor is (2^31 - 2)^2.
            const double r = double((s2 - 1) * 2147483646 + (s1 - 1)) / 4.6116860098374533e18;
            const double x = (r * (_high - _low) + _low) * _gain;
            if (NBR_STAGES == 1)
            {
                _y += (x - _y) * _k;
            }
            else
            {
                _y1 += (x - _y1) * _k;
                _y += (_y1 - _y) * _k;
            }
        }
    }
    double do_get_val() const override { return _y; }
    double do_get_phase() const override { return _pg.get_phase(); }
    void do_clear_buffers() override
    {
        _y = 0;
        _y1 = 0;
        _counter = 0;
        // Going back to seed 1 repeats the same noise sequence after each clear; the phase is left
        // alone.
        _rnd_state = 1;
    }

private:
    // At 44.1 kHz and a 1 s period, f_sub is about 689 Hz, the cutoff 1 Hz, _k about 0.009 and
    // _gain about 18.6.
    void update()
    {
        const double fs = _pg.get_sample_freq();
        // 64 samples at 44.1 and 48 kHz, 128 at 96 kHz, 256 at 192 kHz.
        _decim = 1 << std::max(0, int(std::lround(std::log2(fs) - 9.5)));
        const double f_sub = fs / _decim;
        // The cap keeps the cutoff below half the draw rate and the argument of sine at 0.6875 or
        // less, inside its valid range.
        const double fc = std::min(0.4375 * f_sub, 1 / _pg.get_period());
        const double cw = double(fast::sine(float(0.25 + fc / f_sub)));
        const double c = 2 - cw;
        // One-pole coefficient for a -3 dB point at fc; cw approximates a cosine and stays at or
        // below 1, so the root is real.
        _k = double(float(std::sqrt(c * c - 1) + 1 - c));
        // Keeps the filtered noise level roughly independent of the cutoff.
        _gain = std::sqrt(f_sub / (2 * fc));
    }

    PhaseGen _pg;
    int32_t _rnd_state = 1;
    double _low = -1;
    double _high = 1;
    double _gain = 1;
    double _k = 0;
    double _y1 = 0;
    double _y = 0;
    int _counter = 0;
    int _decim = 64;
};

} // namespace vad::dsp::ctrl::lfo
