// Holds one ladder filter by value and forwards the interface to it.
#pragma once

#include "units/moog1/FltInterface.h"

namespace vad::pi::moog1
{

// A call crosses the virtual interface once, then runs code compiled for the concrete FLT, so a
// block's sample loop makes no virtual calls.
template <typename FLT>
class FltWrap final : public FltInterface
{
public:
    void init(float sample_freq, float max_freq, float scale) override { _flt.init(sample_freq, max_freq, scale); }
    // Leaves the filter state alone and marks the coefficients dirty; the next processing call
    // updates them, so parameters can change between blocks without a reset.
    void set_param(float freq, float reso, float gain_comp) override { _flt.set_param(freq, reso, gain_comp); }
    float process_sample_pitch_mod(float x, float pitch, float taps[4]) override
    {
        return _flt.process_sample_pitch_mod(x, pitch, taps);
    }
    void process_block(float dst[], const float src[], int nbr_spl) override { _flt.process_block(dst, src, nbr_spl); }
    void process_block_pitch_mod(float dst[], const float src[], const float pitch[], int nbr_spl) override
    {
        _flt.process_block_pitch_mod(dst, src, pitch, nbr_spl);
    }
    void clear_buffers() override { _flt.clear_buffers(); }
    // Points into _flt, so it is valid only while this wrapper lives.
    vad::dsp::va::MoogLadderDAngeloData *use_data() override { return _flt.use_data(); }

    // The ladder itself.
    FLT &get_filter() { return _flt; }

private:
    // Assigning through FltInterface leaves this untouched, since the base operators copy nothing;
    // assigning between two FltWrap objects of the same type does copy it.
    FLT _flt;
};

// The three variants of the unit's "Variant" parameter, in label order.
using FltStd = FltWrap<vad::dsp::va::MoogLadderDAngelo<4, vad::dsp::shape::WsSqLin, vad::dsp::shape::WsBypass>>;
using FltQuant = FltWrap<vad::dsp::va::MoogLadderDAngelo<4, vad::dsp::shape::WsSqLin,
                                                         vad::dsp::shape::WsBitcrush<std::ratio<2, 1>, false>>>;
using FltFlip = FltWrap<vad::dsp::va::MoogLadderDAngelo<4, vad::dsp::shape::WsSqLin,
                                                        vad::dsp::shape::WsNegCond<std::ratio<1, 4>, std::ratio<1, 2>>>>;

} // namespace vad::pi::moog1
