#pragma once

// Wrappers of the delay, reverb and freeze units: each runs its unit (LibraryUnitOf<type>) through the steps of
// MR_WrapperBase, with the exceptions its comment names.

#include "effects/library/MR_WrapperBase.h"

#include <cstdint>

/// Type 62: the wrapper of the "delay1" unit, 10 forwarded parameters.
MR_FORWARDING_WRAPPER (62, Delay);

/// Type 72: the wrapper of the "freeverb" unit, 8 forwarded parameters.
MR_FORWARDING_WRAPPER (72, Freeverb);

/// Type 88: the wrapper of the "rorevizov" unit, 20 forwarded parameters. Switched on from level 0
/// (first block, or after a complete fade-out) it resets the unit first, so a re-activated reverb
/// starts without its old tail; it is the one wrapper the slot's clear request reaches.
template <class Unit = LibraryUnitOf<88>::type>
class MR_RorevizovWith : public MR_WrapperBase<88, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_RorevizovWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<88, Unit> (sampleRate) { (void) maxBlock; }

    /// One block in place: 20 parameter value buffers with their varies flags, Dry/Wet, On, n samples.
    void filter_Rorevizov (float* left, float* right,
        float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
        float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
        float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
        float* v12, int64_t f12, float* v13, int64_t f13, float* v14, int64_t f14, float* v15, int64_t f15, // parameters 12..15
        float* v16, int64_t f16, float* v17, int64_t f17, float* v18, int64_t f18, float* v19, int64_t f19, // parameters 16..19
        float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        if (n >= 1 && on && this->on_off_level == 0.0f)
            this->reset_unit_for_rate();
        this->run_forwarded (left, right, dryWet, dryWetVaries, on, n, v0, f0, v1, f1, v2, f2, v3, f3, v4, f4, v5, f5,
                             v6, f6, v7, f7, v8, f8, v9, f9, v10, f10, v11, f11, v12, f12, v13, f13, v14, f14, v15, f15,
                             v16, f16, v17, f17, v18, f18, v19, f19);
    }

    /// The slot's clear: the unit's audio state emptied, its parameters and the wrapper's own
    /// state (on/off level, last sent values) kept.
    void clear_buffers() { this->unit->clear_buffers(); }
};
/// The slot's type-88 wrapper, holding the type's own unit.
class MR_Rorevizov : public MR_RorevizovWith<>
{
public:
    using MR_RorevizovWith::MR_RorevizovWith;
};

/// Type 89: the wrapper of the "specfreeze" unit, 14 forwarded parameters: the last ("CRY RAD")
/// arrives as a plain value without a varies flag, and the unit's output is doubled on its way
/// back. The slot cuts a block at every rising freeze trigger, so a capture starts at its sample.
template <class Unit = LibraryUnitOf<89>::type>
class MR_SpectralFreezeWith : public MR_WrapperBase<89, Unit>
{
public:
    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_SpectralFreezeWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<89, Unit> (sampleRate) { (void) maxBlock; }

    /// One block or piece in place: thirteen parameters, the "CRY RAD" value, Dry/Wet, On, n samples.
    void filter_SpectralFreeze (float* left, float* right,
                                float* v0, int64_t f0, float* v1, int64_t f1, float* v2, int64_t f2, float* v3, int64_t f3, // parameters 0..3
                                float* v4, int64_t f4, float* v5, int64_t f5, float* v6, int64_t f6, float* v7, int64_t f7, // parameters 4..7
                                float* v8, int64_t f8, float* v9, int64_t f9, float* v10, int64_t f10, float* v11, int64_t f11, // parameters 8..11
                                float* v12, int64_t f12, // parameter 12
                                float cryRad, float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
    {
        const float* values[14] = { v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, &cryRad };
        const int64_t varies[14] = { f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, 0 };
        this->in_pieces (left, right, n, [&] (float* l, float* r, int len, bool) {
            if (! this->pass_on_off_gate (on) || ! this->pass_dry_wet_gate (dryWet, dryWetVaries))
                return;
            this->keep_dry (l, r, len);
            this->clear_events();
            for (int k = 0; k < 14; ++k)
                this->send_if_changed (k, values[k][0], varies[k] != 0);
            this->run_unit (l, r, len);
            for (int i = 0; i < len; ++i)
            {
                l[i] *= 2.0f;
                r[i] *= 2.0f;
            }
            this->mix_dry_wet (l, r, dryWet, dryWetVaries, len);
            this->crossfade_on_off (l, r, on, len);
        });
    }
};
/// The slot's type-89 wrapper, holding the type's own unit.
class MR_SpectralFreeze : public MR_SpectralFreezeWith<>
{
public:
    using MR_SpectralFreezeWith::MR_SpectralFreezeWith;
};

/// Type 90: the wrapper of the "velvetfreeze" unit, 13 forwarded parameters.
MR_FORWARDING_WRAPPER (90, VelvetFreeze);
