#include "shell/KALBAudioProcessor.h"
#include "shell/PresetLoader.h"

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/PresetText.h"

bool KALBAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    return (in == mono && (out == mono || out == stereo)) || (in == stereo && out == stereo);
}

void KALBAudioProcessor::prepareToPlay (double rate, int block)
{
    // The new scratch is allocated before the engine is locked; only the swap happens under it.
    const int capacity = juce::jmax (block, 256);
    juce::AudioBuffer<float> prepared (2, capacity);
    {
        const std::lock_guard<std::recursive_mutex> lock (engine_lock);
        std::swap (scratch, prepared);
        scratch_capacity = capacity;

        host_sample_rate = rate > 0.0 && std::isfinite (rate) ? rate : 44100.0;
        sample_rate = juce::jmax (44100.0, host_sample_rate);
        block_size = block;
        if (sample_rate > 0.0)
        {
            ms_per_sample = 1000.0 / sample_rate;
            seconds_per_sample = 1.0 / sample_rate;
        }
        const auto ms = (float) ms_per_sample;
        transport_wet_down_step = 0.01f * ms;
        transport_wet_up_step = 0.2f * ms;
        preset_gain_step = 0.023f * ms;
        latency_samples = 0;
        if (root_chain != nullptr)
        {
            root_chain->prepareToPlay (sample_rate, 0);
            root_chain->set_PREFERENCES_Compute_Waveforms (true);
        }
        resync_pending = true;
        last_block_time = get_millisecond_counter();
    }
    setLatencySamples (latency_samples);
}

void KALBAudioProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    const std::lock_guard<std::recursive_mutex> lock (engine_lock);
    if (root_chain == nullptr)
        return;

    // A preset change is never saved half-way: while it fades, the host gets the preset being left.
    // Until the fade-out ends the chain still holds that preset whole; once the new one is loaded the
    // copy made then (or the last complete answer) stands in for it.
    const bool fading = preset_fade_out || preset_fade_in || preset_gain < 1.0f;
    // The loader applies the new preset at the silent point, before a block sees the fade-out end.
    const bool leftInChain = preset_fade_out && ! (preset_loader != nullptr && preset_loader->is_done (preset_request));
    if (fading && ! leftInChain)
    {
        if (state_of_preset_left_set)
        {
            dest = state_of_preset_left;
            return;
        }
        if (last_complete_state.getSize() > 0)
        {
            dest = last_complete_state;
            return;
        }
    }

    write_state (dest);
    if (leftInChain)
    {
        state_of_preset_left = dest;
        state_of_preset_left_set = true;
    }
    else if (! fading)
    {
        last_complete_state = dest;
    }
}

void KALBAudioProcessor::write_state (juce::MemoryBlock& dest)
{
    // The state holds what the host set last, also when no block has routed it yet, and what the
    // host reads of a knob that moved by itself since the host was last told.
    root_chain->HOST_PARAM_update_from_host (false, host_transport_playing());
    root_chain->HOST_PARAM_settle_followed_values (false);

    // A state restored without an editor opening since keeps the height it carried.
    int height = editor_height;
    if (height <= 0 && root_chain->host_state_name_set)
        height = root_chain->host_state_height;

    juce::XmlElement preset ("PRESET");
    root_chain->fill_XML_KALB_PRESET (&preset, height, true);
    dest.reset();
    copyXmlToBinary (preset, dest);
}

const juce::String KALBAudioProcessor::getProgramName (int)
{
    const std::lock_guard<std::recursive_mutex> lock (engine_lock);
    return root_chain != nullptr ? root_chain->preset_name : juce::String ("INIT");
}

void KALBAudioProcessor::setStateInformation (const void* data, int size)
{
    const std::lock_guard<std::recursive_mutex> lock (engine_lock);
    if (root_chain == nullptr || data == nullptr || size <= 0)
        return;

    // Host data is outside input: checked before JUCE's reader walks it.
    const auto element = PresetText_xml_from_binary (data, (size_t) size);
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase ("PRESET"))
        return;

    root_chain->Load_XML_KALB_PRESET (element->getFirstChildElement(), false);
    if (auto* data = element->getFirstChildElement())
        root_chain->HOST_PARAM_read_unstored_values (*data);
    root_chain->HOST_PARAM_update_all_values_after_preset_Load (true);
    preset_info_pending = true;
}

PresetInfo PresetInfo::fromVar (const juce::var& v)
{
    PresetInfo info;
    if (auto* object = v.getDynamicObject())
    {
        // A member that is missing, or holds no text, reads as empty.
        const auto text_of = [object] (const char* key)
        {
            const auto& value = object->getProperty (key);
            return value.isString() ? value.toString() : juce::String();
        };
        info.name = text_of ("name");
        info.rank = text_of ("rank");
        info.path = text_of ("path");
    }
    return info;
}

juce::var PresetInfo::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", name);
    object->setProperty ("rank", rank);
    object->setProperty ("path", path);
    return juce::var (object);
}
