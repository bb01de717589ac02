#pragma once

// Wrappers of the filter, tone and dynamics units: each runs its unit (LibraryUnitOf<type>, a stand-in until the unit is
// built) through the steps of MR_WrapperBase, with the exceptions its comment names.

#include "effects/MR_Cpx.h"
#include "effects/MR_MoogLpf.h"
#include "effects/MR_WrapperBase.h"

#include <cstdint>

/// Type 60: the wrapper of the "colorme" unit, 14 forwarded parameters.
class MR_ColorMe : public MR_WrapperBase<60>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_ColorMe (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 14 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_ColorMe (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, // parameters 12..13
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 75: the wrapper of the "hypercomb" unit, 26 forwarded parameters.
/// Unit parameters 26..45 are never sent: they keep the unit's own defaults.
class MR_HyperComb : public MR_WrapperBase<75>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_HyperComb (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 26 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_HyperComb (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, float* v15, int64_t f15, // parameters 12..15
        float* v16, int64_t f16, float* v17, int64_t f17, float* v18, int64_t f18, float* v19, int64_t f19, // parameters 16..19
        float* v20, int64_t f20, float* v21, int64_t f21, float* v22, int64_t f22, float* v23, int64_t f23, // parameters 20..23
        float* v24, int64_t f24, float* v25, int64_t f25, // parameters 24..25
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19, v20, v21, v22, v23, v24, v25 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 77: the wrapper of the "noisebleach" unit, 9 forwarded parameters.
class MR_NoiseBleach : public MR_WrapperBase<77>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_NoiseBleach (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 9 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_NoiseBleach (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, // parameter 8
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 78: the wrapper of the "noisechlorine" unit, 25 forwarded parameters.
class MR_NoiseChlorine : public MR_WrapperBase<78>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_NoiseChlorine (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 25 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_NoiseChlorine (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, float* v15, int64_t f15, // parameters 12..15
        float* v16, int64_t f16, float* v17, int64_t f17, float* v18, int64_t f18, float* v19, int64_t f19, // parameters 16..19
        float* v20, int64_t f20, float* v21, int64_t f21, float* v22, int64_t f22, float* v23, int64_t f23, // parameters 20..23
        float* v24, int64_t f24, // parameter 24
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19, v20, v21, v22, v23, v24 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 83: the wrapper of the "spkemu1" unit, 7 forwarded parameters.
class MR_SpeakerEmu : public MR_WrapperBase<83>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_SpeakerEmu (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 7 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_SpeakerEmu (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, // parameters 4..6
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4, v5, v6 };
        const int64_t varies[] = { f0, f1, f2, f3, f4, f5, f6 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 84: the wrapper of the "lpfs" unit, 5 forwarded parameters.
class MR_Squeezer : public MR_WrapperBase<84>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Squeezer (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 5 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Squeezer (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, // parameter 4
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3, v4 };
        const int64_t varies[] = { f0, f1, f2, f3, f4 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 86: the wrapper of the "wah1" unit, 2 forwarded parameters.
class MR_Wah : public MR_WrapperBase<86>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Wah (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 2 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Wah (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, // parameters 0..1
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1 };
        const int64_t varies[] = { f0, f1 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};

/// Type 87: the wrapper of the "wah2" unit, 2 forwarded parameters.
class MR_Wah2 : public MR_WrapperBase<87>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Wah2 (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate) { (void) maxBlock; }

    /// One block in place: 2 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Wah2 (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, // parameters 0..1
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1 };
        const int64_t varies[] = { f0, f1 };
        run_standard (left, right, values, varies, dryWet, dryWetVaries, on, n);
    }
};
