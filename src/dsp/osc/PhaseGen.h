// Phase accumulators of the LFO oscillators: plain, and with random excursions (chaos).
#pragma once

#include <cstdint>

namespace vad::dsp::ctrl::lfo
{

// Phase in cycles advancing by 1 / (fs * period) per sample, wrapped to [0, 1).
class PhaseGen
{
public:
    virtual ~PhaseGen() = default;

    // Sample rate in Hz; updates the step.
    void set_sample_freq(double fs);
    // Period in seconds; updates the step.
    void set_period(double per);
    // Sets the phase in cycles.
    void set_phase(double phase) { _phase = phase; }
    // Current phase in cycles.
    double get_phase() const { return _phase; }
    // Sample rate in Hz.
    double get_sample_freq() const { return _sample_freq; }
    // Period in seconds.
    double get_period() const { return _period; }
    // Advances by n samples.
    void tick(int n);

private:
    void update_step() { _step = 1.0 / (_sample_freq * _period); }

    double _phase = 0;
    double _step = 1.0 / 44100;
    double _sample_freq = 44100;
    double _period = 1;
};

// A PhaseGen plus a phase offset that, every two thirds of a period, makes one random
// excursion: a whole-cycle glide or a bump of random height.
class PhaseGenChaos
{
public:
    // Sample rate in Hz; restarts the interval count.
    void set_sample_freq(double fs);
    // Period in seconds; restarts the interval count.
    void set_period(double per);
    // Sets the base phase.
    void set_phase(double phase) { _phase_gen.set_phase(phase); }
    // Chaos amount 0..1 (quantised to 1/256); 0 ends a running excursion.
    void set_chaos(double chaos);
    // Advances by n >= 0 samples.
    void tick(int n);
    // Base phase plus the excursion offset, wrapped to [0, 1).
    double get_phase() const;
    // Ends any excursion and restarts the random sequence.
    void clear_buffers();

    // Samples between excursions.
    int get_interval() const { return _interval; }
    // Whether an excursion runs.
    bool is_active() const { return _active; }

private:
    void update_interval();
    void end_excursion();

    int _interval = 256;
    int _counter = 0;
    double _pos = 0;
    double _step = 0;
    double _offset = 0;
    double _amp = 1;
    int _amount = 0;
    PhaseGen _phase_gen;
    int32_t _rnd_state = 1;
    int _kind = 0;
    int _neg = 0;
    bool _active = false;
};

} // namespace vad::dsp::ctrl::lfo
