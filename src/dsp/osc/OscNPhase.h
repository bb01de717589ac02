// LFO oscillator stepping through N sine phases (N-phase mode) or between two phases
// (biphase mode), at a speed factor given by variation 0.
#pragma once

#include "dsp/osc/OscInterface.h"
#include "dsp/osc/PhaseDist.h"

namespace vad::dsp::ctrl::lfo
{

class OscNPhase final : public OscInterface
{
public:
    // biphase_flag: two phases spaced by variation 1; otherwise 2..8 evenly spaced phases.
    explicit OscNPhase(bool biphase_flag = false);

    // Number of phases in the sequence.
    int get_nbr_phases() const { return _nbr_phases; }

protected:
    void do_set_sample_freq(double fs) override;
    void do_set_period(double per) override;
    void do_set_phase(double phase) override;
    void do_set_chaos(double) override {}
    void do_set_phase_dist(double dist) override { _dist.set_amount(dist); }
    void do_set_phase_dist_offset(double ofs) override { _dist.set_offset(ofs); }
    void do_set_sign(bool inv_flag) override { _inv = inv_flag; }
    void do_set_polarity(bool unipolar_flag) override { _unipolar = unipolar_flag; }
    void do_set_variation(int index, double val) override;
    bool do_is_using_variation(int index) const override { return index == 0 || index == 1; }
    void do_tick(int n) override;
    double do_get_val() const override;
    double do_get_phase() const override { return _base_phase; }
    void do_clear_buffers() override {}

private:
    void update();

    double _sample_freq = 44100;
    double _base_phase = 0;
    double _base_step = 0;
    double _pos = 0;
    double _pos_step = 0;
    double _var[2] = {0, 0};
    double _period = 1;
    double _spacing = 0.5;
    float _speed = 1;
    int _nbr_phases = 2;
    PhaseDist _dist;
    bool _inv = false;
    bool _unipolar = false;
    bool _biphase = false;
};

} // namespace vad::dsp::ctrl::lfo
