#pragma once

// The wrapper of the ladder filter (type 76, and the ladder stage of the "Filter" unit). Beyond the
// common steps it maps the cutoff through a fixed 101-point curve (or passes it with "LIN"), sends
// a catch-up event for cutoff jumps above 0.4, runs the unit at 0.02 of the signal level and
// multiplies its output by 50, keeps the side-chain and self-FM switches off, and changes the mode
// with a one-block fade-out in the old mode and a one-block fade-in in the new one. Mode 10 leaves
// the unit alone and applies only the "ENV Table" envelope.
//
// The cutoff mapping, the zeroed switches and the jump test run before the on/off and dry/wet
// gates; the mode state runs after them. While a gate holds the block, a new mode is adopted at
// once with a fade-in pending; a change that meets a pending fade-in is adopted at once too, and
// its block has a silent wet signal (no unit run, no events) while the dry/wet mix and the on/off
// crossfade still run, so the dry part of a bypassed or half-wet slot is kept.

#include "effects/library/MR_WrapperBase.h"

#include <array>
#include <cmath>
#include <cstdint>

/// Type 76: the wrapper of the "moog1" unit.
template <class Unit = LibraryUnitOf<76>::type>
class MR_MoogLpfWith : public MR_WrapperBase<76, Unit>
{
public:
    /// The mode that bypasses the unit and applies only the envelope.
    static constexpr int kModeEnvelope = 10;
    /// Level at which the signal enters the unit (and 1 / the level it leaves with).
    static constexpr float kUnitInputScale = 0.02f;
    static constexpr float kUnitOutputScale = 50.0f;
    /// A cutoff move above this within one block gets a second event at its last sample.
    static constexpr float kJumpThreshold = 0.4f;

    /// The mapped cutoff at x = 0, 0.01 ... 1.
    static constexpr std::array<float, 101> cutoff_curve = {
        0.00000f, 0.07016f, 0.13843f, 0.20233f, 0.25977f, 0.30939f, 0.35090f, 0.38493f, 0.41264f, 0.43533f, 0.45407f,
        0.46981f, 0.48320f, 0.49475f, 0.50486f, 0.51385f, 0.52192f, 0.52925f, 0.53600f, 0.54225f, 0.54809f, 0.55361f,
        0.55884f, 0.56386f, 0.56867f, 0.57333f, 0.57786f, 0.58227f, 0.58659f, 0.59084f, 0.59503f, 0.59917f, 0.60326f,
        0.60733f, 0.61138f, 0.61541f, 0.61943f, 0.62344f, 0.62646f, 0.62898f, 0.63152f, 0.63405f, 0.63659f, 0.63913f,
        0.64168f, 0.64423f, 0.64679f, 0.64937f, 0.65195f, 0.65454f, 0.65715f, 0.65977f, 0.66242f, 0.66509f, 0.66778f,
        0.67051f, 0.67327f, 0.67607f, 0.67892f, 0.68182f, 0.68476f, 0.68779f, 0.69088f, 0.69406f, 0.69733f, 0.70071f,
        0.70420f, 0.70783f, 0.71160f, 0.71554f, 0.71966f, 0.72398f, 0.72851f, 0.73328f, 0.73830f, 0.74358f, 0.74913f,
        0.75497f, 0.76110f, 0.76752f, 0.77422f, 0.78121f, 0.78844f, 0.79595f, 0.80368f, 0.81162f, 0.81977f, 0.82807f,
        0.83654f, 0.84513f, 0.85384f, 0.86263f, 0.87152f, 0.88045f, 0.88945f, 0.89850f, 0.90756f, 0.91666f, 0.92575f,
        0.93487f, 0.94398f
    };

    /// Builds and resets the unit for the rate; the second argument is not used.
    explicit MR_MoogLpfWith (double sampleRate, long maxBlock = 64) : MR_WrapperBase<76, Unit> (sampleRate) { (void) maxBlock; }

    /// The curve's cutoff for x: 0 at or below 0 (and for a NaN), 0.94398 at or above 1, linear
    /// between the entries around 100 x.
    static float map_cutoff (float x)
    {
        if (! (x > 0.0f))
            return 0.0f;
        if (x >= 1.0f)
            return cutoff_curve[100];
        const int j = std::min (99, (int) std::floor (100.0f * x));
        const float a = cutoff_curve[(size_t) j];
        const float b = cutoff_curve[(size_t) j + 1];
        return a + (b - a) * (x - (float) j / 100.0f) * 100.0f;
    }

    /// One block in place: mode 0..10, "Variant", "Cutoff", "Reso", "GComp", "SideCH ENA",
    /// "SideCH AMP", "Self ENA", "Self AMP", "Self LPF" and "ENV Table" with their varies flags,
    /// "LIN", Dry/Wet, On, n samples. The three switch-like buffers are read as 0 and not written.
    void filter_MoogLpf (float* left, float* right, int mode,
                         float* variant, int64_t /*variantVaries*/, float* cutoff, int64_t cutoffVaries,
                         float* reso, int64_t resoVaries, float* gcomp, int64_t gcompVaries,
                         float* /*sideChainEna*/, int64_t, float* sideChainAmp, int64_t sideChainAmpVaries,
                         float* /*selfEna*/, int64_t, float* /*selfAmp*/, int64_t, float* selfLpf,
                         int64_t selfLpfVaries, float* envTable, int64_t envTableVaries, bool lin, float* dryWet,
                         int64_t dryWetVaries, bool on, int64_t n)
    {
        const int m = mode < 0 ? 0 : (mode > kModeEnvelope ? kModeEnvelope : mode);
        Base::in_pieces (left, right, n, [&] (float* l, float* r, int len, bool) {
            const bool jump = map_cutoff_block (cutoff, cutoffVaries != 0, lin, len);
            if (! pass_on_off_gate (on) || ! pass_moog_dry_wet_gate (dryWet, dryWetVaries, len))
            {
                adopt_mode_at_once (m);
                return;
            }
            bool silent = false;
            if (last_mode == -1)
                last_mode = m;
            else if (m != last_mode)
            {
                if (fade_in_pending)
                {
                    last_mode = m;
                    silent = true;
                }
                else
                    mode_change_pending = true;
            }
            keep_dry (l, r, len);
            if (silent)
            {
                std::fill (l, l + len, 0.0f);
                std::fill (r, r + len, 0.0f);
            }
            else
            {
                if (last_mode == kModeEnvelope)
                    apply_envelope (l, r, envTable, envTableVaries, len);
                else
                    run_ladder (l, r, variant[0], cutoffVaries != 0, jump, reso, resoVaries, gcomp, gcompVaries,
                                sideChainAmp, sideChainAmpVaries, selfLpf, selfLpfVaries, len);
                apply_mode_fades (l, r, m, len);
            }
            mix_dry_wet (l, r, dryWet, dryWetVaries, len);
            crossfade_on_off (l, r, on, len);
        });
    }

    alignas (16) float cutoff_buf[128] = {}; ///< the block's mapped cutoff values
    int last_mode = -1;                      ///< the mode in force, -1 none yet
    bool fade_in_pending = true;             ///< the next processed block fades in
    bool mode_change_pending = false;        ///< this block fades out for a new mode
    float last_cutoff_end = 0.0f;            ///< mapped cutoff of the previous block's last sample

private:
    using Base = MR_WrapperBase<76, Unit>;
    using Base::add_event;
    using Base::clear_events;
    using Base::crossfade_on_off;
    using Base::keep_dry;
    using Base::mix_dry_wet;
    using Base::pass_on_off_gate;
    using Base::run_unit;
    using Base::send_if_changed;

    // Maps the block's cutoff into cutoff_buf; true when it jumps from the previous block's end.
    bool map_cutoff_block (const float* cutoff, bool varies, bool lin, int len)
    {
        if (varies)
            for (int i = 0; i < len; ++i)
                cutoff_buf[i] = lin ? cutoff[i] : map_cutoff (cutoff[i]);
        else
            std::fill (cutoff_buf, cutoff_buf + len, lin ? cutoff[0] : map_cutoff (cutoff[0]));
        const float end = cutoff_buf[len - 1];
        const bool jump = varies && std::fabs (last_cutoff_end - end) > kJumpThreshold;
        last_cutoff_end = end;
        return jump;
    }

    // Unlike the common gate, a varying dry/wet closes it too when all its values are 0.
    static bool pass_moog_dry_wet_gate (const float* dryWet, int64_t varies, int len)
    {
        if (wrapper_unit_value (dryWet[0]) != 0.0f)
            return true;
        if (varies == 0)
            return false;
        float sum = 0.0f;
        for (int i = 0; i < len; ++i)
            sum += wrapper_unit_value (dryWet[i]);
        return sum != 0.0f;
    }

    // A block held by a gate: a new mode takes effect at once, faded in when the unit runs again.
    void adopt_mode_at_once (int m)
    {
        if (m != last_mode)
        {
            last_mode = m;
            fade_in_pending = true;
            mode_change_pending = false;
        }
    }

    // Mode 10: per sample when the envelope varies; else 0 silences, below 1 scales, 1 leaves.
    static void apply_envelope (float* l, float* r, const float* env, int64_t varies, int len)
    {
        if (varies == 0 && wrapper_unit_value (env[0]) >= 1.0f)
            return;
        for (int i = 0; i < len; ++i)
        {
            const float g = wrapper_unit_value (varies != 0 ? env[i] : env[0]);
            l[i] *= g;
            r[i] *= g;
        }
    }

    void run_ladder (float* l, float* r, float variant, bool cutoffVaries, bool jump, const float* reso,
                     int64_t resoVaries, const float* gcomp, int64_t gcompVaries, const float* scAmp,
                     int64_t scAmpVaries, const float* selfLpf, int64_t selfLpfVaries, int len)
    {
        for (int i = 0; i < len; ++i)
        {
            l[i] *= kUnitInputScale;
            r[i] *= kUnitInputScale;
        }
        clear_events();
        send_if_changed (0, (float) last_mode / 9.0f, false);
        send_if_changed (1, variant, false);
        if (jump)
        {
            add_event (0, 2, cutoff_buf[0]);
            add_event (len - 1, 2, cutoff_buf[len - 1]);
            this->last_sent[2] = cutoff_buf[0];
        }
        else
            send_if_changed (2, cutoff_buf[0], cutoffVaries);
        send_if_changed (3, reso[0], resoVaries != 0);
        send_if_changed (4, gcomp[0], gcompVaries != 0);
        send_if_changed (5, 0.0f, false); // side-chain FM off
        send_if_changed (6, scAmp[0], scAmpVaries != 0);
        send_if_changed (7, 0.0f, false); // self-FM off
        send_if_changed (8, 0.0f, false); // self-FM amplitude 0
        send_if_changed (9, selfLpf[0], selfLpfVaries != 0);
        run_unit (l, r, len);
        for (int i = 0; i < len; ++i)
        {
            l[i] *= kUnitOutputScale;
            r[i] *= kUnitOutputScale;
        }
    }

    // A pending fade-in rises over the block; a pending change then falls to 0 at its end and
    // hands over to the new mode.
    void apply_mode_fades (float* l, float* r, int m, int len)
    {
        const float inv = 1.0f / (float) len;
        if (fade_in_pending)
        {
            for (int i = 0; i < len; ++i)
            {
                const float g = std::min (1.0f, (float) (i + 1) * inv);
                l[i] *= g;
                r[i] *= g;
            }
            fade_in_pending = false;
        }
        if (mode_change_pending)
        {
            for (int i = 0; i < len; ++i)
            {
                const float g = std::max (0.0f, 1.0f - (float) (i + 1) * inv);
                l[i] *= g;
                r[i] *= g;
            }
            last_mode = m;
            fade_in_pending = true;
            mode_change_pending = false;
        }
    }
};
/// The slot's type-76 wrapper, holding the type's own unit.
class MR_MoogLpf : public MR_MoogLpfWith<>
{
public:
    using MR_MoogLpfWith::MR_MoogLpfWith;
};
