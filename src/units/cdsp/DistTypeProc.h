// The distortion types of the third and the double distortion in one place: the sixteen table
// shapers of the shaper bag, the directly computed and bit-pattern curves, and the stateful
// types (slew-rate limit, RMS limiter, attractor, random walk, bounce) with their states. Each
// unit maps its own type numbers onto DistKind; the two lists differ only by "Slew rate" (the
// double distortion's type 12) and by the arcsinh table (+-256 there, asinh(4x)/4 here).
#pragma once

#include "dsp/shaper/DistAttract.h"
#include "dsp/shaper/LimiterRms.h"
#include "units/cdsp/DistShapes.h"
#include "units/cdsp/ShaperBag.h"

namespace vad::pi::cdsp
{

/// Every distortion curve either unit offers.
enum class DistKind
{
    ARCSINH_256, ///< shaper table asinh x over +-256
    ARCSINH_20,  ///< shaper table asinh(4x) / 4 over +-20
    ASYM_1,
    PROG_1,
    PROG_2,
    PROG_3,
    SUDDEN,
    HARDCLIP,
    PUNCHER_1,
    PUNCHER_2,
    PUNCHER_3,
    OVERSHOOT,
    BITCRUSH,
    SLEW_RATE,
    LOPSIDED,
    PORRIDGE,
    SMARTE_1,
    SMARTE_2,
    ATTRACT,
    RANDWALK,
    SQ_ROOT,
    BELT,
    BAD_MOOD,
    BOUNCE,
    LIGHT_1,
    LIGHT_2,
    LIGHT_3,
    TANH,
    TANH_LIN,
    BREAK,
    ASYM_2,
    COPY ///< a type beyond a unit's list: the samples pass unchanged
};

/// One channel's distortion stage at the oversampled rate, with the states of the stateful types.
class DistTypeProc
{
public:
    /// Largest rise and fall per second of the "Slew rate" type.
    static constexpr float slew_rate_per_s = 628.318542f;

    /// Builds the shaper tables if nobody has yet.
    DistTypeProc();

    /// The rate the stage runs at (four times the unit's rate).
    void set_sample_freq(float fs);
    /// Limiter, attractor, random walk, ball and slew states back to their start.
    void clear_buffers();
    /// Shapes n samples by `kind`; dst may equal src.
    void process_block(DistKind kind, float* dst, const float* src, int n);

    /// Whether `kind` carries a state from one sample to the next.
    static bool is_stateful(DistKind kind) noexcept;
    /// Shapes nbr_frames frames of two interleaved channels in place (frame k: buf [2 k] of
    /// channel 0 through p0, buf [2 k + 1] of channel 1 through p1). A stateless curve runs over
    /// the whole buffer at once; a stateful one runs each of the nbr_chn (1 or 2) channels
    /// apart through scratch (nbr_frames floats), so a single channel leaves p1 untouched.
    static void process_frames(DistTypeProc& p0, DistTypeProc& p1, DistKind kind, float* buf, int nbr_frames,
                               int nbr_chn, float* scratch);

    /// The shared tables.
    const ShaperBag& use_bag() const noexcept { return *_bag; }

    dsp::dyn::LimiterRms lim_rms;     ///< "Porridge": level 1, time 0.001 s
    dsp::shape::DistAttract attract;  ///< "Attract"
    dsp::shape::DistRandWalk randwalk; ///< the walk after "RandWalk"'s arctangent
    DistBounce bounce;                ///< "Bounce", before its tanh
    float slew_step_up = 0;           ///< "Slew rate": largest rise per sample
    float slew_step_dn = 0;           ///< largest fall per sample
    float slew_y = 0;                 ///< its last output

private:
    const ShaperBag* _bag;
};

} // namespace vad::pi::cdsp
