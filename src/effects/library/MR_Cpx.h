#pragma once

// The wrapper of the compressor/expander (type 61). Slot parameter 7 "limiter On" chooses, per
// block, between the compressor (filter_Compex, the standard block) and a gain-only block
// (filter_Gain) that leaves the unit alone and multiplies the signal by a smoothed gain of
// 72 g - 36 dB from slot parameter 5 "Gain". Both share the on/off level and the dry copies;
// slot parameter 8 "Hard Clip" reaches the wrapper and is not used.

#include "effects/library/MR_WrapperBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/// Type 61: the wrapper of the "compex" unit, 7 forwarded parameters, with the gain-only mode.
template <class Unit = LibraryUnitOf<61>::type>
class MR_CpxWith : public MR_WrapperBase<61, Unit>
{
public:
    /// Ramp of the gain-only mode's smoother, seconds.
    static constexpr double kGainRampSeconds = 0.01;

    /// Builds and resets the unit for the rate and the gain smoother; the second argument is not used.
    explicit MR_CpxWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<61, Unit> (sampleRate)
    {
        (void) maxBlock;
        reset_gain_smoother();
    }

    /// Rate change: the unit is reset for the rate, the gain smoother starts again at 1.
    void set_rate (double sampleRate)
    {
        Base::set_rate (sampleRate);
        reset_gain_smoother();
    }

    /// One compressor block in place: 7 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Compex (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, // parameters 4..6
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6);
    }

    /// The gain-only block: the compressor is not run and gets no events; the block is multiplied
    /// by the smoothed gain from the first "Gain" value g (0..1 gives -36..+36 dB).
    void filter_Gain (float* left, float* right, float* gain, int64_t /*gainVaries*/, float /*hardClip*/,
                      float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        Base::in_pieces (left, right, n, [&] (float* l, float* r, int len, bool) {
            if (! pass_on_off_gate (on) || ! pass_dry_wet_gate (dryWet, dryWetVaries))
                return;
            keep_dry (l, r, len);
            const float g = wrapper_unit_value (gain[0]);
            if (g != last_gain)
            {
                gain_smoother.setTargetValue (juce::Decibels::decibelsToGain (72.0f * g - 36.0f));
                last_gain = g;
            }
            for (int i = 0; i < len; ++i)
            {
                const float s = gain_smoother.getNextValue();
                l[i] *= s;
                r[i] *= s;
            }
            mix_dry_wet (l, r, dryWet, dryWetVaries, len);
            crossfade_on_off (l, r, on, len);
        });
    }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain_smoother; ///< gain of the gain-only mode
    float last_gain = -1.0f; ///< the "Gain" value last applied, -1 none yet

private:
    using Base = MR_WrapperBase<61, Unit>;
    using Base::crossfade_on_off;
    using Base::keep_dry;
    using Base::mix_dry_wet;
    using Base::pass_dry_wet_gate;
    using Base::pass_on_off_gate;

    void reset_gain_smoother()
    {
        // floor(0.01 x rate) steps: 441 at 44100 Hz.
        gain_smoother.reset (this->sample_rate, kGainRampSeconds);
        gain_smoother.setCurrentAndTargetValue (1.0f);
        last_gain = -1.0f;
    }
};
/// The slot's type-61 wrapper, holding the type's own unit.
class MR_Cpx : public MR_CpxWith<>
{
public:
    using MR_CpxWith::MR_CpxWith;
};
