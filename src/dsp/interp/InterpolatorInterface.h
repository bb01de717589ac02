// Interpolators that fill runs of output samples between stored samples.
#pragma once

#include "dsp/interp/FixedPoint.h"

namespace vad::dsp::rspl
{

// Reads source samples at a fixed-point position advancing by a fixed-point rate.
class InterpolatorInterface
{
public:
    virtual ~InterpolatorInterface() = default;
    InterpolatorInterface() = default;
    InterpolatorInterface(const InterpolatorInterface &) = default;
    InterpolatorInterface &operator=(const InterpolatorInterface &) = default;
    InterpolatorInterface &operator=(InterpolatorInterface &&) = default;

    // Log2 of the oversampling (ignored by the implementations of this library).
    void set_ovrspl_l2(int ovrspl_l2) { do_set_ovrspl_l2(ovrspl_l2); }
    // Number of source samples one output sample reads.
    int get_impulse_len() const { return do_get_impulse_len(); }
    // Delay the interpolator adds, in source samples.
    vbase::FixedPoint get_group_delay() const { return do_get_group_delay(); }
    // Sets the number of channels processed by process_block.
    void start(int nbr_chn) { do_start(nbr_chn); }
    // Writes output from pos_dest on until end_dest or until the source window would leave
    // [beg_src, end_src); returns the number of samples written (at least 1).
    int process_block(float *const *dest_arr, const float *const *src_arr, int pos_dest,
                      vbase::FixedPoint pos_src, int end_dest, int beg_src, int end_src,
                      vbase::FixedPoint rate, vbase::FixedPoint rate_step)
    {
        return do_process_block(dest_arr, src_arr, pos_dest, pos_src, end_dest, beg_src, end_src,
                                rate, rate_step);
    }
    // One value at pos_src (rate has no effect).
    float process_sample(const float *src, vbase::FixedPoint pos_src, vbase::FixedPoint rate)
    {
        return do_process_sample(src, pos_src, rate);
    }

protected:
    virtual void do_set_ovrspl_l2(int ovrspl_l2) = 0;
    virtual int do_get_impulse_len() const = 0;
    virtual vbase::FixedPoint do_get_group_delay() const = 0;
    virtual void do_start(int nbr_chn) = 0;
    virtual int do_process_block(float *const *dest_arr, const float *const *src_arr, int pos_dest,
                                 vbase::FixedPoint pos_src, int end_dest, int beg_src, int end_src,
                                 vbase::FixedPoint rate, vbase::FixedPoint rate_step) = 0;
    virtual float do_process_sample(const float *src, vbase::FixedPoint pos_src,
                                    vbase::FixedPoint rate) = 0;
};

// 4-point, third-order Hermite interpolation; the value lies between src[i+1] and src[i+2].
class InterpolatorHermite43 final : public InterpolatorInterface
{
public:
    // Number of source samples read per output.
    static constexpr int IMPULSE_LEN = 4;

protected:
    void do_set_ovrspl_l2(int) override {}
    int do_get_impulse_len() const override { return IMPULSE_LEN; }
    vbase::FixedPoint do_get_group_delay() const override { return vbase::FixedPoint::from_parts(1, 0); }
    void do_start(int nbr_chn) override { _nbr_chn = nbr_chn <= 0 ? 1 : nbr_chn; }
    int do_process_block(float *const *dest_arr, const float *const *src_arr, int pos_dest,
                         vbase::FixedPoint pos_src, int end_dest, int beg_src, int end_src,
                         vbase::FixedPoint rate, vbase::FixedPoint rate_step) override;
    float do_process_sample(const float *src, vbase::FixedPoint pos_src, vbase::FixedPoint rate) override;

private:
    int _nbr_chn = 1;
};

// Linear interpolation between src[i] and src[i+1].
class InterpolatorLerp final : public InterpolatorInterface
{
public:
    // Number of source samples read per output.
    static constexpr int IMPULSE_LEN = 2;

protected:
    void do_set_ovrspl_l2(int) override {}
    int do_get_impulse_len() const override { return IMPULSE_LEN; }
    vbase::FixedPoint do_get_group_delay() const override { return vbase::FixedPoint(); }
    void do_start(int nbr_chn) override { _nbr_chn = nbr_chn; }
    int do_process_block(float *const *dest_arr, const float *const *src_arr, int pos_dest,
                         vbase::FixedPoint pos_src, int end_dest, int beg_src, int end_src,
                         vbase::FixedPoint rate, vbase::FixedPoint rate_step) override;
    float do_process_sample(const float *src, vbase::FixedPoint pos_src, vbase::FixedPoint rate) override;

private:
    int _nbr_chn = 1;
};

// Turns a fractional delay f in [0, 1) into four Lagrange taps weighing s[k..k+3] for the
// value at k + 1 + f.
template <typename T>
class InterpFirMakerLagrange4
{
public:
    // Fills h[0..3] for the fraction f.
    static void make_interpolator(T h[4], T f)
    {
        const T fm1 = f - T(1);
        const T fm2 = f - T(2);
        const T fp1 = f + T(1);
        const T sixth = T(0.16666666666666666);
        h[0] = -f * fm1 * fm2 * sixth;
        h[1] = fp1 * fm1 * fm2 * T(0.5);
        h[2] = -fp1 * f * fm2 * T(0.5);
        h[3] = fp1 * f * fm1 * sixth;
    }
};

} // namespace vad::dsp::rspl
