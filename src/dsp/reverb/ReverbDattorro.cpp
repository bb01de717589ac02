#include "dsp/reverb/ReverbDattorro.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace vad::dsp::spat
{

namespace
{

// The published plate lengths at 29761 Hz, in seconds.
// Per branch: first all-pass, first delay, second all-pass, second delay.
constexpr double dly_tnk_arr[2][4] = {
    {0.022579886, 0.149625346, 0.060481839, 0.124995798},
    {0.030509727, 0.141695514, 0.089244314, 0.106280029},
};
// Per output channel: taps t0..t6.
constexpr double tap_dly_arr[2][ReverbDattorro::NBR_TAPS] = {
    {0.008937872, 0.099929437, 0.064278752, 0.067067638, 0.066866033, 0.006283391, 0.035818689},
    {0.011861160, 0.121870905, 0.041262053, 0.089815527, 0.070931755, 0.011256342, 0.004065724},
};
// Output diffusers.
constexpr double dly_diff_arr[ReverbDattorro::NBR_DIFF] = {0.004771345, 0.0035953093, 0.012734788, 0.009307483};
constexpr float diff_coef_arr[ReverbDattorro::NBR_DIFF] = {0.7f, 0.7f, 0.5f, 0.5f};

// Generator seeds.
constexpr uint64_t seed_0 = 0x0123456789ABCDEFull;
constexpr uint64_t seed_1 = 0xB50A4F93E82D71C6ull;

// Branch B's second delay is shorter by the cross-feed ring's read distance.
constexpr int xfeed_dist = 64;

inline uint64_t rotl(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

int round_int(double x)
{
    return int(std::lround(x));
}

} // namespace

ReverbDattorro::ReverbDattorro()
{
    set_sample_freq(44100);
}

uint64_t ReverbDattorro::gen_rnd()
{
    // xoroshiro128+
    const uint64_t s0 = _rnd_s0;
    uint64_t s1 = _rnd_s1;
    const uint64_t out = s0 + s1;
    s1 ^= s0;
    _rnd_s0 = rotl(s0, 24) ^ s1 ^ (s1 << 16);
    _rnd_s1 = rotl(s1, 37);
    return out;
}

void ReverbDattorro::set_sample_freq(double fs)
{
    _fs = float(fs);
    _inv_fs = float(1 / fs);
    _len_30ms = float(0.03 * fs);
    _min_mod_dly = float(0.001 * fs);
    _depth_rnd = float(0.005 * fs);
    // Freeze smoothing of about 10 ms, and its step over every sub-block length.
    _freeze_coef = float(std::min(1.0, 1 / (0.01 * fs + 0.501)));
    for (int m = 0; m <= MAX_CHUNK; ++m)
    {
        _freeze_step_arr[size_t(m)] = float(1 - std::pow(1 - double(_freeze_coef), m));
    }
    const int seg_len = std::max(round_int(fs), 1);
    for (int c = 0; c < 2; ++c)
    {
        Channel &chn = _chn_arr[size_t(c)];
        for (int k = 0; k < NBR_DIFF; ++k)
        {
            const double len = dly_diff_arr[k] * fs;
            chn.diff_arr[size_t(k)].set_max_len(int(std::ceil(len)) + 64);
            chn.diff_arr[size_t(k)].set_delay(round_int(len * 64));
        }
        for (int a = 0; a < 2; ++a)
        {
            ModDlyState &st = chn.mod_arr[size_t(a)];
            const double nominal = dly_tnk_arr[c][2 * a] * fs;
            st.dly_nominal = float(nominal);
            st.dly_max = int(std::ceil(4 * nominal + 0.035 * fs));
            st.rnd_len = seg_len;
            st.rnd_step = 0;
            st.rnd_val = 0;
            DelayAllPass<float, 6> &apf = (a == 0) ? chn.line.use_apf() : chn.apf2;
            apf.set_max_len(st.dly_max + 64);
        }
        chn.dly1_nominal = float(dly_tnk_arr[c][1] * fs);
        chn.dly2_nominal = float(dly_tnk_arr[c][3] * fs);
        // Room sizes up to 4 fit.
        chn.line.use_delay().set_max_len(int(std::ceil(4 * chn.dly1_nominal)));
        chn.dly2.set_max_len(int(std::ceil(4 * chn.dly2_nominal)));
        for (int k = 0; k < NBR_TAPS; ++k)
        {
            chn.tap_arr[size_t(k)] = round_int(tap_dly_arr[c][k] * fs);
        }
        const int shortest = *std::min_element(chn.tap_arr.begin(), chn.tap_arr.end());
        _min_tap = (c == 0) ? shortest : std::min(_min_tap, shortest);
    }
    apply_room_size();
    set_diffusion_out(_diff_out);
    set_diffusion_tank(_diff_tank);
    flush_tank();
    restart_modulation();
}

void ReverbDattorro::restart_modulation()
{
    // Saw phases and random positions (quarters of a segment) of A1, A2, B1, B2.
    const float saw_init[2][2] = {{-1.0f, -0.5f}, {0.0f, 0.5f}};
    for (int c = 0; c < 2; ++c)
    {
        for (int a = 0; a < 2; ++a)
        {
            ModDlyState &st = _chn_arr[size_t(c)].mod_arr[size_t(a)];
            st.saw_phase = saw_init[c][a];
            st.rnd_pos = (st.rnd_len * (2 * c + a)) / 4;
        }
    }
    _freeze_cur = _freeze_tgt;
    _rnd_s0 = seed_0;
    _rnd_s1 = seed_1;
}

void ReverbDattorro::reset_modulation()
{
    restart_modulation();
    for (Channel &chn : _chn_arr)
    {
        for (ModDlyState &st : chn.mod_arr)
        {
            st.rnd_step = 0;
            st.rnd_val = 0;
        }
    }
}

void ReverbDattorro::set_pitch(float cents, bool multi)
{
    // Octaves per modulated all-pass; the read-speed ratio p is 2^h by a quadratic that is exact
    // at whole octaves.
    const double h = double(cents) / 1200 / (multi ? 4 : 1);
    const double n = std::floor(h);
    const double f = h - n;
    const double p = ((f / 3 + 2.0 / 3) * f + 1) * std::exp2(n);
    double g = (p - 1) * double(_fs) * -0.5;
    double k = 1;
    const double e = double(_len_30ms);
    if (std::fabs(g) > e)
    {
        // A deeper saw would not fit: a faster, shallower one gives the same read speed.
        k = std::fabs(g) / e;
        g = std::copysign(e, g);
    }
    _depth_saw = float(g);
    _pitch_speed = float(k);
    const float w = float(2 * k / double(_fs));
    for (int c = 0; c < 2; ++c)
    {
        for (int a = 0; a < 2; ++a)
        {
            const bool moving = multi || (c == 1 && a == 1);
            _chn_arr[size_t(c)].mod_arr[size_t(a)].saw_step = moving ? w : 0.0f;
        }
    }
}

void ReverbDattorro::set_room_size(float size)
{
    _size = std::clamp(size, 0.0f, 4.0f);
    apply_room_size();
}

void ReverbDattorro::apply_room_size()
{
    for (int c = 0; c < 2; ++c)
    {
        Channel &chn = _chn_arr[size_t(c)];
        chn.line.use_delay().set_delay(round_int(double(chn.dly1_nominal) * _size));
        int dly2 = round_int(double(chn.dly2_nominal) * _size);
        if (c == 1)
        {
            dly2 = std::max(dly2 - xfeed_dist, 0);
        }
        chn.dly2.set_delay(dly2);
        for (int a = 0; a < 2; ++a)
        {
            ModDlyState &st = chn.mod_arr[size_t(a)];
            st.dly_base = st.dly_nominal * _size;
            const int q = round_int(double(st.dly_base) * 64);
            ((a == 0) ? chn.line.use_apf() : chn.apf2).set_delay(q);
            // Until the first sub-block, the centre (never below 4 samples, so a sub-block fits).
            const int floor = std::max(int(std::ceil(_min_mod_dly * 64)), 4 * 64);
            chn.dly_buf_arr[size_t(a)].fill(std::clamp(q, floor, std::max(st.dly_max * 64, floor)));
        }
    }
    _last_chunk = MAX_CHUNK;
}

void ReverbDattorro::set_diffusion_out(float amount)
{
    _diff_out = amount;
    for (Channel &chn : _chn_arr)
    {
        for (int k = 0; k < NBR_DIFF; ++k)
        {
            chn.diff_arr[size_t(k)].set_coef(diff_coef_arr[k] * amount);
        }
    }
}

void ReverbDattorro::set_diffusion_tank(float amount)
{
    _diff_tank = amount;
    for (Channel &chn : _chn_arr)
    {
        chn.line.use_apf().set_coef(-0.75f * amount);
        chn.apf2.set_coef(0.625f * amount);
    }
}

void ReverbDattorro::set_mod_saw_step(float step)
{
    for (Channel &chn : _chn_arr)
    {
        for (ModDlyState &st : chn.mod_arr)
        {
            st.saw_step = step;
        }
    }
}

void ReverbDattorro::set_filter_out(const FilterSpec &spec)
{
    for (Channel &chn : _chn_arr)
    {
        chn.flt_out.set_coefs(spec.g0, spec.g1, spec.g2, spec.m0, spec.m1, spec.m2);
    }
}

void ReverbDattorro::set_filter_tank(const FilterSpec &spec)
{
    for (Channel &chn : _chn_arr)
    {
        chn.line.use_filter().set_coefs(spec.g0, spec.g1, spec.g2, spec.m0, spec.m1, spec.m2);
    }
}

void ReverbDattorro::compute_filter_coef(FilterSpec &spec) const
{
    const double pi = 3.14159265358979323846;
    const double fs = _fs;
    const double t_lo = std::tan(pi * spec.f_lo / fs);
    const double t_hi = std::tan(pi * spec.f_hi / fs);
    const double w = std::sqrt(t_lo * t_hi);
    const double a = w / t_lo;
    const double b = w / t_hi;
    const bool band_pass = (spec.f_hi >= spec.f_lo);
    const double c0 = band_pass ? 0 : a * b;
    const double p = band_pass ? a : 2 * a;
    const double q = band_pass ? 0 : 1;
    const double h = 1 / std::sqrt(a * b);
    const double k = (a + b) * h;
    const double theta = std::atan(w) * h;

    const float s1 = std::sin(float(theta));
    const float s2 = std::sin(float(2 * theta));
    const float r = float(k) * s2;
    const float t = 1 / (2 + r);
    const float u = 2 * s1 * s1;
    spec.g0 = s2 * t;
    spec.g1 = -(u + r) * t;
    spec.g2 = u * t;
    spec.m0 = float(c0);
    spec.m1 = float(h * p - k * c0);
    spec.m2 = float(q - c0);
}

void ReverbDattorro::process_modulation_block(int *dly_arr, ModDlyState &st, int nbr_spl)
{
    const float lo = _min_mod_dly;
    const float hi = float(st.dly_max);
    for (int i = 0; i < nbr_spl; ++i)
    {
        const float d = st.dly_base + _depth_saw * st.saw_phase + _depth_rnd * st.rnd_val;
        // The limited delay is positive, so adding 0.5 and truncating rounds it.
        dly_arr[i] = int(std::clamp(d, lo, hi) * 64 + 0.5f);
        st.saw_phase += st.saw_step;
        if (st.saw_phase >= 1)
        {
            st.saw_phase -= 2;
        }
        st.rnd_val += st.rnd_step;
        ++st.rnd_pos;
        if (st.rnd_pos >= st.rnd_len)
        {
            // A new segment glides to a random target in [-1, 1). The top 53 bits give an
            // exact double in [0, 1) (the 64-bit output times 2^-64 could round up to 1).
            const double r = double(gen_rnd() >> 11) * (1.0 / 9007199254740992.0);
            st.rnd_pos = 0;
            st.rnd_step = float((2 * r - 1 - st.rnd_val) / st.rnd_len);
        }
    }
}

void ReverbDattorro::flush_tank()
{
    for (Channel &chn : _chn_arr)
    {
        for (auto &d : chn.diff_arr)
        {
            d.clear_buffers();
        }
        chn.flt_out.clear_buffers();
        chn.line.clear_buffers();
        chn.apf2.clear_buffers();
        chn.dly2.clear_buffers();
    }
    _xfeed.fill(0);
    _xfeed_pos = 0;
}

void ReverbDattorro::apply_decay(float *buf, float decay, int nbr_spl)
{
    if (decay == 1)
    {
        return;
    }
    if (decay == 0)
    {
        std::fill(buf, buf + nbr_spl, 0.0f);
        return;
    }
    for (int i = 0; i < nbr_spl; ++i)
    {
        buf[i] *= decay;
    }
}

void ReverbDattorro::run_branch(Channel &chn, float *buf, float decay, int nbr_spl)
{
    const int *dly1 = chn.dly_buf_arr[0].data();
    chn.line.process_block_var_dly(buf, buf, &dly1, nbr_spl);
    apply_decay(buf, decay, nbr_spl);
    chn.apf2.process_block_var_dly(buf, buf, chn.dly_buf_arr[1].data(), nbr_spl);
    chn.dly2.process_block(buf, nbr_spl);
    apply_decay(buf, decay, nbr_spl);
}

int ReverbDattorro::prepare_sub_block(int nbr_left)
{
    // An all-pass reads a sub-block's delayed samples before it writes the sub-block, so sample
    // i must lie at least i + 4 samples back (the interpolation reaches one sample forward).
    // Pitch shifts shorten the delays within a sub-block and the saw jumps at its wrap, so the
    // delays ahead decide the length, not the last one used.
    const int len = std::min(MAX_CHUNK, nbr_left);
    std::array<ModDlyState, 4> saved;
    for (int k = 0; k < 4; ++k)
    {
        saved[size_t(k)] = _chn_arr[size_t(k >> 1)].mod_arr[size_t(k & 1)];
    }
    const uint64_t s0 = _rnd_s0;
    const uint64_t s1 = _rnd_s1;
    run_modulation(len);
    int m = len;
    for (int i = 0; i < len && m == len; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            if ((_chn_arr[size_t(k >> 1)].dly_buf_arr[size_t(k & 1)][size_t(i)] >> 6) < i + 4)
            {
                m = i;
                break;
            }
        }
    }
    // Below 4 samples (rates under 4 kHz) one sample at a time still reads only the past.
    m = std::max(m, 1);
    if (m < len)
    {
        // Same delays for the first m samples; the states advance by exactly m.
        _rnd_s0 = s0;
        _rnd_s1 = s1;
        for (int k = 0; k < 4; ++k)
        {
            _chn_arr[size_t(k >> 1)].mod_arr[size_t(k & 1)] = saved[size_t(k)];
        }
        run_modulation(m);
    }
    return m;
}

void ReverbDattorro::run_modulation(int nbr_spl)
{
    // The four modulations are independent but for the generator, which a random segment end
    // draws from. Their segments are staggered by a quarter of a second, so a sub-block holds at
    // most one end and the four lanes can run side by side; otherwise they run one by one, in
    // the generator's order.
    ModDlyState *st_arr[4];
    int *dst_arr[4];
    int wrap_lane = -1;
    int wrap_at = 0;
    bool lanes_ok = true;
    for (int k = 0; k < 4; ++k)
    {
        Channel &chn = _chn_arr[size_t(k >> 1)];
        ModDlyState &st = chn.mod_arr[size_t(k & 1)];
        st_arr[k] = &st;
        dst_arr[k] = chn.dly_buf_arr[size_t(k & 1)].data();
        // Sample after which this lane's segment ends (its position reaches the length).
        const int end_at = st.rnd_len - st.rnd_pos - 1;
        if (end_at < 0 || st.rnd_len <= nbr_spl)
        {
            lanes_ok = false;
        }
        else if (end_at < nbr_spl)
        {
            lanes_ok = lanes_ok && (wrap_lane < 0);
            wrap_lane = k;
            wrap_at = end_at;
        }
    }
    if (!lanes_ok)
    {
        for (int k = 0; k < 4; ++k)
        {
            process_modulation_block(dst_arr[k], *st_arr[k], nbr_spl);
        }
        return;
    }

    // The operations of process_modulation_block, lane k for modulation k.
    alignas(16) float tmp_f[4];
    alignas(16) int32_t dly_x4[MAX_CHUNK][4];
    auto lanes_of = [&](auto get) {
        for (int k = 0; k < 4; ++k)
        {
            tmp_f[k] = get(*st_arr[k]);
        }
        return _mm_load_ps(tmp_f);
    };
    const __m128 base = lanes_of([](const ModDlyState &st) { return st.dly_base; });
    const __m128 hi = lanes_of([](const ModDlyState &st) { return float(st.dly_max); });
    const __m128 saw_step = lanes_of([](const ModDlyState &st) { return st.saw_step; });
    __m128 saw = lanes_of([](const ModDlyState &st) { return st.saw_phase; });
    __m128 rnd_val = lanes_of([](const ModDlyState &st) { return st.rnd_val; });
    __m128 rnd_step = lanes_of([](const ModDlyState &st) { return st.rnd_step; });
    const __m128 lo = _mm_set1_ps(_min_mod_dly);
    const __m128 depth_saw = _mm_set1_ps(_depth_saw);
    const __m128 depth_rnd = _mm_set1_ps(_depth_rnd);
    const __m128 scale = _mm_set1_ps(64.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 two = _mm_set1_ps(2.0f);
    auto run_lanes = [&](int beg, int end) {
        for (int i = beg; i < end; ++i)
        {
            const __m128 d = _mm_add_ps(_mm_add_ps(base, _mm_mul_ps(depth_saw, saw)), _mm_mul_ps(depth_rnd, rnd_val));
            // min(hi, max(lo, d)) is std::clamp(d, lo, hi), not-a-number included.
            const __m128 dc = _mm_min_ps(hi, _mm_max_ps(lo, d));
            _mm_store_si128(reinterpret_cast<__m128i *>(dly_x4[i]),
                            _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(dc, scale), half)));
            saw = _mm_add_ps(saw, saw_step);
            saw = _mm_sub_ps(saw, _mm_and_ps(_mm_cmpge_ps(saw, one), two));
            rnd_val = _mm_add_ps(rnd_val, rnd_step);
        }
    };
    if (wrap_lane < 0)
    {
        run_lanes(0, nbr_spl);
    }
    else
    {
        run_lanes(0, wrap_at + 1);
        ModDlyState &st = *st_arr[wrap_lane];
        const double r = double(gen_rnd() >> 11) * (1.0 / 9007199254740992.0);
        _mm_store_ps(tmp_f, rnd_step);
        alignas(16) float val_f[4];
        _mm_store_ps(val_f, rnd_val);
        tmp_f[wrap_lane] = float((2 * r - 1 - val_f[wrap_lane]) / st.rnd_len);
        rnd_step = _mm_load_ps(tmp_f);
        run_lanes(wrap_at + 1, nbr_spl);
    }
    alignas(16) float saw_f[4];
    alignas(16) float val_f[4];
    _mm_store_ps(saw_f, saw);
    _mm_store_ps(val_f, rnd_val);
    _mm_store_ps(tmp_f, rnd_step);
    for (int k = 0; k < 4; ++k)
    {
        ModDlyState &st = *st_arr[k];
        st.saw_phase = saw_f[k];
        st.rnd_val = val_f[k];
        st.rnd_step = tmp_f[k];
        st.rnd_pos = (k == wrap_lane) ? nbr_spl - 1 - wrap_at : st.rnd_pos + nbr_spl;
        int *dst = dst_arr[k];
        for (int i = 0; i < nbr_spl; ++i)
        {
            dst[i] = dly_x4[i][k];
        }
    }
}

void ReverbDattorro::compute_output_block(int c, float *dst, int nbr_spl, int base) const
{
    // Channel c reads the other branch (o) first and its own branch (s) with a minus sign, each
    // tap over the whole sub-block, so every sample sums its seven taps in the same order.
    const Channel &o = _chn_arr[size_t(1 - c)];
    const Channel &s = _chn_arr[size_t(c)];
    const auto &t = s.tap_arr;
    o.line.use_delay().copy_ring(dst, base - t[0], nbr_spl);
    o.line.use_delay().mix_ring<false>(dst, base - t[1], nbr_spl);
    o.dly2.mix_ring<false>(dst, base - t[3], nbr_spl);
    o.apf2.use_line().mix_ring<true>(dst, base - t[2], nbr_spl);
    s.dly2.mix_ring<true>(dst, base - t[4], nbr_spl);
    s.apf2.use_line().mix_ring<true>(dst, base - t[5], nbr_spl);
    s.line.use_delay().mix_ring<true>(dst, base - t[6], nbr_spl);
}

void ReverbDattorro::process_block(const float *feed0, const float *feed1, float *out0, float *out1,
                                   int nbr_spl, HighPassMix *mix)
{
    if (mix != nullptr)
    {
        mix->dst_arr[0] = out0;
        mix->dst_arr[1] = out1;
    }
    float buf_a[MAX_CHUNK];
    float buf_b[MAX_CHUNK];
    float out_l[MAX_CHUNK];
    float out_r[MAX_CHUNK];
    // Frozen: the loop keeps its level.
    const float decay = (_freeze_tgt >= 0.5f) ? 1.0f : _decay;
    float gain_beg = 1 - _freeze_cur;
    int pos = 0;
    while (pos < nbr_spl)
    {
        const int n = prepare_sub_block(nbr_spl - pos);
        _last_chunk = n;

        _freeze_cur += (_freeze_tgt - _freeze_cur) * _freeze_step_arr[size_t(n)];
        // Arrived: no endless approach through subnormal distances.
        if (std::fabs(_freeze_tgt - _freeze_cur) < 1e-7f)
        {
            _freeze_cur = _freeze_tgt;
        }
        const float gain_end = 1 - _freeze_cur;
        const float g0 = gain_beg * _gain_in;
        const float dg = (gain_end - gain_beg) * _gain_in / float(n);
        gain_beg = gain_end;

        // The cross-feed ring in pieces that do not wrap.
        float xf[MAX_CHUNK];
        const int xf_rd = (_xfeed_pos - xfeed_dist) & 127;
        const int xf_first = std::min(n, 128 - xf_rd);
        copy_short(xf, _xfeed.data() + xf_rd, xf_first);
        copy_short(xf + xf_first, _xfeed.data(), n - xf_first);
        for (int i = 0; i < n; ++i)
        {
            buf_a[i] = xf[i] + feed1[pos + i] * (g0 + dg * float(i));
        }
        Channel &chn_a = _chn_arr[0];
        Channel &chn_b = _chn_arr[1];
        float *out_arr[2] = {out_l, out_r};
        // Taps that all lie a whole sub-block back read nothing this sub-block writes: the output
        // stage then runs first and its filters run in the loop of the tank's.
        const bool out_first = (chn_a.dly2.get_delay() >= n && _min_tap >= n);
        if (out_first)
        {
            for (int c = 0; c < 2; ++c)
            {
                compute_output_block(c, out_arr[c], n, 0);
                for (auto &d : _chn_arr[size_t(c)].diff_arr)
                {
                    d.process_block(out_arr[c], out_arr[c], n);
                }
            }
        }
        if (chn_a.dly2.get_delay() >= n)
        {
            // Branch A's output lies a whole sub-block back in its second delay, so branch B's
            // input is known before A's filter runs: both damping filters then run in one loop.
            const int *dly_a1 = chn_a.dly_buf_arr[0].data();
            chn_a.line.use_apf().process_block_var_dly(buf_a, buf_a, dly_a1, n);
            chn_a.line.use_delay().process_block(buf_a, n);
            chn_a.dly2.read_delayed(buf_b, n);
            apply_decay(buf_b, decay, n);
            for (int i = 0; i < n; ++i)
            {
                buf_b[i] = buf_b[i] + feed0[pos + i] * (g0 + dg * float(i));
            }
            const int *dly_b1 = chn_b.dly_buf_arr[0].data();
            chn_b.line.use_apf().process_block_var_dly(buf_b, buf_b, dly_b1, n);
            chn_b.line.use_delay().process_block(buf_b, n);
            if (out_first)
            {
                BandFilter::process_block_quad(chn_a.line.use_filter(), buf_a, chn_b.line.use_filter(), buf_b,
                                               chn_a.flt_out, out_l, chn_b.flt_out, out_r, n, mix, pos);
            }
            else
            {
                BandFilter::process_block_pair(chn_a.line.use_filter(), buf_a, chn_b.line.use_filter(), buf_b, n);
            }
            apply_decay(buf_a, decay, n);
            chn_a.apf2.process_block_var_dly(buf_a, buf_a, chn_a.dly_buf_arr[1].data(), n);
            chn_a.dly2.write_block(buf_a, n);
            apply_decay(buf_b, decay, n);
            chn_b.apf2.process_block_var_dly(buf_b, buf_b, chn_b.dly_buf_arr[1].data(), n);
            chn_b.dly2.process_block(buf_b, n);
            apply_decay(buf_b, decay, n);
        }
        else
        {
            run_branch(chn_a, buf_a, decay, n);
            for (int i = 0; i < n; ++i)
            {
                buf_b[i] = buf_a[i] + feed0[pos + i] * (g0 + dg * float(i));
            }
            run_branch(chn_b, buf_b, decay, n);
        }
        const int xf_first_w = std::min(n, 128 - _xfeed_pos);
        copy_short(_xfeed.data() + _xfeed_pos, buf_b, xf_first_w);
        copy_short(_xfeed.data(), buf_b + xf_first_w, n - xf_first_w);
        _xfeed_pos = (_xfeed_pos + n) & 127;

        if (!out_first)
        {
            for (int c = 0; c < 2; ++c)
            {
                compute_output_block(c, out_arr[c], n, -n);
                for (auto &d : _chn_arr[size_t(c)].diff_arr)
                {
                    d.process_block(out_arr[c], out_arr[c], n);
                }
            }
            BandFilter::process_block_pair(_chn_arr[0].flt_out, out_l, _chn_arr[1].flt_out, out_r, n);
            if (mix != nullptr)
            {
                for (int i = 0; i < n; ++i)
                {
                    mix->process_sample(0, out_l[i], pos + i);
                    mix->process_sample(1, out_r[i], pos + i);
                }
            }
        }
        if (mix == nullptr)
        {
            copy_short(out0 + pos, out_l, n);
            copy_short(out1 + pos, out_r, n);
        }
        pos += n;
    }
}

} // namespace vad::dsp::spat
