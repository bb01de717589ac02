#pragma once

// Wrappers of the delay, reverb and freeze units: each runs its unit (LibraryUnitOf<type>, a stand-in until the unit is
// built) through the steps of MR_WrapperBase, with the exceptions its comment names.

#include "effects/MR_WrapperBase.h"

#include <cstdint>

/// Type 62: the wrapper of the "delay1" unit, 10 forwarded parameters.
class MR_Delay : public MR_WrapperBase<62>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Delay (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 10 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Delay (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, // parameters 8..9
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 72: the wrapper of the "freeverb" unit, 8 forwarded parameters.
class MR_Freeverb : public MR_WrapperBase<72>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Freeverb (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 8 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Freeverb (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 88: the wrapper of the "rorevizov" unit, 20 forwarded parameters. Switched on from level 0
/// (first block, or after a complete fade-out) it resets the unit first, so a re-activated reverb
/// starts without its old tail; it is the one wrapper the slot's clear request reaches.
class MR_Rorevizov : public MR_WrapperBase<88>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Rorevizov (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 20 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Rorevizov (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, float* v15, int64_t f15, // parameters 12..15
        float* v16, int64_t f16, float* v17, int64_t f17, float* v18, int64_t f18, float* v19, int64_t f19, // parameters 16..19
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19 };
        if (n >= 1 && on && on_off_level == 0.0f)
            reset_unit_for_rate();
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }

    /// The slot's clear: the unit's audio state emptied, its parameters and the wrapper's own
    /// state (on/off level, last sent values) kept.
    void clear_buffers() { unit->clear_buffers(); }
};

/// Type 89: the wrapper of the "specfreeze" unit. It comes with its unit: until then its block
/// passes the audio unchanged and only moves the on/off level.
class MR_SpectralFreeze : public MR_WrapperBase<89>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_SpectralFreeze (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: thirteen parameters, the "CRY RAD" value, Dry/Wet, On, n samples.
    void filter_SpectralFreeze (float* /*left*/, float* /*right*/,
                                float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
                                float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
                                float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..11
                                float*, int64_t, // parameter 12
                                float /*cry_rad*/, float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on,
                                int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 90: the wrapper of the "velvetfreeze" unit, 13 forwarded parameters.
class MR_VelvetFreeze : public MR_WrapperBase<90>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_VelvetFreeze (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 13 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_VelvetFreeze (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, // parameter 12
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};
