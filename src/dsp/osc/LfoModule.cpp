/*
 * Runs one low-frequency oscillator, built by placement new inside _buf or owned externally, and
 * passes its output through an optional sample-and-hold and then an optional three-stage smoother.
 * Setters keep copies of the settings they forward, because set_type destroys the old object and
 * configures the new one from those copies. tick splits a block where a hold interval ends,
 * tick_sub advances oscillator, smoother and hold in that order, and get_val reads the last stage
 * switched on.
 */
#include "dsp/osc/LfoModule.h"

#include "dsp/osc/LfoFastMath.h"
#include "dsp/osc/OscNPhase.h"
#include "dsp/osc/OscNoiseFlt.h"
#include "dsp/osc/OscShaped.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <new>

namespace vad::dsp::ctrl::lfo
{

namespace
{

// The literals repeat BUF_SIZE and the alignment of _buf, so they must change together.
template <typename T>
constexpr bool fits = sizeof(T) <= 256 && alignof(T) <= 16;
static_assert(fits<OscSine> && fits<OscTri> && fits<OscSquare> && fits<OscSaw>
                  && fits<OscParabola> && fits<OscNPhase> && fits<OscVariSlope>
                  && fits<OscNoiseFlt<1>> && fits<OscNoiseFlt<2>>,
              "every oscillator must fit the in-place buffer");

// coef^n by repeated squaring; 1 for n = 0.
double pow_int(double coef, int n)
{
    double r = 1;
    while (n > 0)
    {
        if (n & 1)
        {
            r *= coef;
        }
        coef *= coef;
        n >>= 1;
    }
    return r;
}

} // namespace

LfoModule::LfoModule()
{
    _osc = new (_buf) OscSine;
    _type = Type_SINE;
    _snh_val = _osc->get_val();
}

LfoModule::~LfoModule()
{
    destroy_osc();
}

// Needs _type to still name the kind being destroyed: in-place objects need an explicit destructor
// call, while the external one belongs to _ext and must survive.
void LfoModule::destroy_osc()
{
    if (_osc != nullptr && _type != Type_EXT)
    {
        _osc->~OscInterface();
    }
    _osc = nullptr;
}

void LfoModule::install_ext_osc(std::unique_ptr<OscInterface> osc)
{
    // _osc points to the object in _ext while the external kind runs, so replacing it then would
    // leave _osc dangling.
    assert(_type != Type_EXT);
    _ext = std::move(osc);
}

void LfoModule::set_sample_freq(double fs)
{
    _sample_freq = fs;
    _osc->set_sample_freq(fs);
    update_snh();
    update_smooth();
}

void LfoModule::set_period(double per)
{
    _period = per;
    _osc->set_period(per);
    update_smooth();
    update_snh();
}

void LfoModule::set_type(Type type)
{
    if (type == _type)
    {
        return;
    }
    assert(type >= 0 && type < Type_NBR_ELT);
    assert(type != Type_EXT || _ext);
    // Read before the old object dies; it includes any chaos offset, which becomes part of the new
    // base phase.
    const double phase = _osc->get_phase();
    destroy_osc();
    _type = -1;
    switch (type)
    {
    case Type_SINE: _osc = new (_buf) OscSine; break;
    case Type_TRI: _osc = new (_buf) OscTri; break;
    case Type_SQUARE: _osc = new (_buf) OscSquare; break;
    case Type_SAW: _osc = new (_buf) OscSaw; break;
    case Type_PARABOLA: _osc = new (_buf) OscParabola; break;
    case Type_N_PHASE: _osc = new (_buf) OscNPhase(false); break;
    case Type_BIPHASE: _osc = new (_buf) OscNPhase(true); break;
    case Type_VARISLOPE: _osc = new (_buf) OscVariSlope; break;
    case Type_NOISE_FLT1: _osc = new (_buf) OscNoiseFlt<1>; break;
    case Type_NOISE_FLT2: _osc = new (_buf) OscNoiseFlt<2>; break;
    default: _osc = _ext.get(); break;
    }
    _type = type;

    _osc->set_sample_freq(_sample_freq);
    set_period(_period);
    _osc->set_chaos(_chaos);
    _osc->set_phase_dist(_dist);
    _osc->set_phase_dist_offset(_dist_ofs);
    _osc->set_sign(_inv);
    _osc->set_polarity(_unipolar);
    _osc->set_variation(0, _var[0]);
    _osc->set_variation(1, _var[1]);
    // Must follow the variations: OscNPhase turns the phase into a step position using the phase
    // count and speed derived from them.
    _osc->set_phase(phase);
    // The smoother keeps its states, so a smoothed output glides from the old waveform.
    _snh_pos = phase;
    _snh_val = _osc->get_val();
}

void LfoModule::set_phase(double phase)
{
    _osc->set_phase(phase);
    _snh_pos = phase;
    _snh_val = _osc->get_val();
}

void LfoModule::set_chaos(double chaos)
{
    _chaos = chaos;
    _osc->set_chaos(chaos);
}

void LfoModule::set_phase_dist(double dist)
{
    _dist = dist;
    _osc->set_phase_dist(dist);
}

void LfoModule::set_phase_dist_offset(double ofs)
{
    _dist_ofs = ofs;
    _osc->set_phase_dist_offset(ofs);
}

void LfoModule::set_sign(bool inv_flag)
{
    _inv = inv_flag;
    _osc->set_sign(inv_flag);
}

void LfoModule::set_polarity(bool unipolar_flag)
{
    _unipolar = unipolar_flag;
    _osc->set_polarity(unipolar_flag);
}

void LfoModule::set_variation(int index, double val)
{
    if (index == 0 || index == 1)
    {
        _var[index] = val;
    }
    _osc->set_variation(index, val);
}

void LfoModule::set_snh(double len)
{
    _snh_len = len;
    update_snh();
}

void LfoModule::set_smooth(double len)
{
    _smooth_len = len;
    update_smooth();
}

void LfoModule::update_snh()
{
    if (_snh_len <= 1e-6)
    {
        _snh_flag = false;
        _snh_step = 0;
        return;
    }
    // Switching on captures the current output; a later change of length keeps the value already
    // held.
    if (!_snh_flag)
    {
        _snh_val = _osc->get_val();
    }
    _snh_step = 1 / (_snh_len * _period * _sample_freq);
    _snh_flag = true;
}

void LfoModule::update_smooth()
{
    if (_smooth_len <= 0)
    {
        _smooth_flag = false;
        _smooth_coef = 0;
        return;
    }
    // Starting all stages at the present output avoids a jump when smoothing is switched on.
    if (!_smooth_flag)
    {
        const double v = _snh_flag ? _snh_val : _osc->get_val();
        std::fill(std::begin(_smooth_state), std::end(_smooth_state), v);
    }
    // Per-sample pole of each stage; 0.42857143 = 3/7 spreads the length over three poles.
    const double spl = _smooth_len * _period * _sample_freq;
    // For 4410 samples the exponent is -5.75 / 1890.1 and the pole about 0.998; the added 0.1
    // limits the exponent to -57.5 when the length nears zero.
    _smooth_coef = double(fast::pow2(float(-5.75 / (spl * 0.42857143 + 0.1))));
    _smooth_flag = true;
}

void LfoModule::tick(int n)
{
    int b = n;
    if (_snh_flag)
    {
        // From position 0.905 with step 0.01 and n = 64, x is 1.545 and the split falls after 10
        // samples, leaving 54 for the new value. If several intervals end in one tick, only the
        // last is sampled.
        const double x = _snh_pos + n * _snh_step;
        if (fast::floor_int(float(x)) >= 1)
        {
            // Samples until the position reaches the last whole number inside this tick.
            // The fast floor works in single precision and may round up just below an
            // integer, so the count is kept within 0..n.
            b = int(std::ceil((std::floor(x) - _snh_pos) / _snh_step));
            b = std::clamp(b, 0, n);
        }
    }
    tick_sub(b);
    if (b < n)
    {
        tick_sub(n - b);
    }
}

void LfoModule::tick_sub(int n)
{
    _osc->tick(n);
    if (_smooth_flag)
    {
        // The hold is updated further down, so a newly captured value reaches the smoother on the
        // next call.
        const double target = _snh_flag ? _snh_val : _osc->get_val();
        // Merges n one-pole steps into one: coefficient 0.998 and n = 64 give g of about 0.12, and
        // n = 0 gives 0.
        const double g = 1 - pow_int(_smooth_coef, n);
        _smooth_state[0] += (target - _smooth_state[0]) * g;
        _smooth_state[1] += (_smooth_state[0] - _smooth_state[1]) * g;
        _smooth_state[2] += (_smooth_state[1] - _smooth_state[2]) * g;
    }
    if (_snh_flag)
    {
        _snh_pos += n * _snh_step;
        if (_snh_pos >= 1)
        {
            _snh_pos -= std::floor(_snh_pos);
            _snh_val = _osc->get_val();
        }
    }
}

double LfoModule::get_val() const
{
    if (_smooth_flag)
    {
        return _smooth_state[2];
    }
    return _snh_flag ? _snh_val : _osc->get_val();
}

void LfoModule::clear_buffers()
{
    // Cleared first so that hold and smoother restart from the reset output.
    _osc->clear_buffers();
    _snh_pos = 0;
    _snh_val = _osc->get_val();
    std::fill(std::begin(_smooth_state), std::end(_smooth_state), _snh_val);
}

} // namespace vad::dsp::ctrl::lfo
