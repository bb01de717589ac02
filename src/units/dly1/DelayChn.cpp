#include "units/dly1/DelayChn.h"

#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vad::pi::dly1
{

namespace delay_chn_detail
{
constexpr double pi = 3.14159265358979323846;

// 2^v as 2^floor(v) (1 + f (2/3 + f / 3)), exact at integers. The power of two is built from
// its bits (the product is then exact, as ldexp's is) where the exponent is a normal one.
inline float pow2_approx(float v) noexcept
{
    const float fl = std::floor(v);
    const float f = v - fl;
    const float m = 1.0f + f * (0.6666667f + f * 0.33333334f);
    if (!(fl >= -126.0f && fl <= 127.0f))
        return std::ldexp(m, int(fl));
    const uint32_t bits = uint32_t(int(fl) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return m * scale;
}
} // namespace delay_chn_detail

void DelayChn::init(dsp::rspl::InterpolatorInterface& interp, float* buf)
{
    buf_fb = buf;
    dly_line.set_interpolator(interp);
    dly_line.set_max_delay_time(max_time);
    setup_reader();
    update_max_chunk();
}

void DelayChn::setup_reader()
{
    reader = dsp::dly::DelayLineReader();
    reader.set_delay_line(dly_line);
    reader.set_tmp_buf(buf_fb, buf_len);
    reader.set_resampling_range(-4.0, 4.0);
    reader.set_crossfade(xfade_len, nullptr);
}

void DelayChn::set_sample_freq(double fs)
{
    sample_freq = fs;
    tan_memo = {};
    filter_x = std::numeric_limits<float>::quiet_NaN();
    dly_line.set_sample_freq(fs, 0);
    update_max_chunk();
}

DelayToneBand DelayChn::compute_band(float x, double fs)
{
    const float c = (x * x * x * x + 1.0f) * x * 0.5f;
    const float h = 0.48f * float(fs);
    float lo = 5.0f;
    float hi = h;
    if (c < -0.1f)
        hi = 20.0f * delay_chn_detail::pow2_approx(((c + 1.0f) / 0.9f) * 10.0f);
    else if (c < 0.0f)
        hi = (h - 20480.0f) * ((c + 0.1f) / 0.1f) + 20480.0f;
    else if (c < 0.1f)
        lo = (c / 0.1f) * 15.0f + 5.0f;
    else
        lo = 20.0f * delay_chn_detail::pow2_approx(((c - 0.1f) / 0.9f) * 10.0f);
    // At low rates the map's fixed edges (20480 Hz) pass the high limit.
    hi = std::min(hi, h);
    lo = std::min(lo, hi);
    return { lo, hi };
}

void DelayChn::set_filter(float x)
{
    if (!(x == x))
        x = 0.0f;
    x = std::min(std::max(x, -1.0f), 1.0f);
    // The same value gives the same design (events often resend a value or move its group).
    if (x == filter_x)
        return;
    filter_x = x;
    const DelayToneBand band = compute_band(x, sample_freq);
    freq_lo = band.lo;
    freq_hi = band.hi;
    const double tc = tan_of_freq(2, std::sqrt(freq_lo * freq_hi));
    const float a = float(tan_of_freq(0, freq_lo) / tc);
    const float b = float(tan_of_freq(1, freq_hi) / tc);
    const float d2 = 1.0f / (a * b);
    const float d1 = (a + b) * d2;
    const float u = 1.0f / a;
    const float m = float(std::sqrt(freq_lo * freq_hi) / sample_freq);
    const float k = scheme::prewarp_cot(m);
    const float k2d2 = k * k * d2;
    const float r = scheme::rcp_refined(k * d1 + (k2d2 + 1.0f));
    filter.b0 = k * u * r;
    filter.b1 = 0.0f;
    filter.b2 = -k * u * r;
    filter.a1 = 2.0f * (1.0f - k2d2) * r;
    filter.a2 = ((k2d2 + 1.0f) - k * d1) * r;
}

double DelayChn::tan_of_freq(int slot, double f)
{
    TanMemo& m = tan_memo[size_t(slot)];
    if (f != m.freq)
    {
        m.freq = f;
        m.val = std::tan((delay_chn_detail::pi / sample_freq) * f);
    }
    return m.val;
}

void DelayChn::copy_filter_design(const DelayChn& other)
{
    filter.b0 = other.filter.b0;
    filter.b1 = other.filter.b1;
    filter.b2 = other.filter.b2;
    filter.a1 = other.filter.a1;
    filter.a2 = other.filter.a2;
    freq_lo = other.freq_lo;
    freq_hi = other.freq_hi;
    filter_x = other.filter_x;
    tan_memo = other.tan_memo;
}

void DelayChn::set_delay_time(double t)
{
    const double t_lim = std::min(std::max(t, dly_line.get_min_delay_time()), dly_line.get_max_delay_time());
    // The reader already runs to (or waits for, or sits at) this time: asking again would start
    // a cross-fade of the line with itself, and a real change after it would wait for its end.
    if (t_lim == dly_time && dly_time_sent)
        return;
    dly_time_sent = true;
    if (!reader.is_in_transition())
        dly_min_active = reader.get_delay_time();
    dly_time = t_lim;
    dly_min_active = std::min(dly_min_active, dly_time);
    // Transition length 0: always a cross-fade (of the reader's 256 samples), never a glide.
    reader.set_delay_time(dly_time, 0);
    update_max_chunk();
}

void DelayChn::update_max_chunk()
{
    double t = dly_time;
    if (reader.is_in_transition())
        t = std::min({ t, dly_min_active, reader.get_delay_time() });
    else
        dly_min_active = reader.get_delay_time();
    const int est = dly_line.estimate_max_one_shot_proc_w_feedback(t);
    max_chunk = std::max(1, std::min(buf_len, est));
}

void DelayChn::read(float* dst, int n)
{
    reader.read_data(dst, n, 0);
    filter.process_block(dst, dst, n);
    update_max_chunk();
}

void DelayChn::read_pair(DelayChn& a, float* dst_a, DelayChn& b, float* dst_b, int n)
{
    a.reader.read_data(dst_a, n, 0);
    b.reader.read_data(dst_b, n, 0);
    dsp::iir::Biquad::process_block_dual(a.filter, dst_a, dst_a, b.filter, dst_b, dst_b, n);
    a.update_max_chunk();
    b.update_max_chunk();
}

void DelayChn::clear_buffers()
{
    dly_line.clear_buffers();
    // A fresh reader at the last requested time, with no cross-fade running or pending.
    setup_reader();
    reader.set_crossfade(0, nullptr);
    reader.set_delay_time(dly_time, 0);
    reader.set_crossfade(xfade_len, nullptr);
    dly_time_sent = true;
    dly_min_active = dly_time;
    filter.clear_buffers();
    update_max_chunk();
}

} // namespace vad::pi::dly1
