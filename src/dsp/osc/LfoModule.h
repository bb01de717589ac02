// Low-frequency oscillator of the library units: one oscillator held in place, plus
// sample-and-hold and a three-pole smoother. Advanced once per sub-block.
#pragma once

#include "dsp/osc/OscInterface.h"

#include <memory>

namespace vad::dsp::ctrl::lfo
{

class LfoModule
{
public:
    // Oscillator kinds.
    enum Type
    {
        Type_SINE = 0,
        Type_TRI,
        Type_SQUARE,
        Type_SAW,
        Type_PARABOLA,
        Type_N_PHASE,
        Type_BIPHASE,
        Type_VARISLOPE,
        Type_NOISE_FLT1,
        Type_NOISE_FLT2,
        Type_EXT,

        Type_NBR_ELT
    };

    // Sine, 44100 Hz, period 1 s, no chaos, distortion, hold or smoothing.
    LfoModule();
    // Destroys the oscillator in use and the owned external oscillator.
    virtual ~LfoModule();
    LfoModule(const LfoModule &) = delete;
    LfoModule &operator=(const LfoModule &) = delete;

    // Installs the oscillator used by Type_EXT (not while Type_EXT is the current kind).
    void install_ext_osc(std::unique_ptr<OscInterface> osc);

    // Sample rate in Hz.
    void set_sample_freq(double fs);
    // Seconds per cycle.
    void set_period(double per);
    // Switches the oscillator kind, keeping settings and phase.
    void set_type(Type type);
    // Current kind (-1 only during a switch).
    int get_type() const { return _type; }
    // Sets the phase, p in [0, 1); restarts the hold interval there.
    void set_phase(double phase);
    // Chaos amount 0..1.
    void set_chaos(double chaos);
    // Phase distortion amount 0..1 (0.5: none).
    void set_phase_dist(double dist);
    // Phase 0..1 where the distortion starts.
    void set_phase_dist_offset(double ofs);
    // Inverts the waveform.
    void set_sign(bool inv_flag);
    // Unipolar output (0..1).
    void set_polarity(bool unipolar_flag);
    // Kind-specific shape control, index 0 or 1.
    void set_variation(int index, double val);
    // Hold length as a fraction of the period; <= 1e-6 switches sample-and-hold off.
    void set_snh(double len);
    // Smoothing length as a fraction of the period; <= 0 switches smoothing off.
    void set_smooth(double len);
    // Advances by n >= 0 samples.
    void tick(int n);
    // Output at the end of the last tick.
    double get_val() const;
    // Oscillator phase, chaos offset included.
    double get_phase() const { return _osc->get_phase(); }
    // Restarts random sequences and reseeds hold and smoothing from the oscillator.
    void clear_buffers();
    // Whether the current kind uses variation `index`.
    bool is_using_variation(int index) const { return _osc->is_using_variation(index); }

private:
    static constexpr int BUF_SIZE = 256;

    void destroy_osc();
    void update_snh();
    void update_smooth();
    void tick_sub(int n);

    alignas(16) unsigned char _buf[BUF_SIZE];
    OscInterface *_osc = nullptr;
    std::unique_ptr<OscInterface> _ext;
    int _type = -1;

    double _sample_freq = 44100;
    double _period = 1;
    double _chaos = 0;
    double _dist = 0.5;
    double _dist_ofs = 0;
    bool _inv = false;
    bool _unipolar = false;
    double _var[2] = {0, 0};
    double _snh_len = 0;
    double _smooth_len = 0;

    bool _snh_flag = false;
    double _snh_pos = 0;
    double _snh_step = 0;
    double _snh_val = 0;

    bool _smooth_flag = false;
    double _smooth_state[3] = {0, 0, 0};
    double _smooth_coef = 0;
};

} // namespace vad::dsp::ctrl::lfo
