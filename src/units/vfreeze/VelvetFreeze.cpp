/*
 * Holds moments of the input as endless textures. A slot that is switched on copies the newest
 * stretch of the input history, windows it and then adds copies of it, with pseudo-random signs
 * and onsets, into a ring that is read out as sound. update_param moves slots between idle and
 * capture, and process_piece records the input, captures, plays the slots and adds the dry signal,
 * in that order. The channels share the history position, the scratch buffer and the window, so
 * the position moves on after the last channel is done. reset_unit must come first, as it sizes
 * the buffers that the later calls fill.
 */
#include "units/vfreeze/VelvetFreeze.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::vfreeze
{

namespace
{

constexpr double vfreeze_pi = 3.14159265358979323846;

// Smallest power of two above len + 62: room for a grain and a chunk beside it.
int vfreeze_ring_need(int len)
{
    // Counts the bits of len + 62. A length of 100 gives 162, eight bits, so 256; a sum that is
    // itself a power of two, such as 66 + 62 = 128, goes on to the next, 256.
    int b = 0;
    for (unsigned v = unsigned(len + 62); v != 0; v >>= 1)
        ++b;
    return 1 << b;
}

} // namespace

VelvetFreeze::VelvetFreeze(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    // Slot s owns parameter 2s, its switch, and 2s + 1, its gain. They share a flag, so a change
    // of either reads both again.
    for (int s = 0; s < nbr_slots; ++s)
        observe_group(flag_slot_arr[size_t(s)], { 2 * s, 2 * s + 1 });
    observe_group(flag_misc, { Param_XFADE, Param_XFADE_GAIN, Param_DRY_MODE, Param_GRAIN_SIZE, Param_DENSITY });
    for (int s = 0; s < nbr_slots; ++s)
    {
        set_default_nat(2 * s, 0);
        set_default_nat(2 * s + 1, 1.0);
    }
    set_default_nat(Param_XFADE, 0);
    set_default_nat(Param_XFADE_GAIN, 0);
    set_default_nat(Param_DRY_MODE, DryMode_MIX);
    set_default_nat(Param_GRAIN_SIZE, 0.25);
    set_default_nat(Param_DENSITY, 32);
}

// Turns a running sample count into a repeatable pseudo-random number, with no generator state
// beyond the count. The shifts and odd multipliers can be undone, so distinct counts give distinct
// results. Zero maps to zero, which makes count 0 an onset at whatever threshold.
uint32_t VelvetFreeze::hash_impulse(uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Converts onsets per grain length into the limit that synthesise_slot compares with a hash. A
// density of 32 over 1024 samples is 1/32 per sample, so the limit is 2^32 / 32 = 134217728.
uint32_t VelvetFreeze::compute_threshold(float density, int len) noexcept
{
    const float r = density / float(std::max(len, 1));
    // A density above one onset per sample saturates just below 2^32 (its low 32 bits would
    // otherwise wrap to 0: no onsets at all).
    const double t = std::min(4294967295.0, double(r) * 4294967296.0 + 0.5);
    return uint32_t(t) & ~uint32_t(1);
}

// Crossfade gain for a distance d of 0..1 from a slot: 1 at d = 0 and 0 at d = 1. Halfway, u is
// 0.25 and the result about 0.70, so two neighbours together keep nearly constant power.
float VelvetFreeze::fade_of(float d) noexcept
{
    const float u = d * (1 - d);
    const float f = u * (0.975f + 1.51f * u) + 1 - d;
    return f * f;
}

float VelvetFreeze::dry_shape_of(float v) noexcept
{
    // The floor at 0 makes the curve flat from v = 0.8 on, where it has reached 1. At v = 0.4, u
    // is 0.5 and the gain 0.75.
    const float u = std::max(0.0f, 1 - 1.25f * v);
    return 1 - u * u;
}

float VelvetFreeze::nat_or(int index, float dflt, bool block_end) const
{
    const double v = block_end ? param_nat_end(index) : param_nat_tgt(index);
    // A value that is not a number differs from itself and gives way to the default.
    return v == v ? float(v) : dflt;
}

void VelvetFreeze::reset_unit(int max_len, int& latency)
{
    latency = 0;
    const double fs = double(sample_freq);
    // Half a second, rounded up, is the longest grain. The history takes the next power of two so
    // that a mask can wrap it: 24000 samples at 48 kHz need 32768.
    const int m = int(std::ceil(fs / 2));
    hist_size = 1;
    while (hist_size < m)
        hist_size <<= 1;
    hist_mask = hist_size - 1;
    hist_pos_w = 0;
    scratch.resize(size_t(std::max((max_len + 3) & ~3, m)), 0.0f);
    win_buf.resize(size_t(m), 0.0f);
    // The largest ring a grain can ask for. Reserving it now lets grow_ring and capture_slot
    // resize in the audio path without allocating.
    const int ring_max = vfreeze_ring_need(m);
    // One-pole coefficient for about 30 ms, near 1/1440 at 48 kHz. The cap at 1 keeps the level
    // follower from overshooting at very low rates.
    const float coef = float(std::min(1.0, 1 / (0.03 * fs + 0.501)));
    for (Channel& chn : chn_arr)
    {
        // A reset empties the history, so an early capture never splices in older audio.
        chn.history.resize(size_t(hist_size), 0.0f);
        std::fill(chn.history.begin(), chn.history.end(), 0.0f);
        for (Slot& s : chn.slot_arr)
        {
            // States, grains and their levels stay: a playing slot restarts from an empty ring.
            s.ring.reserve(size_t(ring_max));
            s.grain.reserve(size_t(m));
            s.flw_fs = sample_freq;
            s.flw_att = 0.03f;
            s.flw_rel = 0.03f;
            s.coef_att = coef;
            s.coef_rel = coef;
        }
    }
    for (auto& f : flag_slot_arr)
        f.set();
    update_param(true);
    clear_buffers();
}

void VelvetFreeze::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    for (int s = 0; s < nbr_slots; ++s)
    {
        if (!take_flag(flag_slot_arr[size_t(s)], force))
            continue;
        const bool on = param_index(2 * s, 2, 0) != 0;
        const float g = nat_or(2 * s + 1, 1.0f, false);
        for (Channel& chn : chn_arr)
        {
            // Switching off silences the slot at the next block. Switching on starts a capture
            // just from idle, so a gain change on a playing slot keeps its grain.
            Slot& slot = chn.slot_arr[size_t(s)];
            if (!on)
                slot.state = SlotState_IDLE;
            else if (slot.state == SlotState_IDLE)
                slot.state = SlotState_CAPTURE;
            slot.gain = g;
        }
    }
    if (!take_flag(flag_misc, force))
        return;
    xfade_pos = nat_or(Param_XFADE, 0.0f, false);
    xfade_gain = nat_or(Param_XFADE_GAIN, 0.0f, false);
    dry_mode = param_index(Param_DRY_MODE, DryMode_NBR_ELT, DryMode_MIX);
    const float size = nat_or(Param_GRAIN_SIZE, 0.25f, false);
    const float density = nat_or(Param_DENSITY, 32.0f, false);
    // At most half a second at this rate (the history and the scratch hold that much).
    grain_len = std::clamp(int(std::lround(size * sample_freq)), 2, int(std::ceil(double(sample_freq) / 2)));
    win_len = grain_len;
    // The constants of a sine recurrence over half a period: the step is 4 sin^2(pi / 2N) and the
    // first value sin(pi / N). capture_slot runs it without calling sine for each sample.
    win_coef = float(4 * std::pow(std::sin(vfreeze_pi / (2 * grain_len)), 2));
    win_start = float(std::sin(vfreeze_pi / grain_len));
    for (Channel& chn : chn_arr)
    {
        for (Slot& slot : chn.slot_arr)
        {
            slot.density = density;
            // A playing slot keeps the length it was captured with, so the threshold uses that
            // length and not the new grain_len.
            if (!slot.grain.empty())
                slot.imp_threshold = compute_threshold(density, int(slot.grain.size()));
        }
        DryRamp& r = chn.dry;
        const int len = (grain_len + 1) / 2;
        if (len != r.len)
        {
            r.len = len;
            r.inv_len = 1.0f / float(len);
            // A ramp under way starts again from its present value over the full new length. At
            // 0.4 heading for 1 with a length of 100, the step becomes 0.006.
            if (r.remaining > 0 && r.step != 0)
            {
                r.step = (r.target - r.val_cur) * r.inv_len;
                r.remaining = len;
            }
        }
    }
}

void VelvetFreeze::clear_buffers()
{
    for (Channel& chn : chn_arr)
    {
        for (Slot& s : chn.slot_arr)
        {
            // Grains and slot states survive, so playing slots carry on from silence. With the
            // count back at 0 they repeat the same onset pattern, and gain_last = 0 fades the
            // first chunk in.
            s.flw_ms = 0;
            s.imp_counter = 0;
            s.pos_r = 0;
            s.gain_last = 0;
            std::fill(s.ring.begin(), s.ring.end(), 0.0f);
        }
        DryRamp& r = chn.dry;
        // The dry level jumps to its target instead of finishing a ramp.
        r.val_beg = r.val_cur = r.target;
        r.step = 0;
        r.remaining = 0;
    }
}

// Widens a ring without losing the sound still waiting in it; a smaller need changes nothing. The
// rotation is needed because a new mask wraps elsewhere: with size 256 and position 200, the
// sample due in 100 steps sits at index 44, and moves to 100 before the position returns to 0.
void VelvetFreeze::grow_ring(Slot& slot, int need)
{
    if (need <= slot.ring_size)
        return;
    // The samples waiting from the read position on keep their order; the new room is silent.
    std::rotate(slot.ring.begin(), slot.ring.begin() + slot.pos_r, slot.ring.end());
    slot.ring.resize(size_t(need), 0.0f);
    slot.pos_r = 0;
    slot.ring_size = need;
    slot.ring_mask = need - 1;
}

void VelvetFreeze::capture_slot(Slot& slot, int c, int nbr_spl)
{
    const int len = grain_len;
    const std::vector<float>& hist = chn_arr[size_t(c)].history;
    // The block is already in the history but the write position has not moved, so the grain ends
    // with the newest sample. Position 100, a block of 64 and a length of 1000 give -836, masked
    // to 31932 in a history of 32768.
    const int beg = (hist_pos_w + nbr_spl - len) & hist_mask;
    if (len != int(slot.grain.size()))
        grow_ring(slot, vfreeze_ring_need(len));
    // Within the capacity reserved at reset.
    slot.grain.resize(size_t(len));
    float* x = slot.grain.data();
    // The stretch may cross the end of the history: in that case 836 samples come from the end and
    // 164 from the start.
    const int first = std::min(len, hist_size - beg);
    std::copy(hist.begin() + beg, hist.begin() + beg + first, x);
    std::copy(hist.begin(), hist.begin() + (len - first), x + first);
    // Eight partial sums (single precision), so the sum of squares is not one long chain.
    float part[8] = {};
    int i = 0;
    for (; i + 8 <= len; i += 8)
        for (int k = 0; k < 8; ++k)
            part[k] += x[i + k] * x[i + k];
    float sum = 0;
    for (; i < len; ++i)
        sum += x[i] * x[i];
    for (float v : part)
        sum += v;
    // Measured before the window is applied, so it is the level of the captured input that
    // synthesise_slot aims for.
    slot.grain_rms = std::sqrt(sum / float(len));
    // The window recurrence runs once per block for every capture of it.
    if (win_ready_len != len)
    {
        // Here s follows sin(pi j / N) and its square is a Hann window. For N = 4 the values are
        // 0, 0.5, 1, 0.5. The new s must be used when d is updated, or the sine drifts.
        float s = 0;
        float d = win_start;
        for (int j = 0; j < len; ++j)
        {
            win_buf[size_t(j)] = s * s;
            s += d;
            d -= win_coef * s;
        }
        win_ready_len = len;
    }
    const float* w = win_buf.data();
    for (int j = 0; j < len; ++j)
        x[j] *= w[j];
    slot.imp_threshold = compute_threshold(slot.density, len);
}

void VelvetFreeze::synthesise_slot(Slot& slot, float* dst, bool mix, float gain, int nbr_spl)
{
    float* buf = scratch.data();
    const int size = slot.ring_size;
    const int mask = slot.ring_mask;
    const int glen = int(slot.grain.size());
    const float* grain = slot.grain.data();
    float* ring = slot.ring.data();
    int off = 0;
    while (off < nbr_spl)
    {
        // A span up to the ring's end, in chunks of at most 64 samples.
        const int m = std::min({ nbr_spl - off, max_chunk, size - slot.pos_r });
        float* rd = ring + slot.pos_r;
        // Samples are taken out and their places zeroed before new grains are added, so old sound
        // does not return on the next lap.
        std::copy(rd, rd + m, buf + off);
        std::fill(rd, rd + m, 0.0f);
        for (int i = 0; i < m; ++i)
        {
            // The count moves on at each sample, onset or not, which keeps the pattern independent
            // of the block and chunk sizes.
            const uint32_t h = hash_impulse(slot.imp_counter++);
            if (h <= slot.imp_threshold)
            {
                const float sign = (h & 1u) ? -1.0f : 1.0f;
                // In two pieces that do not wrap, so the sums vectorise.
                const int at = (slot.pos_r + i) & mask;
                const int first = std::min(glen, size - at);
                float* dst_a = ring + at;
                for (int j = 0; j < first; ++j)
                    dst_a[j] += sign * grain[j];
                for (int j = first; j < glen; ++j)
                    ring[j - first] += sign * grain[j];
            }
        }
        slot.pos_r = (slot.pos_r + m) & mask;
        off += m;
    }
    for (int pos = 0; pos < nbr_spl; pos += max_chunk)
    {
        const int m = std::min(max_chunk, nbr_spl - pos);
        float ms = slot.flw_ms;
        for (int i = 0; i < m; ++i)
        {
            // Tracks the mean square of the raw texture, with separate coefficients for rising and
            // falling level.
            const float x = buf[pos + i];
            const float e = x * x - ms;
            ms += e * ((e < 0) ? slot.coef_rel : slot.coef_att);
        }
        slot.flw_ms = ms;
        // Scales the texture toward the level of the captured input: a grain level of 0.2 against
        // a measured 0.4 gives 0.5 times the slot gain. The small constant prevents a division by
        // zero, and max_norm_gain limits the boost while the follower is still near zero.
        const float g = std::min(max_norm_gain, slot.grain_rms / (std::sqrt(ms) + 1e-9f)) * gain;
        const float g0 = slot.gain_last;
        // The gain moves in a line from the last chunk's value, so it does not jump at chunk
        // borders.
        const float dg = (g - g0) / float(m);
        if (mix)
            for (int i = 0; i < m; ++i)
                dst[pos + i] += buf[pos + i] * (g0 + dg * float(i));
        else
            for (int i = 0; i < m; ++i)
                dst[pos + i] = buf[pos + i] * (g0 + dg * float(i));
        slot.gain_last = g;
    }
}

void VelvetFreeze::set_dry_target(DryRamp& r, float target)
{
    // process_piece calls this for each block, so an unchanged target must not restart the ramp. A
    // new one starts from the present value, also in mid-ramp.
    if (target == r.target)
        return;
    r.target = target;
    r.step = (target - r.val_cur) * r.inv_len;
    r.remaining = r.len;
}

int VelvetFreeze::process_piece(const piapi::ProcInfo& p)
{
    const int n = p.nbr_spl;
    const int nch = std::min(nbr_chn_common(p), 2);
    if (nch <= 0)
    {
        // With no input and output channel in common, the outputs are silenced and the history
        // stays as it is.
        for (int c = 0; c < int(p.nbr_out_chn); ++c)
            std::fill(p.out_buf_arr[c], p.out_buf_arr[c] + n, 0.0f);
        return int(p.nbr_out_chn);
    }
    win_ready_len = 0;
    for (int c = 0; c < nch; ++c)
    {
        Channel& chn = chn_arr[size_t(c)];
        const float* src = p.in_buf_arr[c];
        float* dst = p.out_buf_arr[c];
        // Recording comes first: a capture needs this block, and writing the output may destroy
        // the input if they share a buffer.
        for (int i = 0; i < n; ++i)
            chn.history[size_t((hist_pos_w + i) & hist_mask)] = src[i];
        for (Slot& slot : chn.slot_arr)
            if (slot.state == SlotState_CAPTURE)
            {
                capture_slot(slot, c, n);
                slot.state = SlotState_PLAYING;
            }
        bool mix = false;
        for (int k = 0; k < nbr_slots; ++k)
        {
            Slot& slot = chn.slot_arr[size_t(k)];
            if (slot.state != SlotState_PLAYING)
                continue;
            float g = slot.gain;
            // Distance on a circle of length 4, so the crossfade wraps from the last position to
            // the first. At 3.5, slots 0 and 3 are both 0.5 away and each gains about 0.70 times
            // xfade_gain on top of its own level.
            const float d = std::min(std::fabs(xfade_pos - float(k)), std::fabs(xfade_pos - float(k) - 4));
            if (d < 1)
                g += xfade_gain * fade_of(d);
            synthesise_slot(slot, dst, mix, g, n);
            // The first playing slot overwrites the output and the later ones add to it.
            mix = true;
        }
        if (!mix)
            std::fill(dst, dst + n, 0.0f);
        // The dry signal stays at full level in mix mode. Cut mode drops it while a slot of this
        // channel plays, including one captured in this block.
        float target = 1;
        if (dry_mode == DryMode_MUTE)
            target = 0;
        else if (dry_mode == DryMode_CUT)
            for (const Slot& slot : chn.slot_arr)
                if (slot.state == SlotState_PLAYING)
                    target = 0;
        DryRamp& r = chn.dry;
        set_dry_target(r, target);
        // The dry input, read back from the history (an output buffer that is also the input
        // still gives it).
        for (int pos = 0; pos < n; pos += max_chunk)
        {
            const int m = std::min(max_chunk, n - pos);
            r.val_beg = r.val_cur;
            if (r.remaining > 0)
            {
                // Whole chunks may step past the end: a ramp of 100 samples has 36 left after 64,
                // then -28, and the value is set to the exact target.
                r.val_cur += float(m) * r.step;
                r.remaining -= m;
                if (r.remaining <= 0)
                {
                    r.remaining = 0;
                    r.step = 0;
                    r.val_cur = r.target;
                }
            }
            // The curve is evaluated at the chunk's ends and followed by a straight line between
            // them. When both ends are 0 the chunk adds nothing and is skipped.
            const float g0 = dry_shape_of(r.val_beg);
            const float g1 = dry_shape_of(r.val_cur);
            if (g0 == 0 && g1 == 0)
                continue;
            const float dg = (g1 - g0) / float(m);
            for (int i = 0; i < m; ++i)
                dst[pos + i] += chn.history[size_t((hist_pos_w + pos + i) & hist_mask)] * (g0 + dg * float(i));
        }
    }
    // Moved once per block, after the channel loop, because both channels record and read from the
    // same start.
    hist_pos_w = (hist_pos_w + n) & hist_mask;
    return nch;
}

} // namespace vad::pi::vfreeze
