// Pedal-model wah ("wah2", unit type 87): an inverting first-order input stage, a resonant
// second-order stage whose feedback follows the pedal position through a potentiometer taper,
// and a soft asymmetric clipper, from the component values of six pedals.
#pragma once

#include "units/scheme/UnitScheme.h"
#include "units/wah2/Wah2Desc.h"

#include <array>
#include <cstdint>

namespace vad::pi::wah2
{

/// Component values of one pedal: resistances (ohms), capacitances (F), inductance (H) and the
/// load mode (0: r8 alone, 1: r8 || r7, 2: r8 || (r4 x emitter resistance)).
struct Wah2Spec
{
    float r0, r1, r2, r3, r4, c5, c6, r7, r8;
    int32_t mode9;
    float l10, r11;
};

/// The resonant stage's clipper: clamp to -1.12..1.2, then parabolic bends past 0.8 and -0.72
/// that reach 1.0 and -0.92 with zero slope.
float wah2_clip(float v) noexcept;

/// The potentiometer taper b(p) = ((0.0342 p - 0.261) p + 1.15) p.
inline float wah2_taper(float p) noexcept { return ((0.0342f * p - 0.261f) * p + 1.15f) * p; }

class Wah2 : public UnitScheme<Wah2, Wah2Desc>
{
public:
    /// The six pedals in label order.
    static constexpr Wah2Spec _spec_arr[nbr_types] = {
        { 22000, 100000, 470000, 390, 250, 1e-8f, 1e-8f, 68000, 33000, 2, 0.5f, 1500 },
        { 22000, 100000, 470000, 510, 650, 1e-8f, 1e-8f, 68000, 33000, 1, 0.5f, 1500 },
        { 22000, 100000, 470000, 470, 250, 1e-8f, 1e-8f, 68000, 33000, 2, 0.66f, 1500 },
        { 22000, 100000, 470000, 470, 250, 1e-8f, 1e-8f, 68000, 100000, 2, 0.5f, 1500 },
        { 22000, 100000, 470000, 510, 250, 1.5e-8f, 8e-9f, 68000, 47000, 2, 0.5f, 800 },
        { 22000, 100000, 470000, 150, 1200, 1e-8f, 4.7e-8f, 220000, 150000, 0, 0.5f, 100 },
    };

    explicit Wah2(piapi::HostInterface& host);

    // Scheme hooks.
    void reset_unit(int max_len, int& latency);
    void update_param(bool force);
    void clear_buffers();
    int process_piece(const piapi::ProcInfo& p);

    /// Input stage coefficients (shared by both channels).
    struct InputStage
    {
        float b0 = 1, b1 = 0, a1 = 0;
    };
    /// Resonant stage: numerator and the current denominator (1 / a0 applied).
    struct ResonantStage
    {
        float b0, b1, b2, a0, a1, a2, inv_a0;
    };
    InputStage get_input_stage() const noexcept { return { in_b0, in_b1, in_a1 }; }
    ResonantStage get_resonant_stage() const noexcept
    {
        return { res_b0, res_b1, res_b2, cur_a0, cur_a1, cur_a2, inv_a0 };
    }
    int get_type_idx() const noexcept { return type_idx; }

private:
    struct Channel
    {
        float in_x1 = 0, in_y1 = 0;
        float res_x1 = 0, res_x2 = 0, res_y1 = 0, res_y2 = 0;
    };

    void design_type() noexcept;
    void design_position() noexcept;

    vbase::util::NotificationFlagCascadeSingle param_change_flag_pos;
    vbase::util::NotificationFlagCascadeSingle param_change_flag_type;
    std::array<Channel, 2> chn_arr;
    int type_idx = 0;
    float in_b0 = 1, in_b1 = 0, in_a1 = 0;
    float res_b0 = 1, res_b1 = 0, res_b2 = 0, res_a0 = 1, res_a1 = 0, res_a2 = 0;
    float pos_a0 = 0, pos_a1 = 0, pos_a2 = 0;
    float cur_a0 = 1, cur_a1 = 0, cur_a2 = 0, inv_a0 = 1;
};

} // namespace vad::pi::wah2
