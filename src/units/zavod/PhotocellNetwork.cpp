/*
 * Runs the network sample by sample: the drive feeds the lamp filter, the lamp feeds the photocell
 * filter, and the photocell's resistance sets the coefficients of the sections that the audio
 * passes through. The rate must be set before reset reads it, and reset must come before
 * process_sample because the stage constants start at zero. reset leaves the signal states alone
 * and clear leaves the coefficients alone, so a full restart needs both.
 */
#include "units/zavod/PhotocellNetwork.h"

#include <algorithm>

namespace vad::pi::zavod
{

namespace
{
constexpr float kPhotocellC1 = 1e-6f;
constexpr float kPhotocellR1 = 4700.0f;
constexpr float kPhotocellBeta = 0.9933775f; // 150 / 151
} // namespace

void PhotocellRate::set_sample_freq(float fs) noexcept
{
    ts = 1.0f / fs;
    c_lamp = ts / (0.012f + ts);
    // This is the 2 / Ts of the bilinear transform; retune turns capacitances into discrete-time
    // terms with it.
    k = 2.0f * fs;
    kc = kPhotocellC1 * k;
    kb = -kPhotocellBeta * k;
}

PhotocellNetwork::PhotocellNetwork() noexcept
{
    const float caps[4] = { 1.5e-8f, 2.2e-7f, 4.7e-10f, 4.7e-9f };
    for (int i = 0; i < 4; ++i)
        stage_arr[i].c = caps[i];
}

void PhotocellNetwork::reset(const PhotocellRate& rate) noexcept
{
    tau = 0.045f;
    pa = rate.ts / (0.045f + rate.ts);
    // A constant lamp settles the cell at pa / (1 - pb), half the lamp value, so a lamp of 0..1
    // gives a cell of 0..0.5.
    pb = 1.0f - 2.0f * pa;
    for (PhotocellStage& st : stage_arr)
    {
        st.alpha = rate.kc / (st.c + kPhotocellC1);
        st.n3 = rate.k * kPhotocellR1 * st.c;
        st.p = st.c / kPhotocellC1 + 1.0f;
        st.q = kPhotocellC1 / st.c + 1.0f;
        st.m = st.p * -kPhotocellBeta;
    }
}

void PhotocellNetwork::clear() noexcept
{
    lamp = 0.0f;
    cell = 0.0f;
    fb = 0.0f;
    for (PhotocellStage& st : stage_arr)
    {
        for (PhotocellSection* s : { &st.s0, &st.s1, &st.s2, &st.s3 })
            s->x1 = s->y1 = 0.0f;
        st.k_prev = 0.0f;
    }
}

float PhotocellNetwork::saturate(float w) noexcept
{
    // The clip bounds the curve and keeps a + 1 at 1 or more. Zero maps to zero: w = 0 gives a =
    // 7.5, and 6.617647 * 0.13333334 = 0.88235295 cancels the offset.
    const float a = std::min(std::max(7.5f * (w + 1.0f), 0.0f), 15.0f);
    return (a - 1.0f + 1.0f / (a + 1.0f)) * 0.13333334f - 0.88235295f;
}

float PhotocellNetwork::resistance(float s) noexcept
{
    const float r = 5.0601382f * s;
    return (((-483.794f * r + 7939.76f) * r - 17615.6f) * r + 128782.0f) /
           (((1.82899f * r + 2.12768f) * r + 1.21012f) * r + 0.257557f);
}

float PhotocellNetwork::time_constant(float s) noexcept
{
    // The cell reacts faster when lit: about 45 ms at s = 0, about 10.6 ms at s = 0.5.
    const float z = -2.8903718f * s;
    return ((0.0036670098f * z + 0.019365031f) * z + 0.044099417f) * z + 0.044954687f;
}

const PhotocellSection& PhotocellNetwork::use_section(int st, int sec) const noexcept
{
    const PhotocellStage& s = stage_arr[st & 3];
    switch (sec & 3)
    {
    case 0: return s.s0;
    case 1: return s.s1;
    case 2: return s.s2;
    default: return s.s3;
    }
}

void PhotocellNetwork::retune(float r, const PhotocellRate& rate) noexcept
{
    const float rt = r + 4700.0f;
    const float e_all = (rt + 4700.0f) * rate.k;
    const float v_all = rate.kb * rt;
    const float h_all = -4668.8745f / rt;
    const float u = rate.kc * rt;
    for (PhotocellStage& st : stage_arr)
    {
        const float e = e_all * st.c;
        const float v = st.c * v_all;
        const float g = st.alpha * e;
        const float h = g * h_all;
        // s0 and s3 share this denominator, hence the same a1; s2 and s1 each need their own.
        float n = 1.0f / (e + st.p);
        st.s0.b0 = (v + st.m) * n;
        st.s0.b1 = (st.m - v) * n;
        st.s0.a1 = (st.p - e) * n;
        st.s3.b0 = (st.n3 + 1.0f) * n;
        st.s3.b1 = (1.0f - st.n3) * n;
        st.s3.a1 = (st.p - e) * n;
        n = 1.0f / (g + 1.0f);
        st.s2.b0 = h * n;
        st.s2.b1 = -h * n;
        st.s2.a1 = (1.0f - g) * n;
        n = 1.0f / (u + st.q);
        st.s1.b0 = (u + 1.0f) * n;
        st.s1.b1 = (1.0f - u) * n;
        st.s1.a1 = (st.q - u) * n;
    }
}

float PhotocellNetwork::process_sample(float x, float drive, float fdbk, int j, const PhotocellRate& rate) noexcept
{
    lamp += (drive - lamp) * rate.c_lamp;
    // The cell moves with the previous sample's pa and pb; its new state then sets those for the
    // next sample.
    cell = cell * pb + lamp * pa;
    tau = time_constant(cell);
    pa = rate.ts / (tau + rate.ts);
    pb = 1.0f - 2.0f * pa;
    const float r = resistance(cell);
    if ((j & 3) == 0)
        retune(r, rate);
    const float gl = 25.0f / r;
    float q = saturate(x + fb);
    for (PhotocellStage& st : stage_arr)
    {
        const float y2 = st.s2.process(q);
        // k_prev is still last sample's s1 output, which lets s0 and s1 feed each other without
        // solving a loop.
        const float y0 = st.s0.process(q + st.k_prev * gl);
        st.k_prev = st.s1.process(y0 + y2);
        const float y3 = st.s3.process(q);
        q = saturate(y3 + st.k_prev);
    }
    fb = stage_arr[3].k_prev * fdbk;
    return q;
}

} // namespace vad::pi::zavod
