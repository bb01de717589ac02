#include "shell/KALBAudioProcessor.h"
#include "TestHome.h"
#include <gtest/gtest.h>

TEST (ProcessorSmoke, ConstructsWithStereoBuses)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    KALBAudioProcessor p;
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}
