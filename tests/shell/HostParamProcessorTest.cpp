// The processor's side of the host parameters: the objects it adds, their order and ownership,
// and the block road's routing of host changes into the chain.

#include "ShellTestSupport.h"

#include "engine/chain/HostParamWriter.h"
#include "engine/chain/KALB_HOST_PARAM.h"
#include "shell/Lv2Ports.h"
#include "modulation/SG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace
{
// The smallest processor a parameter can be added to.
struct BareProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// A knob pushed into a chain's lists: a live node and its master copy.
int add_knob (Engine_FX_Chain& chain, int level, int hostIndex, const char* label, int code)
{
    auto* live = new SG();
    live->data->ID_LV = level;
    live->data->SG_VPG[KALB_VPG_VST] = hostIndex;
    std::strncpy (live->data->SG_FINAL_LABEL, label, SG_TEXT_SIZE - 1);
    live->data->SG_UNIT = code;
    chain.SG_LIST->push_back (live);
    chain.MASTER_SG_LIST->push_back (new SG (live));
    return (int) chain.MASTER_SG_LIST->size() - 1;
}

TEST (HostParamProcessor, ParametersAreAddedInListOrderAndOwnedByTheProcessor)
{
    Engine_FX_Chain chain (0, 0, -1, nullptr, nullptr, nullptr);
    add_knob (chain, 1, 40, "FORTY", 7);
    add_knob (chain, 2, 3, "THREE", 71);
    add_knob (chain, 3, 17, "SEVENTEEN", 7);
    chain.HOST_PARAM_create_vector();
    auto* list = chain.host_parameters;
    ASSERT_EQ (list->size(), 3u);

    {
        BareProcessor processor;
        KALB_HOST_PARAM_add_to_processor (processor, *list);
        KALB_HOST_PARAM_add_to_processor (processor, *list); // a second call adds nothing

        const auto& parameters = processor.getParameters();
        ASSERT_EQ (parameters.size(), 3);
        const char* ids[] = { "p3", "p17", "p40" };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (parameters[i], (*list)[(size_t) i]->get_parameter());
            EXPECT_FALSE ((*list)[(size_t) i]->owns_parameter);
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
            ASSERT_NE (withId, nullptr);
            EXPECT_EQ (withId->paramID, ids[i]);
        }
        EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (parameters[0]), nullptr);
        EXPECT_EQ (parameters[1]->getName (64), "Seventeen");
    }
    // The processor has deleted the objects; the records must not touch them again.
    KALB_HOST_PARAM_delete_list (chain.host_parameters);
    EXPECT_EQ (chain.host_parameters, nullptr);
}

TEST (HostParamProcessor, PublishesOneParameterPerLinkInHostIndexOrder)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor p;

    ASSERT_NE (p.host_params, nullptr) << "the list is made even when no knob is published";
    EXPECT_EQ (p.host_params, p.root_chain->host_parameters);
    const auto& parameters = p.getParameters();
    ASSERT_EQ (parameters.size(), (int) p.host_params->size());

    std::set<juce::String> ids;
    int previous = -1;
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* record = (*p.host_params)[(size_t) i];
        EXPECT_EQ (parameters[i], record->get_parameter());
        EXPECT_GT (record->host_index, previous);
        previous = record->host_index;
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, "p" + juce::String (record->host_index));
        ids.insert (withId->paramID);
    }
    EXPECT_EQ ((int) ids.size(), parameters.size());
}

TEST (HostParamProcessor, BlockRoadRoutesAHostChangeToTheKnob)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor p;
    p.prepareToPlay (48000.0, 256);

    // Links made afresh over the chain's masters plus one knob of our own, whose host index no
    // template uses; the processor frees the links when it goes.
    KALB_HOST_PARAM_delete_list (p.host_params);
    p.root_chain->host_parameters = nullptr;
    const int position = add_knob (*p.root_chain, 250, 9999, "TEST KNOB", 7);
    p.root_chain->HOST_PARAM_create_vector();
    p.host_params = p.root_chain->host_parameters;

    KALB_HOST_PARAM* record = nullptr;
    for (auto* r : *p.host_params)
        if (r->master_position == position)
            record = r;
    ASSERT_NE (record, nullptr);
    ASSERT_NE (record->float_parameter, nullptr);

    shell_test::run_block (p, 256);
    record->float_parameter->setValueNotifyingHost (0.7f);
    shell_test::run_block (p, 256);

    SG* live = p.root_chain->SG_LIST->back();
    EXPECT_FLOAT_EQ (live->data->SG_GUI_POS_CURRENT_IN, 0.7f);
    EXPECT_FLOAT_EQ ((*p.root_chain->MASTER_SG_LIST)[(size_t) position]->data->SG_GUI_POS_CURRENT_IN, 0.7f);
}
} // namespace

// A host reloading its project after automation: every parameter, choices included, takes the
// value saved with the state, and the restored state is the saved one.
TEST (HostParamProcessor, StateRestoredAfterAutomationGivesBackEveryParameter)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    auto run = [&p] (int blocks) {
        for (int b = 0; b < blocks; ++b)
            shell_test::run_block (p, 256);
    };
    const auto& parameters = p.getParameters();
    ASSERT_FALSE (parameters.isEmpty());

    juce::Random random (99);
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (random.nextFloat());
    run (8);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    std::vector<float> values;
    for (auto* parameter : parameters)
        values.push_back (parameter->getValue());

    for (int round = 0; round < 4; ++round)
    {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (random.nextFloat());
        run (2);
    }
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    run (8);
    juce::MemoryBlock restored;
    p.getStateInformation (restored);
    EXPECT_TRUE (restored == saved) << "the restored state differs from the saved one";

    // "Rate" follows the LFO Rate knob too: the engine told the host the value it took.
    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_NEAR (parameters[i]->getValue(), values[(size_t) i], 1e-4f) << parameters[i]->getName (64) << " not restored";
}

namespace
{
juce::AudioProcessorParameter* parameter_named (KALBAudioProcessor& p, const juce::String& name)
{
    for (auto* parameter : p.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

std::vector<float> values_of (const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<float> values;
    for (auto* parameter : parameters)
        values.push_back (parameter->getValue());
    return values;
}

void set_all (const juce::Array<juce::AudioProcessorParameter*>& parameters, juce::Random& random, bool notify)
{
    for (auto* parameter : parameters)
    {
        const float v = random.nextFloat();
        if (notify)
            parameter->setValueNotifyingHost (v);
        else
            parameter->setValue (v); // a host's own change: no echo back to it
    }
}

// The state the processor gives now is byte for byte `state`.
void expect_state_reads_back (KALBAudioProcessor& p, const juce::MemoryBlock& state, const char* which)
{
    juce::MemoryBlock again;
    p.getStateInformation (again);
    EXPECT_TRUE (again == state) << "the state read back differs from the one " << which;
}
} // namespace

// Whatever a host calls between setting values and saving, and between a second set and the
// restore (blocks or none, prepared or not), the state holds what the host set last and the
// restore gives every parameter back the value it read when the state was taken.
TEST (HostParamProcessor, StateHoldsWhatTheHostSetLastInAnyCallOrder)
{
    struct Case
    {
        const char* name;
        bool prepare;
        int blocks_before_save;
        int blocks_before_restore;
        bool notify;
    };
    const Case cases[] = {
        { "fresh: set, save, set, restore", false, 0, 0, false },
        { "fresh, host notified: set, save, set, restore", false, 0, 0, true },
        { "prepared: set, save, set, restore", true, 0, 0, false },
        { "set, blocks, save, set, restore", true, 4, 0, true },
        { "set, save, set, blocks, restore", true, 0, 4, false },
        { "set, blocks, save, set, blocks, restore", true, 4, 4, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ostrel_test::ScopedTestHome home;
        KALBAudioProcessor p;
        if (c.prepare)
        {
            p.prepareToPlay (48000.0, 256);
            for (int b = 0; b < 4; ++b)
                shell_test::run_block (p, 256);
        }
        const auto& parameters = p.getParameters();
        ASSERT_EQ (parameters.size(), 17);
        juce::Random random (17);

        set_all (parameters, random, c.notify);
        for (int b = 0; b < c.blocks_before_save; ++b)
            shell_test::run_block (p, 256);
        const auto read = values_of (parameters);
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        ASSERT_GT (saved.getSize(), 0u);

        set_all (parameters, random, c.notify);
        for (int b = 0; b < c.blocks_before_restore; ++b)
            shell_test::run_block (p, 256);
        p.setStateInformation (saved.getData(), (int) saved.getSize());

        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_NEAR (parameters[i]->getValue(), read[(size_t) i], 1e-4f) << parameters[i]->getName (64) << " not restored";
        expect_state_reads_back (p, saved, "restored");
    }
}

// The validator's order: one state taken first; then for each parameter in turn a new value and
// the restore of that state, with no block anywhere; then the state read back is the one taken.
TEST (HostParamProcessor, EachParameterSetThenTheFirstStateRestoredReadsBack)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    const auto& parameters = p.getParameters();
    juce::Random random (42);
    // Values left behind by an earlier automation pass the engine has not seen yet.
    for (int b = 0; b < 3; ++b)
        shell_test::run_block (p, 512);
    set_all (parameters, random, false);

    juce::MemoryBlock first;
    p.getStateInformation (first);
    for (auto* parameter : parameters)
    {
        const float before = parameter->getValue();
        parameter->setValue (random.nextFloat());
        p.setStateInformation (first.getData(), (int) first.getSize());
        EXPECT_NEAR (parameter->getValue(), before, 1e-4f) << parameter->getName (64) << " not restored";
    }
    expect_state_reads_back (p, first, "set");
}

// A knob the engine moves by itself tells the host: "Rate" follows "Lfo Rate". A value the host
// sets there holds at the moment it is set (a save then keeps it), until the next block follows.
TEST (HostParamProcessor, AFollowingKnobTellsTheHostAndAHostValueHoldsWhenSet)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    auto* rate = parameter_named (p, "Rate");
    auto* lfoRate = parameter_named (p, "Lfo Rate");
    ASSERT_NE (rate, nullptr);
    ASSERT_NE (lfoRate, nullptr);
    ASSERT_GT (rate->getNumSteps(), 2);
    const float step = 1.0f / (float) (rate->getNumSteps() - 1);

    struct Listener : juce::AudioProcessorListener
    {
        int rate_index = -1;
        std::vector<float> told;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (index == rate_index)
                told.push_back (value);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } listener;
    listener.rate_index = rate->getParameterIndex();
    p.addListener (&listener);

    for (const int k : { 3, 20, 7 })
    {
        lfoRate->setValueNotifyingHost ((float) k * step);
        for (int b = 0; b < 3; ++b)
            shell_test::run_block (p, 256);
        EXPECT_TRUE (listener.told.empty() || std::abs (listener.told.back() - (float) k * step) > 1e-4f)
            << "the audio thread tells the host nothing";
        p.tell_host_moved_values(); // the message thread's timer
        EXPECT_NEAR (rate->getValue(), (float) k * step, 1e-4f) << "Rate follows Lfo Rate step " << k;
        ASSERT_FALSE (listener.told.empty());
        EXPECT_NEAR (listener.told.back(), (float) k * step, 1e-4f);
    }
    const auto toldBefore = listener.told.size();
    for (int b = 0; b < 8; ++b)
    {
        shell_test::run_block (p, 256);
        p.tell_host_moved_values();
    }
    EXPECT_EQ (listener.told.size(), toldBefore) << "a knob that stays put tells the host nothing more";

    rate->setValueNotifyingHost (12.0f * step);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    {
        KALBAudioProcessor other;
        other.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_NEAR (parameter_named (other, "Rate")->getValue(), 12.0f * step, 1e-4f) << "the host's value was saved";
        EXPECT_NEAR (parameter_named (other, "Lfo Rate")->getValue(), 7.0f * step, 1e-4f);
    }

    // The next block follows Lfo Rate again; until the host is told, a state holds what it reads.
    shell_test::run_block (p, 256);
    EXPECT_NEAR (rate->getValue(), 12.0f * step, 1e-4f);
    juce::MemoryBlock untold;
    p.getStateInformation (untold);
    {
        KALBAudioProcessor other;
        other.setStateInformation (untold.getData(), (int) untold.getSize());
        EXPECT_NEAR (parameter_named (other, "Rate")->getValue(), 12.0f * step, 1e-4f) << "what the host reads was saved";
    }
    shell_test::run_block (p, 256);
    p.tell_host_moved_values();
    EXPECT_NEAR (rate->getValue(), 7.0f * step, 1e-4f) << "the host is told of the follow again";

    // A host value set between the block and the timer wins: the timer leaves it for the next block.
    rate->setValueNotifyingHost (12.0f * step);
    shell_test::run_block (p, 256);
    rate->setValueNotifyingHost (15.0f * step);
    p.tell_host_moved_values();
    EXPECT_NEAR (rate->getValue(), 15.0f * step, 1e-4f) << "the host's newer value holds";
    shell_test::run_block (p, 256);
    p.tell_host_moved_values();
    EXPECT_NEAR (rate->getValue(), 7.0f * step, 1e-4f);
    p.removeListener (&listener);
}

// A VST3 host keeps its own value of a knob that follows another: the plug-in tells it nothing
// (the knob follows inside), so the host's value stays in the parameter and in a state. An LV2
// build hears of the follow as of every change of the plug-in's, through the parameter's listeners
// on the message thread's round.
TEST (HostParamProcessor, AFollowingKnobIsToldInAnLv2BuildAndNotToAVst3Host)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        SCOPED_TRACE ((int) type);
        const bool told = type == juce::AudioProcessor::wrapperType_LV2;
        ostrel_test::ScopedTestHome home;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        KALBAudioProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (p.wrapperType, type);
        EXPECT_EQ (p.host_hears_moved_values(), told);
        p.prepareToPlay (48000.0, 256);
        auto* rate = parameter_named (p, "Rate");
        auto* lfoRate = parameter_named (p, "Lfo Rate");
        ASSERT_NE (rate, nullptr);
        ASSERT_NE (lfoRate, nullptr);
        const float step = 1.0f / (float) (rate->getNumSteps() - 1);
        struct Listener : juce::AudioProcessorParameter::Listener
        {
            std::vector<float> told;
            void parameterValueChanged (int, float value) override { told.push_back (value); }
            void parameterGestureChanged (int, bool) override {}
        } listener;

        p.tell_host_moved_values(); // the timer's first round after the start-up load
        lfoRate->setValueNotifyingHost (3.0f * step);
        rate->setValueNotifyingHost (12.0f * step);
        rate->addListener (&listener);
        for (int b = 0; b < 3; ++b)
        {
            shell_test::run_block (p, 256);
            p.tell_host_moved_values();
        }
        rate->removeListener (&listener);
        if (told)
        {
            EXPECT_NEAR (rate->getValue(), 3.0f * step, 1e-4f) << "Rate follows Lfo Rate";
            ASSERT_FALSE (listener.told.empty());
            EXPECT_NEAR (listener.told.back(), 3.0f * step, 1e-4f);
            continue;
        }
        EXPECT_TRUE (listener.told.empty());
        EXPECT_NEAR (rate->getValue(), 12.0f * step, 1e-4f) << "the host's value stays";
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        KALBAudioProcessor other;
        other.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_NEAR (parameter_named (other, "Rate")->getValue(), 12.0f * step, 1e-4f) << "and the state holds it";
    }
}

// A slot's on-switch stays evaluated while its slot is off: the host switches "Low Cut" on after
// the active-slot list has seen the filter slot off, and the knob and the slot follow.
TEST (HostParamProcessor, HostSwitchesOnASlotThatTheActiveListHasSeenOff)
{
    ostrel_test::ScopedTestHome home;
    KALBAudioProcessor p;
    shell_test::ManualClock clock;
    clock.attach (p);
    p.prepareToPlay (48000.0, 256);
    auto run = [&p] (int blocks) {
        for (int b = 0; b < blocks; ++b)
            shell_test::run_block (p, 256);
    };
    juce::AudioProcessorParameter* lowCut = nullptr;
    for (auto* parameter : p.getParameters())
        if (parameter->getName (64) == "Low Cut")
            lowCut = parameter;
    ASSERT_NE (lowCut, nullptr);
    SG* master = nullptr;
    for (SG* m : *p.root_chain->MASTER_SG_LIST)
        if (m->data->SG_VPG[KALB_VPG_VST] == 23)
            master = m;
    ASSERT_NE (master, nullptr);
    SG* knob = p.root_chain->get_SG (master->data->ID_RK, master->data->ID_LV, master->data->ID_FX, master->data->ID_SG);
    ASSERT_NE (knob, nullptr);

    run (8);
    // The active-slot list is taken again (every 370 ms of the processor's clock) with the filter off.
    clock.now += 450;
    run (4);
    ASSERT_EQ (p.root_chain->active_list_time, clock.now) << "the list was taken at the clock's new time";
    lowCut->setValueNotifyingHost (1.0f);
    run (8);
    EXPECT_EQ (knob->data->SG_GUI_POS_CURRENT_IN, 1.0f);
    clock.now += 450;
    run (8);
    ASSERT_EQ (p.root_chain->active_list_time, clock.now);
    EXPECT_EQ (knob->data->SG_GUI_POS_CURRENT_IN, 1.0f);
    lowCut->setValueNotifyingHost (0.0f);
    run (8);
    EXPECT_EQ (knob->data->SG_GUI_POS_CURRENT_IN, 0.0f);
}

// The LV2 host's parameter ports: a port the host moved sets its parameter on the parameter's own
// range; a port left alone, an unconnected one or a NaN sets nothing; after a restore the restored
// values are the agreed ones, and only a port that holds something else takes over again.
TEST (HostParamProcessor, Lv2PortsSetTheirParametersWhenTheHostMovesThem)
{
    BareProcessor p;
    auto* gain = new juce::AudioParameterFloat ("p1", "Gain", juce::NormalisableRange<float> (0.0f, 100.0f), 50.0f);
    auto* rate = new juce::AudioParameterChoice ("p2", "Rate", juce::StringArray { "a", "b", "c", "d", "e" }, 2);
    auto* tail = new juce::AudioParameterFloat ("p3", "Tail", juce::NormalisableRange<float> (0.0f, 100.0f), 10.0f);
    p.addParameter (gain);
    p.addParameter (rate);
    p.addParameter (tail);
    struct Listener : juce::AudioProcessorListener
    {
        int changes = 0;
        int from_host = 0; // changes told while the host's write ran (the listener need not echo them)
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            ++changes;
            from_host += KALB_HOST_PARAM_WRITER::is_host_write() ? 1 : 0;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } listener;
    p.addListener (&listener);

    KALB_LV2_PORTS ports (p, 9);
    EXPECT_EQ (ports.get_count(), 3u);
    float gainPort = 50.0f, ratePort = 2.0f, other = 0.0f;
    EXPECT_FALSE (ports.connect (8, &other)) << "a port of the format's own";
    EXPECT_TRUE (ports.connect (9, &gainPort));
    EXPECT_TRUE (ports.connect (10, &ratePort));
    EXPECT_FALSE (ports.connect (12, &other));

    ports.apply_host_values();
    EXPECT_EQ (listener.changes, 0) << "ports at the parameters' own values move nothing";

    gainPort = 25.0f;
    ratePort = 4.0f;
    ports.apply_host_values();
    EXPECT_FLOAT_EQ (gain->get(), 25.0f);
    EXPECT_EQ (rate->getIndex(), 4);
    EXPECT_EQ (listener.changes, 2);
    EXPECT_EQ (listener.from_host, 2) << "the listeners know the change for the host's";
    ports.apply_host_values();
    EXPECT_EQ (listener.changes, 2) << "a port is taken once";

    gainPort = 250.0f;
    ports.apply_host_values();
    EXPECT_FLOAT_EQ (gain->get(), 100.0f) << "held at the end of the range";
    gainPort = std::nanf ("");
    ports.apply_host_values();
    EXPECT_FLOAT_EQ (gain->get(), 100.0f) << "a NaN is ignored";
    EXPECT_FLOAT_EQ (tail->get(), 10.0f) << "an unconnected port sets nothing";

    // A restore gives the parameters other values; the host restores the gain port with it and
    // leaves the rate port where it was.
    gainPort = 100.0f;
    ports.apply_host_values();
    const int before = listener.changes;
    gain->setValueNotifyingHost (gain->convertTo0to1 (70.0f));
    rate->setValueNotifyingHost (rate->convertTo0to1 (1.0f));
    ports.note_restore ({}); // a state stored without its ports' values
    gainPort = 70.0f;
    ports.apply_host_values();
    EXPECT_FLOAT_EQ (gain->get(), 70.0f);
    EXPECT_EQ (rate->getIndex(), 4) << "the port the host left holds the host's value";
    EXPECT_EQ (listener.changes, before + 3);
    EXPECT_EQ (listener.from_host, before + 1) << "the plug-in's own two writes are not the host's";
    p.removeListener (&listener);
}

// The plug-in's own changes go to the host through the window's writes, once each; the port's echo
// sets nothing and is not written back, nor is a value the host moved; a restore with the ports'
// saved values leaves a port the host hands back unchanged alone and lets a moved one take over.
TEST (HostParamProcessor, Lv2PortsHandThePluginsChangesToTheHostAndKnowTheSavedPorts)
{
    BareProcessor p;
    auto* gain = new juce::AudioParameterFloat ("p1", "Gain", juce::NormalisableRange<float> (0.0f, 100.0f), 50.0f);
    auto* rate = new juce::AudioParameterChoice ("p2", "Rate", juce::StringArray { "a", "b", "c", "d", "e" }, 2);
    p.addParameter (gain);
    p.addParameter (rate);
    KALB_LV2_PORTS ports (p, 9);
    float gainPort = 50.0f, ratePort = 2.0f;
    ports.connect (9, &gainPort);
    ports.connect (10, &ratePort);
    std::vector<std::pair<uint32_t, float>> writes;
    auto window = [&] { ports.take_plugin_changes ([&] (uint32_t port, float v) { writes.emplace_back (port, v); }); };

    ports.apply_host_values();
    window();
    EXPECT_TRUE (writes.empty());

    // The panel moves the gain twice before the window's next turn: one write, the newest value.
    gain->setValueNotifyingHost (gain->convertTo0to1 (30.0f));
    gain->setValueNotifyingHost (gain->convertTo0to1 (35.0f));
    window();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].first, 9u);
    EXPECT_FLOAT_EQ (writes[0].second, 35.0f);
    window();
    EXPECT_EQ (writes.size(), 1u) << "written once";

    // The panel moves on before the host's port shows the write: the echo of 35 sets nothing.
    gain->setValueNotifyingHost (gain->convertTo0to1 (40.0f));
    gainPort = 35.0f;
    ports.apply_host_values();
    EXPECT_FLOAT_EQ (gain->get(), 40.0f);
    window();
    ASSERT_EQ (writes.size(), 2u);
    EXPECT_FLOAT_EQ (writes[1].second, 40.0f);
    gainPort = 40.0f;
    ports.apply_host_values();
    EXPECT_FLOAT_EQ (gain->get(), 40.0f);

    // The host moves the rate: the parameter follows and nothing is written back.
    ratePort = 4.0f;
    ports.apply_host_values();
    EXPECT_EQ (rate->getIndex(), 4);
    window();
    EXPECT_EQ (writes.size(), 2u) << "the host's own value written back";

    // Saved with the gain port at 40 and the rate port at 4; the state gives 60 and 1. The host
    // hands the gain port back as saved and moves the rate port to 3.
    const auto saved = ports.port_values();
    ASSERT_EQ (saved.size(), 2u);
    EXPECT_FLOAT_EQ (saved[0], 40.0f);
    EXPECT_FLOAT_EQ (saved[1], 4.0f);
    gainPort = 12.0f; // the host's port before the restore
    ports.apply_host_values();
    gain->setValueNotifyingHost (gain->convertTo0to1 (60.0f));
    rate->setValueNotifyingHost (rate->convertTo0to1 (1.0f));
    ports.note_restore (saved);
    gainPort = 40.0f;
    ratePort = 3.0f;
    ports.apply_host_values();
    EXPECT_FLOAT_EQ (gain->get(), 60.0f) << "a port handed back as saved";
    EXPECT_EQ (rate->getIndex(), 3) << "a port the host moved";

    // A window that opens hands over every value its port does not hold.
    writes.clear();
    ports.mark_ports_that_differ();
    window();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].first, 9u);
    EXPECT_FLOAT_EQ (writes[0].second, 60.0f);
}
