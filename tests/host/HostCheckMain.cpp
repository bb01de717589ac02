// The host checks run in one test home (the plug-ins' data folder) with JUCE's message system up,
// as inside a DAW.

#include "TestHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ostrel_test::ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
