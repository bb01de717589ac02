#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KALBAudioProcessor;

/// Makes the processor's editor and fills it from the engine as it stands: the preset list, the
/// preset bar, the value lock marks, the preferences, the open shape editor and the restored
/// height (the body of KALBAudioProcessor::createEditor, which the editor's side defines).
juce::AudioProcessorEditor* KALB_open_editor (KALBAudioProcessor& processor);
