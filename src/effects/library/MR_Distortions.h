#pragma once

// Wrappers of the distortion units: each runs its unit (LibraryUnitOf<type>) through the steps of
// MR_WrapperBase, with the exceptions its comment names.

#include "effects/library/MR_WrapperBase.h"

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
MR_FORWARDING_WRAPPER (64, Dist3);

/// Type 65: the wrapper of the "distapf" unit, 3 forwarded parameters.
MR_FORWARDING_WRAPPER (65, DistApf);

/// Type 66: the wrapper of the "dist2" unit, 18 forwarded parameters.
MR_FORWARDING_WRAPPER (66, Disto2x);

/// Type 67: the wrapper of the "distpwm" unit, 1 forwarded parameter.
MR_FORWARDING_WRAPPER (67, DistoPwm);

/// Type 68: the wrapper of the "distpwm2" unit, 3 forwarded parameters.
/// Unit parameters 3..17 are never sent: they keep the unit's own defaults.
MR_FORWARDING_WRAPPER (68, DistoPwm2);

/// Type 69: the wrapper of the "dist1" unit, 3 forwarded parameters.
MR_FORWARDING_WRAPPER (69, DistoSimple);

/// Type 70: the wrapper of the "dtone1" unit, 3 forwarded parameters.
MR_FORWARDING_WRAPPER (70, DistTone);
