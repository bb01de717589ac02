#include "shell/KALBAudioProcessor.h"
#include "messages/CommandPool.h"
#include "shell/PresetLoader.h"
#include "engine/chain/KnobFeedPayloads.h"
#include "modulation/PayloadPool.h"
#include "labels/KALB_LibraryUnitLabels.h"

#include "effects/library/LibraryUnitRegistry.h"
#include "engine/chain/Engine_FX_Chain.h"
#include "messages/CommandRing.h"
#include "engine/chain/HostParamWriter.h"
#include "engine/chain/KALB_HOST_PARAM.h"
#include "modulation/SG_Processor.h"
#include "modulation/fast_Bezier.h"
#include "resources/template/StructureTemplate.h"
#include "files/DataFolders.h"

#include <utility>

namespace
{
constexpr int pooled_evaluators = 18;
constexpr int first_prepared_block = 256;
} // namespace

KALBAudioProcessor::KALBAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    knob_undo.Clear();

    midi_preset_table.clear();
    ACTIVATOR_STORE_ALL_TEXTS();

    _get_path_VEXO_CURRENT_PLUGIN_Preferences (preferences_path);

    position = std::make_unique<Position>();
    previous_position = std::make_unique<Position>();
    previous_position->bpm = 0.0;

    for (int index : { 1, 13, 2, 4, 20, 21 })
    {
        const bool value = get_VEXO_Preference (index);
        switch (index)
        {
            case 1: preference_opengl_fast = value; break;
            case 13: preference_fast_animation = value; break;
            case 2: preference_midi_to_note = value; break;
            case 4: preference_midi_preset_load = value; break;
            case 20: preference_note_to_host = value; break;
            case 21: preference_midi_out_777 = value; break;
            default: break;
        }
    }

    // The command records come from the process's pool, built here off the audio thread; the
    // processor's own queue takes a full pool's worth of posts without growing.
    KALB_COMMAND_POOL::instance();
    KALB_KNOB_ANIMATION::prepare_pool();
    KALB_PAYLOAD_POOL::prepare();
    reserve_posts (KALB_COMMAND_POOL::capacity);

    // Room for a full ring batch each, so a pump never grows them on the audio thread.
    incoming = new std::vector<COMMAND_POST*>();
    outgoing = new std::vector<COMMAND_POST*>();
    overflow = new std::vector<COMMAND_POST*>();
    for (auto* records : { incoming, outgoing, overflow })
        records->reserve (KALB_COMMAND_RING::capacity * 2);

    bezier_table = new fast_Bezier();

    // The library units' shared tables and descriptors are built here, on the constructing
    // thread: a preset load may build units on the audio thread, and the label feed reads the
    // descriptors there.
    library_unit_prepare_tables();
    library_unit_prepare_descs();
    UNIT_prepare_library_labels();

    sg_processor_pool = new std::vector<SG_Processor*>();
    for (int i = 0; i < pooled_evaluators; ++i)
        sg_processor_pool->push_back (new SG_Processor (nullptr, bezier_table));

    root_chain = new Engine_FX_Chain (0, 0, -1, bezier_table, sg_processor_pool, nullptr);
    // The chain's active-slot period runs on the processor's clock, like every other timing rule.
    root_chain->millisecond_clock = [this] { return get_millisecond_counter(); };
    knob_feed_time = get_millisecond_counter();
    last_block_time = get_millisecond_counter();
    Clear_All_POST();
    root_chain->prepareToPlay (44100.0, 0);

    juce::String unused, folder;
    _get_path_VEXO_CURRENT_PLUGIN_Updates (folder, unused);

    // The built-in structure template builds the slots and master knobs; whether or not it
    // decodes, the tree is then rebuilt once (an editor cannot exist yet, so nothing is posted).
    root_chain->load_structure_template (HEXFILETOLOAD_HASH, HEXFILETOLOAD_HASH_COUNT, sg_processor_pool);
    root_chain->Rebuild_FX_and_send_to_GUI (getActiveEditor() != nullptr, false);

    _get_path_VEXO_SHAPES (folder);
    _get_path_VEXO_SHAPES_LFO (folder);
    _get_path_VEXO_SHAPES_TESSEL (folder);
    _get_path_VEXO_SHAPES_TESSEL_DEEP_LEARN (folder);
    const juce::File training (folder + "TRAINING DATA");
    if (! training.isDirectory())
        training.createDirectory();

    juce::String presets;
    const bool presetsExisted = _get_path_VEXO_CURRENT_PLUGIN_Presets (presets, unused);
    const juce::File init (presets + "INIT.txt");
    if (presetsExisted && ! init.existsAsFile())
        Create_factory_presets_from_bundle (true);
    else if (! presetsExisted)
        Create_factory_presets_from_bundle (false);

    // Host parameters: one per published master knob, added in host-index order. JUCE owns the
    // parameter objects from here on; the link records stay with the processor.
    root_chain->HOST_PARAM_create_vector();
    host_params = root_chain->host_parameters;
    root_chain->owns_host_parameters = false; // the processor frees the list at teardown
    if (host_params != nullptr)
    {
        const juce::String centerNote = TRANS ("Flux Center Note");
        for (auto* record : *host_params)
            if (record != nullptr && record->choice && record->choice_parameter != nullptr
                && juce::String::fromUTF8 (record->name).equalsIgnoreCase (centerNote))
                flux_center_note_parameters.push_back (record);
        KALB_HOST_PARAM_add_to_processor (*this, *host_params);
    }

    if (init.existsAsFile())
        root_chain->Load_VEXO_Preset (init.getFullPathName().toRawUTF8(), nullptr);
    root_chain->host_state_name_set = false;

    // The build and the start-up preset leave posts for an editor that does not exist yet; the
    // first editor gets the whole state at its creation, so they are dropped here.
    {
        std::vector<COMMAND_POST*> startUp;
        fill_all_posts (&startUp);
        root_chain->COMMAND_get_ENGINE_POST_To_GUI (&startUp);
        KALB_free_all (startUp);
    }

    allocate_scratch (first_prepared_block);
    idle_buffer.setSize (2, 256);
    idle_midi.ensureSize (256);

    // Preset files are read, decoded and applied on the loader's thread, under the engine lock.
    preset_loader = std::make_unique<KALB_PRESET_LOADER> (
        engine_lock,
        [this] (const char* path, std::unique_ptr<juce::XmlElement> preset, int error, bool atOnce)
        {
            if (root_chain == nullptr)
                return;
            root_chain->Apply_VEXO_Preset (std::move (preset), error);
            if (! atOnce)
                return;
            // A MIDI switch names the preset as the selector does (a preset in a pack by its path
            // below the Presets folder) and tells an open editor.
            root_chain->preset_name = KALB_midi_preset_name (juce::File (juce::CharPointer_UTF8 (path)),
                                                             get_midi_preset_folder());
            if (editor_open)
                ___POST (false, kPostMidiPresetSwitched, false, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0,
                         nullptr,
                         COMMAND_POST_copy_text (root_chain->preset_name.toRawUTF8(), 512));
        },
        [this] (KALB_PRESET_LOADER& loader, COMMAND_POST& record, const char* payloadText)
        { run_file_command (loader, record, payloadText); });

    // 25 times a second the host hears of knobs that moved by themselves. Without a message loop
    // (a harness driving the processor alone) nobody would run the timer: the caller asks itself.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        host_teller.startTimer (40);
}

void KALBAudioProcessor::tell_host_moved_values()
{
    const std::unique_lock<std::recursive_mutex> lock (engine_lock, std::try_to_lock);
    if (! lock.owns_lock() || being_destroyed || root_chain == nullptr)
        return;
    // JUCE's VST3 wrapper hands a change made on another thread to the host only as an output of
    // the next block, which hosts may leave unread: a preset load's values are told again here.
    if (wrapperType == wrapperType_VST3 && host_params != nullptr)
        for (auto* record : *host_params)
            if (record != nullptr)
                KALB_HOST_PARAM_WRITER::tell_again (*record);
    if (host_hears_moved_values())
        root_chain->HOST_PARAM_settle_followed_values (true);
}

KALBAudioProcessor::~KALBAudioProcessor()
{
    being_destroyed = true;
    host_teller.stopTimer();
    // The loader's thread goes first: it may be waiting for the engine lock.
    preset_loader.reset();
    const std::lock_guard<std::recursive_mutex> lock (engine_lock);

    // The records go before the chain that points at them; the parameter objects stay with JUCE.
    KALB_HOST_PARAM_delete_list (host_params);
    if (root_chain != nullptr)
        root_chain->host_parameters = nullptr;

    delete root_chain;
    root_chain = nullptr;

    for (auto* evaluator : *sg_processor_pool)
        delete evaluator;
    delete sg_processor_pool;
    sg_processor_pool = nullptr;

    Clear_All_POST();
    delete incoming;
    delete outgoing;
    delete overflow;
    incoming = outgoing = overflow = nullptr;
    ring_a.discard_all();
    ring_b.discard_all();

    delete bezier_table;
    bezier_table = nullptr;
}

const juce::String KALBAudioProcessor::getName() const
{
    return "VEXO Ostrel 15";
}

void KALBAudioProcessor::allocate_scratch (int samples)
{
    scratch_capacity = juce::jmax (samples, 256);
    scratch.setSize (2, scratch_capacity, false, true, false);
}

juce::File KALBAudioProcessor::get_midi_preset_folder() const
{
    // The Presets path is built from the product folder without creating it: the constructor
    // decides from the Presets folder's existence later on whether to write all factory presets.
    juce::String presets;
    _get_path_VEXO_CURRENT_PLUGIN (presets);
    presets << "Presets" << juce::File::getSeparatorString();
    return juce::File (presets);
}

void KALBAudioProcessor::ACTIVATOR_STORE_ALL_TEXTS()
{
    midi_preset_table.rebuild (get_midi_preset_folder());
}

void KALBAudioProcessor::Clear_All_POST()
{
    for (auto* records : { outgoing, incoming, overflow })
        if (records != nullptr)
            KALB_free_all (*records);
}

namespace
{
thread_local juce::AudioProcessor* processor_made_last = nullptr;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    processor_made_last = new KALBAudioProcessor();
    return processor_made_last;
}

juce::AudioProcessor* KALB_take_processor_made_last()
{
    return std::exchange (processor_made_last, nullptr);
}
