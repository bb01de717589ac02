// All-pass line of the plate tank: a modulated all-pass delay, a plain delay and a
// state-variable filter in series.
#pragma once

#include "dsp/reverb/DelayFrac.h"
#include "dsp/reverb/DelayPlain.h"
#include "dsp/reverb/ReverbBandFilter.h"

namespace vad::dsp::spat
{

// NBR_APF all-passes, then a plain delay when DLY_FLAG, then a filter when FILTER_FLAG.
template <int NBR_APF, bool DLY_FLAG, bool FILTER_FLAG>
class ApfLine;

// One modulated all-pass, the delay and the filter: the form the plate tank uses.
template <>
class ApfLine<1, true, true>
{
public:
    // The all-pass (delays in 1/64 samples).
    DelayAllPass<float, 6> &use_apf() { return _apf; }
    const DelayAllPass<float, 6> &use_apf() const { return _apf; }
    // The plain delay behind the all-pass.
    DelayPlain &use_delay() { return _dly; }
    const DelayPlain &use_delay() const { return _dly; }
    // The filter behind the delay.
    BandFilter &use_filter() { return _flt; }

    // Runs the block through the chain; dly_ptr_arr[0] holds one all-pass delay per sample
    // (1/64 samples). dst may equal src.
    void process_block_var_dly(float *dst, const float *src, const int *const *dly_ptr_arr, int nbr_spl)
    {
        _apf.process_block_var_dly(dst, src, dly_ptr_arr[0], nbr_spl);
        _dly.process_block(dst, nbr_spl);
        _flt.process_block(dst, dst, nbr_spl);
    }
    // Zeroes the rings and the filter states.
    void clear_buffers()
    {
        _apf.clear_buffers();
        _dly.clear_buffers();
        _flt.clear_buffers();
    }

private:
    DelayAllPass<float, 6> _apf;
    DelayPlain _dly;
    BandFilter _flt;
};

} // namespace vad::dsp::spat
