/*
 * Processes float sample buffers with plain loops: scaling, copying, mixing, cross-fading, stereo
 * matrices, interleaving, products and sums. The copy functions overwrite their destination, while
 * the mix functions add to it. A gain form ending in _v uses one constant gain, _vlr ramps it
 * linearly across the block, and _vlrauto compares the two ends and picks between them. Gains
 * travel as small stepping objects passed by value, so nothing is remembered from one call to the
 * next. len counts frames rather than floats, and a len of zero leaves the buffers alone.
 */
#include "dsp/mix/Fpu.h"

namespace vad
{
namespace dsp
{
namespace mix
{

namespace
{

// Gain forms: a constant, or a ramp formed by repeated addition (start first, then + step).
struct GainCst
{
    float _g;
    float get () const noexcept { return _g; }
    void next () noexcept {}
};

// The end value is not reached inside the block: 0 to 1 over 4 samples gives 0, 0.25, 0.5, 0.75. A
// following block that starts at 1 then continues the line without repeating a value. With len 0
// the division yields infinity or NaN, but the loops make no pass and the step goes unused.
struct GainRamp
{
    float _g;
    float _step;
    GainRamp (float beg, float end, int len) noexcept : _g (beg), _step ((end - beg) / float (len)) {}
    float get () const noexcept { return _g; }
    // Rounding errors add up over a long block, so the gain can differ slightly from beg + i *
    // step computed directly.
    void next () noexcept { _g += _step; }
};

// op receives the frame index instead of a sample, so the same loop serves planar and interleaved
// layouts; the lambda works out its own strides. g is the loop's private copy, and advancing it
// does not affect the caller.
template <class G, class OP>
inline void run (int len, G g, OP op) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        // The gain is used before it is advanced, which gives frame 0 the exact start value.
        op (i, g.get ());
        g.next ();
    }
}

// Steps two independent gains in lockstep, for outputs that share a source but have their own
// levels. Both gains have the same type G, so a constant on one side cannot be paired with a ramp
// on the other.
template <class G, class OP>
inline void run2 (int len, G g0, G g1, OP op) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        op (i, g0.get (), g1.get ());
        g0.next ();
        g1.next ();
    }
}

// Offers the same get and next as MatRamp, so copy_mat and mix_mat can be written once for fixed
// and moving levels.
struct MatCst
{
    StereoLevel _m;
    MatCst (const StereoLevel& m) noexcept : _m (m) {}
    const StereoLevel& get () const noexcept { return _m; }
    void next () noexcept {}
};

// Ramps the four matrix coefficients separately, each with its own step, under the same rule as
// GainRamp: the start matrix applies to frame 0 and the end matrix is left for the next block.
struct MatRamp
{
    StereoLevel _m;
    StereoLevel _step;
    MatRamp (const StereoLevel& beg, const StereoLevel& end, int len) noexcept : _m (beg)
    {
        const float l = float (len);
        _step.l2l = (end.l2l - beg.l2l) / l;
        _step.l2r = (end.l2r - beg.l2r) / l;
        _step.r2l = (end.r2l - beg.r2l) / l;
        _step.r2r = (end.r2r - beg.r2r) / l;
    }
    const StereoLevel& get () const noexcept { return _m; }
    void next () noexcept
    {
        _m.l2l += _step.l2l;
        _m.l2r += _step.l2r;
        _m.r2l += _step.r2l;
        _m.r2r += _step.r2r;
    }
};

// A coefficient is named source first: l2r is the share of the left input that goes to the right
// output. With l2r and r2l at 1 and the other two at 0, the channels are swapped.
template <class G>
inline void copy_mat (float* dl, float* dr, const float* sl, const float* sr, int len, G g) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        // m refers to the matrix inside g and is not a copy, so g.next must stay after both
        // outputs. Moved up, it would apply the following frame's levels.
        const StereoLevel& m = g.get ();
        // Both inputs are read before either output is written, so the destination buffers may be
        // the source buffers themselves, even crossed over.
        const float l = sl [i];
        const float r = sr [i];
        dl [i] = l * m.l2l + r * m.r2l;
        dr [i] = l * m.l2r + r * m.r2r;
        g.next ();
    }
}

// Accumulating twin of copy_mat. With l = 1, r = 0.5, l2l = 1 and r2l = 0.5, it adds 1.25 to the
// left output.
template <class G>
inline void mix_mat (float* dl, float* dr, const float* sl, const float* sr, int len, G g) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        const StereoLevel& m = g.get ();
        const float l = sl [i];
        const float r = sr [i];
        dl [i] += l * m.l2l + r * m.r2l;
        dr [i] += l * m.l2r + r * m.r2r;
        g.next ();
    }
}

} // namespace

// Scale

void Fpu::scale_1_v (float* data, int len, float g) noexcept
{
    // A zero gain writes real zeros instead of multiplying, which also clears NaN and infinity
    // that a product with 0 would keep as NaN. A gain of exactly 1 leaves the data untouched.
    if (g == 0)
    {
        fill (data, len, 0);
    }
    else if (g != 1)
    {
        run (len, GainCst { g }, [=] (int i, float v) { data [i] *= v; });
    }
}

// Has no shortcuts, so a ramp that starts or ends at 0 or 1 still multiplies each sample. Fading
// from 1 to 0 over 4 samples applies 1, 0.75, 0.5 and 0.25.
void Fpu::scale_1_vlr (float* data, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { data [i] *= v; });
}

// The comparison is exact, so the smallest difference between the ends selects the ramp. Equal
// ends gain the shortcuts of scale_1_v, which the ramp form lacks.
void Fpu::scale_1_vlrauto (float* data, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        scale_1_v (data, len, g_beg);
    else
        scale_1_vlr (data, len, g_beg, g_end);
}

void Fpu::scale_2_v (float* data0, float* data1, int len, float g) noexcept
{
    if (g == 0)
    {
        fill (data0, len, 0);
        fill (data1, len, 0);
    }
    else if (g != 1)
    {
        run (len, GainCst { g }, [=] (int i, float v) { data0 [i] *= v; data1 [i] *= v; });
    }
}

// A single ramp drives both channels, so they get identical gains on each frame and the stereo
// balance holds during the fade.
void Fpu::scale_2_vlr (float* data0, float* data1, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { data0 [i] *= v; data1 [i] *= v; });
}

void Fpu::scale_2_vlrauto (float* data0, float* data1, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        scale_2_v (data0, data1, len, g_beg);
    else
        scale_2_vlr (data0, data1, len, g_beg, g_end);
}

// Copy 1 -> 1

void Fpu::copy_1_1 (float* dst, const float* src, int len) noexcept
{
    // Runs upwards, so dst may start at or before src within one buffer. If dst started a few
    // samples after src, samples already overwritten would be read again.
    for (int i = 0; i < len; ++i)
    {
        dst [i] = src [i];
    }
}

// Unlike the scaling in place, a gain of 1 still has work to do here and goes to the plain copy.
// At zero the source is not read at all.
void Fpu::copy_1_1_v (float* dst, const float* src, int len, float g) noexcept
{
    if (g == 0)
        fill (dst, len, 0);
    else if (g == 1)
        copy_1_1 (dst, src, len);
    else
        run (len, GainCst { g }, [=] (int i, float v) { dst [i] = src [i] * v; });
}

void Fpu::copy_1_1_vlr (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst [i] = src [i] * v; });
}

// Equal ends go to copy_1_1_v, so a constant 0 becomes a fill and a constant 1 a plain copy.
void Fpu::copy_1_1_vlrauto (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        copy_1_1_v (dst, src, len, g_beg);
    else
        copy_1_1_vlr (dst, src, len, g_beg, g_end);
}

// Copy 1 -> 2

void Fpu::copy_1_2 (float* dst0, float* dst1, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        // The sample is held in a local before the writes, so src may be the same buffer as dst0
        // or dst1.
        const float x = src [i];
        dst0 [i] = x;
        dst1 [i] = x;
    }
}

// The zero branch has to fill both outputs: skipping the work would leave old samples there, as
// this function replaces the contents.
void Fpu::copy_1_2_v (float* dst0, float* dst1, const float* src, int len, float g) noexcept
{
    if (g == 0)
    {
        fill (dst0, len, 0);
        fill (dst1, len, 0);
    }
    else if (g == 1)
        copy_1_2 (dst0, dst1, src, len);
    else
        run (len, GainCst { g }, [=] (int i, float v) { const float x = src [i] * v; dst0 [i] = x; dst1 [i] = x; });
}

void Fpu::copy_1_2_vlr (float* dst0, float* dst1, const float* src, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { const float x = src [i] * v; dst0 [i] = x; dst1 [i] = x; });
}

void Fpu::copy_1_2_vlrauto (float* dst0, float* dst1, const float* src, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        copy_1_2_v (dst0, dst1, src, len, g_beg);
    else
        copy_1_2_vlr (dst0, dst1, src, len, g_beg, g_end);
}

// Copy 2 -> 1 (sum)

void Fpu::copy_2_1 (float* dst, const float* src0, const float* src1, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        // This is a sum and not an average: two inputs at 1.0 give 2.0. Callers that want the
        // average use copy_2_1_v with a gain of 0.5.
        dst [i] = src0 [i] + src1 [i];
    }
}

void Fpu::copy_2_1_v (float* dst, const float* src0, const float* src1, int len, float g) noexcept
{
    if (g == 0)
        fill (dst, len, 0);
    else if (g == 1)
        copy_2_1 (dst, src0, src1, len);
    else
        run (len, GainCst { g }, [=] (int i, float v) { dst [i] = (src0 [i] + src1 [i]) * v; });
}

// The sources are added first and the sum is scaled once, so both get the same gain on a frame.
void Fpu::copy_2_1_vlr (float* dst, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst [i] = (src0 [i] + src1 [i]) * v; });
}

void Fpu::copy_2_1_vlrauto (float* dst, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        copy_2_1_v (dst, src0, src1, len, g_beg);
    else
        copy_2_1_vlr (dst, src0, src1, len, g_beg, g_end);
}

// Copy 2 -> 2

void Fpu::copy_2_2 (float* dst0, float* dst1, const float* src0, const float* src1, int len) noexcept
{
    // The first channel is finished before the second is read. If dst0 were also src1, the second
    // copy would pick up samples of the first, so two buffers can't be swapped this way.
    copy_1_1 (dst0, src0, len);
    copy_1_1 (dst1, src1, len);
}

// Each channel repeats the tests for 0 and 1 inside copy_1_1_v; since g is shared, both take the
// same branch.
void Fpu::copy_2_2_v (float* dst0, float* dst1, const float* src0, const float* src1, int len, float g) noexcept
{
    copy_1_1_v (dst0, src0, len, g);
    copy_1_1_v (dst1, src1, len, g);
}

// Handles both channels in one loop with one ramp, where the constant form makes two separate
// passes.
void Fpu::copy_2_2_vlr (float* dst0, float* dst1, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst0 [i] = src0 [i] * v; dst1 [i] = src1 [i] * v; });
}

void Fpu::copy_2_2_vlrauto (float* dst0, float* dst1, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        copy_2_2_v (dst0, dst1, src0, src1, len, g_beg);
    else
        copy_2_2_vlr (dst0, dst1, src0, src1, len, g_beg, g_end);
}

// Spread 1 -> 2 with separate gains

void Fpu::copy_spread_1_2_v (float* dst_l, float* dst_r, const float* src, int len, float gl, float gr) noexcept
{
    // Gains of 0 and 1 get no special branch here, since the two sides may differ; both outputs
    // are plain products.
    run2 (len, GainCst { gl }, GainCst { gr }, [=] (int i, float vl, float vr) { const float x = src [i]; dst_l [i] = x * vl; dst_r [i] = x * vr; });
}

void Fpu::copy_spread_1_2_vlr (float* dst_l, float* dst_r, const float* src, int len, float gl_beg, float gr_beg, float gl_end, float gr_end) noexcept
{
    run2 (len, GainRamp (gl_beg, gl_end, len), GainRamp (gr_beg, gr_end, len),
          [=] (int i, float vl, float vr) { const float x = src [i]; dst_l [i] = x * vl; dst_r [i] = x * vr; });
}

// Both sides must be constant to avoid the ramp. If just one moves, the other runs as a ramp with
// step 0: left 0.5 to 0.5 and right 0 to 1 over 4 frames give steps 0 and 0.25.
void Fpu::copy_spread_1_2_vlrauto (float* dst_l, float* dst_r, const float* src, int len, float gl_beg, float gr_beg, float gl_end, float gr_end) noexcept
{
    if (gl_beg == gl_end && gr_beg == gr_end)
        copy_spread_1_2_v (dst_l, dst_r, src, len, gl_beg, gr_beg);
    else
        copy_spread_1_2_vlr (dst_l, dst_r, src, len, gl_beg, gr_beg, gl_end, gr_end);
}

// Cross-fades

void Fpu::copy_xfade_2_1_v (float* dst, const float* src0, const float* src1, int len, float x) noexcept
{
    // x is the share of src1: with samples 2 and 6, x = 0.25 gives 2 + 4 * 0.25 = 3. At 0 the
    // result is src0, and values outside 0..1 are not clamped and extrapolate.
    run (len, GainCst { x }, [=] (int i, float v) { const float a = src0 [i]; dst [i] = a + (src1 [i] - a) * v; });
}

// Moves the fade position instead of a gain, so GainRamp carries x here. The block stops one step
// short of x_end.
void Fpu::copy_xfade_2_1_vlr (float* dst, const float* src0, const float* src1, int len, float x_beg, float x_end) noexcept
{
    run (len, GainRamp (x_beg, x_end, len), [=] (int i, float v) { const float a = src0 [i]; dst [i] = a + (src1 [i] - a) * v; });
}

// Equal ends select the constant position, even at 0 or 1, where the blend is still computed for
// each sample.
void Fpu::copy_xfade_2_1_vlrauto (float* dst, const float* src0, const float* src1, int len, float x_beg, float x_end) noexcept
{
    if (x_beg == x_end)
        copy_xfade_2_1_v (dst, src0, src1, len, x_beg);
    else
        copy_xfade_2_1_vlr (dst, src0, src1, len, x_beg, x_end);
}

// xf supplies a fade position for each sample, which allows curves that a linear ramp can't
// express. It is read like a third source and must hold len values.
void Fpu::copy_xfade_3_1 (float* dst, const float* src0, const float* src1, const float* xf, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        const float a = src0 [i];
        dst [i] = a + (src1 [i] - a) * xf [i];
    }
}

// Matrices

void Fpu::copy_mat_2_2_v (float* dst_l, float* dst_r, const float* src_l, const float* src_r, int len, const StereoLevel& m) noexcept
{
    copy_mat (dst_l, dst_r, src_l, src_r, len, MatCst (m));
}

void Fpu::copy_mat_2_2_vlr (float* dst_l, float* dst_r, const float* src_l, const float* src_r, int len, const StereoLevel& m_beg, const StereoLevel& m_end) noexcept
{
    copy_mat (dst_l, dst_r, src_l, src_r, len, MatRamp (m_beg, m_end, len));
}

// Uses the equality of StereoLevel to decide whether the matrix is constant. When it is not,
// coefficients that happen to match still go through the ramp, with a step of 0.
void Fpu::copy_mat_2_2_vlrauto (float* dst_l, float* dst_r, const float* src_l, const float* src_r, int len, const StereoLevel& m_beg, const StereoLevel& m_end) noexcept
{
    if (m_beg == m_end)
        copy_mat_2_2_v (dst_l, dst_r, src_l, src_r, len, m_beg);
    else
        copy_mat_2_2_vlr (dst_l, dst_r, src_l, src_r, len, m_beg, m_end);
}

// Interleaving

void Fpu::copy_1_2i (float* dst, const float* src, int len) noexcept
{
    // dst must hold 2 * len floats and be separate from src: in place, frame 0 would already
    // overwrite src [1] before it is read.
    for (int i = 0; i < len; ++i)
    {
        dst [2 * i] = src [i];
        dst [2 * i + 1] = src [i];
    }
}

// The interleaved forms have no branches for gains of 0 and 1. A zero gain therefore multiplies,
// and a NaN or infinite input comes out as NaN rather than as silence.
void Fpu::copy_1_2i_v (float* dst, const float* src, int len, float g) noexcept
{
    run (len, GainCst { g }, [=] (int i, float v) { const float x = src [i] * v; dst [2 * i] = x; dst [2 * i + 1] = x; });
}

void Fpu::copy_1_2i_vlr (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { const float x = src [i] * v; dst [2 * i] = x; dst [2 * i + 1] = x; });
}

void Fpu::copy_1_2i_vlrauto (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        copy_1_2i_v (dst, src, len, g_beg);
    else
        copy_1_2i_vlr (dst, src, len, g_beg, g_end);
}

// Left and right alternate in dst, so frame 3 lands at positions 6 and 7.
void Fpu::copy_2_2i (float* dst, const float* src0, const float* src1, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [2 * i] = src0 [i];
        dst [2 * i + 1] = src1 [i];
    }
}

void Fpu::copy_2_2i_v (float* dst, const float* src0, const float* src1, int len, float g) noexcept
{
    run (len, GainCst { g }, [=] (int i, float v) { dst [2 * i] = src0 [i] * v; dst [2 * i + 1] = src1 [i] * v; });
}

void Fpu::copy_2_2i_vlr (float* dst, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst [2 * i] = src0 [i] * v; dst [2 * i + 1] = src1 [i] * v; });
}

void Fpu::copy_2_2i_vlrauto (float* dst, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        copy_2_2i_v (dst, src0, src1, len, g_beg);
    else
        copy_2_2i_vlr (dst, src0, src1, len, g_beg, g_end);
}

// dst needs 4 * len floats; the order of the source arguments sets the order of the channels
// inside a frame.
void Fpu::copy_4_4i (float* dst, const float* src0, const float* src1, const float* src2, const float* src3, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [4 * i] = src0 [i];
        dst [4 * i + 1] = src1 [i];
        dst [4 * i + 2] = src2 [i];
        dst [4 * i + 3] = src3 [i];
    }
}

// Writes slots 0 and 1 of each four-slot frame and leaves slots 2 and 3 as they were. A second
// call with dst + 2 can fill the other pair.
void Fpu::copy_2_4i2 (float* dst, const float* src0, const float* src1, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [4 * i] = src0 [i];
        dst [4 * i + 1] = src1 [i];
    }
}

// Writes one channel of an interleaved buffer and keeps the rest. The caller selects the channel
// by offsetting dst: with 3 channels and dst moved by 1, frame 2 goes to position 7 of the buffer.
void Fpu::copy_1_ni1 (float* dst, const float* src, int len, int nbr_chn) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [i * nbr_chn] = src [i];
    }
}

// De-interleaving

void Fpu::copy_2i_1 (float* dst, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        // The write position never passes the read position, so the sum may be stored over the
        // start of src itself.
        dst [i] = src [2 * i] + src [2 * i + 1];
    }
}

// Adds the pair before scaling, so a gain of 0.5 turns the sum into the average of the two
// channels.
void Fpu::copy_2i_1_v (float* dst, const float* src, int len, float g) noexcept
{
    run (len, GainCst { g }, [=] (int i, float v) { dst [i] = (src [2 * i] + src [2 * i + 1]) * v; });
}

void Fpu::copy_2i_1_vlr (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst [i] = (src [2 * i] + src [2 * i + 1]) * v; });
}

void Fpu::copy_2i_1_vlrauto (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        copy_2i_1_v (dst, src, len, g_beg);
    else
        copy_2i_1_vlr (dst, src, len, g_beg, g_end);
}

// Inverse of copy_2_2i: even positions go to dst0 and odd ones to dst1.
void Fpu::copy_2i_2 (float* dst0, float* dst1, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst0 [i] = src [2 * i];
        dst1 [i] = src [2 * i + 1];
    }
}

// One gain per frame applies to both halves of the pair, so the split channels keep their relative
// level.
void Fpu::copy_2i_2_v (float* dst0, float* dst1, const float* src, int len, float g) noexcept
{
    run (len, GainCst { g }, [=] (int i, float v) { dst0 [i] = src [2 * i] * v; dst1 [i] = src [2 * i + 1] * v; });
}

void Fpu::copy_2i_2_vlr (float* dst0, float* dst1, const float* src, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst0 [i] = src [2 * i] * v; dst1 [i] = src [2 * i + 1] * v; });
}

void Fpu::copy_2i_2_vlrauto (float* dst0, float* dst1, const float* src, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        copy_2i_2_v (dst0, dst1, src, len, g_beg);
    else
        copy_2i_2_vlr (dst0, dst1, src, len, g_beg, g_end);
}

// The four channels are summed at full level, so equal inputs of 0.5 produce 2.0. No gain forms
// accompany it, and the level must be set elsewhere.
void Fpu::copy_4i_1 (float* dst, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [i] = src [4 * i] + src [4 * i + 1] + src [4 * i + 2] + src [4 * i + 3];
    }
}

void Fpu::copy_4i_4 (float* dst0, float* dst1, float* dst2, float* dst3, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst0 [i] = src [4 * i];
        dst1 [i] = src [4 * i + 1];
        dst2 [i] = src [4 * i + 2];
        dst3 [i] = src [4 * i + 3];
    }
}

// Counterpart of copy_2_4i2: slots 2 and 3 of each frame are skipped, and passing src + 2 extracts
// them instead.
void Fpu::copy_4i2_2 (float* dst0, float* dst1, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst0 [i] = src [4 * i];
        dst1 [i] = src [4 * i + 1];
    }
}

// Reads one channel from frames of nbr_chn floats. As with copy_1_ni1, an offset on src chooses
// which channel it is.
void Fpu::copy_ni1_1 (float* dst, const float* src, int len, int nbr_chn) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [i] = src [i * nbr_chn];
    }
}

// Moves nbr_chn neighbouring channels between frames of different widths. With dst_stride 4,
// src_stride 2 and nbr_chn 2, frame 3 copies source positions 6 and 7 to 12 and 13. Destination
// slots beyond nbr_chn keep their values; if nbr_chn exceeded dst_stride, a frame would spill into
// the next one.
void Fpu::copy_nip_mip (float* dst, const float* src, int len, int dst_stride, int src_stride, int nbr_chn) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        for (int k = 0; k < nbr_chn; ++k)
        {
            dst [i * dst_stride + k] = src [i * src_stride + k];
        }
    }
}

// Mix 1 -> 1

void Fpu::mix_1_1 (float* dst, const float* src, int len) noexcept
{
    // dst is read as well as written, so it must already hold valid samples, for instance after
    // clear or an earlier copy.
    for (int i = 0; i < len; ++i)
    {
        dst [i] += src [i];
    }
}

// A zero gain returns without touching dst. Filling with zeros, as the copy form does, would erase
// what was mixed before.
void Fpu::mix_1_1_v (float* dst, const float* src, int len, float g) noexcept
{
    if (g == 1)
        mix_1_1 (dst, src, len);
    else if (g != 0)
        run (len, GainCst { g }, [=] (int i, float v) { dst [i] += src [i] * v; });
}

// Adds the source under a moving gain without changing the level of what dst already holds. From 0
// to 1 over 4 samples the last one is added at 0.75.
void Fpu::mix_1_1_vlr (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst [i] += src [i] * v; });
}

// With both ends at 0 this reaches the empty branch of mix_1_1_v, so a silent source costs no pass
// over the buffer.
void Fpu::mix_1_1_vlrauto (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        mix_1_1_v (dst, src, len, g_beg);
    else
        mix_1_1_vlr (dst, src, len, g_beg, g_end);
}

// Mix 1 -> 2

void Fpu::mix_1_2 (float* dst0, float* dst1, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        const float x = src [i];
        dst0 [i] += x;
        dst1 [i] += x;
    }
}

// The scaled sample is computed once and added to both outputs, so they receive exactly the same
// contribution.
void Fpu::mix_1_2_v (float* dst0, float* dst1, const float* src, int len, float g) noexcept
{
    if (g == 1)
        mix_1_2 (dst0, dst1, src, len);
    else if (g != 0)
        run (len, GainCst { g }, [=] (int i, float v) { const float x = src [i] * v; dst0 [i] += x; dst1 [i] += x; });
}

void Fpu::mix_1_2_vlr (float* dst0, float* dst1, const float* src, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { const float x = src [i] * v; dst0 [i] += x; dst1 [i] += x; });
}

void Fpu::mix_1_2_vlrauto (float* dst0, float* dst1, const float* src, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        mix_1_2_v (dst0, dst1, src, len, g_beg);
    else
        mix_1_2_vlr (dst0, dst1, src, len, g_beg, g_end);
}

// Mix 2 -> 1

void Fpu::mix_2_1 (float* dst, const float* src0, const float* src1, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        // The sources are summed before dst is added. Regrouping the terms could change the
        // rounding of the result.
        dst [i] += src0 [i] + src1 [i];
    }
}

// Treats the pair as one source with one gain; at zero neither source is read.
void Fpu::mix_2_1_v (float* dst, const float* src0, const float* src1, int len, float g) noexcept
{
    if (g == 1)
        mix_2_1 (dst, src0, src1, len);
    else if (g != 0)
        run (len, GainCst { g }, [=] (int i, float v) { dst [i] += (src0 [i] + src1 [i]) * v; });
}

void Fpu::mix_2_1_vlr (float* dst, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst [i] += (src0 [i] + src1 [i]) * v; });
}

void Fpu::mix_2_1_vlrauto (float* dst, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        mix_2_1_v (dst, src0, src1, len, g_beg);
    else
        mix_2_1_vlr (dst, src0, src1, len, g_beg, g_end);
}

// Mix 2 -> 2

void Fpu::mix_2_2 (float* dst0, float* dst1, const float* src0, const float* src1, int len) noexcept
{
    // Since both passes only add, dst0 and dst1 may be the same buffer, which then collects both
    // sources.
    mix_1_1 (dst0, src0, len);
    mix_1_1 (dst1, src1, len);
}

void Fpu::mix_2_2_v (float* dst0, float* dst1, const float* src0, const float* src1, int len, float g) noexcept
{
    mix_1_1_v (dst0, src0, len, g);
    mix_1_1_v (dst1, src1, len, g);
}

// The two channels share one ramp, so the gain moves identically for both.
void Fpu::mix_2_2_vlr (float* dst0, float* dst1, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst0 [i] += src0 [i] * v; dst1 [i] += src1 [i] * v; });
}

void Fpu::mix_2_2_vlrauto (float* dst0, float* dst1, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        mix_2_2_v (dst0, dst1, src0, src1, len, g_beg);
    else
        mix_2_2_vlr (dst0, dst1, src0, src1, len, g_beg, g_end);
}

// A side with gain 0 still adds a product for each frame, because the two gains are not tested
// separately.
void Fpu::mix_spread_1_2_v (float* dst_l, float* dst_r, const float* src, int len, float gl, float gr) noexcept
{
    run2 (len, GainCst { gl }, GainCst { gr }, [=] (int i, float vl, float vr) { const float x = src [i]; dst_l [i] += x * vl; dst_r [i] += x * vr; });
}

void Fpu::mix_spread_1_2_vlr (float* dst_l, float* dst_r, const float* src, int len, float gl_beg, float gr_beg, float gl_end, float gr_end) noexcept
{
    run2 (len, GainRamp (gl_beg, gl_end, len), GainRamp (gr_beg, gr_end, len),
          [=] (int i, float vl, float vr) { const float x = src [i]; dst_l [i] += x * vl; dst_r [i] += x * vr; });
}

// The ramp is chosen as soon as either side changes, as in the copy version; a steady side then
// adds with a step of 0.
void Fpu::mix_spread_1_2_vlrauto (float* dst_l, float* dst_r, const float* src, int len, float gl_beg, float gr_beg, float gl_end, float gr_end) noexcept
{
    if (gl_beg == gl_end && gr_beg == gr_end)
        mix_spread_1_2_v (dst_l, dst_r, src, len, gl_beg, gr_beg);
    else
        mix_spread_1_2_vlr (dst_l, dst_r, src, len, gl_beg, gr_beg, gl_end, gr_end);
}

// Adds the transformed stereo pair to the outputs. A matrix of zeros still runs the loop, as there
// is no early exit.
void Fpu::mix_mat_2_2_v (float* dst_l, float* dst_r, const float* src_l, const float* src_r, int len, const StereoLevel& m) noexcept
{
    mix_mat (dst_l, dst_r, src_l, src_r, len, MatCst (m));
}

void Fpu::mix_mat_2_2_vlr (float* dst_l, float* dst_r, const float* src_l, const float* src_r, int len, const StereoLevel& m_beg, const StereoLevel& m_end) noexcept
{
    mix_mat (dst_l, dst_r, src_l, src_r, len, MatRamp (m_beg, m_end, len));
}

// Compares the whole matrices, so a change in a single coefficient is enough to run the ramp.
void Fpu::mix_mat_2_2_vlrauto (float* dst_l, float* dst_r, const float* src_l, const float* src_r, int len, const StereoLevel& m_beg, const StereoLevel& m_end) noexcept
{
    if (m_beg == m_end)
        mix_mat_2_2_v (dst_l, dst_r, src_l, src_r, len, m_beg);
    else
        mix_mat_2_2_vlr (dst_l, dst_r, src_l, src_r, len, m_beg, m_end);
}

// Adds the same mono sample to both slots of a stereo frame. src is read once per slot, so it must
// not overlap dst.
void Fpu::mix_1_2i (float* dst, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [2 * i] += src [i];
        dst [2 * i + 1] += src [i];
    }
}

// Unlike mix_1_1_v, it has no exit for a zero gain and makes the full pass over dst.
void Fpu::mix_1_2i_v (float* dst, const float* src, int len, float g) noexcept
{
    run (len, GainCst { g }, [=] (int i, float v) { const float x = src [i] * v; dst [2 * i] += x; dst [2 * i + 1] += x; });
}

void Fpu::mix_1_2i_vlr (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { const float x = src [i] * v; dst [2 * i] += x; dst [2 * i + 1] += x; });
}

void Fpu::mix_1_2i_vlrauto (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        mix_1_2i_v (dst, src, len, g_beg);
    else
        mix_1_2i_vlr (dst, src, len, g_beg, g_end);
}

// Frame i touches positions 2 * i and 2 * i + 1, so dst must hold 2 * len valid floats beforehand.
void Fpu::mix_2_2i (float* dst, const float* src0, const float* src1, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [2 * i] += src0 [i];
        dst [2 * i + 1] += src1 [i];
    }
}

void Fpu::mix_2_2i_v (float* dst, const float* src0, const float* src1, int len, float g) noexcept
{
    run (len, GainCst { g }, [=] (int i, float v) { dst [2 * i] += src0 [i] * v; dst [2 * i + 1] += src1 [i] * v; });
}

void Fpu::mix_2_2i_vlr (float* dst, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst [2 * i] += src0 [i] * v; dst [2 * i + 1] += src1 [i] * v; });
}

// Equal ends skip the repeated addition of the step, but zero and unity gains still run the
// multiplying loop.
void Fpu::mix_2_2i_vlrauto (float* dst, const float* src0, const float* src1, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        mix_2_2i_v (dst, src0, src1, len, g_beg);
    else
        mix_2_2i_vlr (dst, src0, src1, len, g_beg, g_end);
}

// Folds a stereo frame to mono at full level: a frame of 0.5 and 0.25 adds 0.75 to dst.
void Fpu::mix_2i_1 (float* dst, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [i] += src [2 * i] + src [2 * i + 1];
    }
}

void Fpu::mix_2i_1_v (float* dst, const float* src, int len, float g) noexcept
{
    run (len, GainCst { g }, [=] (int i, float v) { dst [i] += (src [2 * i] + src [2 * i + 1]) * v; });
}

// The ramp advances once per frame and not once per float, so both halves of a pair are weighted
// alike.
void Fpu::mix_2i_1_vlr (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst [i] += (src [2 * i] + src [2 * i + 1]) * v; });
}

void Fpu::mix_2i_1_vlrauto (float* dst, const float* src, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        mix_2i_1_v (dst, src, len, g_beg);
    else
        mix_2i_1_vlr (dst, src, len, g_beg, g_end);
}

// Adds even positions to dst0 and odd ones to dst1, so several interleaved sources can be gathered
// into planar buffers.
void Fpu::mix_2i_2 (float* dst0, float* dst1, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst0 [i] += src [2 * i];
        dst1 [i] += src [2 * i + 1];
    }
}

void Fpu::mix_2i_2_v (float* dst0, float* dst1, const float* src, int len, float g) noexcept
{
    run (len, GainCst { g }, [=] (int i, float v) { dst0 [i] += src [2 * i] * v; dst1 [i] += src [2 * i + 1] * v; });
}

void Fpu::mix_2i_2_vlr (float* dst0, float* dst1, const float* src, int len, float g_beg, float g_end) noexcept
{
    run (len, GainRamp (g_beg, g_end, len), [=] (int i, float v) { dst0 [i] += src [2 * i] * v; dst1 [i] += src [2 * i + 1] * v; });
}

void Fpu::mix_2i_2_vlrauto (float* dst0, float* dst1, const float* src, int len, float g_beg, float g_end) noexcept
{
    if (g_beg == g_end)
        mix_2i_2_v (dst0, dst1, src, len, g_beg);
    else
        mix_2i_2_vlr (dst0, dst1, src, len, g_beg, g_end);
}

// Adds one channel out of frames of nbr_chn floats: with 6 channels, frame 2 reads src [12]. An
// offset on src selects another channel.
void Fpu::mix_ni1_1 (float* dst, const float* src, int len, int nbr_chn) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [i] += src [i * nbr_chn];
    }
}

// Products

void Fpu::mult_1_1 (float* dst, const float* src0, const float* src1, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [i] = src0 [i] * src1 [i];
    }
}

// Applies src as a gain curve with one factor per sample, overwriting data. If src is data itself,
// the samples are squared.
void Fpu::mult_ip_1_1 (float* data, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        data [i] *= src [i];
    }
}

// src is read again for the second channel, so it must not be data0: data1 would then be
// multiplied by the product just stored, not by the original factor.
void Fpu::mult_ip_1_2 (float* data0, float* data1, const float* src, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        data0 [i] *= src [i];
        data1 [i] *= src [i];
    }
}

// Each channel has its own factors, so this fits pairs with independent gain curves.
void Fpu::mult_ip_2_2 (float* data0, float* data1, const float* src0, const float* src1, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        data0 [i] *= src0 [i];
        data1 [i] *= src1 [i];
    }
}

// Clear and fill

void Fpu::clear (float* data, int len) noexcept
{
    fill (data, len, 0);
}

// skip is the number of floats to preserve after the nbr_chn cleared ones in each frame. With
// nbr_chn 2, skip 2 and len 3, positions 0, 1, 4, 5, 8 and 9 become zero.
void Fpu::clear_nim (float* data, int len, int nbr_chn, int skip) noexcept
{
    // Without a gap the frames touch each other, so one fill over len * nbr_chn floats has the
    // same effect as the loop below.
    if (skip == 0)
    {
        fill (data, len * nbr_chn, 0);
        return;
    }
    const int stride = nbr_chn + skip;
    for (int i = 0; i < len; ++i)
    {
        fill (data + i * stride, nbr_chn, 0);
    }
}

// Also serves the zero-gain branches above, which rely on it to overwrite old contents without
// reading them.
void Fpu::fill (float* data, int len, float v) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        data [i] = v;
    }
}

// Stores the ramp itself instead of using it as a factor: 0 to 8 over 4 samples writes 0, 2, 4 and
// 6. The buffer can then act as a gain curve for the product functions.
void Fpu::fill_lr (float* data, int len, float v_beg, float v_end) noexcept
{
    run (len, GainRamp (v_beg, v_end, len), [=] (int i, float v) { data [i] = v; });
}

void Fpu::fill_lrauto (float* data, int len, float v_beg, float v_end) noexcept
{
    if (v_beg == v_end)
        fill (data, len, v_beg);
    else
        fill_lr (data, len, v_beg, v_end);
}

// Constants and sums

void Fpu::add_cst_1_1 (float* data, int len, float c) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        data [i] += c;
    }
}

// Two independent passes, so passing the same buffer twice would add c twice.
void Fpu::add_cst_1_2 (float* data0, float* data1, int len, float c) noexcept
{
    add_cst_1_1 (data0, len, c);
    add_cst_1_1 (data1, len, c);
}

// Multiplies first and adds afterwards: mul 2 and add -1 map 0..1 onto -1..1, so 0.75 becomes 0.5.
void Fpu::linop_cst_1_1 (float* dst, const float* src, int len, float mul, float add) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        dst [i] = src [i] * mul + add;
    }
}

void Fpu::linop_cst_ip_1 (float* data, int len, float mul, float add) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        data [i] = data [i] * mul + add;
    }
}

// Both samples are saved first, because the difference needs the value of data0 that the sum
// overwrites. The pair 3, 1 becomes 4, 2; a second call gives 6, 2, so halving then restores the
// input.
void Fpu::add_sub_ip_2_2 (float* data0, float* data1, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        const float a = data0 [i];
        const float b = data1 [i];
        data0 [i] = a + b;
        data1 [i] = a - b;
    }
}

// Sums the squares of nbr_src planar sources for each frame and takes no square root: samples 3
// and 4 with init 0 give 25. With no sources dst is filled with init, and a positive init keeps
// the result above zero during silence.
void Fpu::sum_square_n_1 (float* dst, const float* const* src_arr, int len, int nbr_src, float init) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        float acc = init;
        for (int k = 0; k < nbr_src; ++k)
        {
            const float x = src_arr [k] [i];
            acc += x * x;
        }
        // Written after the frame's sources have been read, so dst may be one of the source
        // buffers.
        dst [i] = acc;
    }
}

// The gain also scales init, not just the squares: samples 3 and 4 with init 1 and gain 0.5 give
// 26 * 0.5 = 13. A gain of 1 / nbr_src with init 0 yields the mean square.
void Fpu::sum_square_n_1_v (float* dst, const float* const* src_arr, int len, int nbr_src, float init, float gain) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        float acc = init;
        for (int k = 0; k < nbr_src; ++k)
        {
            const float x = src_arr [k] [i];
            acc += x * x;
        }
        dst [i] = acc * gain;
    }
}

} // namespace mix
} // namespace dsp
} // namespace vad
