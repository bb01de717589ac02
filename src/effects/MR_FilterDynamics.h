#pragma once

// Wrappers of the filter, tone and dynamics units.
// Each wrapper is a stand-in with its real constructor, the fields the slot reads and writes, and
// a per-block call that leaves the audio unchanged; its unit is a LibraryUnitStandIn until the
// unit itself lands.

#include "effects/MR_WrapperBase.h"

#include <cstdint>

/// Type 60: the wrapper of vad::pi::colorme::ColorMe ("colorme"), 14 remembered values.
class MR_ColorMe : public MR_WrapperBase<14>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_ColorMe (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "colorme") { (void) maxBlock; }

    /// One block in place: 14 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_ColorMe (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..11
        float*, int64_t, float*, int64_t, // parameters 12..13
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 61: the wrapper of vad::pi::cpx::Compex ("compex"), 7 remembered values.
class MR_Cpx : public MR_WrapperBase<7>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Cpx (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "compex") { (void) maxBlock; }

    /// One block in place: 7 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Compex (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..6
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }

    /// The gain-only block of the same wrapper: the gain from the first "Gain" value, sharing the on/off level.
    void filter_Gain (float* /*left*/, float* /*right*/, float* /*gain*/, int64_t /*gain_varies*/,
                      float /*hard_clip*/, float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }

    float state_values[9] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f }; ///< five 1, two -1, two 0
    int64_t window_long = 0;  ///< floor(0.01 x rate) samples, set again at every rate change
    int64_t window_short = 0; ///< floor(0.0017 x rate) samples, set again at every rate change
};

/// Type 75: the wrapper of vad::pi::hcomb::HyperComb ("hypercomb"), 46 remembered values.
class MR_HyperComb : public MR_WrapperBase<46>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_HyperComb (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "hypercomb") { (void) maxBlock; }

    /// One block in place: 26 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_HyperComb (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..11
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 12..15
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 16..19
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 20..23
        float*, int64_t, float*, int64_t, // parameters 24..25
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }

    int64_t extra_field = 0; ///< one more 64-bit field of the wrapper
};

/// Type 76: the wrapper of vad::pi::moog1::MoogLpf ("moog1"), 10 remembered values.
class MR_MoogLpf : public MR_WrapperBase<10>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_MoogLpf (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "moog1") { (void) maxBlock; }

    /// One block in place: mode 0..10, ten parameters, the "LIN" switch, Dry/Wet, On, n samples.
    void filter_MoogLpf (float* /*left*/, float* /*right*/, int /*mode*/,
                         float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
                         float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
                         float*, int64_t, float*, int64_t, // parameters 8..9
                         bool /*lin*/, float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }

    int remembered_mode = -1;  ///< the mode of the previous block, -1 at first
    bool mode_flag = true;     ///< set at construction
    float mode_value = 0.0f;   ///< 0 at construction
};

/// Type 77: the wrapper of vad::pi::nzbl::NoiseBleach ("noisebleach"), 9 remembered values.
class MR_NoiseBleach : public MR_WrapperBase<9>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_NoiseBleach (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "noisebleach") { (void) maxBlock; }

    /// One block in place: 9 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_NoiseBleach (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, // parameter 8
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 78: the wrapper of vad::pi::nzcl::NoiseChlorine ("noisechlorine"), 25 remembered values.
class MR_NoiseChlorine : public MR_WrapperBase<25>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_NoiseChlorine (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "noisechlorine") { (void) maxBlock; }

    /// One block in place: 25 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_NoiseChlorine (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..11
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 12..15
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 16..19
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 20..23
        float*, int64_t, // parameter 24
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 83: the wrapper of vad::pi::spkem::SpeakerEmu ("spkemu1"), 7 remembered values.
class MR_SpeakerEmu : public MR_WrapperBase<7>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_SpeakerEmu (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "spkemu1") { (void) maxBlock; }

    /// One block in place: 7 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_SpeakerEmu (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..6
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 84: the wrapper of vad::pi::lpfs::Squeezer ("lpfs"), 5 remembered values.
class MR_Squeezer : public MR_WrapperBase<5>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Squeezer (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "lpfs") { (void) maxBlock; }

    /// One block in place: 5 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Squeezer (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, // parameter 4
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 86: the wrapper of vad::pi::wah1::Wah ("wah1"), 2 remembered values.
class MR_Wah : public MR_WrapperBase<2>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Wah (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "wah1") { (void) maxBlock; }

    /// One block in place: 2 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Wah (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, // parameters 0..1
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 87: the wrapper of vad::pi::wah2::Wah2 ("wah2"), 2 remembered values.
class MR_Wah2 : public MR_WrapperBase<2>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Wah2 (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "wah2") { (void) maxBlock; }

    /// One block in place: 2 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Wah2 (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, // parameters 0..1
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};
