/*
 * Processes audio in place in pieces of at most 64 samples. Each piece moves a freeze position,
 * derives slot switches and envelopes from it, runs the master unit on the input, then runs a
 * slave for each slot the master holds and mixes the results back against the input. Units are
 * driven through one shared event queue and shared work buffers, so each call must have its events
 * queued first and its output fetched before the next call. Position, scan weights, fades and the
 * report state carry over from piece to piece.
 */
#include "effects/own/MR_FreezeMachine.h"

#include "dsp/piapi/ProcInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace freeze_machine
{
// A value the machine applies itself: one that is not a number counts as 0, an infinite one as
// +-1e6.
inline float finite_value (float x)
{
    // NaN fails both comparisons, which is how it ends at 0.
    return std::isfinite (x) ? x : (x > 0.0f ? 1.0e6f : (x < 0.0f ? -1.0e6f : 0.0f));
}

// Dry/wet as the wrapper family reads it: limited to 0..1, NaN as 0.
inline float dry_wet_value (float x)
{
    // The comparison is written as x > 0 so that NaN fails it and lands on 0.
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

// Scan weight of a slot at circular distance d (0..0.5) for a window width x > 0, before the
// equal-power square root.
inline float scan_window (float d, float x)
{
    // A larger x narrows the window. Near x = 0 every distance weighs about 1; x = 0.25 gives b =
    // 0.5 and 1 - 3d, so 0.25 at d = 0.25; at x = 0.5 both branches give 1 - 4d, so they join
    // without a jump.
    if (x < 0.5f)
    {
        const float b = 1.0f - 2.0f * x;
        return std::max (0.0f, 1.0f - 4.0f * d + 4.0f * d * b * b);
    }
    const float a = 0.75f - 0.5f * x;
    // Also catches a <= 0, reached from x = 1.5 on, before the division below; every slot then
    // weighs 0, even at distance 0.
    if (2.0f * d >= a)
        return 0.0f;
    return 1.0f - 2.0f * d / a;
}

// The equal-power target of slot k for scan position p.
inline float scan_target (float p, int k, float x)
{
    if (! std::isfinite (p))
        p = 0.0f;
    p -= std::floor (p); // positions outside 0..1 go round the circle
    // Slots sit at 0, 0.25, 0.5 and 0.75 on the circle, and the two corrections below give the
    // shorter way round: p = 0.1 with k = 3 gives -0.65, then 0.35.
    float d = p - 0.25f * (float) k;
    if (d < 0.0f)
        d += 1.0f;
    if (d >= 0.5f)
        d = 1.0f - d;
    return std::sqrt (scan_window (d, x));
}
} // namespace freeze_machine

MR_FreezeMachine::MR_FreezeMachine (double sampleRate, long)
{
    for (auto& v : vectors)
        v.assign (1024, 0.0f);
    // The work buffers are longer than the 64 samples a piece can have; the units are reset for
    // 64, and the latency they report is not used.
    largest_block = kBlock;
    int latency = 0;
    master.reset (new Unit (host));
    master->reset (sampleRate, kBlock, latency);
    for (auto& slave : slaves)
    {
        slave.reset (new Unit (host));
        slave->reset (sampleRate, kBlock, latency);
    }
    // A full fall from 4 to 0 takes 0.1 s: at 48000 Hz the step is 1/1200, so 4800 samples.
    release_step = (10.0f / (float) sampleRate) * 4.0f;
    // A scan weight crosses 0 to 1 in 2 ms at any rate, 96 samples at 48000 Hz.
    scan_slew_step = 500.0f / (float) sampleRate;
    sample_rate = sampleRate;
    on_off_level = 0.0f;
    dry_left.assign (kBlock, 0.0f);
    dry_right.assign (kBlock, 0.0f);
}

// The rise step is not refreshed here because each piece derives it from sample_rate and the time
// gap.
void MR_FreezeMachine::set_Samplerate (double sampleRate)
{
    int latency = 0;
    master->reset (sampleRate, kBlock, latency);
    for (auto& slave : slaves)
        slave->reset (sampleRate, kBlock, latency);
    sample_rate = sampleRate;
    release_step = 40.0f / (float) sampleRate;
    scan_slew_step = 500.0f / (float) sampleRate;
}

// Events beyond the 14 slots are dropped. The list points into the events array, so refilling the
// queue overwrites what earlier entries pointed to; callers set nbr_events to 0 before they start
// a new set.
void MR_FreezeMachine::add_event (int32_t timestamp, int index, float value)
{
    if (nbr_events >= kEvents)
        return;
    events[nbr_events] = vad::piapi::EventTs::make_param (timestamp, index, value);
    event_list[nbr_events] = &events[nbr_events];
    ++nbr_events;
}

// Sends the queued events with one block to a unit. The output lands in vectors[4] and vectors[5],
// where the next call overwrites it. The sort moves only pointers, and stability keeps events of
// equal time in the order they were queued.
void MR_FreezeMachine::run_unit (Unit& unit, const float* inL, const float* inR, int n)
{
    // Insertion sort by timestamp, stable.
    for (int i = 1; i < nbr_events; ++i)
        for (int j = i; j > 0 && event_list[j - 1]->timestamp > event_list[j]->timestamp; --j)
            std::swap (event_list[j - 1], event_list[j]);
    const float* in_arr[2] = { inL, inR };
    float* out_arr[2] = { vectors[4].data(), vectors[5].data() };
    float* aux_arr[1] = { vectors[6].data() };
    // Cleared before each call, so a non-zero value found afterwards was written during that call.
    vectors[6][0] = 0.0f;
    vad::piapi::ProcInfo proc;
    proc.out_buf_arr = out_arr;
    proc.out_aux_arr = nullptr;
    proc.in_buf_arr = in_arr;
    proc.in_aux_arr = aux_arr;
    proc.nbr_in_chn = 2;
    proc.in_aux_nbr = -1;
    proc.nbr_out_chn = 2;
    proc.out_aux_nbr = -1;
    proc.reserved = 0;
    proc.nbr_spl = n;
    proc.evt_arr = event_list;
    proc.nbr_evt = nbr_events;
    unit.process_block (proc);
}

double MR_FreezeMachine::filter_FreezeMachine (float* left, float* right, const float* freeze, int64_t freezeVaries,
                                               float, bool, const float*, int64_t, float cryAmt1, float cryRad1,
                                               float cmbNum1, float combDw1, bool, float, float, const float* level1,
                                               int64_t level1Varies, const float* level2, int64_t level2Varies,
                                               const float* level3, int64_t level3Varies, const float* level4,
                                               int64_t level4Varies, float timeGap, const float* scan,
                                               int64_t scanVaries, float scanQ, const float*, int64_t, const float*,
                                               int64_t, const float*, int64_t, int, float, const float*, int64_t, int,
                                               bool, float, bool, bool, bool, float cryAmt2, float cryRad2,
                                               float cmbNum2, float combDw2, float cryAmt3, float cryRad3,
                                               float cmbNum3, float combDw3, float cryAmt4, float cryRad4,
                                               float cmbNum4, float combDw4, const float*, int64_t, const float*,
                                               int64_t, const float*, int64_t, const float*, int64_t, int,
                                               const float* dryWet, int64_t dryWetVaries, bool on, int64_t n)
{
    if (n <= 0)
        return 0.0;
    // Holds pointers, not copies, and serves all pieces: 150 samples run as 64, 64 and 22.
    BlockInputs in { freeze,
                     freezeVaries,
                     { level1, level2, level3, level4 },
                     { level1Varies, level2Varies, level3Varies, level4Varies },
                     timeGap,
                     scan,
                     scanVaries,
                     scanQ,
                     { cryAmt1, cryAmt2, cryAmt3, cryAmt4 },
                     { cryRad1, cryRad2, cryRad3, cryRad4 },
                     { cmbNum1, cmbNum2, cmbNum3, cmbNum4 },
                     { combDw1, combDw2, combDw3, combDw4 },
                     dryWet,
                     dryWetVaries,
                     on };
    // The value buffers hold 64 values, so every piece reads them from their start.
    for (int64_t pos = 0; pos < n; pos += kBlock)
        process_piece (left + pos, right + pos, in, (int) std::min<int64_t> (kBlock, n - pos));
    return 0.0;
}

// Runs one piece of 1 to 64 samples. The slot states are read before the master runs, so a capture
// finished in this piece reaches its slave in the next one.
void MR_FreezeMachine::process_piece (float* left, float* right, const BlockInputs& in, int n)
{
    using namespace freeze_machine;

    // Gates of the wrapper family.
    if (in.on && on_off_level == 0.0f)
        on_off_level = 0.005f;
    // Switching on has just lifted the level off 0, so this return is taken only when the unit is
    // off and fully faded out. The buffers keep the input, and the units and freeze position stand
    // still.
    if (! in.on && on_off_level == 0.0f)
        return;
    // A constant fully dry mix leaves the input as it is; the units do not run and the on/off
    // level does not move either.
    if (in.dryWetVaries == 0 && dry_wet_value (in.dryWet[0]) == 0.0f)
        return;

    // left and right are overwritten below, while the input is needed again for the freeze
    // crossfade, the dry/wet mix and the on/off fade.
    std::memcpy (dry_left.data(), left, sizeof (float) * (size_t) n);
    std::memcpy (dry_right.data(), right, sizeof (float) * (size_t) n);
    std::memcpy (input_left, left, sizeof (float) * (size_t) n);
    std::memcpy (input_right, right, sizeof (float) * (size_t) n);

    // Freeze position and envelopes.
    const float g = finite_value (in.timeGap);
    const float g2 = g * g;
    // The full rise from 0 to 4 lasts 8g^4 + 0.05 seconds: 0.05 s at g = 0, 0.55 s at 0.5 and 8.05
    // s at 1. The even power makes the sign of g irrelevant.
    const float riseStep = 4.0f / ((8.0f * g2 * g2 + 0.05f) * (float) sample_rate);
    // Sample at which a slot's switch last changed in this piece, -1 for no change.
    int trigger[kSlaves] = { -1, -1, -1, -1 };
    dry_env.stride = 0;
    bool startedSlot0 = false;
    bool switchedOn = false;
    const float freeze0 = in.freeze[0];
    // Fully frozen and settled: constant envelopes replace the per-sample ramp. A constant freeze
    // between 0 and 1 always takes the ramp branch, even when the position rests.
    if (in.freezeVaries == 0 && freeze0 == 1.0f && freeze_position >= 4.0f)
    {
        freeze_position = 4.0f;
        for (int k = 0; k < kSlaves; ++k)
        {
            slot_switch[k] = 1.0f;
            slot_gain[k].set_const (1.0f);
        }
        dry_env.set_const (0.0f);
    }
    else if (in.freezeVaries == 0 && freeze0 == 0.0f && freeze_position <= 0.0f)
    {
        freeze_position = 0.0f;
        for (int k = 0; k < kSlaves; ++k)
        {
            slot_switch[k] = 0.0f;
            slot_gain[k].set_const (0.0f);
        }
        dry_env.set_const (1.0f);
        // With the count back at -1, the next hand-over of slot 0 starts a new wait before the wet
        // path opens.
        reported = false;
        fade_in = 0.0f;
        report_count = -1;
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            float t = 4.0f * in.freeze[in.freezeVaries != 0 ? i : 0];
            // True only for NaN, which would otherwise fail both comparisons below and stall the
            // position.
            if (t != t)
                t = 0.0f;
            const float before = freeze_position;
            // The position stops where it meets the target, so it holds there instead of
            // stepping back and forth across it (and switching the slot above on and off).
            if (t > freeze_position && freeze_position < 4.0f)
                freeze_position = std::min (std::min (4.0f, t), freeze_position + riseStep);
            else if (t < freeze_position && freeze_position > 0.0f)
                freeze_position = std::max (std::max (0.0f, t), freeze_position - release_step);
            // A change of the rounded-up position marks a slot border. Rising from 1.0 to 1.01
            // goes from 1 to 2 and switches slot 1 on; falling back to 1.0 switches slot 1 off.
            // The upward step needs a position below 4, so c0 stays a valid slot index.
            const int c0 = (int) std::ceil (before);
            const int c1 = (int) std::ceil (freeze_position);
            if (c1 > c0)
            {
                slot_switch[c0] = 1.0f;
                trigger[c0] = i;
                switchedOn = true;
                if (c0 == 0)
                    startedSlot0 = true;
            }
            else if (c1 < c0)
            {
                slot_switch[c1] = 0.0f;
                trigger[c1] = i;
            }
            dry_env.val[i] = (4.0f - freeze_position) * 0.25f;
            for (int s = 0; s < kSlaves; ++s)
                slot_gain[s].val[i] = std::min (1.0f, std::max (0.0f, freeze_position - (float) s));
        }
        // The gains were written per sample: position 2.5 gives 1, 1, 0.5 and 0.
        for (auto& e : slot_gain)
            e.stride = 1;
    }

    bool firstCapture = false;
    if (startedSlot0)
    {
        // A fresh start of slot 0 cancels a completion still pending from the previous one.
        // Otherwise a completion noted in the last piece raises firstCapture for exactly one
        // piece.
        slot0_started = true;
        slot0_complete = false;
    }
    else if (slot0_complete)
    {
        slot0_complete = false;
        firstCapture = true;
    }
    const bool blockSwitchesOn = switchedOn || firstCapture;

    // Master: captures into the slots whose switch is on.
    bool frozen[kSlaves];
    for (int k = 0; k < kSlaves; ++k)
        frozen[k] = master->use_chn (0).slot_arr[(size_t) k].state == Unit::SlotState_PLAYING;
    // The queue is rebuilt in full for each master call. A slot 2 switched on at sample 20 sends
    // parameter 4 as 1 at time 0 and parameter 5 as 1 at time 20; slots without a change send
    // theirs at time 0.
    nbr_events = 0;
    for (int j = 0; j < kEvents; ++j)
    {
        if (j < 8 && j % 2 == 0)
            add_event (0, j, slot_switch[j / 2]);
        else if (j < 8)
            add_event (std::max (0, trigger[(j - 1) / 2]), j, 1.0f);
        else if (j == 8)
            add_event (0, j, firstCapture ? 1.0f : 0.0f);
        else if (j == 12)
            add_event (0, j, blockSwitchesOn ? 1.0f : 0.0f);
        else
            add_event (0, j, 0.0f);
    }
    std::memcpy (vectors[0].data(), left, sizeof (float) * (size_t) n);
    std::memcpy (vectors[1].data(), right, sizeof (float) * (size_t) n);
    run_unit (*master, vectors[0].data(), vectors[1].data(), n);
    // Must be read before the slaves run, since run_unit clears this element on each call.
    const float auxReport = vectors[6][0];
    if (slot0_started && frozen[0])
    {
        // frozen[0] dates from before the master call, so completion is noted one piece after the
        // master reached the playing state.
        slot0_started = false;
        slot0_complete = true;
    }

    // The report: slave 0 has played its first hand-over for a whole frame (or a unit wrote a
    // non-zero value into the auxiliary buffer).
    if (! reported && (auxReport != 0.0f || report_count >= kReportDelay))
    {
        reported = true;
        reported_value = auxReport != 0.0f ? auxReport : 1.0f;
        for (auto& slave : slaves)
            slave->reported_freq = reported_value;
    }
    if (! reported)
    {
        // The slaves still run further down, which keeps the report count advancing while the
        // output is the plain input.
        for (auto& e : slot_gain)
            e.set_const (0.0f);
        dry_env.set_const (1.0f);
    }
    else if (fade_in < 1.0f)
    {
        // Constant envelopes are spread to per-sample values first (element 0 is read last).
        for (int i = n - 1; i >= 0; --i)
        {
            dry_env.val[i] = dry_env.at (i);
            for (auto& e : slot_gain)
                e.val[i] = e.at (i);
        }
        for (int i = 0; i < n; ++i)
        {
            // The dry share starts at 1 and the slot gains at 0, both moving towards their
            // envelopes: f = 0.25 turns a dry share of 0.2 into 0.8 and a gain of 0.8 into 0.2.
            // The fade covers 0 to 1 at a step meant for 0 to 4, so it lasts a quarter of the full
            // rise.
            const float f = fade_in;
            dry_env.val[i] = f * dry_env.val[i] + (1.0f - f);
            for (auto& e : slot_gain)
                e.val[i] *= f;
            fade_in = std::min (1.0f, fade_in + riseStep);
        }
        dry_env.stride = 1;
        for (auto& e : slot_gain)
            e.stride = 1;
    }

    // Scan weights.
    const float x = finite_value (in.scanQ);
    // With x at 0 or below, the slot gains stay unweighted and the stored scan weights do not
    // move.
    if (x > 0.0f)
    {
        for (int k = 0; k < kSlaves; ++k)
        {
            if (! frozen[k])
                continue;
            Envelope& e = slot_gain[k];
            const float target0 = scan_target (in.scan[0], k, x);
            // Exact equality is reliable here because the slew below is clamped to the target and
            // so lands on it precisely.
            if (in.scanVaries == 0 && target0 == scan_weight[k])
            {
                // One value for the block.
                if (e.stride == 0)
                    e.val[0] *= target0;
                else
                    for (int i = 0; i < n; ++i)
                        e.val[i] *= target0;
                continue;
            }
            float w = scan_weight[k];
            // A constant envelope must be spread over the samples before each one is multiplied by
            // its own weight.
            for (int i = n - 1; i >= 0; --i)
                e.val[i] = e.at (i);
            for (int i = 0; i < n; ++i)
            {
                const float tgt = in.scanVaries != 0 ? scan_target (in.scan[i], k, x) : target0;
                if (w < tgt)
                    w = std::min (tgt, w + scan_slew_step);
                else if (w > tgt)
                    w = std::max (tgt, w - scan_slew_step);
                e.val[i] *= w;
            }
            e.stride = 1;
            scan_weight[k] = w;
        }
    }

    // Slaves: each plays its slot's captured spectrum on silence.
    std::fill (mix[0], mix[0] + n, 0.0f);
    std::fill (mix[1], mix[1] + n, 0.0f);
    for (int k = 0; k < kSlaves; ++k)
    {
        // A hand-over happens once per capture. When the master leaves the playing state the slot
        // is released, so a later capture is handed over anew.
        if (frozen[k] && ! slot_active[k])
        {
            slaves[k]->set_all_bins_from_master (nullptr, *master, k);
            slot_active[k] = true;
            ++handover_count[k];
            // Only slot 0 starts the count, and only while no report stands and no count is
            // running.
            if (k == 0 && ! reported && report_count < 0)
                report_count = 0;
        }
        else if (! frozen[k] && slot_active[k])
            slot_active[k] = false;
        if (! slot_active[k])
            continue;
        // The slave gets its own event set: all four switch parameters are 1, but of parameters 1,
        // 3, 5 and 7 only the one of its slot is 1, for k = 2 parameter 5.
        nbr_events = 0;
        for (int j = 0; j < 8; j += 2)
        {
            add_event (0, j, 1.0f);
            add_event (0, j + 1, j / 2 == k ? 1.0f : 0.0f);
        }
        add_event (0, 8, in.combDw[k]);
        add_event (0, 9, in.cmbNum[k]);
        add_event (0, 10, 0.0f);
        add_event (0, 11, 0.5f);
        add_event (0, 12, in.cryAmt[k]);
        add_event (0, 13, in.cryRad[k]);
        // vectors[2] and vectors[3] are filled with zeros at construction and not written
        // afterwards in this class, which makes them the silent input.
        run_unit (*slaves[k], vectors[2].data(), vectors[3].data(), n);
        std::memcpy (slave_out[k][0], vectors[4].data(), sizeof (float) * (size_t) n);
        std::memcpy (slave_out[k][1], vectors[5].data(), sizeof (float) * (size_t) n);
        // Counting starts in the hand-over piece itself. The test sits ahead of the slaves, so
        // with full pieces and a frame of 4096 samples the report comes in the 65th piece.
        if (k == 0 && report_count >= 0)
            report_count += n;
        const float* lv = in.level[k];
        const bool lvVaries = in.levelVaries[k] != 0;
        const Envelope& e = slot_gain[k];
        for (int i = 0; i < n; ++i)
        {
            const float gk = finite_value (lv[lvVaries ? i : 0]) * e.at (i);
            mix[0][i] += slave_out[k][0][i] * gk;
            mix[1][i] += slave_out[k][1][i] * gk;
        }
    }

    // Equal-power crossfade of the live input against the texture.
    if (dry_env.stride == 0 && dry_env.val[0] == 1.0f)
    {
        // Copying avoids the square roots and returns the input bit for bit.
        std::memcpy (left, input_left, sizeof (float) * (size_t) n);
        std::memcpy (right, input_right, sizeof (float) * (size_t) n);
    }
    else if (dry_env.stride == 0 && dry_env.val[0] == 0.0f)
    {
        std::memcpy (left, mix[0], sizeof (float) * (size_t) n);
        std::memcpy (right, mix[1], sizeof (float) * (size_t) n);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            // Limiting d keeps both square roots real. The squares of a and b add up to 1: d = 0.5
            // gives about 0.707 for each.
            const float d = std::min (1.0f, std::max (0.0f, dry_env.at (i)));
            const float a = std::sqrt (d);
            const float b = std::sqrt (1.0f - d);
            left[i] = a * input_left[i] + b * mix[0][i];
            right[i] = a * input_right[i] + b * mix[1][i];
        }
    }

    // Dry/wet: wet gain min(1, 2x), dry gain min(1, 2 - 2x).
    if (in.dryWetVaries != 0 || dry_wet_value (in.dryWet[0]) != 1.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            const float xw = dry_wet_value (in.dryWet[in.dryWetVaries != 0 ? i : 0]);
            // Both gains are 1 at 0.5; a mix of 0.25 gives wet 0.5 and dry 1, and 0.75 gives wet 1
            // and dry 0.5.
            const float wet = std::min (1.0f, 2.0f * xw);
            const float dry = std::min (1.0f, 2.0f - 2.0f * xw);
            left[i] = left[i] * wet + dry_left[(size_t) i] * dry;
            right[i] = right[i] * wet + dry_right[(size_t) i] * dry;
        }
    }

    // On/off crossfade against the block's input.
    if (! (in.on && on_off_level >= 1.0f))
    {
        const float g0 = on_off_level;
        const float step = in.on ? 0.005f : -0.005f;
        for (int i = 0; i < n; ++i)
        {
            // The gain is computed from the level at the start of the piece, so a full piece moves
            // it by 0.32 and the whole fade spans about 200 samples.
            const float gi = std::min (1.0f, std::max (0.0f, g0 + step * (float) i));
            left[i] = dry_left[(size_t) i] + gi * (left[i] - dry_left[(size_t) i]);
            right[i] = dry_right[(size_t) i] + gi * (right[i] - dry_right[(size_t) i]);
        }
        // Stores the gain that sample n would have had, so the next piece continues without a
        // step. Once it reaches 0 with the switch off, the early return at the top takes over.
        on_off_level = std::min (1.0f, std::max (0.0f, g0 + step * (float) n));
    }
}
