// The chain node: construction and destruction, preparation, the recursive sub-block processing and
// the evaluator lists with their per-block preparation and evaluation.

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/KALB_HOST_PARAM.h"

#include "effects/own/Didadu_FX_Distortion.h"

#include "effects/own/Didadu_FX_Volume_Pedal.h"
#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The nine fixed visual generators in index order, with the panel kind each is drawn as.
struct Fixed_SG_Row
{
    // Passed through TRANS in the constructor, then copied into both the name and the final label
    // of the generator's record.
    const char* name;
    int shows_as;
};
// The constructor uses one index for this table and for fixed_SG, so the row order is the
// generator index. The kinds skip 11 and 15 and cannot be computed from the index.
constexpr Fixed_SG_Row fixed_sg_rows[Engine_FX_Chain::kFixedGenerators] = {
    { "BACK", 7 },         { "FRONT", 8 },        { "PLAQUE 1", 9 },     { "PLAQUE 2", 10 },   { "SUPERFORM 1", 12 },
    { "SUPERFORM 2", 13 }, { "SUPERFORM 3", 14 }, { "SUPERFORM 4", 16 }, { "SUPERFORM 5", 17 },
};

// Seconds between two warm-up pulses: the first blocks after a start or a preset load prepare the
// evaluators a few times while the units and the host settle.
constexpr double warm_up_period = 0.017;
// The active slot list is taken afresh at most this often (and at every warm-up pulse).
constexpr juce::uint32 active_list_period_ms = 370;
// The evaluators are prepared at least once every this many evaluations.
constexpr juce::uint32 periodic_preparation = 500;
// Slots always process sub-blocks of this many samples.
constexpr int slot_block = 64;

// Unit types whose slots process the audio (with their subtree) also while the chain runs its
// generators only: the distortion, the volume unit and the permutator.
bool runs_while_modulators_only (const Engine_FX* slot)
{
    // A node without a slot gives false. In process_Stereo it then keeps the generators-only
    // state, and its own children are tested in turn.
    return slot != nullptr && (slot->unit_type == 2 || slot->unit_type == 6 || slot->unit_type == 14);
}
} // namespace

// The curve table and the evaluator pool stay the caller's. The host parameter list is freed by
// the destructor only when owns_host_parameters is set.
Engine_FX_Chain::Engine_FX_Chain (int rackId, int levelId, int effectIndex, fast_Bezier* curves,
                                  std::vector<SG_Processor*>* evaluatorPool,
                                  std::vector<KALB_HOST_PARAM*>* hostParameters)
    : host_parameters (hostParameters), evaluator_pool (evaluatorPool), curve_table (curves),
      rack (rackId), level (levelId), effect_index (effectIndex)
{
    SG_LIST = new std::vector<SG*>();
    MASTER_SG_LIST = new std::vector<SG*>();
    CHILD_LIST = new std::vector<Engine_FX_Chain*>();
    SG_PROC_CHAIN_LIST = new std::vector<SG_Processor*>();
    editor_update = new SG_EDITOR_SGC_FOR_GUI_UPDATE();
    label_scratch.preallocateBytes (512); // the longest label text is far shorter
    // A copy of the pool's own entries, taken before any of them is redirected.
    // reset_evaluator_pool compares against it and restores from it.
    if (evaluatorPool != nullptr)
        pool_plain_entries = *evaluatorPool;

    for (auto& record : option_cache)
    {
        // The zeroing has to come first, as it would wipe the -1 that marks the first field.
        std::memset (record, 0, sizeof (record));
        record[0] = -1;
    }
    reset_lookup_cache();
    for (int k = 0; k < kLevels; ++k)
    {
        level_size[k] = 13.0f;
        level_shown[k] = true;
        level_colour[k] = 21;
        level_name[k][0] = 0;
    }

    for (int i = 0; i < kFixedGenerators; ++i)
    {
        auto* node = new SG();
        const auto name = TRANS (fixed_sg_rows[i].name);
        // copyToUTF8 takes the size of the destination in bytes, terminator included, so a long
        // translation is cut rather than written past the field.
        name.copyToUTF8 (node->data->SG_NAME, SG_TEXT_SIZE);
        name.copyToUTF8 (node->data->SG_FINAL_LABEL, SG_TEXT_SIZE);
        node->data->SG_GUI_SHOWS_AS = fixed_sg_rows[i].shows_as;
        node->data->excluded = true;
        fixed_SG[i] = node;
    }

    juce::Random random;
    random.setSeedRandomly();
    // nextInt gives 0 to 999998, so the names run from DEV0 to DEV999998. Two nodes can draw the
    // same number; the name is no unique key.
    const auto name = TRANS ("DEV") + juce::String (random.nextInt (999999));
    name.copyToUTF8 (device_name, sizeof (device_name));
    preset_name = TRANS ("INIT");
}

Engine_FX_Chain::~Engine_FX_Chain()
{
    if (owns_host_parameters)
        KALB_HOST_PARAM_delete_list (host_parameters);
    delete FX;
    FX = nullptr;
    // Each child's destructor does the same for its own children, so this frees the whole subtree.
    for (auto* child : *CHILD_LIST)
        delete child;
    delete CHILD_LIST;
    CHILD_LIST = nullptr;
    for (auto* node : *SG_LIST)
        delete node;
    delete SG_LIST;
    SG_LIST = nullptr;
    for (auto* node : dropped_SG)
        delete node;
    dropped_SG.clear();
    for (auto* node : *MASTER_SG_LIST)
        delete node;
    delete MASTER_SG_LIST;
    MASTER_SG_LIST = nullptr;
    // This must run while SG_PROC_CHAIN_LIST still exists, because it frees the evaluators through
    // that list. It leaves a new, empty list behind, which the next statement deletes.
    SG_Process_Delete();
    delete SG_PROC_CHAIN_LIST;
    SG_PROC_CHAIN_LIST = nullptr;
    delete editor_update;
    editor_update = nullptr;
    for (auto*& node : fixed_SG)
    {
        delete node;
        node = nullptr;
    }
}

void Engine_FX_Chain::reset_lookup_cache()
{
    for (auto& half : sg_lookup)
        for (auto& row : half)
            for (auto& entry : row)
                entry = -2;
}

void Engine_FX_Chain::prepareToPlay (double sampleRate, int blockLength)
{
    sample_rate = sampleRate;
    // The rate must not be 0: the warm-up timer in SG_Process_execute_node counts down with this
    // value.
    seconds_per_sample = 1.0 / sampleRate;
    host_block_length = blockLength;
    // Stays set until the end of the next evaluation, which forces a full preparation there. A
    // node without an evaluator list returns before that point and keeps the flag.
    prepare_request = true;
    // The slot gets 64 as its block length and the host's block length as a separate argument,
    // since it is fed in sub-blocks whatever the host delivers.
    if (FX != nullptr)
        FX->prepareToPlay (sampleRate, slot_block, blockLength, curve_table);
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->prepareToPlay (sampleRate, blockLength);
    for (auto* node : *SG_LIST)
    {
        if (node == nullptr || node->data == nullptr)
            continue;
        if (node->data->sample_rate != sampleRate)
            node->data->sample_rate = sampleRate;
        // The generators run in sub-blocks too, so their records hold 64 and not the host's block
        // length.
        if (node->data->block_length != slot_block)
            node->data->block_length = slot_block;
    }
}

void Engine_FX_Chain::set_PREFERENCES_Compute_Waveforms (bool on)
{
    compute_waveforms = on;
    if (FX != nullptr)
        FX->compute_waveforms = on;
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->set_PREFERENCES_Compute_Waveforms (on);
}

void Engine_FX_Chain::update_Sync (juce::AudioPlayHead::CurrentPositionInfo* position, bool resync, bool clearBuffers,
                                   double unused)
{
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->update_Sync (position, resync, clearBuffers, unused);
    // Only generators with SG_MODE 1 are asked to resync, and only by a flag in their record;
    // nothing is restarted here.
    if (resync)
        for (auto* node : *SG_LIST)
            if (node != nullptr && node->data != nullptr && node->data->SG_MODE == 1)
                node->data->resync_request = true;
    if (clearBuffers && FX != nullptr)
        FX->Clear_Buffers();
}

void Engine_FX_Chain::process_Stereo (bool modulatorsOnly, juce::AudioPlayHead::CurrentPositionInfo* position,
                                      float* left, float* right, float* buffer3, float* buffer4, float* buffer5,
                                      float* buffer6, int* triggers, bool* transportFollow, float* sixteenthOffset,
                                      juce::MidiBuffer& midi, int offset, int sampleCount,
                                      std::vector<WTS_Structure*>* waveStructures, int latency, bool editorPresent,
                                      float noteValue)
{
    // Read before any slot runs, since the slots receive the buffer by a non-const reference.
    const bool midiPresent = ! midi.isEmpty();
    // A null pointer counts as not following the transport.
    const bool follow = transportFollow != nullptr && *transportFollow;

    // Only the root has evaluators: the whole tree is evaluated before any slot processes.
    SG_Process_execute_node (position, left, right, triggers, sampleCount, follow, read_ahead, noteValue, midiPresent);

    if (! modulatorsOnly && FX != nullptr)
        FX->process_Stereo (left, right, buffer3, buffer4, buffer5, buffer6, triggers, position, transportFollow,
                            sixteenthOffset, position != nullptr && position->isPlaying, waveStructures, midi, offset,
                            latency, nullptr, sampleCount, editorPresent, FX->unit_type == 2);

    // The children get the same buffer pointers one after the other, so each one finds what the
    // slots before it wrote there.
    for (auto* child : *CHILD_LIST)
    {
        if (child == nullptr)
            continue;
        // Example: with modulatorsOnly true and a child of type 2 this gives true && ! true =
        // false, so the child processes and hands false down to its whole subtree. A child of
        // another type gets true and only passes the question on.
        const bool childModulatorsOnly = modulatorsOnly && ! runs_while_modulators_only (child->FX);
        child->process_Stereo (childModulatorsOnly, position, left, right, buffer3, buffer4, buffer5, buffer6, triggers,
                               transportFollow, sixteenthOffset, midi, offset, sampleCount, waveStructures, latency,
                               editorPresent, noteValue);
    }
}

void Engine_FX_Chain::SG_Process_execute_node (juce::AudioPlayHead::CurrentPositionInfo* position, float* left,
                                               float* right, int* triggers, int sampleCount, bool transportFollow,
                                               bool readAhead, float noteValue, bool midiPresent)
{
    // process_Stereo calls this on every node of the tree; a node without a list leaves here,
    // before any timer or counter moves.
    if (SG_PROC_LIST == nullptr)
        return;

    // Tempo. A tempo of 0, below 0 or not a number counts as 120 BPM, so the bar is always finite.
    bool tempoChanged = false;
    if (position != nullptr)
    {
        // The comparison uses the corrected tempo. A host that keeps sending NaN, which never
        // equals itself, would otherwise count as a tempo change in every block and force a
        // preparation each time.
        const double tempo = SG_Processor::safe_tempo (position->bpm);
        const int numerator = position->timeSigNumerator;
        const int denominator = position->timeSigDenominator;
        if (tempo != last_tempo || numerator != last_numerator || denominator != last_denominator)
        {
            const int n = juce::jlimit (1, 64, numerator);
            // Seconds per bar: 4 beats at 120 BPM give 60 x 4 / 120 = 2.0. A numerator of 0 is
            // raised to 1, so the length never becomes 0.
            bar_length = 60.0 * n / tempo;
            tempoChanged = true;
        }
        // Without a position these values and bar_length keep their last state.
        last_tempo = tempo;
        last_numerator = numerator;
        last_denominator = denominator;
    }

    // Warm-up pulse.
    bool pulse = false;
    // The test includes 0, so a start value of N gives N + 1 pulses before the counter reaches -1.
    // A negative timer switches the pulses off.
    if (warm_up_pulses_left >= 0 && warm_up_timer >= 0.0)
    {
        // At 48 kHz a sub-block of 64 takes about 1.33 ms off, so the 17 ms run out in the 13th
        // sub-block. The timer then restarts at the full period and the overshoot is dropped.
        warm_up_timer -= sampleCount * seconds_per_sample;
        if (warm_up_timer < 0.0)
        {
            pulse = true;
            warm_up_timer = warm_up_period;
            --warm_up_pulses_left;
        }
    }

    // Active slots. Both lists are reserved at every rebuild, so taking a fresh one allocates nothing.
    bool listChanged = false;
    const juce::uint32 now = millisecond_clock ? millisecond_clock() : juce::Time::getMillisecondCounter();
    // The unsigned difference stays right when the millisecond counter wraps: from 300 ms before
    // the wrap to 100 ms after it, the result is 400.
    if (pulse || now - active_list_time >= active_list_period_ms)
    {
        active_list_time = now;
        fresh_active_slots.clear();
        get_realtime_active_effect_list (fresh_active_slots);
        // Sizes are compared first, because std::equal below reads as many entries from the old
        // list as the fresh one has.
        if (fresh_active_slots.size() != active_slots.size())
            listChanged = true;
        else if (! fresh_active_slots.empty())
            listChanged = ! std::equal (fresh_active_slots.begin(), fresh_active_slots.end(), active_slots.begin());
        // Swapping exchanges the storage without copying. The old list becomes the scratch list
        // and is cleared at the next refresh, keeping its capacity.
        active_slots.swap (fresh_active_slots);
    }

    // True at counts 0, 500, 1000 and so on; with sub-blocks of 64 at 48 kHz that is about every
    // 0.67 s.
    const bool periodic = evaluation_count % periodic_preparation == 0;
    ++evaluation_count;

    if (tempoChanged || periodic || midiPresent || pulse || prepare_request || listChanged)
    {
        // Clearing keeps the capacity reserved by reserve_evaluation_lists. The list is passed to
        // each evaluator's preparation, and take_evaluator_steps reads it afterwards.
        visited_list.clear();
        for (auto* evaluator : *SG_PROC_LIST)
            if (evaluator != nullptr)
                evaluator->SG_Process_node_Pre_Process_Init (visited_list, nullptr, SG_LIST, sample_rate,
                                                             prepare_request, build_lists, bar_length, tempoChanged,
                                                             pulse, active_slots, listChanged);
        take_evaluator_steps();
    }
    else if (steps_taken && steps_visited == visited_list.size())
    {
        // Without a preparation in this block, the marks of the previous evaluation have to be
        // cleared here before the evaluators run. The shorter list of active evaluators serves as
        // long as the visited list has the size it had when the steps were taken.
        for (auto* evaluator : active_visited)
            evaluator->processed = false;
    }
    else
    {
        for (auto* evaluator : visited_list)
            evaluator->processed = false;
    }

    // Refreshed before the evaluators run, since all of them receive this same object through the
    // block arguments.
    editor_update->editor_on = shape_editor_open;
    editor_update->rack = shape_editor_node[0];
    editor_update->level = shape_editor_node[1];
    editor_update->generator = shape_editor_node[2];
    editor_update->playing = position != nullptr && position->isPlaying;

    // The evaluators' arguments, the same for all of them in this block.
    const SG_Processor::BlockArgs block { position, SG_LIST, left, right, triggers,
                                          std::min (sampleCount, SG_Processor::kBlock), editor_update,
                                          prepare_request, build_lists, bar_length, tempoChanged, nullptr,
                                          transportFollow, readAhead, noteValue, false,
                                          position != nullptr && position->isPlaying };
    // The steps are used only while they still describe this very list, by pointer and size.
    // Otherwise the loop below walks the full list, and with a sampleCount below 1 it evaluates
    // nothing.
    if (sampleCount >= 1 && steps_taken && steps_list == SG_PROC_LIST && steps_list_size == SG_PROC_LIST->size())
    {
        for (const auto& step : evaluator_steps)
        {
            // A record in the step means that the evaluator was inactive at the last preparation,
            // so the short path replaces its evaluation.
            if (step.data != nullptr)
            {
                step.evaluator->run_inactive (*step.data);
                continue;
            }
            step.evaluator->SG_Process_node_Process (block);
            // Compared after each evaluator, so a moved counter is noticed whichever evaluator
            // moved it. The flag is only raised here, never lowered.
            if (editor_update->counter != last_editor_counter)
            {
                last_editor_counter = editor_update->counter;
                editor_counter_changed = true;
            }
        }
    }
    else
    {
        for (auto* evaluator : *SG_PROC_LIST)
        {
            if (evaluator == nullptr || sampleCount < 1)
                continue;
            evaluator->SG_Process_node_Process (block);
            if (editor_update->counter != last_editor_counter)
            {
                last_editor_counter = editor_update->counter;
                editor_counter_changed = true;
            }
        }
    }

    // Cleared last, because both the preparation and the block arguments above read it.
    prepare_request = false;
}

// After a preparation: the evaluators of the list whose evaluation does something, each with its
// node's record when it was left inactive, and the visited evaluators left active. Only within
// the room reserved at the rebuild; without it the block loops take the lists themselves.
void Engine_FX_Chain::take_evaluator_steps()
{
    // Cleared first, so that an early return leaves the block loops on the full lists.
    steps_taken = false;
    if (SG_PROC_LIST == nullptr || SG_PROC_LIST->size() > evaluator_steps.capacity()
        || visited_list.size() > active_visited.capacity())
        return;
    evaluator_steps.clear();
    for (auto* evaluator : *SG_PROC_LIST)
    {
        // Without a node record the evaluation returns at once.
        SG_DATA* data = evaluator != nullptr && evaluator->node != nullptr ? evaluator->node->data : nullptr;
        // push_back stays within the capacity checked above, so it allocates nothing on the audio
        // thread.
        if (data != nullptr)
            evaluator_steps.push_back ({ evaluator, evaluator->active ? nullptr : data });
    }
    active_visited.clear();
    for (auto* evaluator : visited_list)
        if (evaluator->active)
            active_visited.push_back (evaluator);
    // Pointer and sizes are kept so that the next blocks can tell whether the steps still fit the
    // lists.
    steps_list = SG_PROC_LIST;
    steps_list_size = SG_PROC_LIST->size();
    steps_visited = visited_list.size();
    steps_taken = true;
}

void Engine_FX_Chain::SG_Process_Collect_FX_SG_Proc (std::vector<SG_Processor*>* list)
{
    if (FX != nullptr)
    {
        // The descent ends at the first slot on each path: the unit gets the list to fill, and the
        // children below this node are not visited here.
        FX->SG_Process_Construct_LEVEL_FX (list, curve_table);
        return;
    }
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->SG_Process_Collect_FX_SG_Proc (list);
}

// Pool entries that point at evaluators about to be freed go back to the pool's own evaluators;
// with no list given every entry does.
void Engine_FX_Chain::reset_evaluator_pool (const std::vector<SG_Processor*>* freed)
{
    if (evaluator_pool == nullptr)
        return;
    // Only positions present in both are touched, in case the pool's size has changed since the
    // copy was taken.
    const size_t n = std::min (evaluator_pool->size(), pool_plain_entries.size());
    for (size_t p = 0; p < n; ++p)
    {
        SG_Processor*& entry = (*evaluator_pool)[p];
        if (entry == pool_plain_entries[p])
            continue;
        if (freed == nullptr || std::find (freed->begin(), freed->end(), entry) != freed->end())
            entry = pool_plain_entries[p];
    }
}

void Engine_FX_Chain::SG_clean_delete_SG_Proc_CHAIN_list()
{
    if (SG_PROC_CHAIN_LIST != nullptr)
    {
        // Has to come before the deletes: entries are found by comparing pointers, and the pool
        // outlives these evaluators.
        reset_evaluator_pool (SG_PROC_CHAIN_LIST);
        for (auto* evaluator : *SG_PROC_CHAIN_LIST)
            delete evaluator;
    }
    delete SG_PROC_CHAIN_LIST;
    // A fresh list replaces the old one, so the pointer is never left null here.
    SG_PROC_CHAIN_LIST = new std::vector<SG_Processor*>();
    steps_taken = false; // the steps may name evaluators just freed
}

void Engine_FX_Chain::SG_Process_Delete()
{
    SG_clean_delete_SG_Proc_CHAIN_list();
    if (SG_PROC_LIST != nullptr)
    {
        reset_evaluator_pool (SG_PROC_LIST);
        for (auto* evaluator : *SG_PROC_LIST)
            delete evaluator;
    }
    delete SG_PROC_LIST;
    // Unlike the chain list this one stays null, which makes SG_Process_execute_node return at
    // once until a new list is set.
    SG_PROC_LIST = nullptr;
    steps_taken = false;
}

void Engine_FX_Chain::Clear_Buffer_After_Load_Preset()
{
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->Clear_Buffer_After_Load_Preset();
    if (FX != nullptr)
        FX->Clear_Buffers();
}

void Engine_FX_Chain::Wake_Up_GUI()
{
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->Wake_Up_GUI();
    // Only a slot of type 2 that has its distortion unit is touched; other slots are passed over.
    if (FX != nullptr && FX->unit_type == 2 && FX->unit_Distortion != nullptr)
        FX->unit_Distortion->refresh_count = 3;
}

bool Engine_FX_Chain::get_READAHEAD()
{
    // A slot asks for read-ahead only when it is a volume unit with both main_dry_wet and
    // read_ahead set. One such slot anywhere in the subtree makes the result true.
    bool asks = FX != nullptr && FX->unit_type == 6 && FX->unit_Volume != nullptr && FX->unit_Volume->main_dry_wet
                && FX->unit_Volume->read_ahead;
    for (auto* child : *CHILD_LIST)
        if (child != nullptr && child->get_READAHEAD())
            asks = true;
    return asks;
}

void Engine_FX_Chain::get_realtime_active_effect_list (std::vector<bool>& list)
{
    // Appends in depth-first order, a slot before its children, and never clears, so the caller
    // passes an empty list. A position names the same slot in two lists only while the tree is
    // unchanged.
    if (FX != nullptr)
        list.push_back (FX->get_is_active());
    for (auto* child : *CHILD_LIST)
        if (child != nullptr)
            child->get_realtime_active_effect_list (list);
}

int Engine_FX_Chain::count_slots() const
{
    // Counts the same nodes for which get_realtime_active_effect_list appends an entry, so the
    // reserved room matches exactly.
    int count = FX != nullptr ? 1 : 0;
    for (const auto* child : *CHILD_LIST)
        if (child != nullptr)
            count += child->count_slots();
    return count;
}

// Room for what the audio thread fills between rebuilds: the two active slot lists (one entry per
// slot) and the visited list (at most every evaluator once).
void Engine_FX_Chain::reserve_evaluation_lists()
{
    const auto slots = (size_t) count_slots();
    active_slots.reserve (slots);
    // Both lists need the full room because they trade places at every refresh.
    fresh_active_slots.reserve (slots);
    size_t evaluators = SG_PROC_CHAIN_LIST->size();
    if (SG_PROC_LIST != nullptr)
        evaluators += SG_PROC_LIST->size();
    visited_list.clear();
    visited_list.reserve (evaluators);
    // The old steps may name evaluators of the previous build. Until the next preparation takes
    // new ones, the block loops walk the full lists.
    steps_taken = false;
    evaluator_steps.clear();
    evaluator_steps.reserve (SG_PROC_LIST != nullptr ? SG_PROC_LIST->size() : 0);
    active_visited.clear();
    active_visited.reserve (evaluators);
}

void Engine_FX_Chain::COMMAND_get_ENGINE_POST_To_GUI (std::vector<COMMAND_POST*>* out)
{
    fill_all_posts (out);
    for (auto* child : *CHILD_LIST)
    {
        if (child == nullptr)
            continue;
        // A slot's posts are added by its parent node, ahead of those of its subtree. The slot of
        // the node on which the call starts is therefore not included.
        if (child->FX != nullptr)
            child->FX->fill_all_posts (out);
        child->COMMAND_get_ENGINE_POST_To_GUI (out);
    }
}
