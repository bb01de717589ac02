// Single-channel delay line read at fractional delays through an interchangeable interpolator.
#pragma once

#include "dsp/delay/DelayLineData.h"
#include "dsp/interp/InterpolatorInterface.h"

namespace vad::dsp::dly
{

// What a reader needs of a delay line.
class DelayLineReadInterface
{
public:
    virtual ~DelayLineReadInterface() = default;
    DelayLineReadInterface() = default;
    DelayLineReadInterface(const DelayLineReadInterface &) = default;
    DelayLineReadInterface &operator=(const DelayLineReadInterface &) = default;
    DelayLineReadInterface &operator=(DelayLineReadInterface &&) = default;

    // Sample rate in Hz.
    double get_sample_freq() const { return do_get_sample_freq(); }
    // Log2 of the oversampling (0 in this library's units).
    int get_ovrspl_l2() const { return do_get_ovrspl_l2(); }
    // Shortest readable delay in seconds.
    double get_min_delay_time() const { return do_get_min_delay_time(); }
    // Longest readable delay in seconds.
    double get_max_delay_time() const { return do_get_max_delay_time(); }
    // Longest block that can be read before it is written when the shortest delay is min_dly_time.
    int estimate_max_one_shot_proc_w_feedback(double min_dly_time) const
    {
        return do_estimate_max_one_shot_proc_w_feedback(min_dly_time);
    }
    // Reads nbr_spl samples while the delay glides from dly_beg to dly_end (seconds);
    // pos_in_block places the read relative to the write position.
    void read_block(float *dst_ptr, int nbr_spl, double dly_beg, double dly_end, int pos_in_block) const
    {
        do_read_block(dst_ptr, nbr_spl, dly_beg, dly_end, pos_in_block);
    }
    // One sample at the given delay (seconds), read before the block is written.
    float read_sample(float dly) const { return do_read_sample(dly); }

protected:
    virtual double do_get_sample_freq() const = 0;
    virtual int do_get_ovrspl_l2() const = 0;
    virtual double do_get_min_delay_time() const = 0;
    virtual double do_get_max_delay_time() const = 0;
    virtual int do_estimate_max_one_shot_proc_w_feedback(double min_dly_time) const = 0;
    virtual void do_read_block(float *dst_ptr, int nbr_spl, double dly_beg, double dly_end,
                               int pos_in_block) const = 0;
    virtual float do_read_sample(float dly) const = 0;
};

// Power-of-two ring with a mirror margin, written by its owner and read through an interpolator.
class DelayLine : public DelayLineReadInterface
{
public:
    // Sets the sample rate and the oversampling log2 (resizes the ring).
    void set_sample_freq(double fs, int ovrspl_l2);
    // Sets the largest delay in seconds (resizes the ring).
    void set_max_delay_time(double t);
    // Connects the interpolator (not owned) and derives the shortest delay from it.
    void set_interpolator(rspl::InterpolatorInterface &interp);
    // Writes nbr_spl samples at the write position and advances it.
    void push_block(const float *src_ptr, int nbr_spl);
    // Zeroes the ring and its mirror; the write position returns to 0.
    void clear_buffers();
    // Ring length in samples (0 before sizing).
    int get_ring_len() const { return _data.get_len(); }
    // Current write position in the ring.
    int get_write_pos() const { return _write_pos; }

protected:
    double do_get_sample_freq() const override { return _sample_freq; }
    int do_get_ovrspl_l2() const override { return _ovrspl_l2; }
    double do_get_min_delay_time() const override { return _min_dly_time; }
    double do_get_max_delay_time() const override { return _max_dly_time; }
    int do_estimate_max_one_shot_proc_w_feedback(double min_dly_time) const override;
    void do_read_block(float *dst_ptr, int nbr_spl, double dly_beg, double dly_end,
                       int pos_in_block) const override;
    float do_read_sample(float dly) const override;

private:
    void update_after_geometry_change();
    void update_min_delay();

    rspl::InterpolatorInterface *_interp = nullptr;
    int _imp_len = 1;
    vbase::FixedPoint _group_dly;
    DelayLineData<float> _data;
    int _write_pos = 0;
    int _ovrspl_l2 = 0;
    double _sample_freq = 44100;
    double _min_dly_time = 0;
    double _max_dly_time = 0;
};

} // namespace vad::dsp::dly
