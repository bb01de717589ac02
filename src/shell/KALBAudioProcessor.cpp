#include "shell/KALBAudioProcessor.h"

KALBAudioProcessor::KALBAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

KALBAudioProcessor::~KALBAudioProcessor() = default;

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KALBAudioProcessor();
}
