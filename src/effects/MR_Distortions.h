#pragma once

// Wrappers of the distortion units: each runs its unit (LibraryUnitOf<type>) through the steps of
// MR_WrapperBase, with the exceptions its comment names.

#include "effects/MR_WrapperBase.h"

#include <cstdint>

/// Type 63: the wrapper of the "dclip" unit, 4 forwarded parameters. After the gates both channels
/// are clamped to -1..1 in place (dry, bypass and unit see the clamped signal); after the unit,
/// slot parameter 4 "Level" scales the output.
template <class Unit = LibraryUnitOf<63>::type>
class MR_DiodeClipperWith : public MR_WrapperBase<63, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_DiodeClipperWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<63, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 4 parameter value buffers with their varies flags, "Level", Dry/Wet, On, n samples.
    void filter_DiodeClipper (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* level, int64_t levelVaries, // slot parameter 4
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* const values[] = { v0, v1, v2, v3 };
        const int64_t varies[] = { f0, f1, f2, f3 };
        Base::in_pieces (left, right, n, [&] (float* l, float* r, int len, bool) {
            if (! pass_on_off_gate (on) || ! pass_dry_wet_gate (dryWet, dryWetVaries))
                return;
            for (int i = 0; i < len; ++i)
            {
                l[i] = clamp_input (l[i]);
                r[i] = clamp_input (r[i]);
            }
            keep_dry (l, r, len);
            clear_events();
            for (int k = 0; k < Base::remembered_count; ++k)
                send_if_changed (k, values[k][0], varies[k] != 0);
            run_unit (l, r, len);
            apply_level (l, r, level, levelVaries, len);
            mix_dry_wet (l, r, dryWet, dryWetVaries, len);
            crossfade_on_off (l, r, on, len);
        });
    }

private:
    using Base = MR_WrapperBase<63, Unit>;
    using Base::clear_events;
    using Base::crossfade_on_off;
    using Base::keep_dry;
    using Base::mix_dry_wet;
    using Base::pass_dry_wet_gate;
    using Base::pass_on_off_gate;
    using Base::run_unit;
    using Base::send_if_changed;

    // -1..1; a NaN sample becomes 0 (the unit's diode model has no answer for it).
    static float clamp_input (float x) { return x > -1.0f ? (x < 1.0f ? x : 1.0f) : (x <= -1.0f ? -1.0f : 0.0f); }

    // "Level": per sample when it varies; else 0 silences, below 1 scales, 1 or more leaves as is.
    static void apply_level (float* l, float* r, const float* level, int64_t levelVaries, int len)
    {
        if (levelVaries != 0)
        {
            for (int i = 0; i < len; ++i)
            {
                const float g = wrapper_unit_value (level[i]);
                l[i] *= g;
                r[i] *= g;
            }
            return;
        }
        const float g = wrapper_unit_value (level[0]);
        if (g >= 1.0f)
            return;
        for (int i = 0; i < len; ++i)
        {
            l[i] *= g;
            r[i] *= g;
        }
    }
};
/// The slot's type-63 wrapper, holding the type's own unit.
class MR_DiodeClipper : public MR_DiodeClipperWith<>
{
public:
    using MR_DiodeClipperWith::MR_DiodeClipperWith;
};

/// Type 64: the wrapper of the "dist3" unit, 14 forwarded parameters.
template <class Unit = LibraryUnitOf<64>::type>
class MR_Dist3With : public MR_WrapperBase<64, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Dist3With (double sampleRate, long maxBlock = 64) : MR_WrapperBase<64, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 14 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Dist3 (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, // parameters 12..13
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5, v6, f6, v7, f7, v8, f8, v9, f9, v10, f10, v11, f11, v12, f12, v13, f13);
    }
};
/// The slot's type-64 wrapper, holding the type's own unit.
class MR_Dist3 : public MR_Dist3With<>
{
public:
    using MR_Dist3With::MR_Dist3With;
};

/// Type 65: the wrapper of the "distapf" unit, 3 forwarded parameters.
template <class Unit = LibraryUnitOf<65>::type>
class MR_DistApfWith : public MR_WrapperBase<65, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_DistApfWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<65, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 3 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DistApf (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, // parameters 0..2
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2);
    }
};
/// The slot's type-65 wrapper, holding the type's own unit.
class MR_DistApf : public MR_DistApfWith<>
{
public:
    using MR_DistApfWith::MR_DistApfWith;
};

/// Type 66: the wrapper of the "dist2" unit, 18 forwarded parameters.
template <class Unit = LibraryUnitOf<66>::type>
class MR_Disto2xWith : public MR_WrapperBase<66, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_Disto2xWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<66, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 18 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Disto2x (float* left, float* right,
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
/// The slot's type-66 wrapper, holding the type's own unit.
class MR_Disto2x : public MR_Disto2xWith<>
{
public:
    using MR_Disto2xWith::MR_Disto2xWith;
};

/// Type 67: the wrapper of the "distpwm" unit, 1 forwarded parameters.
template <class Unit = LibraryUnitOf<67>::type>
class MR_DistoPwmWith : public MR_WrapperBase<67, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_DistoPwmWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<67, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 1 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DistoPwm (float* left, float* right,
        float* v0, int64_t f0, // parameter 0
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0);
    }
};
/// The slot's type-67 wrapper, holding the type's own unit.
class MR_DistoPwm : public MR_DistoPwmWith<>
{
public:
    using MR_DistoPwmWith::MR_DistoPwmWith;
};

/// Type 68: the wrapper of the "distpwm2" unit, 3 forwarded parameters.
/// Unit parameters 3..17 are never sent: they keep the unit's own defaults.
template <class Unit = LibraryUnitOf<68>::type>
class MR_DistoPwm2With : public MR_WrapperBase<68, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_DistoPwm2With (double sampleRate, long maxBlock = 64) : MR_WrapperBase<68, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 3 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DistoPwm2 (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, // parameters 0..2
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2);
    }
};
/// The slot's type-68 wrapper, holding the type's own unit.
class MR_DistoPwm2 : public MR_DistoPwm2With<>
{
public:
    using MR_DistoPwm2With::MR_DistoPwm2With;
};

/// Type 69: the wrapper of the "dist1" unit, 3 forwarded parameters.
template <class Unit = LibraryUnitOf<69>::type>
class MR_DistoSimpleWith : public MR_WrapperBase<69, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_DistoSimpleWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<69, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 3 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DistoSimple (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, // parameters 0..2
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2);
    }
};
/// The slot's type-69 wrapper, holding the type's own unit.
class MR_DistoSimple : public MR_DistoSimpleWith<>
{
public:
    using MR_DistoSimpleWith::MR_DistoSimpleWith;
};

/// Type 70: the wrapper of the "dtone1" unit, 3 forwarded parameters.
template <class Unit = LibraryUnitOf<70>::type>
class MR_DistToneWith : public MR_WrapperBase<70, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_DistToneWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<70, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 3 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_DistTone (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, // parameters 0..2
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2);
    }
};
/// The slot's type-70 wrapper, holding the type's own unit.
class MR_DistTone : public MR_DistToneWith<>
{
public:
    using MR_DistToneWith::MR_DistToneWith;
};
