#pragma once

// Wrappers of the modulation units: each runs its unit (LibraryUnitOf<type>, a stand-in until the unit is
// built) through the steps of MR_WrapperBase, with the exceptions its comment names.

#include "effects/MR_WrapperBase.h"

#include <cstdint>

/// Type 71: the wrapper of the "flancho" unit, 11 forwarded parameters.
class MR_Flancho : public MR_WrapperBase<71>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Flancho (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 11 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Flancho (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, // parameters 8..10
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 73: the wrapper of the "freqshift1" unit, 1 forwarded parameters.
class MR_FrequencyShifter : public MR_WrapperBase<73>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_FrequencyShifter (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 1 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_FrequencyShifter (float* left, float* right,
        float* v0, int64_t f0, // parameter 0
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0 };
        const int64_t varies[] = { f0 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 74: the wrapper of the "harmotremo" unit, 20 forwarded parameters.
class MR_HarmTrem : public MR_WrapperBase<74>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_HarmTrem (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 20 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_HarmTrem (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, float* v15, int64_t f15, // parameters 12..15
        float* v16, int64_t f16, float* v17, int64_t f17, float* v18, int64_t f18, float* v19, int64_t f19, // parameters 16..19
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 79: the wrapper of the "phaser1" unit, 15 forwarded parameters.
class MR_Phaser : public MR_WrapperBase<79>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Phaser (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 15 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Phaser (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, // parameters 12..14
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 80: the wrapper of the "phaser2" unit, 18 forwarded parameters.
class MR_Phaser2 : public MR_WrapperBase<80>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Phaser2 (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 18 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Phaser2 (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, float* v15, int64_t f15, // parameters 12..15
        float* v16, int64_t f16, float* v17, int64_t f17, // parameters 16..17
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 81: the wrapper of the "psh1" unit, 2 forwarded parameters.
class MR_PitchShift1 : public MR_WrapperBase<81>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_PitchShift1 (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 2 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_PitchShift1 (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, // parameters 0..1
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1 };
        const int64_t varies[] = { f0, f1 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 82: the wrapper of the "zavod" unit, 19 forwarded parameters.
class MR_ZavodEzud : public MR_WrapperBase<82>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_ZavodEzud (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 19 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_ZavodEzud (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, float* v15, int64_t f15, // parameters 12..15
        float* v16, int64_t f16, float* v17, int64_t f17, float* v18, int64_t f18, // parameters 16..18
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 85: the wrapper of the "tremolo1" unit, 5 forwarded parameters.
class MR_Tremolo : public MR_WrapperBase<85>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Tremolo (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 5 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Tremolo (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, // parameter 4
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4 };
        const int64_t varies[] = { f0, f1, f2, f3, f4 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};
