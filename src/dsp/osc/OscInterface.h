// Interface of the LFO oscillators: non-virtual operations forward to the do_ virtuals.
#pragma once

namespace vad::dsp::ctrl::lfo
{

class OscInterface
{
public:
    virtual ~OscInterface() = default;
    OscInterface() = default;
    OscInterface(const OscInterface &) = default;
    OscInterface(OscInterface &&) = default;
    virtual OscInterface &operator=(const OscInterface &) = default;
    virtual OscInterface &operator=(OscInterface &&) = default;

    // Sample rate in Hz.
    void set_sample_freq(double fs) { do_set_sample_freq(fs); }
    // Duration of one cycle in seconds.
    void set_period(double per) { do_set_period(per); }
    // Current phase in cycles, 0..1.
    void set_phase(double phase) { do_set_phase(phase); }
    // Amount 0..1 of random phase excursions.
    void set_chaos(double chaos) { do_set_chaos(chaos); }
    // Phase distortion amount 0..1 (0.5: none).
    void set_phase_dist(double dist) { do_set_phase_dist(dist); }
    // Phase 0..1 at which the distortion starts.
    void set_phase_dist_offset(double ofs) { do_set_phase_dist_offset(ofs); }
    // Inverts the waveform.
    void set_sign(bool inv_flag) { do_set_sign(inv_flag); }
    // Unipolar (0..1) output instead of bipolar (-1..1).
    void set_polarity(bool unipolar_flag) { do_set_polarity(unipolar_flag); }
    // Kind-specific shape control, index 0 or 1, value 0..1.
    void set_variation(int index, double val) { do_set_variation(index, val); }
    // Whether the kind uses variation `index`.
    bool is_using_variation(int index) const { return do_is_using_variation(index); }
    // Advances by n >= 0 samples.
    void tick(int n) { do_tick(n); }
    // Current output.
    double get_val() const { return do_get_val(); }
    // Current phase, chaos offset included.
    double get_phase() const { return do_get_phase(); }
    // Resets random and filter state.
    void clear_buffers() { do_clear_buffers(); }

protected:
    virtual void do_set_sample_freq(double fs) = 0;
    virtual void do_set_period(double per) = 0;
    virtual void do_set_phase(double phase) = 0;
    virtual void do_set_chaos(double chaos) = 0;
    virtual void do_set_phase_dist(double dist) = 0;
    virtual void do_set_phase_dist_offset(double ofs) = 0;
    virtual void do_set_sign(bool inv_flag) = 0;
    virtual void do_set_polarity(bool unipolar_flag) = 0;
    virtual void do_set_variation(int index, double val) = 0;
    virtual bool do_is_using_variation(int index) const = 0;
    virtual void do_tick(int n) = 0;
    virtual double do_get_val() const = 0;
    virtual double do_get_phase() const = 0;
    virtual void do_clear_buffers() = 0;
};

} // namespace vad::dsp::ctrl::lfo
