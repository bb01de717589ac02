#pragma once

// Wrappers of the modulation units.
// Each wrapper is a stand-in with its real constructor, the fields the slot reads and writes, and
// a per-block call that leaves the audio unchanged; its unit is a LibraryUnitStandIn until the
// unit itself lands.

#include "effects/MR_WrapperBase.h"

#include <cstdint>

/// Type 71: the wrapper of vad::pi::flancho::Flancho ("flancho"), 11 remembered values.
class MR_Flancho : public MR_WrapperBase<11>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Flancho (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "flancho") { (void) maxBlock; }

    /// One block in place: 11 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Flancho (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..10
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 73: the wrapper of vad::pi::freqsh::FrequencyShifter ("freqshift1"), 1 remembered values.
class MR_FrequencyShifter : public MR_WrapperBase<1>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_FrequencyShifter (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "freqshift1") { (void) maxBlock; }

    /// One block in place: 1 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_FrequencyShifter (float* /*left*/, float* /*right*/,
        float*, int64_t, // parameter 0
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 74: the wrapper of vad::pi::tremh::HarmTrem ("harmotremo"), 20 remembered values.
class MR_HarmTrem : public MR_WrapperBase<20>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_HarmTrem (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "harmotremo") { (void) maxBlock; }

    /// One block in place: 20 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_HarmTrem (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..11
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 12..15
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 16..19
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 79: the wrapper of vad::pi::phase1::Phaser ("phaser1"), 15 remembered values.
class MR_Phaser : public MR_WrapperBase<15>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Phaser (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "phaser1") { (void) maxBlock; }

    /// One block in place: 15 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Phaser (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..11
        float*, int64_t, float*, int64_t, float*, int64_t, // parameters 12..14
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 80: the wrapper of vad::pi::phase2::Phaser2 ("phaser2"), 18 remembered values.
class MR_Phaser2 : public MR_WrapperBase<18>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Phaser2 (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "phaser2") { (void) maxBlock; }

    /// One block in place: 18 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Phaser2 (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..11
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 12..15
        float*, int64_t, float*, int64_t, // parameters 16..17
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 81: the wrapper of vad::pi::psh1::PitchShift1 ("psh1"), 2 remembered values.
class MR_PitchShift1 : public MR_WrapperBase<2>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_PitchShift1 (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "psh1") { (void) maxBlock; }

    /// One block in place: 2 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_PitchShift1 (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, // parameters 0..1
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 82: the wrapper of vad::pi::zavod::ZavodEzud ("zavod"), 19 remembered values.
class MR_ZavodEzud : public MR_WrapperBase<19>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_ZavodEzud (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "zavod") { (void) maxBlock; }

    /// One block in place: 19 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_ZavodEzud (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..11
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 12..15
        float*, int64_t, float*, int64_t, float*, int64_t, // parameters 16..18
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 85: the wrapper of vad::pi::trem1::Tremolo ("tremolo1"), 5 remembered values.
class MR_Tremolo : public MR_WrapperBase<5>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Tremolo (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "tremolo1") { (void) maxBlock; }

    /// One block in place: 5 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Tremolo (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, // parameter 4
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};
