#include "AllocationCounter.h"
#include "TestHome.h"

#include "shell/KALBAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
void fill_noise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
}
} // namespace

TEST (SteadyState, TemplateChainAllocatesNothingWithTheEditorClosed)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor processor;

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
    for (int b = 0; b < 1000; ++b)
    {
        fill_noise (buffer, random);
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, b % 128), 0);
        ostrel_test::start_counting_allocations();
        processor.processBlock (buffer, midi);
        allocations += ostrel_test::stop_counting_allocations();
        now += 5;
        // The chain takes its active slot list by the wall clock every 370 ms: pause now and then
        // (outside the count) so that path runs inside the counted blocks too.
        if (b % 25 == 24)
            juce::Thread::sleep (20);
    }
    EXPECT_EQ (allocations, 0);
}
