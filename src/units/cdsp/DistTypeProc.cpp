/*
 * Shapes blocks of samples by a chosen curve, through a shared table, a per-sample function or an
 * object that remembers earlier samples. process_block makes that choice for one channel.
 * process_frames sits above it for two interleaved channels and asks is_stateful whether both can
 * go through in one run or must be pulled apart first. The rate-dependent settings come from
 * set_sample_freq, while clear_buffers resets only what the samples have left behind.
 */
#include "units/cdsp/DistTypeProc.h"

namespace vad::pi::cdsp
{

namespace dist_type_proc_detail
{

// A sample is read before its slot is written, so dst may equal src; a dst that starts a little
// after src would feed shaped samples back in.
template <class F>
inline void apply_each(float* dst, const float* src, int n, F fnc) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = fnc(src[i]);
}

} // namespace dist_type_proc_detail

// Ends with a default rate of 176400 Hz, so the slew steps and the ball's gravity are not left at
// zero before the caller sets the real rate.
DistTypeProc::DistTypeProc()
    : _bag(&ShaperBag::use())
{
    lim_rms.set_time(0.001f);
    lim_rms.set_level(1.0f);
    set_sample_freq(4 * 44100.0f);
}

void DistTypeProc::set_sample_freq(float fs)
{
    lim_rms.set_sample_freq(fs);
    attract.set_sample_freq(fs);
    randwalk.set_sample_freq(fs);
    bounce.set_sample_freq(fs);
    // The limit per second becomes a step per sample: at 176400 Hz it is about 0.00356, so a swing
    // from -1 to 1 takes about 562 samples. fs must not be zero.
    slew_step_up = slew_rate_per_s / fs;
    slew_step_dn = slew_rate_per_s / fs;
}

// Gravity, the speed limit and the slew steps stay as set, so no new call of set_sample_freq is
// needed afterwards.
void DistTypeProc::clear_buffers()
{
    lim_rms.clear_buffers();
    attract.clear_buffers();
    randwalk.clear_buffers();
    bounce.clear_buffers();
    slew_y = 0;
}

void DistTypeProc::process_block(DistKind kind, float* dst, const float* src, int n)
{
    using dist_type_proc_detail::apply_each;
    if (n <= 0)
        return;
    // The written return type keeps this a reference; a deduced one would copy the table on each
    // use.
    auto table = [this](ShaperBag::Shape s) -> const ShaperTable& { return _bag->use_table(s); };
    switch (kind)
    {
    case DistKind::ARCSINH_256: table(ShaperBag::Shape_ASINH).process_block(dst, src, n); break;
    case DistKind::ARCSINH_20: table(ShaperBag::Shape_ASINH_4).process_block(dst, src, n); break;
    case DistKind::ASYM_1: apply_each(dst, src, n, dist_shape::asym_1); break;
    case DistKind::PROG_1: table(ShaperBag::Shape_PROG_1).process_block(dst, src, n); break;
    case DistKind::PROG_2: table(ShaperBag::Shape_PROG_2).process_block(dst, src, n); break;
    case DistKind::PROG_3: apply_each(dst, src, n, dist_shape::prog_3); break;
    case DistKind::SUDDEN: apply_each(dst, src, n, dist_shape::sudden); break;
    case DistKind::HARDCLIP: apply_each(dst, src, n, dist_shape::hardclip); break;
    case DistKind::PUNCHER_1: table(ShaperBag::Shape_PUNCHER_B0).process_block(dst, src, n); break;
    case DistKind::PUNCHER_2: table(ShaperBag::Shape_PUNCHER_B1).process_block(dst, src, n); break;
    case DistKind::PUNCHER_3: table(ShaperBag::Shape_PUNCHER_A).process_block(dst, src, n); break;
    case DistKind::OVERSHOOT: table(ShaperBag::Shape_OVERSHOOT).process_block(dst, src, n); break;
    case DistKind::BITCRUSH: apply_each(dst, src, n, dist_shape::bitcrush); break;
    case DistKind::SLEW_RATE:
    {
        float y = slew_y;
        for (int i = 0; i < n; ++i)
        {
            const float x = src[i];
            const float lo = y - slew_step_dn;
            const float hi = y + slew_step_up;
            // With y = 0 and a step of 0.00356, an input of 1 gives 0.00356 while 0.001 passes
            // unchanged. A NaN fails both tests and takes hi.
            y = (x < lo) ? lo : ((x < hi) ? x : hi);
            dst[i] = y;
        }
        // A NaN input would stick in the state; the limiter restarts from 0 instead.
        slew_y = (y == y) ? y : 0.0f;
        break;
    }
    case DistKind::LOPSIDED: table(ShaperBag::Shape_LOPSIDED).process_block(dst, src, n); break;
    case DistKind::PORRIDGE: lim_rms.process_block(dst, src, n); break;
    case DistKind::SMARTE_1: table(ShaperBag::Shape_SMARTE_1).process_block(dst, src, n); break;
    case DistKind::SMARTE_2: table(ShaperBag::Shape_SMARTE_2).process_block(dst, src, n); break;
    case DistKind::ATTRACT: attract.process_block(dst, src, n); break;
    case DistKind::RANDWALK:
        // The arctangent goes into dst first and the walk then works on dst alone, so src is not
        // needed again and may be the same buffer.
        table(ShaperBag::Shape_ATAN).process_block(dst, src, n);
        randwalk.process_block(dst, dst, n);
        break;
    case DistKind::SQ_ROOT: apply_each(dst, src, n, dist_shape::sq_root); break;
    case DistKind::BELT: apply_each(dst, src, n, dist_shape::belt); break;
    case DistKind::BAD_MOOD: apply_each(dst, src, n, dist_shape::bad_mood); break;
    case DistKind::BOUNCE:
    {
        // The ball's height lies between the input and 20 above it, so the tanh comes after it to
        // bring the result back to about +-1.
        const ShaperTable& t = table(ShaperBag::Shape_TANH);
        for (int i = 0; i < n; ++i)
            dst[i] = t.eval(bounce.process_sample(src[i]));
        break;
    }
    case DistKind::LIGHT_1: apply_each(dst, src, n, dist_shape::light_1); break;
    case DistKind::LIGHT_2: apply_each(dst, src, n, dist_shape::light_2); break;
    case DistKind::LIGHT_3: apply_each(dst, src, n, dist_shape::light_3); break;
    case DistKind::TANH: table(ShaperBag::Shape_TANH).process_block(dst, src, n); break;
    case DistKind::TANH_LIN: table(ShaperBag::Shape_TANH_LIN).process_block(dst, src, n); break;
    case DistKind::BREAK: table(ShaperBag::Shape_BREAK).process_block(dst, src, n); break;
    case DistKind::ASYM_2: table(ShaperBag::Shape_ASYM_2).process_block(dst, src, n); break;
    case DistKind::COPY:
    default:
        if (dst != src)
            for (int i = 0; i < n; ++i)
                dst[i] = src[i];
        break;
    }
}

// Must list each kind whose branch in process_block keeps a state. One left out would run both
// interleaved channels through p0, and each channel would then react to the other's samples.
bool DistTypeProc::is_stateful(DistKind kind) noexcept
{
    switch (kind)
    {
    case DistKind::SLEW_RATE:
    case DistKind::PORRIDGE:
    case DistKind::ATTRACT:
    case DistKind::RANDWALK:
    case DistKind::BOUNCE: return true;
    default: return false;
    }
}

void DistTypeProc::process_frames(DistTypeProc& p0, DistTypeProc& p1, DistKind kind, float* buf, int nbr_frames,
                                  int nbr_chn, float* scratch)
{
    if (!is_stateful(kind))
    {
        // The count is 2 * nbr_frames whatever nbr_chn is: 64 frames shape 128 samples, including
        // the second slot of each frame when only one channel is in use.
        p0.process_block(kind, buf, buf, 2 * nbr_frames);
        return;
    }
    DistTypeProc* proc_arr[2] = { &p0, &p1 };
    for (int c = 0; c < nbr_chn && c < 2; ++c)
    {
        // process_block needs adjacent samples of one channel, and frame 3 of channel 1, for
        // example, sits at buf[7]. The slots of a channel that is not processed keep their values.
        for (int k = 0; k < nbr_frames; ++k)
            scratch[k] = buf[2 * k + c];
        proc_arr[c]->process_block(kind, scratch, scratch, nbr_frames);
        for (int k = 0; k < nbr_frames; ++k)
            buf[2 * k + c] = scratch[k];
    }
}

} // namespace vad::pi::cdsp
