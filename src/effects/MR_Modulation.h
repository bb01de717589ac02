#pragma once

// Wrappers of the modulation units: each runs its unit (LibraryUnitOf<type>) through the steps of
// MR_WrapperBase, with the exceptions its comment names.

#include "effects/MR_WrapperBase.h"

#include <cstdint>

/// Type 71: the wrapper of the "flancho" unit, 11 forwarded parameters.
template <class Unit = LibraryUnitOf<71>::type>
class MR_FlanchoWith : public MR_WrapperBase<71, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_FlanchoWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<71, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 11 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Flancho (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, // parameters 8..10
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6, v7, f7, v8, f8, v9, f9, v10, f10);
    }
};
/// The slot's type-71 wrapper, holding the type's own unit.
class MR_Flancho : public MR_FlanchoWith<>
{
public:
    using MR_FlanchoWith::MR_FlanchoWith;
};

/// Type 73: the wrapper of the "freqshift1" unit, 1 forwarded parameters.
template <class Unit = LibraryUnitOf<73>::type>
class MR_FrequencyShifterWith : public MR_WrapperBase<73, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_FrequencyShifterWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<73, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 1 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_FrequencyShifter (float* left, float* right,
        float* v0, int64_t f0, // parameter 0
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0);
    }
};
/// The slot's type-73 wrapper, holding the type's own unit.
class MR_FrequencyShifter : public MR_FrequencyShifterWith<>
{
public:
    using MR_FrequencyShifterWith::MR_FrequencyShifterWith;
};

/// Type 74: the wrapper of the "harmotremo" unit, 20 forwarded parameters.
template <class Unit = LibraryUnitOf<74>::type>
class MR_HarmTremWith : public MR_WrapperBase<74, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_HarmTremWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<74, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 20 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_HarmTrem (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, float* v15, int64_t f15, // parameters 12..15
        float* v16, int64_t f16, float* v17, int64_t f17, float* v18, int64_t f18, float* v19, int64_t f19, // parameters 16..19
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6, v7, f7, v8, f8, v9, f9, v10, f10, v11, f11, v12, f12, v13, f13, v14, f14, v15, f15, v16, f16, v17, f17, v18, f18, v19, f19);
    }
};
/// The slot's type-74 wrapper, holding the type's own unit.
class MR_HarmTrem : public MR_HarmTremWith<>
{
public:
    using MR_HarmTremWith::MR_HarmTremWith;
};

/// Type 79: the wrapper of the "phaser1" unit, 15 forwarded parameters.
template <class Unit = LibraryUnitOf<79>::type>
class MR_PhaserWith : public MR_WrapperBase<79, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_PhaserWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<79, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 15 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Phaser (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, // parameters 12..14
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6, v7, f7, v8, f8, v9, f9, v10, f10, v11, f11, v12, f12, v13, f13, v14, f14);
    }
};
/// The slot's type-79 wrapper, holding the type's own unit.
class MR_Phaser : public MR_PhaserWith<>
{
public:
    using MR_PhaserWith::MR_PhaserWith;
};

/// Type 80: the wrapper of the "phaser2" unit, 18 forwarded parameters.
template <class Unit = LibraryUnitOf<80>::type>
class MR_Phaser2With : public MR_WrapperBase<80, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Phaser2With (double sampleRate, long maxBlock = 64) : MR_WrapperBase<80, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 18 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Phaser2 (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, float* v15, int64_t f15, // parameters 12..15
        float* v16, int64_t f16, float* v17, int64_t f17, // parameters 16..17
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6, v7, f7, v8, f8, v9, f9, v10, f10, v11, f11, v12, f12, v13, f13, v14, f14, v15, f15, v16, f16, v17, f17);
    }
};
/// The slot's type-80 wrapper, holding the type's own unit.
class MR_Phaser2 : public MR_Phaser2With<>
{
public:
    using MR_Phaser2With::MR_Phaser2With;
};

/// Type 81: the wrapper of the "psh1" unit, 2 forwarded parameters.
template <class Unit = LibraryUnitOf<81>::type>
class MR_PitchShift1With : public MR_WrapperBase<81, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_PitchShift1With (double sampleRate, long maxBlock = 64) : MR_WrapperBase<81, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 2 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_PitchShift1 (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, // parameters 0..1
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1);
    }
};
/// The slot's type-81 wrapper, holding the type's own unit.
class MR_PitchShift1 : public MR_PitchShift1With<>
{
public:
    using MR_PitchShift1With::MR_PitchShift1With;
};

/// Type 82: the wrapper of the "zavod" unit, 19 forwarded parameters.
template <class Unit = LibraryUnitOf<82>::type>
class MR_ZavodEzudWith : public MR_WrapperBase<82, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_ZavodEzudWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<82, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 19 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_ZavodEzud (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, float* v15, int64_t f15, // parameters 12..15
        float* v16, int64_t f16, float* v17, int64_t f17, float* v18, int64_t f18, // parameters 16..18
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6, v7, f7, v8, f8, v9, f9, v10, f10, v11, f11, v12, f12, v13, f13, v14, f14, v15, f15, v16, f16, v17, f17, v18, f18);
    }
};
/// The slot's type-82 wrapper, holding the type's own unit.
class MR_ZavodEzud : public MR_ZavodEzudWith<>
{
public:
    using MR_ZavodEzudWith::MR_ZavodEzudWith;
};

/// Type 85: the wrapper of the "tremolo1" unit, 5 forwarded parameters.
template <class Unit = LibraryUnitOf<85>::type>
class MR_TremoloWith : public MR_WrapperBase<85, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_TremoloWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<85, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 5 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Tremolo (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, // parameter 4
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4);
    }
};
/// The slot's type-85 wrapper, holding the type's own unit.
class MR_Tremolo : public MR_TremoloWith<>
{
public:
    using MR_TremoloWith::MR_TremoloWith;
};
