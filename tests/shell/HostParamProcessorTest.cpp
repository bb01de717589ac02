// The processor's side of the host parameters: the objects it adds, their order and ownership,
// and the block road's routing of host changes into the chain.

#include "ShellTestSupport.h"

#include "engine/chain/KALB_HOST_PARAM.h"
#include "modulation/SG.h"

#include <gtest/gtest.h>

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

    // "Rate" follows the LFO Rate knob (a link of the built-in structure): what the host set there
    // is not what the knob holds, and a restore publishes the knob's own value.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (64) != "Rate")
            EXPECT_NEAR (parameters[i]->getValue(), values[(size_t) i], 1e-4f) << parameters[i]->getName (64) << " not restored";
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
