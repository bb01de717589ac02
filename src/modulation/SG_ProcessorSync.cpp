// Tempo sync: sync modes, rate scales and their conversions, per-block preparation, retrigger,
// resync and the host lock.
#include "modulation/SG.h"
#include "modulation/SG_ProcessorInternal.h"

#include "dsp/ctrl/env/AdsrRc.h"

#include <cmath>

using sg_eval::clamp01;

// Cycle lengths in bars, longest first: index 7 is one bar, index 24 a sixteenth of a bar.
// mult_values_INV holds the reciprocal at the same index, so an entry must be changed in both
// tables or the host lock and the seconds conversion would disagree.
const double SG_Processor::mult_values[25] = { 4.0, 3.0, 2.5, 2.0, 5.0 / 3.0, 1.5, 4.0 / 3.0, 1.0, 0.75, 2.0 / 3.0, 0.5,
                                               1.0 / 3.0, 0.25, 0.2, 1.0 / 6.0, 1.0 / 7.0, 0.125, 1.0 / 9.0, 0.1,
                                               1.0 / 11.0, 1.0 / 12.0, 1.0 / 13.0, 1.0 / 14.0, 1.0 / 15.0, 1.0 / 16.0 };

const double SG_Processor::mult_values_INV[25] = { 0.25, 1.0 / 3.0, 0.4, 0.5, 0.6, 2.0 / 3.0, 0.75, 1.0, 4.0 / 3.0, 1.5,
                                                   2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0,
                                                   14.0, 15.0, 16.0 };

// Zero until the filler below runs. Only the seconds-to-knob search reads it here; the opposite
// direction computes the same period directly.
float SG_Processor::all_Note_Second[128] = {};

namespace
{
// Fills the note periods when this file is initialised, before any evaluator exists.
struct NoteTableFiller
{
    NoteTableFiller()
    {
        // 8 / f: the period of the note three octaves below n.
        for (int n = 0; n < 128; ++n)
            SG_Processor::all_Note_Second[n] = static_cast<float> (8.0 / (440.0 * std::pow (2.0, (n - 69) / 12.0)));
    }
};
const NoteTableFiller note_table_filler;

double fourth (float v)
{
    const double d = v;
    return d * d * d * d;
}
} // namespace

int SG_Processor::sync_mode_of (float v)
{
    if (v >= 1.0f)
        return 9;
    if (! (v > 0.0f))
        return 0;
    const int m = static_cast<int> (std::floor ((v + 0.055555556f) * 9.0f));
    return std::min (9, std::max (0, m));
}

int SG_Processor::rate_index_of (float v)
{
    if (v >= 1.0f)
        return 24;
    if (! (v > 0.0f))
        return 0;
    const int k = static_cast<int> (std::floor ((v + 0.020833334f) * 24.0f));
    return std::min (24, std::max (0, k));
}

int SG_Processor::note_index_of (float v)
{
    if (v >= 1.0f)
        return 127;
    if (! (v > 0.0f))
        return 0;
    const int k = static_cast<int> (std::floor ((v + 0.003937008f) * 127.0f));
    return std::min (127, std::max (0, k));
}

int SG_Processor::operation_of (float v)
{
    if (v >= 1.0f)
        return 47;
    if (! (v > 0.0f))
        return 0;
    const int k = static_cast<int> (std::floor ((v + 0.010638298f) * 47.0f));
    return std::min (47, std::max (0, k));
}

double SG_Processor::safe_tempo (double bpm)
{
    return (std::isfinite (bpm) && bpm > 0.0) ? bpm : 120.0;
}

double SG_Processor::SYNC_Translate_01_to_Real_Second (float v, int mode) const
{
    const double bar = node != nullptr ? node->data->SG_SYNC_BAR_IN_SECOND : 2.0;
    switch (mode)
    {
        case 2: return mult_values[rate_index_of (v)] * bar;
        case 3: return 1.0 / (999.875 * fourth (v) + 0.125);
        case 4: return 8.0 / (13.75 * std::pow (2.0, (note_index_of (v) - 9) / 12.0));
        default: return 0.001 + 7.999 * fourth (v);
    }
}

float SG_Processor::SYNC_Translate_Real_Second_to_01 (double s, int mode) const
{
    if (mode == 2 || mode == 3)
    {
        const double bar = node != nullptr ? node->data->SG_SYNC_BAR_IN_SECOND : 2.0;
        const double x = s / bar;
        int best = 0;
        // Picks the table entry with the smallest absolute distance. On a tie the lower index, the
        // longer cycle, stays. For 0.5 s and a 2 s bar, x is 0.25, best is 12 and the result 0.5.
        for (int k = 1; k < 24; ++k)
            if (std::fabs (mult_values[k] - x) < std::fabs (mult_values[best] - x))
                best = k;
        return best == 0 ? 0.0f : static_cast<float> (best) * 0.041666668f;
    }
    if (mode == 4)
    {
        int best = 0;
        for (int n = 1; n < 128; ++n)
            if (std::fabs (static_cast<double> (all_Note_Second[n]) - s)
                < std::fabs (static_cast<double> (all_Note_Second[best]) - s))
                best = n;
        if (best == 0)
            return 0.0f;
        // The top note returns exactly 1, so the rounded step factor cannot leave it slightly off.
        return best == 127 ? 1.0f : static_cast<float> (best) * 0.007874016f;
    }
    // Inverts the default curve with a fourth root. Times under 1 ms give 0, times over 8 s give
    // 1, and NaN is turned into 0 before it can reach the knob value.
    double q = (s - 0.001) / 7.999;
    q = q != q ? 0.0 : std::min (1.0, std::max (0.0, q));
    return static_cast<float> (std::sqrt (std::sqrt (q)));
}

// Prepares this evaluator for the block, then its parent and its wired inputs by recursion, and
// returns whether it must be evaluated. The order matters: rate, bar and resync request are set
// first, and the answers of parent and inputs feed the decision in step 9. The visited list only
// collects each evaluator once; it does not stop a second preparation through another path.
bool SG_Processor::SG_Process_node_Pre_Process_Init (std::vector<SG_Processor*>& visited, int*, std::vector<SG*>* nodes,
                                                     double rate, bool rebuilt, bool buildLists, double bar,
                                                     bool tempoChanged, bool pulse, std::vector<bool>& activeSlots,
                                                     bool listChanged)
{
    if (node == nullptr)
        return false;
    SG_DATA& d = *node->data;

    // 1.
    bool changed = tempoChanged;
    if (pulse)
    {
        // With -1 here, the list building in step 8 reads the operation from the Proc value again.
        operation_index = -1;
        changed = true;
    }
    processed = false;

    // 2.
    if (std::find (visited.begin(), visited.end(), this) == visited.end())
        visited.push_back (this);

    // 3.
    if (rate > 2000.0 && rate != sample_rate)
    {
        sample_rate = rate;
        if (envelope != nullptr)
            envelope->set_sample_freq (static_cast<float> (rate));
        // Steps and the locked increment are per sample: work them out again for the new rate.
        last_port[SG_PORT_UP] = last_port[SG_PORT_DOWN] = last_port[SG_PORT_INERTIA] = -1.0f;
        d.resync_request = true;
    }

    // 4.
    d.SG_SYNC_BAR_IN_SECOND = bar;
    // The request stays pending until block_start_sync performs a host lock, so one raised in a
    // free-running mode takes effect when mode 2 or 3 is entered.
    if (changed)
        d.resync_request = true;

    // 5.
    // A slot's on-switch keeps its own state: it must be evaluated while its slot is off, or the
    // slot could never be switched on again.
    if (listChanged && ! rebuilt && d.ID_LV == -1 && ! d.slot_flags[0] && ! d.SG_IS_FX_ON_SWITCH && d.ID_FX >= 0
        && d.ID_FX < static_cast<int> (activeSlots.size()))
        d.construct_flag = activeSlots[static_cast<size_t> (d.ID_FX)];

    // 6. A rebuilt block makes this evaluator active even while its slot is off (step 9), and an
    // active evaluator evaluates its parent: the parent is prepared then too, or it would write
    // the input it took at its last preparation back over a value routed into its node since.
    bool parentActive = false;
    if (parent != nullptr && (d.construct_flag || pulse || rebuilt))
        parentActive = parent->SG_Process_node_Pre_Process_Init (visited, nullptr, nodes, rate, rebuilt || pulse, buildLists,
                                                                 bar, changed, pulse, activeSlots, listChanged);

    // 7.
    if (rebuilt || pulse)
    {
        evaluation_built = false;
        evaluation_count = 0;
    }

    // 8.
    bool listActive = false;
    if (buildLists)
    {
        // The list is kept across blocks and built again only after step 7 has dropped it.
        if (! evaluation_built)
        {
            // Operation 0 does without the Other input, so whatever is wired there is neither
            // prepared nor listed. The operation comes from the previewed constant or the wired
            // source, else from the stored knob value.
            bool needOther = true;
            if (operation_index == -1 && d.ID_LV >= 0)
            {
                SG_Processor* src = port_previewed[SG_PORT_PROC] ? port_constant[SG_PORT_PROC] : wired[SG_PORT_PROC];
                const float v = src != nullptr ? src->follow : d.SGC_GUI_FOLLOW_OUT[SG_PORT_PROC];
                needOther = operation_of (v) != 0;
            }
            if (evaluation_list == nullptr)
            {
                evaluation_list = new std::vector<SG_Processor*>();
                evaluation_ports = new std::vector<int>();
                // Room for every port is reserved once. Each port adds at most one entry, so later
                // rebuilds do not allocate.
                evaluation_list->reserve (kPorts);
                evaluation_ports->reserve (kPorts);
            }
            evaluation_list->clear();
            evaluation_ports->clear();
            for (int p = 0; p < kPorts; ++p)
            {
                if (wired[p] == nullptr || (p == SG_PORT_OTHER && ! needOther))
                    continue;
                // Both vectors are filled in step: entry i of evaluation_ports is the port fed by
                // entry i of evaluation_list. A source wired to two ports appears twice.
                evaluation_list->push_back (wired[p]);
                evaluation_ports->push_back (p);
            }
            evaluation_count = static_cast<int32_t> (evaluation_list->size());
            evaluation_built = true;
        }
        // There is no early exit once one input is active, because each of them needs its own
        // preparation for this block.
        for (SG_Processor* e : *evaluation_list)
            if (e->SG_Process_node_Pre_Process_Init (visited, nullptr, nodes, rate, rebuilt || pulse, true, bar, changed,
                                                     pulse, activeSlots, listChanged))
                listActive = true;
    }

    // 9.
    const auto byVaries = [&]() { return (parentActive || listActive) ? true : varies == 1; };
    // Modes 1 to 5 are active regardless of inputs. Other nonzero modes, and evaluators with a
    // negative ID_LV, depend on parent, inputs and varies. The remaining case shapes the current
    // input and compares it with the last output.
    bool result;
    if (d.SG_MODE >= 1 && d.SG_MODE <= 5)
        result = true;
    else if (d.SG_MODE != 0 || d.ID_LV < 0)
        result = byVaries();
    else
    {
        in = d.SG_GUI_POS_CURRENT_IN;
        bool morphChanged = d.morph_changed;
        KALB_SHAPE_Store* shape = node->is_in_out_fast_process() == 0 ? node->Update_SG_LFO_SHAPE_MORPHED (&morphChanged, false) : nullptr;
        d.morph_changed = morphChanged;
        out = shape_function (in, shape, node->is_in_out_fast_process());
        if (follow != out)
            result = true;
        else
        {
            // -1 means not yet classified. The class is cached so that the operation is decoded
            // once; the four operations listed keep the evaluator active even when its output has
            // not moved.
            if (d.proc_class == -1)
            {
                const int op = operation_of (d.SGC_GUI_CURRENT_IN[SG_PORT_PROC]);
                d.proc_class = (op == 23 || op == 25 || op == 36 || op == 38) ? 1 : 0;
            }
            result = d.proc_class == 1 ? true : byVaries();
        }
    }
    // A cleared construct_flag overrides everything decided above, and a rebuilt block or a pulse
    // in turn overrides the flag.
    if (! d.construct_flag)
        result = rebuilt || pulse;
    if (rebuilt || pulse)
        result = true;
    active = result;
    return result;
}

// Host lock: the phase and its increment from the transport, with one bar of `numerator`
// quarters everywhere (the chain's bar length uses the same).
void SG_Processor::host_lock (const BlockArgs& a, float rate)
{
    SG_DATA& d = *node->data;
    double tempo = 120.0, ppq = 0.0;
    int num = 4;
    if (a.position != nullptr)
    {
        tempo = safe_tempo (a.position->bpm);
        ppq = std::isfinite (a.position->ppqPosition) ? a.position->ppqPosition : 0.0;
        num = a.position->timeSigNumerator;
    }
    // At least one quarter per bar, which keeps the divisions by n below defined for a zero or
    // negative numerator.
    const int n = std::min (64, std::max (1, num));
    const double q = std::min (10000.0, std::max (5.0, n * tempo * 0.25)); // quarters per minute / 4 per bar
    const double bar = 60.0 * n / (q * 4.0 / n);
    d.SG_SYNC_BAR_IN_SECOND = bar;
    const int k = rate_index_of (rate);
    const double increment = mult_values_INV[k] / (sample_rate * bar);
    if (increment != d.phase_increment)
        ++lock_serial;
    d.phase_increment = increment;
    // The phase is not wrapped here: position 5 in a bar of four at a quarter-bar rate gives 1.25
    // * 4 = 5. The retrigger code takes the fraction itself.
    d.phase = d.host_phase = (ppq / n) * mult_values_INV[k];
}

// Runs once the block's preparation has set the resync request. All change tests compare against
// last_port, which is overwritten only near the end, so every step sees the previous block's
// values.
void SG_Processor::block_start_sync (const BlockArgs& a)
{
    SG_DATA& d = *node->data;
    // 1.
    d.SG_SYNC_BAR_IN_SECOND = a.barSeconds;
    if (a.tempoChanged)
        d.resync_request = true;

    // 2.
    float rate = port_value (SG_PORT_RATE, a.previewed);
    if (port_source (SG_PORT_RATE, a.previewed) == nullptr && d.SG_MODE == 0 && d.SG_SYNC > 0 && parent != nullptr
        && parent->node != nullptr && parent->node->data->SG_MODE == 0 && parent->node->data->SG_SYNC > 0)
        rate = parent->follow;
    const float sync = port_value (SG_PORT_SYNC, a.previewed);
    const float retrig = port_value (SG_PORT_RETRIG, a.previewed);
    const float resync = port_value (SG_PORT_RESYNC, a.previewed);

    // 3. The mode follows the "Sync" value whenever it changes.
    if (sync_mode == -1 || sync != last_port[SG_PORT_SYNC])
        sync_mode = sync_mode_of (sync);
    bool rateChanged = false;
    if (rate != last_port[SG_PORT_RATE] || sync != last_port[SG_PORT_SYNC])
    {
        d.SG_SYNC = sync_mode;
        int sourceMode = 0;
        if (wired[SG_PORT_RATE] != nullptr && wired[SG_PORT_RATE]->node != nullptr)
            sourceMode = sync_mode_of (wired[SG_PORT_RATE]->node->data->SGC_GUI_FOLLOW_OUT[SG_PORT_SYNC]);
        else if (parent != nullptr && parent->node != nullptr && parent->node->data->SG_MODE == 0)
            sourceMode = sync_mode_of (parent->node->data->SGC_GUI_FOLLOW_OUT[SG_PORT_SYNC]);
        d.SG_SYNC_PARENT = sourceMode;
        effective_rate = rate;
        // The rate is on its source's scale, so it goes through seconds onto this evaluator's own.
        // With a 2 s bar, 0.5 from a mode 2 source means 0.5 s, which becomes about 0.4998 in mode
        // 1. Mode 0 on either side leaves the rate as it is.
        if (sync_mode != 0 && sourceMode != 0 && sync_mode != sourceMode)
        {
            effective_rate = SYNC_Translate_Real_Second_to_01 (SYNC_Translate_01_to_Real_Second (rate, sourceMode), sync_mode);
            if (sync_mode >= 1 && sync_mode <= 4)
                d.SG_UNIT = sync_mode - 1;
        }
        rateChanged = true;
    }
    const float r = effective_rate;

    // 4. Retrigger.
    SG_Processor* rs = port_source (SG_PORT_RETRIG, a.previewed);
    const bool rose = retrig >= 0.5f && last_port[SG_PORT_RETRIG] < 0.5f;
    const bool fell = retrig < 0.5f && last_port[SG_PORT_RETRIG] >= 0.5f;
    if (rs != nullptr && (d.retrig_latch || rose || fell))
    {
        // The peak over the block is used, so a short spike between block starts still counts.
        float level = 0.0f;
        if (rs->varies)
            for (int i = 0; i < a.n; ++i)
                level = std::max (level, rs->values[i]);
        else
            level = std::max (0.0f, rs->values[0]);
        // The first trigger needs a level above 0.95. Once latched, any rise over the previous
        // block's level triggers again: 0.97 fires, 0.5 does not, 0.6 then does. Falling below
        // 0.001 releases the latch.
        bool doRetrig;
        if (level > 0.95f)
            doRetrig = ! (d.retrig_latch && ! (level > retrig_level));
        else
            doRetrig = d.retrig_latch && level > retrig_level;
        if (doRetrig)
        {
            // Grid steps per cycle, from 12 or 16 steps per bar: a quarter-bar cycle on the 16
            // grid has 4.
            const double m = mult_values[rate_index_of (r)] * ((d.SG_GRID_X % 3) == 0 ? 12.0 : 16.0);
            double p = d.host_phase - std::floor (d.host_phase);
            p = std::min (1.0, std::max (0.0, p));
            auto rnd = [] (double x) { return std::floor (x + 0.5); };
            double qa = rnd (resync * m) / m;
            double qb = rnd ((p + 1.0) * m) / m;
            if (qa >= 1.0)
                qa -= 1.0;
            if (qb >= 1.0)
                qb -= 1.0;
            // Starts at the snapped resync position but keeps the host's offset from its nearest
            // grid step, so the LFO stays in time. With m = 4, resync 0.5 and p 0.3, qa is 0.5, qb
            // is 0.25 and the phase 0.55. A negative offset can push the sum below 0, hence the
            // wrapping.
            double ph = qa + (p - qb);
            for (int t = 0; t < 3 && ph < 0.0; ++t)
                ph += 1.0;
            for (int t = 0; t < 3 && ph >= 1.0; ++t)
                ph -= 1.0;
            d.phase = ph;
            d.retrig_latch = true;
        }
        if (level < 0.001f && d.retrig_latch)
        {
            d.retrig_latch = false;
            // On release the bar and MIDI-shot modes return to the transport position; other
            // nonzero modes restart at 0, and mode 0 keeps its phase.
            if (d.SG_SYNC == 2 || d.SG_SYNC == 3)
                host_lock (a, r);
            else if (d.SG_SYNC != 0)
                d.phase = d.host_phase = 0.0;
        }
        retrig_level = level;
    }

    // 5. Resync.
    if ((d.SG_SYNC == 2 || d.SG_SYNC == 3)
        && (resync != last_port[SG_PORT_RESYNC] || rateChanged || d.resync_request)
        && ! (resync < 0.5f && ! rateChanged && ! d.resync_request))
    {
        // Reached on a rate change, a pending request, or a Resync value that moved and is now at
        // least 0.5. The lock replaces the phase a retrigger may have set earlier in this block.
        d.resync_request = false;
        host_lock (a, r);
    }

    // 6.
    if (d.SG_SYNC == 2 && std::fabs (d.phase - d.host_phase) < 1e-7)
        d.phase = d.host_phase;

    // 7.
    last_port[SG_PORT_RATE] = rate;
    last_port[SG_PORT_SYNC] = sync;
    last_port[SG_PORT_RETRIG] = retrig;
    last_port[SG_PORT_RESYNC] = resync;

    // Outside the bar and MIDI-shot modes the LFO runs at the period the Rate knob gives in
    // seconds (or note periods); the host lock sets the increment in those two.
    // It is worked out again only when the rate, the mode or the sample rate changed, or when
    // something else wrote the increment since: otherwise it would come out as it stands.
    if (d.SG_SYNC != 2 && d.SG_SYNC != 3
        && (r != increment_rate || d.SG_SYNC != increment_mode || sample_rate != increment_sample_rate
            || d.phase_increment != increment_written))
    {
        ++increment_updates;
        const double seconds = SYNC_Translate_01_to_Real_Second (r, d.SG_SYNC);
        // If either value is not positive the old increment stays, and it is still recorded below,
        // so the work is not repeated each block.
        if (seconds > 0.0 && sample_rate > 0.0)
            d.phase_increment = 1.0 / (seconds * sample_rate);
        increment_rate = r;
        increment_mode = d.SG_SYNC;
        increment_sample_rate = sample_rate;
        // Remembering the result exposes a later write by host_lock: on return to a free-running
        // mode the values differ and the increment is worked out again.
        increment_written = d.phase_increment;
    }
}
