// The chaos-capable LFO oscillators: sine, triangle, square, saw, parabola, variable slope.
#pragma once

#include "dsp/osc/OscInterface.h"
#include "dsp/osc/PhaseDist.h"
#include "dsp/osc/PhaseGen.h"

namespace vad::dsp::ctrl::lfo
{

// Common part: chaotic phase, phase distortion, sign and polarity; the derived class gives
// the waveform in do_get_val.
class OscShapedBase : public OscInterface
{
protected:
    void do_set_sample_freq(double fs) override { _pg.set_sample_freq(fs); }
    void do_set_period(double per) override { _pg.set_period(per); }
    void do_set_phase(double phase) override { _pg.set_phase(phase); }
    void do_set_chaos(double chaos) override { _pg.set_chaos(chaos); }
    void do_set_phase_dist(double dist) override { _dist.set_amount(dist); }
    void do_set_phase_dist_offset(double ofs) override { _dist.set_offset(ofs); }
    void do_set_sign(bool inv_flag) override { _inv = inv_flag; }
    void do_set_polarity(bool unipolar_flag) override { _unipolar = unipolar_flag; }
    void do_set_variation(int, double) override {}
    bool do_is_using_variation(int) const override { return false; }
    void do_tick(int n) override { _pg.tick(n); }
    double do_get_phase() const override { return _pg.get_phase(); }
    void do_clear_buffers() override { _pg.clear_buffers(); }

    // Phase after chaos and distortion, in [0, 1).
    double shaped_phase() const { return _dist.process(_pg.get_phase()); }
    // Applies the sign, then the polarity (y + 1) / 2.
    double sign_pol(double y) const
    {
        y = _inv ? -y : y;
        return _unipolar ? (y + 1) * 0.5 : y;
    }

    PhaseGenChaos _pg;
    PhaseDist _dist;
    bool _inv = false;
    bool _unipolar = false;

public:
    // Samples between chaos excursions (for checks).
    int get_chaos_interval() const { return _pg.get_interval(); }
};

class OscSine final : public OscShapedBase
{
protected:
    double do_get_val() const override;
};

class OscTri final : public OscShapedBase
{
protected:
    double do_get_val() const override;
};

class OscSquare final : public OscShapedBase
{
public:
    OscSquare() = default;

protected:
    void do_set_sign(bool inv_flag) override;
    void do_set_polarity(bool unipolar_flag) override;
    double do_get_val() const override;

private:
    void update_levels();

    // Levels before and after half a cycle.
    double _lvl[2] = {-1, 1};
};

class OscSaw final : public OscShapedBase
{
protected:
    double do_get_val() const override;
};

class OscParabola final : public OscShapedBase
{
protected:
    double do_get_val() const override;
};

// Falls from +1 to -1 until the break point b, then rises; variation 1 (jump) turns the
// triangle into a pulse.
class OscVariSlope final : public OscShapedBase
{
protected:
    void do_set_variation(int index, double val) override;
    bool do_is_using_variation(int index) const override { return index == 0 || index == 1; }
    double do_get_val() const override;

private:
    void update_slopes();

    double _brk = 0;
    double _jump = 0;
    double _s1 = 2e9;
    double _s2 = 2;
    double _c = -1;
};

} // namespace vad::dsp::ctrl::lfo
