#pragma once

// Wrappers of the delay, reverb and freeze units.
// Each wrapper is a stand-in with its real constructor, the fields the slot reads and writes, and
// a per-block call that leaves the audio unchanged; its unit is a LibraryUnitStandIn until the
// unit itself lands.

#include "effects/MR_WrapperBase.h"

#include <cstdint>

/// Type 62: the wrapper of vad::pi::dly1::Delay ("delay1"), 10 remembered values.
class MR_Delay : public MR_WrapperBase<10>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Delay (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "delay1") { (void) maxBlock; }

    /// One block in place: 10 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Delay (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, // parameters 8..9
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 72: the wrapper of vad::pi::fv::Freeverb ("freeverb"), 8 remembered values.
class MR_Freeverb : public MR_WrapperBase<8>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Freeverb (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "freeverb") { (void) maxBlock; }

    /// One block in place: 8 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Freeverb (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 88: the wrapper of vad::pi::verb2::Rorevizov ("rorevizov"), 20 remembered values.
class MR_Rorevizov : public MR_WrapperBase<20>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Rorevizov (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "rorevizov") { (void) maxBlock; }

    /// One block in place: 20 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Rorevizov (float* /*left*/, float* /*right*/,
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

/// Type 89: the wrapper of vad::pi::sfreeze::SpectralFreeze ("specfreeze"), 14 remembered values.
class MR_SpectralFreeze : public MR_WrapperBase<14>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_SpectralFreeze (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "specfreeze") { (void) maxBlock; }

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

/// Type 90: the wrapper of vad::pi::vfreeze::VelvetFreeze ("velvetfreeze"), 13 remembered values.
class MR_VelvetFreeze : public MR_WrapperBase<13>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_VelvetFreeze (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "velvetfreeze") { (void) maxBlock; }

    /// One block in place: 13 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_VelvetFreeze (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..11
        float*, int64_t, // parameter 12
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};
