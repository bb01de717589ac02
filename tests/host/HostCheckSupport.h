#pragma once

// What the host checks share: loading the built plug-in through JUCE's own VST2 or VST3 host, as
// a DAW does, and small helpers over the loaded instance.

#include "BareXServer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ostrel_host
{
enum class Format
{
    vst2,
    vst3
};

/// "VST2" or "VST3".
const char* format_name (Format format);

/// A new instance of the built plug-in in `format`, prepared by the host for `rate` and `block`
/// (null with a test failure when it cannot be loaded).
std::unique_ptr<juce::AudioPluginInstance> load_plugin (Format format, double rate, int block);

/// Every sample of every channel is finite.
bool all_finite (const juce::AudioBuffer<float>& buffer);

/// The parameter named `name` (in full), or null.
juce::AudioProcessorParameter* find_parameter (juce::AudioPluginInstance& plugin, const juce::String& name);

/// The parameters the plug-in publishes, without the bypass switch a VST3 wrapper adds of its own.
juce::Array<juce::AudioProcessorParameter*> published_parameters (juce::AudioPluginInstance& plugin);

/// Runs `blocks` blocks of `block` samples of quiet noise (and `midi` in the first one).
void run_blocks (juce::AudioPluginInstance& plugin, int blocks, int block, const juce::MidiBuffer& midi = {});

/// The plug-in's own state bytes, as its getStateInformation wrote them: for VST2 the chunk inside
/// the host's program wrapper, for VST3 the component state without the wrapper's private tail.
juce::MemoryBlock plugin_state (juce::AudioPluginInstance& plugin, Format format);

/// Hands the plug-in's own state bytes to it the way a host restoring a project does.
void set_plugin_state (juce::AudioPluginInstance& plugin, Format format, const juce::MemoryBlock& state);

/// What a window manager and a host would give a bare Xvfb (see BareXServer.h).
using ostrel_test::prepare_bare_x_server;
using ostrel_test::keep_gl_driver_loaded;

/// A preset state with the given editor height and preset name, as the plug-in stores it.
juce::MemoryBlock state_with_height_and_name (int height, const juce::String& name);
} // namespace ostrel_host
