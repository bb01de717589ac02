// Variant-independent access to one ladder filter of the ladder unit.
#pragma once

#include "units/moog1/MoogLadderDAngelo.h"

namespace vad::pi::moog1
{

class FltInterface
{
public:
    FltInterface() = default;
    FltInterface(const FltInterface &) = default;
    FltInterface(FltInterface &&) = default;
    virtual ~FltInterface() = default;
    // Copy nothing: the ladders are copied whole through use_data.
    virtual FltInterface &operator=(const FltInterface &) { return *this; }
    virtual FltInterface &operator=(FltInterface &&) { return *this; }

    // Prepares for a rate (see MoogLadderDAngelo::init).
    virtual void init(float sample_freq, float max_freq, float scale) = 0;
    // Cutoff in Hz, resonance, gain compensation.
    virtual void set_param(float freq, float reso, float gain_comp) = 0;
    // One modulated sample; taps[0..3] get tap0..tap3, returns tap4.
    virtual float process_sample_pitch_mod(float x, float pitch, float taps[4]) = 0;
    // A block without modulation; dst may equal src.
    virtual void process_block(float dst[], const float src[], int nbr_spl) = 0;
    // A block with per-sample modulation in octaves.
    virtual void process_block_pitch_mod(float dst[], const float src[], const float pitch[], int nbr_spl) = 0;
    // Zeroes the state.
    virtual void clear_buffers() = 0;
    // The whole ladder object, for copying it into another variant.
    virtual vad::dsp::va::MoogLadderDAngeloData *use_data() = 0;
};

} // namespace vad::pi::moog1
