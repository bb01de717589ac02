/*
 * Loads the built plug-in through JUCE's hosting classes and lets a check treat both formats
 * alike. load_plugin picks the host class and binary for the format, scans the binary and creates
 * the first plug-in found; the other helpers work on the instance it returns. The two state
 * helpers need the format again because each JUCE host wraps the plug-in's bytes differently:
 * plugin_state unwraps them and set_plugin_state wraps them again, so bytes taken from one
 * instance can go into another of the same format. Nothing is kept between calls.
 */
#include "HostCheckSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ostrel_host
{
const char* format_name (Format format)
{
    return format == Format::vst2 ? "VST2" : "VST3";
}

std::unique_ptr<juce::AudioPluginInstance> load_plugin (Format format, double rate, int block)
{
    std::unique_ptr<juce::AudioPluginFormat> host;
    juce::String binary;
    if (format == Format::vst2)
    {
        host = std::make_unique<juce::VSTPluginFormat>();
        binary = OSTREL_VST2_BINARY;
    }
    else
    {
        // The bundle folder: <name>.vst3/Contents/x86_64-linux/<name>.so
        host = std::make_unique<juce::VST3PluginFormat>();
        // Each call drops one part of the path: a/X.vst3/Contents/x86_64-linux/X.so ends as
        // a/X.vst3.
        binary = juce::File (OSTREL_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
    }

    juce::OwnedArray<juce::PluginDescription> types;
    host->findAllTypesForFile (types, binary);
    // An empty scan has to end here, because types[0] below needs an entry.
    if (types.isEmpty())
    {
        ADD_FAILURE() << format_name (format) << ": no plug-in found in " << binary;
        return nullptr;
    }
    juce::String error;
    // When creation fails the instance is null and the test records the error without stopping, so
    // callers must check the pointer.
    auto instance = host->createInstanceFromDescription (*types[0], rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

bool all_finite (const juce::AudioBuffer<float>& buffer)
{
    // A buffer without channels or samples passes.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

juce::AudioProcessorParameter* find_parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;
    return nullptr;
}

juce::Array<juce::AudioProcessorParameter*> published_parameters (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    // getBypassParameter is null when the plug-in has no bypass; then every parameter is kept.
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter())
            result.add (parameter);
    return result;
}

void run_blocks (juce::AudioPluginInstance& plugin, int blocks, int block, const juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> buffer (2, block);
    // The fixed seed gives every call the same noise, so two runs get equal input.
    juce::Random random (77);
    for (int b = 0; b < blocks; ++b)
    {
        // processBlock writes its output over the input, so each block is filled anew. A random
        // 0.75 becomes 0.1 * (1.5 - 1) = 0.05; samples stay within 0.1 of zero.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));
        // A new buffer per block, since the plug-in may leave its own MIDI output in it.
        juce::MidiBuffer events;
        if (b == 0)
            events = midi;
        plugin.processBlock (buffer, events);
    }
}

juce::MemoryBlock plugin_state (juce::AudioPluginInstance& plugin, Format format)
{
    juce::MemoryBlock state;
    if (format == Format::vst2)
    {
        juce::VSTPluginFormat::getChunkData (&plugin, state, false);
        return state;
    }

    // JUCE's VST3 host wraps the component state in XML; the wrapper puts its private data behind
    // the plug-in's own binary XML, whose header gives its text length (magic, length, text, NUL).
    juce::MemoryBlock wrapped;
    plugin.getStateInformation (wrapped);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize());
    // This and the next early return give an empty block, the sign that the wrapper could not be
    // read.
    if (xml == nullptr)
        return state;
    auto* component = xml->getChildByName ("IComponent");
    juce::MemoryBlock bytes;
    if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()) || bytes.getSize() < 8)
        return state;
    // 4 bytes of magic, 4 of length and the final NUL make the 9: a text of 100 bytes gives a
    // state of 109, and whatever follows is dropped.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 4) + 9;
    if (length <= bytes.getSize())
        state.append (bytes.getData(), length);
    return state;
}

void set_plugin_state (juce::AudioPluginInstance& plugin, Format format, const juce::MemoryBlock& state)
{
    if (format == Format::vst2)
    {
        juce::VSTPluginFormat::setChunkData (&plugin, state.getData(), (int) state.getSize(), false);
        return;
    }
    // The Base64 text is JUCE's own form, so it must be written by toBase64Encoding to match the
    // fromBase64Encoding used when reading.
    juce::XmlElement wrapped ("VST3PluginState");
    wrapped.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (wrapped, data);
    plugin.setStateInformation (data.getData(), (int) data.getSize());
}

juce::MemoryBlock state_with_height_and_name (int height, const juce::String& name)
{
    juce::XmlElement preset ("PRESET");
    auto* data = preset.createNewChildElement ("Preset_Data");
    data->setAttribute ("SHO", "1");
    data->setAttribute ("GUIH", height);
    data->setAttribute ("LP", name);
    data->setAttribute ("FV", "1");
    juce::MemoryBlock block;
    // This adds the same magic and length header that plugin_state reads.
    juce::AudioProcessor::copyXmlToBinary (preset, block);
    return block;
}
} // namespace ostrel_host
