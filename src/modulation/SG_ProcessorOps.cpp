// The 48 operations of the "Proc" port: the evaluator's values combined with the "Other"
// operand, weighted by the "Mixer" amount, or replaced by input level, noise, transport state,
// a delay or a random walk.
#include "modulation/SG.h"
#include "modulation/SG_ProcessorInternal.h"

#include <cmath>
#include <cstring>

using sg_eval::clamp01;

namespace
{
// Separate loops for each combination of varying operands, so constant ones cost nothing per sample
// and each loop is simple enough to vectorise. x is read before value i is written (in place).
template <bool XV, bool OV, bool MV, class F>
void combine_loop (float* v, const float* o, const float* m, int count, float x0, float o0, float m0, F f)
{
    for (int i = 0; i < count; ++i)
        v[i] = f (XV ? v[i] : x0, OV ? o[i] : o0, MV ? m[i] : m0);
}

// General rule: per sample when any operand varies (varies := 1), else value 0 only. With `tail`
// the loop covers values 0..n - 1 and value n repeats value n - 1; otherwise all n + 1 values.
template <class F>
void combine (float* v, int32_t& varies, const float* o, bool ov, const float* m, bool mv, int n, bool tail, F f)
{
    // Read once before the loop, because value 0 is overwritten first and a constant operand must
    // keep its original value for every later sample.
    const bool xv = varies != 0;
    const float x0 = v[0], o0 = o[0], m0 = m[0];
    if (! xv && ! ov && ! mv)
    {
        // Only value 0 is refreshed here and varies stays 0, so values 1 to n may be stale.
        // Readers must test varies before they index past 0.
        v[0] = f (x0, o0, m0);
        return;
    }
    const int count = tail ? n : n + 1;
    // One bit per varying operand: values 4, Other 2, Mixer 1. A varying input with a varying
    // Mixer and a constant Other gives 4 + 1 = 5. Key 0 has already returned above, so the default
    // case can only be 7.
    const int key = (xv ? 4 : 0) | (ov ? 2 : 0) | (mv ? 1 : 0);
    switch (key)
    {
        case 1: combine_loop<false, false, true> (v, o, m, count, x0, o0, m0, f); break;
        case 2: combine_loop<false, true, false> (v, o, m, count, x0, o0, m0, f); break;
        case 3: combine_loop<false, true, true> (v, o, m, count, x0, o0, m0, f); break;
        case 4: combine_loop<true, false, false> (v, o, m, count, x0, o0, m0, f); break;
        case 5: combine_loop<true, false, true> (v, o, m, count, x0, o0, m0, f); break;
        case 6: combine_loop<true, true, false> (v, o, m, count, x0, o0, m0, f); break;
        default: combine_loop<true, true, true> (v, o, m, count, x0, o0, m0, f); break;
    }
    if (tail)
        v[n] = v[n - 1];
    // This says that values 0 to n are all filled, not that they differ. The scan at the end of
    // evaluate sets varies back to 0 when they all turn out equal.
    varies = 1;
}

// Operations whose missing "Other" source reads the node's stored port follow out 15, and those
// for which it reads 0.5.
bool other_falls_back_to_stored (int op)
{
    // For these operations an unwired port still has an operand, the last follow value stored in
    // the node, which is used as a constant for the whole block.
    return (op >= 1 && op <= 9) || (op >= 17 && op <= 20) || op == 22 || op == 24 || op == 25 || op == 28 || op == 30
        || op == 37;
}
bool other_falls_back_to_half (int op)
{
    return op == 14 || op == 15 || op == 16 || op == 34 || op == 35 || op == 39;
}

inline float cl (float v)
{
    return clamp01 (v);
}
} // namespace

// Works in place on what the node's mode has just written to values, so evaluate must have run the
// sources and the mode first. It needs a node with data and n of at least 1, since several cases
// read value n - 1, and it fills up to n + 1 values. The caller reads varies afterwards to know
// whether more than value 0 counts.
void SG_Processor::process_operation (const BlockArgs& a)
{
    SG_DATA& d = *node->data;
    const int op = operation_index;
    const int n = a.n;
    float* v = values;

    // A previewed port reads its constant in place of the wired source, and the Mixer port follows
    // the same rule. Either pointer may be null.
    SG_Processor* os = port_previewed[SG_PORT_OTHER] ? port_constant[SG_PORT_OTHER] : wired[SG_PORT_OTHER];
    SG_Processor* ms = port_previewed[SG_PORT_MIXER] ? port_constant[SG_PORT_MIXER] : wired[SG_PORT_MIXER];
    // One element is enough for the fallbacks: without a source ov and mv are false, and combine
    // then reads index 0 only.
    float oFallback[1] = { 0.0f };
    float mFallback[1] = { 0.5f };
    const bool haveOther = os != nullptr || other_falls_back_to_stored (op) || other_falls_back_to_half (op);
    if (os == nullptr)
        oFallback[0] = other_falls_back_to_stored (op) ? d.SGC_GUI_FOLLOW_OUT[SG_PORT_OTHER] : 0.5f;
    const float* o = os != nullptr ? os->values : oFallback;
    const bool ov = os != nullptr && os->varies != 0;
    const float* m = ms != nullptr ? ms->values : mFallback;
    const bool mv = ms != nullptr && ms->varies != 0;

    // With tail false the look-ahead value n is computed from the operands' own value n. The
    // operations weighted by Mixer pass true and repeat value n - 1 there. The sources must
    // therefore hold n + 1 values whenever they vary.
    auto general = [&] (bool tail, auto f) {
        if (haveOther)
            combine (v, varies, o, ov, m, mv, n, tail, f);
    };

    switch (op)
    {
        case 1: general (false, [] (float x, float p, float) { return cl (x + p); }); break;
        // Other acts as an offset centred on 0.5: x 0.7 with p 0.6 gives 0.8, and p 0.5 leaves x
        // as it is.
        case 2: general (false, [] (float x, float p, float) { return cl (x + p - 0.5f); }); break;
        case 3: general (false, [] (float x, float p, float) { return cl (x - p); }); break;
        case 4: general (false, [] (float x, float p, float) { return cl (x - p + 0.5f); }); break;
        case 5: general (false, [] (float x, float p, float) { return cl (x * p); }); break;
        // Scales the distance from the middle, so p 0 gives a flat 0.5. The next case does the
        // same around 1: x 0.4 with p 0.5 gives -0.6 * 0.5 + 1 = 0.7.
        case 6: general (false, [] (float x, float p, float) { return cl ((x - 0.5f) * p + 0.5f); }); break;
        case 7: general (false, [] (float x, float p, float) { return cl ((x - 1.0f) * p + 1.0f); }); break;
        case 8: general (false, [] (float x, float p, float) { return std::min (p, x); }); break;
        case 9: general (false, [] (float x, float p, float) { return std::max (p, x); }); break;
        case 10:
        case 12:
        case 11:
        case 13:
        {
            // Without both input channels the values from the node's mode stand unchanged.
            if (a.left == nullptr || a.right == nullptr)
                break;
            // Operation 13 follows the input only while the node wired to Mixer has a stored
            // follow value above 0.5. It reads the wired source directly, even when the port is
            // previewed.
            if (op == 13 && ! (wired[SG_PORT_MIXER] != nullptr && wired[SG_PORT_MIXER]->node != nullptr
                               && wired[SG_PORT_MIXER]->node->data->SG_GUI_POS_FOLLOW_OUT > 0.5f))
                break;
            // Operations 10 and 12 keep the sign of the signal: silence gives 0.5 and both
            // channels at 1 give 2 * 0.25 + 0.5 = 1. The other two take the mean of the absolute
            // values, so silence gives 0 and only the upper limit needs holding.
            if (op == 10 || op == 12)
                for (int i = 0; i < n; ++i)
                    v[i] = cl ((a.left[i] + a.right[i]) * 0.25f + 0.5f);
            else
                for (int i = 0; i < n; ++i)
                    v[i] = std::min (1.0f, (std::fabs (a.left[i]) + std::fabs (a.right[i])) * 0.5f);
            v[n] = v[n - 1];
            varies = 1;
            break;
        }
        // A linear crossfade: Mixer 0 gives x, 1 gives Other. At a constant 0 run_sources may skip
        // evaluating Other, which relies on its weight being exactly 0 here and in the next two
        // cases.
        case 14: general (true, [] (float x, float p, float w) { return w * p + (1.0f - w) * x; }); break;
        case 15:
            general (true, [] (float x, float p, float w) {
                // The root brings Other in earlier than a linear fade: Mixer 0.25 already weighs
                // it 0.5. The max keeps a negative amount from making a NaN.
                const float s = std::sqrt (std::max (0.0f, w));
                return s * p + (1.0f - s) * x;
            });
            break;
        case 16:
            // Both gains are capped at 1, so at Mixer 0.5 both operands pass in full and their sum
            // is clamped. At 0.25 Other has gain 0.5 and x still has gain 1.
            general (true, [] (float x, float p, float w) { return cl (p * cl (2.0f * w) + x * cl (2.0f * (1.0f - w))); });
            break;
        case 17:
        {
            // The amount is read once per block. The incoming values are replaced by noise around
            // 0.5, whose width is the amount: 0.4 gives values from about 0.3 to 0.7.
            const float amount = o[0];
            auto& random = juce::Random::getSystemRandom();
            for (int i = 0; i < n; ++i)
                v[i] = cl ((std::min (random.nextFloat(), 0.9999999f) - 0.5f) * amount + 0.5f);
            v[n] = v[n - 1];
            varies = 1;
            break;
        }
        // The gain runs from 1 at p 0 to 100 at p 1, so p 0.5 multiplies by 50.5 before the clamp.
        case 18: general (false, [] (float x, float p, float) { return cl (x * (99.0f * p + 1.0f)); }); break;
        case 19: general (false, [] (float x, float p, float) { return cl (x * p * 10.0f); }); break;
        case 20:
        {
            if (varies == 0 && ! ov)
            {
                v[0] = cl ((1.0f - o[0]) * v[0]);
                break;
            }
            // The memory handed to the next block is x of sample n - 1: the look-ahead sample n is
            // the next block's sample 0, and remembering it would flatten the slope at every join.
            const float lastX = varies ? values[n - 1] : values[0];
            // Captured by reference so that each sample sees the one before it, which depends on
            // combine calling the function in ascending order.
            float memory = derivative_memory;
            general (false, [&memory] (float x, float p, float) {
                // No change gives 0.5, and a step of 0.001 either way reaches the limit: a rise of
                // 0.0005 gives 0.25 + 0.5 = 0.75.
                const float dv = cl ((x - memory) * 1000.0f * 0.5f + 0.5f);
                memory = x;
                return cl ((1.0f - p) * x + dv * p);
            });
            // By now the values have been overwritten and memory may hold the look-ahead sample,
            // so the input saved before the loop is stored instead.
            derivative_memory = lastX;
            break;
        }
        // Turns the curve over around 0.5 as p rises: p 0 leaves x, p 0.5 gives a flat 0.5 and p 1
        // gives 1 - x.
        case 22: general (false, [] (float x, float p, float) { return cl ((x - 0.5f) * (1.0f - 2.0f * p) + 0.5f); }); break;
        case 23:
        {
            const float level = a.playing ? 1.0f : 0.0f;
            if (a.playing != previous_playing)
            {
                for (int i = 0; i <= n; ++i)
                    v[i] = level;
                varies = 1;
            }
            else
            {
                v[0] = level;
                varies = 0;
            }
            // The random walk uses this same member to notice the transport starting.
            previous_playing = a.playing;
            break;
        }
        // The divisor runs from 1 at p 0 to 16 at p 1.
        case 24: general (false, [] (float x, float p, float) { return cl (x / (15.0f * p + 1.0f)); }); break;
        case 25: operation_delay (a); break;
        case 26:
        {
            // Both Other and a parent are needed. Where Other is below 0.5 the parent's own value
            // passes, bypassing this node's shape and slide; elsewhere the node's result stays.
            if (os == nullptr || parent == nullptr)
                break;
            const SG_Processor* P = parent;
            if (ov)
            {
                const float x0 = v[0];
                const bool xv = varies != 0;
                for (int i = 0; i <= n; ++i)
                {
                    const float x = xv ? v[i] : x0;
                    v[i] = o[i] < 0.5f ? (P->varies ? P->values[i] : P->values[0]) : x;
                }
                varies = 1;
            }
            else if (o[0] < 0.5f)
            {
                // The whole array is copied along with varies, so a varying parent also hands over
                // its look-ahead value.
                std::memcpy (v, P->values, sizeof (values));
                varies = P->varies;
            }
            break;
        }
        case 27: operation_chaos (a); break;
        // Multiplies the two distances from 0.5. With x 0.75, p 1 gives 0.75, p 0.5 gives 0.5 and
        // p 0 gives 0.25, the mirror image.
        case 28: general (false, [] (float x, float p, float) { return cl ((p - 0.5f) * (x - 0.5f) * 2.0f + 0.5f); }); break;
        case 30: general (false, [] (float x, float p, float) { return cl (p - x); }); break;
        case 31:
        {
            if (parent != nullptr)
            {
                // A constant second output has only its value 0 read, and varies is then copied
                // from it so that the rest is not read here either.
                const int count = parent->second_varies ? n + 1 : 1;
                for (int i = 0; i < count; ++i)
                    v[i] = cl (parent->second_values[i]);
                varies = parent->second_varies;
            }
            else
            {
                v[0] = d.SGC_GUI_FOLLOW_OUT[SG_PORT_OTHER];
                varies = 0;
            }
            break;
        }
        case 32:
        {
            if (os == nullptr || wired[SG_PORT_MIXER] == nullptr || parent == nullptr)
                break;
            const SG_Processor* P = parent;
            // The switch is decided once per block from the Mixer's first value. At 0.5 or above
            // the parent is multiplied by Other, otherwise it passes alone; this node's own mode
            // result is replaced in both cases.
            if (wired[SG_PORT_MIXER]->values[0] >= 0.5f)
            {
                for (int i = 0; i <= n; ++i)
                    v[i] = (P->varies ? P->values[i] : P->values[0]) * (ov ? o[i] : o[0]);
                varies = 1;
            }
            else
            {
                std::memcpy (v, P->values, sizeof (values));
                varies = P->varies;
            }
            break;
        }
        case 33: operation_quant_trig (a); break;
        // The shift is 4 times the product of both distances from 0.5: Mixer 0.75 and Other 0.75
        // add 0.25. With either at 0.5, x stays.
        case 34: general (true, [] (float x, float p, float w) { return cl (x + 4.0f * (w - 0.5f) * (p - 0.5f)); }); break;
        case 35:
            general (true, [] (float x, float p, float w) {
                // Above 0.5 x fades towards Other, below 0.5 towards 1 - Other: w 0.75 and w 0.25
                // both give g 0.5. At exactly 0.5 Other has no part, which is why run_sources may
                // skip it there.
                if (w > 0.5f)
                {
                    const float g = 2.0f * w - 1.0f;
                    return cl (p * g + x * (1.0f - g));
                }
                if (w < 0.5f)
                {
                    const float g = 1.0f - 2.0f * w;
                    return cl ((1.0f - p) * g + x * (1.0f - g));
                }
                return x;
            });
            break;
        case 36:
        {
            float& current = d.beat_floats[0];
            const float next = d.beat_floats[1];
            int32_t& offset = d.beat_counters[0];
            // The counter holds the samples left until the next value takes over, and a negative
            // counter means that no change is pending.
            if (offset < 0)
            {
                v[0] = current;
                varies = 0;
                break;
            }
            for (int i = 0; i < n; ++i)
                v[i] = i < offset ? current : next;
            v[n] = v[n - 1];
            varies = 1;
            // With 100 samples left and n 64, this block keeps the current value and leaves 36.
            // The next block switches at sample 36 and reaches -28, which ends the change. A
            // remainder of exactly 0 stays pending, so the following block switches at its first
            // sample.
            offset -= n;
            if (offset < 0)
            {
                offset = -1;
                current = next;
            }
            break;
        }
        case 37: general (false, [] (float x, float p, float) { return cl (x + (p - 0.5f) * 2.0f); }); break;
        case 38:
        {
            if (remembered_note < 0.0f)
                remembered_note = a.note;
            if (a.note == remembered_note)
            {
                v[0] = remembered_note;
                varies = 0;
            }
            else
            {
                for (int i = 0; i <= n; ++i)
                    v[i] = remembered_note;
                varies = 1;
            }
            break;
        }
        // Mixer sets how far Other scales x: w 0 leaves x, w 1 gives x * p, and w 0.5 with p 0.5
        // gives 0.75 * x.
        case 39: general (true, [] (float x, float p, float w) { return x * (1.0f - w + w * p); }); break;
        default: break; // 0, 21 (RETIME works in the LFO mode), 29 and 40..47 leave the values unchanged
    }
}

void SG_Processor::operation_delay (const BlockArgs& a)
{
    const int n = a.n;
    if (delay_line == nullptr)
    {
        // Normally made at graph build; a "Proc" knob turned to DELAY without rebuild lands here.
        delay_line = new float[kDelayLength];
        std::fill (delay_line, delay_line + kDelayLength, 0.0f);
    }
    SG_Processor* os = port_previewed[SG_PORT_OTHER] ? port_constant[SG_PORT_OTHER] : wired[SG_PORT_OTHER];
    SG_Processor* ms = port_previewed[SG_PORT_MIXER] ? port_constant[SG_PORT_MIXER] : wired[SG_PORT_MIXER];
    // The delay time is read once per block. A NaN is removed here because the value goes on to be
    // converted to an integer length.
    const float other = os != nullptr ? sg_eval::clamp01_nan (os->values[0]) : 0.0f;
    const bool xv = varies != 0;
    const float x0 = values[0];
    auto mixerAt = [ms] (int i) { return ms == nullptr ? 0.5f : (ms->varies ? ms->values[i] : ms->values[0]); };
    if (other != 0.0f)
    {
        // Other 1 stands for two seconds: at 48000 Hz, 0.25 gives 24000 samples. The limit keeps
        // every later position inside the allocated line.
        int length = static_cast<int> (static_cast<float> (sample_rate) * 2.0f * other);
        length = std::min (kDelayLength - 1, std::max (0, length));
        delay_length = length;
        for (int i = 0; i < n; ++i)
        {
            const float x = xv ? values[i] : x0;
            const float m = mixerAt (i);
            // The slot is read before it is overwritten, so what comes out went in one full turn
            // earlier, which is length samples. Lengths 0 and 1 both keep the position at 0 and
            // delay by one sample.
            const float y = delay_line[delay_position];
            delay_line[delay_position] = x;
            // If the length has just shrunk below the position, one read happens at the old place
            // and then the position wraps to 0.
            delay_position = delay_position + 1 < length ? delay_position + 1 : 0;
            values[i] = clamp01 (clamp01 (2.0f * (1.0f - m)) * x + clamp01 (2.0f * m) * y);
        }
    }
    else
    {
        // With no delay time only the direct part is output, at full level up to Mixer 0.5 and
        // falling to 0 at 1. The delay line is neither written nor advanced.
        for (int i = 0; i < n; ++i)
        {
            const float x = xv ? values[i] : x0;
            values[i] = clamp01 (clamp01 (2.0f * (1.0f - mixerAt (i))) * x);
        }
    }
    values[n] = values[n - 1];
    varies = 1;
    bool allEqual = true;
    // Value n is a copy of value n - 1, so comparing up to n - 1 is enough to call the block
    // constant.
    for (int i = 1; i < n && allEqual; ++i)
        allEqual = values[i] == values[0];
    if (n == 1 || allEqual)
        varies = 0;
}

namespace
{
constexpr uint64_t kMask48 = (uint64_t (1) << 48) - 1;
inline uint64_t lcg_next (uint64_t s)
{
    // Unsigned 64-bit overflow wraps, and the low 48 bits that the mask keeps are still exact.
    return (s * 25214903917ull + 11ull) & kMask48;
}
} // namespace

void SG_Processor::operation_chaos (const BlockArgs& a)
{
    SG_DATA& d = *node->data;
    SG_CHAOS_STATE& c = d.chaos;
    const int n = a.n;
    const KALB_SHAPE_Store* morphed = node->SG_LFO_SHAPE_MORPHED;
    // This shape gives a constant 1 and returns before any of the walk's state is touched.
    if (morphed != nullptr && ! morphed->segments.empty() && morphed->segments[0]->y2 == 0.0f)
    {
        values[0] = 1.0f;
        varies = 0;
        return;
    }

    // 1. Restart requests.
    bool restart = false;
    SG_Processor* os = port_previewed[SG_PORT_OTHER] ? port_constant[SG_PORT_OTHER] : wired[SG_PORT_OTHER];
    if (os != nullptr)
    {
        const float o = os->values[0];
        // Rounds Other to the nearest of 100 steps: 0.25 gives 24.75 + 0.5, hence 25. The negated
        // compare sends a NaN to 0 so that it never reaches the integer conversion.
        int offset = o >= 1.0f ? 99 : (! (o > 0.0f) ? 0 : static_cast<int> (std::floor ((o + 1.0f / 198.0f) * 99.0f)));
        offset = std::min (99, std::max (0, offset));
        if (offset != c.seed_offset)
        {
            c.seed_offset = offset;
            restart = true;
        }
    }
    // Only an increment that a host lock changed realigns the walk: a Rate that follows a moving
    // source changes the increment every block, and the walk must keep running then.
    if (chaos_lock_serial != lock_serial)
    {
        chaos_lock_serial = lock_serial;
        c.last_increment = d.phase_increment;
        restart = true;
    }
    SG_Processor* ms = port_previewed[SG_PORT_MIXER] ? port_constant[SG_PORT_MIXER] : wired[SG_PORT_MIXER];
    // This tests a level, not an edge: while Mixer stays at 0.5 or above the walk restarts in
    // every block played.
    if (ms != nullptr && ms->values[0] >= 0.5f)
        restart = true;

    // 2.
    // Positions beyond 1e15 quarters are held there, so the rounded position fits its integer.
    const double ppq = (a.position != nullptr && std::isfinite (a.position->ppqPosition))
                           ? std::min (1.0e15, std::max (-1.0e15, a.position->ppqPosition))
                           : 0.0;
    const double tempo = safe_tempo (a.position != nullptr ? a.position->bpm : 120.0);
    const int64_t rounded = static_cast<int64_t> (std::floor (ppq + 0.5));
    if (a.playing && ! previous_playing)
        restart = true;
    // A falling position counts only while the host is looping. It is compared in whole quarters,
    // so a jump back that rounds to the same quarter does not restart the walk.
    if (rounded < c.last_rounded_ppq && a.position != nullptr && a.position->isLooping)
        restart = true;
    c.last_rounded_ppq = rounded;
    // Stored before the return for a stopped host, so that the first playing block afterwards is
    // recognised as a start.
    previous_playing = a.playing;
    if (! random_state_set)
    {
        random_state = static_cast<uint64_t> (rounded) & kMask48;
        random_state_set = true;
    }

    // 4. Stopped host.
    if (! a.playing)
    {
        // A restart requested while stopped is not remembered, but the transport start raises its
        // own.
        values[0] = 0.0f;
        varies = 0;
        return;
    }

    // 3.
    if (restart)
    {
        const double samples = (ppq - std::floor (ppq)) * (60.0 / tempo) * sample_rate;
        // Limited before the conversion so that it fits the integer. It also cannot be negative,
        // because a negative countdown means that none is running.
        c.countdown = static_cast<int64_t> (std::min (1.0e15, std::max (0.0, samples)));
        // The seed depends only on the rounded quarter and Other's step, so a restart with the
        // same two draws the same random sequence.
        c.seed = rounded + c.seed_offset;
        c.current = 0.0f;
        c.offset = 0.0f;
    }
    const double inc = d.phase_increment;
    // The samples in one cycle: an increment of 0.001 gives 1000. A zero or negative increment
    // gives 1, which avoids the division.
    const float cycle = inc > 0.0 ? static_cast<float> (std::floor (1.0 / inc + 0.5)) : 1.0f;
    for (int i = 0; i < n; ++i)
    {
        c.counter += 1.0f;
        if (c.countdown >= 0)
        {
            if (c.countdown == 0)
            {
                c.countdown = -1;
                // Setting the length to the present counter makes the test below succeed at once,
                // so the newly seeded sequence begins on this very sample.
                c.length = c.counter;
                random_state = static_cast<uint64_t> (c.seed) & kMask48;
            }
            else
                --c.countdown;
        }
        if (c.counter >= c.length)
        {
            float r = 0.0f, b = 0.0f;
            int tries = 1;
            for (;; ++tries)
            {
                const uint64_t s1 = lcg_next (random_state);
                const uint64_t s2 = lcg_next (s1);
                random_state = s2;
                // The 15 bits taken give r from 0 to just below 2 and b from -1 to just below 1.
                // Both are redrawn on each try, and the generator moves two steps every time.
                r = static_cast<float> ((s1 >> 33) & 0x7FFF) * (1.0f / 16384.0f);
                b = static_cast<float> ((s2 >> 33) & 0x7FFF) * (1.0f / 16384.0f) - 1.0f;
                // A segment is half a cosine from the current value to current - 2 * b. From 0.4
                // with b 0.5 it ends at -0.6, which fits; with b -0.5 it would end at 1.4, so
                // another pair is drawn.
                const float end = c.current - 2.0f * b;
                if ((end >= -1.0f && end <= 1.0f) || tries == 10)
                    break;
            }
            // A segment lasts at least one sample (a cycle shorter than one sample would give 0).
            c.length = std::max (1.0f, (0.5f + 0.5f * r) * cycle);
            // The tenth try ends the search and the segment holds the current value, so the loop
            // is bounded and the walk stays in range.
            if (tries == 10)
            {
                c.amplitude = 0.0f;
                c.offset = c.current;
            }
            else
            {
                c.amplitude = b;
                // At the start of the segment the cosine is 1, so b + (current - b) gives the
                // current value and the join has no jump.
                c.offset = c.current - b;
            }
            c.counter = 0.0f;
        }
        c.current = std::min (1.0f, std::max (-1.0f, std::cos (c.counter / c.length * 3.14159265f) * c.amplitude + c.offset));
        c.counter += 1.0f;
        values[i] = clamp01 (0.5f * c.current + 0.5f);
    }
    values[n] = values[n - 1];
    varies = 1;
}

void SG_Processor::operation_quant_trig (const BlockArgs& a)
{
    const int n = a.n;
    SG_Processor* os = port_previewed[SG_PORT_OTHER] ? port_constant[SG_PORT_OTHER] : wired[SG_PORT_OTHER];
    // Without a parent or Other the node's own values pass unchanged, as they do for a choice of 0
    // or a NaN below.
    if (parent == nullptr || os == nullptr)
        return;
    const float o = os->values[0];
    int choice;
    if (o >= 1.0f)
        choice = 13;
    else if (! (o > 0.0f))
        return;
    else
        choice = static_cast<int> (std::floor ((o + 1.0f / 26.0f) * 13.0f));
    // The scaled value is rounded to the nearest of 13 steps: 0.25 gives 3.25 + 0.5, hence 3.
    // Anything that rounds to 0 leaves the values alone.
    if (choice < 1 || choice > 13)
        return;
    const int mask = KALB_TRIG_RESULT[choice];
    const SG_Processor* P = parent;
    const bool xv = varies != 0;
    const float x0 = values[0];
    bool changed = false;
    // Taken before the loop, because a trigger inside it can set the held value.
    const bool heldThroughout = held_value >= 0.0f;
    for (int i = 0; i <= n; ++i)
    {
        const float x = xv ? values[i] : x0;
        const float pv = P->varies ? P->values[i] : P->values[0];
        // Read for i up to n, so a trigger array must hold n + 1 entries. Without one no trigger
        // ever matches.
        const int word = a.triggers != nullptr ? a.triggers[i] : 0;
        if ((mask & word) != 0 && held_value != x)
        {
            held_value = pv;
            changed = true;
        }
        // A negative held value means that nothing has been caught yet, and until then the parent
        // passes through.
        values[i] = held_value < 0.0f ? pv : held_value;
    }
    // The block is constant only when a value was already held at its start and no trigger
    // replaced it.
    varies = (changed || ! heldThroughout) ? 1 : 0;
}
