#pragma once

// Wrappers of the distortion units.
// Each wrapper is a stand-in with its real constructor, the fields the slot reads and writes, and
// a per-block call that leaves the audio unchanged; its unit is a LibraryUnitStandIn until the
// unit itself lands.

#include "effects/MR_WrapperBase.h"

#include <cstdint>

/// Type 63: the wrapper of vad::pi::dclip::DiodeClipper ("dclip"), 4 remembered values.
class MR_DiodeClipper : public MR_WrapperBase<4>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_DiodeClipper (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "dclip") { (void) maxBlock; }

    /// One block in place: 5 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DiodeClipper (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, // parameter 4
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 64: the wrapper of vad::pi::dist3::Dist3 ("dist3"), 14 remembered values.
class MR_Dist3 : public MR_WrapperBase<14>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Dist3 (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "dist3") { (void) maxBlock; }

    /// One block in place: 14 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Dist3 (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..3
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 4..7
        float*, int64_t, float*, int64_t, float*, int64_t, float*, int64_t, // parameters 8..11
        float*, int64_t, float*, int64_t, // parameters 12..13
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 65: the wrapper of vad::pi::distapf::DistApf ("distapf"), 3 remembered values.
class MR_DistApf : public MR_WrapperBase<3>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_DistApf (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "distapf") { (void) maxBlock; }

    /// One block in place: 3 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DistApf (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..2
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 66: the wrapper of vad::pi::dist2::Disto2x ("dist2"), 18 remembered values.
class MR_Disto2x : public MR_WrapperBase<18>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_Disto2x (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "dist2") { (void) maxBlock; }

    /// One block in place: 18 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Disto2x (float* /*left*/, float* /*right*/,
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

/// Type 67: the wrapper of vad::pi::distpwm::DistoPwm ("distpwm"), 1 remembered values.
class MR_DistoPwm : public MR_WrapperBase<1>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_DistoPwm (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "distpwm") { (void) maxBlock; }

    /// One block in place: 1 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DistoPwm (float* /*left*/, float* /*right*/,
        float*, int64_t, // parameter 0
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 68: the wrapper of vad::pi::distpwm2::DistoPwm2 ("distpwm2"), 18 remembered values.
class MR_DistoPwm2 : public MR_WrapperBase<18>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_DistoPwm2 (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "distpwm2") { (void) maxBlock; }

    /// One block in place: 3 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DistoPwm2 (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..2
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 69: the wrapper of vad::pi::dist1::DistoSimple ("dist1"), 3 remembered values.
class MR_DistoSimple : public MR_WrapperBase<3>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_DistoSimple (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "dist1") { (void) maxBlock; }

    /// One block in place: 3 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DistoSimple (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..2
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};

/// Type 70: the wrapper of vad::pi::dtone1::DistTone ("dtone1"), 3 remembered values.
class MR_DistTone : public MR_WrapperBase<3>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    MR_DistTone (double sampleRate, long maxBlock = 64) : MR_WrapperBase (sampleRate, "dtone1") { (void) maxBlock; }

    /// One block in place: 3 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DistTone (float* /*left*/, float* /*right*/,
        float*, int64_t, float*, int64_t, float*, int64_t, // parameters 0..2
        float* /*dry_wet*/, int64_t /*dry_wet_varies*/, bool on, int64_t n)
    {
        pass_through (on, n);
    }
};
