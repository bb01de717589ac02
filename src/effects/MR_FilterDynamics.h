#pragma once

// Wrappers of the filter, tone and dynamics units: each runs its unit (LibraryUnitOf<type>) through the steps of
// MR_WrapperBase, with the exceptions its comment names.

#include "effects/MR_Cpx.h"
#include "effects/MR_MoogLpf.h"
#include "effects/MR_WrapperBase.h"

#include <cstdint>

/// Type 60: the wrapper of the "colorme" unit, 14 forwarded parameters.
template <class Unit = LibraryUnitOf<60>::type>
class MR_ColorMeWith : public MR_WrapperBase<60, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_ColorMeWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<60, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 14 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_ColorMe (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, // parameters 12..13
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6, v7, f7, v8, f8, v9, f9, v10, f10, v11, f11, v12, f12, v13, f13);
    }
};
/// The slot's type-60 wrapper, holding the type's own unit.
class MR_ColorMe : public MR_ColorMeWith<>
{
public:
    using MR_ColorMeWith::MR_ColorMeWith;
};

/// Type 75: the wrapper of the "hypercomb" unit, 26 forwarded parameters.
/// Unit parameters 26..45 are never sent: they keep the unit's own defaults.
template <class Unit = LibraryUnitOf<75>::type>
class MR_HyperCombWith : public MR_WrapperBase<75, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_HyperCombWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<75, Unit> (sampleRate) { (void) maxBlock; }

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
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6, v7, f7, v8, f8, v9, f9, v10, f10, v11, f11, v12, f12, v13, f13, v14, f14, v15, f15, v16, f16, v17, f17, v18, f18, v19, f19, v20, f20, v21, f21, v22, f22, v23, f23, v24, f24, v25, f25);
    }
};
/// The slot's type-75 wrapper, holding the type's own unit.
class MR_HyperComb : public MR_HyperCombWith<>
{
public:
    using MR_HyperCombWith::MR_HyperCombWith;
};

/// Type 77: the wrapper of the "noisebleach" unit, 9 forwarded parameters.
template <class Unit = LibraryUnitOf<77>::type>
class MR_NoiseBleachWith : public MR_WrapperBase<77, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_NoiseBleachWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<77, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 9 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_NoiseBleach (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, // parameter 8
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6, v7, f7, v8, f8);
    }
};
/// The slot's type-77 wrapper, holding the type's own unit.
class MR_NoiseBleach : public MR_NoiseBleachWith<>
{
public:
    using MR_NoiseBleachWith::MR_NoiseBleachWith;
};

/// Type 78: the wrapper of the "noisechlorine" unit, 25 forwarded parameters.
template <class Unit = LibraryUnitOf<78>::type>
class MR_NoiseChlorineWith : public MR_WrapperBase<78, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_NoiseChlorineWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<78, Unit> (sampleRate) { (void) maxBlock; }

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
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6, v7, f7, v8, f8, v9, f9, v10, f10, v11, f11, v12, f12, v13, f13, v14, f14, v15, f15, v16, f16, v17, f17, v18, f18, v19, f19, v20, f20, v21, f21, v22, f22, v23, f23, v24, f24);
    }
};
/// The slot's type-78 wrapper, holding the type's own unit.
class MR_NoiseChlorine : public MR_NoiseChlorineWith<>
{
public:
    using MR_NoiseChlorineWith::MR_NoiseChlorineWith;
};

/// Type 83: the wrapper of the "spkemu1" unit, 7 forwarded parameters.
template <class Unit = LibraryUnitOf<83>::type>
class MR_SpeakerEmuWith : public MR_WrapperBase<83, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_SpeakerEmuWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<83, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 7 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_SpeakerEmu (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, // parameters 4..6
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6);
    }
};
/// The slot's type-83 wrapper, holding the type's own unit.
class MR_SpeakerEmu : public MR_SpeakerEmuWith<>
{
public:
    using MR_SpeakerEmuWith::MR_SpeakerEmuWith;
};

/// Type 84: the wrapper of the "lpfs" unit, 5 forwarded parameters.
template <class Unit = LibraryUnitOf<84>::type>
class MR_SqueezerWith : public MR_WrapperBase<84, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_SqueezerWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<84, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 5 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Squeezer (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, // parameter 4
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4);
    }
};
/// The slot's type-84 wrapper, holding the type's own unit.
class MR_Squeezer : public MR_SqueezerWith<>
{
public:
    using MR_SqueezerWith::MR_SqueezerWith;
};

/// Type 86: the wrapper of the "wah1" unit, 2 forwarded parameters.
template <class Unit = LibraryUnitOf<86>::type>
class MR_WahWith : public MR_WrapperBase<86, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_WahWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<86, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 2 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Wah (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, // parameters 0..1
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1);
    }
};
/// The slot's type-86 wrapper, holding the type's own unit.
class MR_Wah : public MR_WahWith<>
{
public:
    using MR_WahWith::MR_WahWith;
};

/// Type 87: the wrapper of the "wah2" unit, 2 forwarded parameters.
template <class Unit = LibraryUnitOf<87>::type>
class MR_Wah2With : public MR_WrapperBase<87, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Wah2With (double sampleRate, long maxBlock = 64) : MR_WrapperBase<87, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 2 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Wah2 (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, // parameters 0..1
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1);
    }
};
/// The slot's type-87 wrapper, holding the type's own unit.
class MR_Wah2 : public MR_Wah2With<>
{
public:
    using MR_Wah2With::MR_Wah2With;
};
