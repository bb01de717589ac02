#include "AllocationCounter.h"
#include "TestHome.h"

#include "effects/library/MR_Distortions.h"
#include "engine/chain/Engine_FX_Chain.h"
#include "engine/slot/Engine_FX.h"
#include "shell/KALBAudioProcessor.h"
#include "units/cdsp/ShaperBag.h"
#include "units/distapf/DistApf.h"

#include <gtest/gtest.h>

namespace
{
void fill_noise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
}

// Appends a slot of `type` to the processor's root chain, built as a preset load builds one.
void append_slot (KALBAudioProcessor& p, int type)
{
    auto* root = p.root_chain;
    const int index = (int) root->CHILD_LIST->size();
    auto* child = new Engine_FX_Chain (0, -1, index, p.bezier_table, p.sg_processor_pool, nullptr);
    juce::XmlElement element ("FX");
    element.setAttribute ("ID_RK", 0);
    element.setAttribute ("ID_LV", -1);
    element.setAttribute ("ID_FX", index);
    element.setAttribute ("ID_SG", type);
    child->FX = new Engine_FX (&element, 44100.0, 0, false, p.bezier_table);
    root->CHILD_LIST->push_back (child);
}

// Runs 50 unmeasured blocks, then 1000 counted ones, and returns the allocations of those.
long count_steady_allocations (KALBAudioProcessor& processor)
{
    // A clock that moves 5 ms a block, so the knob feed and the meters take their periodic paths.
    juce::uint32 now = 1000;
    processor.set_millisecond_clock ([&now] { return now; });
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    juce::Random random (7);

    for (int b = 0; b < 50; ++b) // past the start-up fade's first blocks
    {
        fill_noise (buffer, random);
        processor.processBlock (buffer, midi);
        now += 5;
    }

    long allocations = 0;
    int lists_taken = 0;
    for (int b = 0; b < 1000; ++b)
    {
        fill_noise (buffer, random);
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, b % 128), 0);
        // The chain takes its active slot list every 370 ms of the same clock: that path runs
        // inside the counted blocks too.
        const auto list_time = processor.root_chain->active_list_time;
        ostrel_test::start_counting_allocations();
        processor.processBlock (buffer, midi);
        allocations += ostrel_test::stop_counting_allocations();
        lists_taken += processor.root_chain->active_list_time != list_time ? 1 : 0;
        now += 5;
    }
    processor.set_millisecond_clock ([] { return juce::Time::getMillisecondCounter(); });
    EXPECT_GE (lists_taken, 13) << "the active slot list was taken inside the counted blocks";
    return allocations;
}
} // namespace

// The library units' process-wide tables exist once the processor is built, before any unit that
// reads them (the template chain has no shaper-bag unit): a unit built later, as by a preset load
// on the audio thread, designs nothing.
TEST (SteadyState, ProcessorConstructionBuildsTheUnitTablesBeforeAnyUnitNeedsThem)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor processor;
    EXPECT_EQ (vad::pi::cdsp::ShaperBag::get_nbr_tables_built(), 16);
    const int designs = vad::pi::distapf::DistApf::get_coef_design_count();
    EXPECT_EQ (designs, 1);
    MR_DistApf apf (48000.0);
    EXPECT_EQ (vad::pi::distapf::DistApf::get_coef_design_count(), designs);
}

TEST (SteadyState, TemplateChainWithTheTableUnitsAllocatesNothing)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor processor;
    // The diode clipper, the third and double distortions, the all-pass distortion and the
    // vowel filter after the template's ladder, simple distortion and compressor.
    for (int type : { 63, 64, 66, 65, 60 })
        append_slot (processor, type);
    processor.root_chain->Rebuild_FX_and_send_to_GUI (false, false);
    ASSERT_EQ (processor.root_chain->CHILD_LIST->size(), 12u);
    EXPECT_EQ (count_steady_allocations (processor), 0);
}

TEST (SteadyState, TemplateChainAllocatesNothingWithTheEditorClosed)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor processor;
    EXPECT_EQ (count_steady_allocations (processor), 0);
}
