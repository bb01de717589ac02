#include "shell/KALBAudioProcessor.h"
#include "TestHome.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

TEST (ProcessorSmoke, ConstructsWithStereoBuses)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor p;
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

namespace
{
/// A processor kept where a host keeps one in a function-static: deleted during the process's
/// static destruction, after JUCE has shut down and after the library's own statics that were
/// made later (the processor's first construction makes them).
struct LateProcessor
{
    LateProcessor() {}
    std::unique_ptr<KALBAudioProcessor> processor;
};

void run_quiet_blocks (KALBAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        buffer.setSample (0, 0, 0.1f);
        processor.processBlock (buffer, midi);
    }
}

[[noreturn]] void exit_with_a_late_processor()
{
    static LateProcessor late;
    {
        ostrel_test::ScopedTestHome home;
        juce::ScopedJuceInitialiser_GUI juce;
        {
            // One processor goes the usual way first, so the library has retired workers.
            KALBAudioProcessor first;
            first.prepareToPlay (48000.0, 256);
            run_quiet_blocks (first, 8);
        }
        late.processor = std::make_unique<KALBAudioProcessor>();
        late.processor->prepareToPlay (48000.0, 256);
        run_quiet_blocks (*late.processor, 8);
    }
    std::exit (0);
}
} // namespace

TEST (ProcessorSmoke, DeletedDuringStaticDestructionAfterJuceShutdownExitsCleanly)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (exit_with_a_late_processor(), ::testing::ExitedWithCode (0), "");
}
