// The plug-in's LV2 entry points. JUCE's LV2 client does the work (its own entry points are built
// under other names); this layer
//  - puts one control input port per published parameter after JUCE's own ports, so an LV2 host
//    keeps, saves and restores the parameters as its ports, and hands the ports' values to the
//    parameters at the start of every block;
//  - hands every change the plug-in makes to a parameter to the host through the plug-in window's
//    port writes, and stores the ports' values with the state, so a restore knows which ports the
//    host gave back as it saved them;
//  - reads the host's transport from the atom input and keeps it between the host's positions;
//  - answers the bundle's TTL tool with the parameters' value texts.

#include "lv2/Lv2ParameterTexts.h"
#include "lv2/Lv2Transport.h"
#include "shell/KALBAudioProcessor.h"
#include "shell/Lv2Ports.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juce_lv2ui_descriptor (uint32_t index);
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
// JUCE numbers its ports: the audio inputs, the audio outputs, then the atom input, the atom
// output, latency, free wheeling and enabled. Our transport input follows (an atom input for the
// host's time:Position alone: a host that feeds no MIDI to the plug-in, as on an audio track,
// sends its transport there), then the parameter ports.
constexpr uint32_t juce_ports_after_audio = 5;
// The state key of the parameter ports' values as the host held them when it saved.
constexpr const char* port_values_key = JucePlugin_LV2URI "#portValues";

struct Instance
{
    const LV2_Descriptor* juce = nullptr;
    LV2_Handle handle = nullptr;
    uint32_t atom_input = 0, transport_input = 0;
    const LV2_Atom_Sequence* events = nullptr;
    const LV2_Atom_Sequence* transport_events = nullptr;
    std::unique_ptr<KALB_LV2_PORTS> ports;
    std::unique_ptr<KALB_LV2_TRANSPORT> transport;
    LV2_URID port_values = 0, atom_string = 0;
};

Instance& instance_of (LV2_Handle handle) { return *static_cast<Instance*> (handle); }

const LV2_State_Interface* juce_state()
{
    return static_cast<const LV2_State_Interface*> (juce_lv2_descriptor (0)->extension_data (LV2_STATE__interface));
}

const LV2_URID_Map* find_map (const LV2_Feature* const* features)
{
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, LV2_URID__map) == 0)
            return static_cast<const LV2_URID_Map*> ((*f)->data);
    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const LV2_Descriptor* juce = juce_lv2_descriptor (0);
    const LV2_URID_Map* map = find_map (features);
    if (map == nullptr)
        return nullptr;
    KALB_take_processor_made_last();
    LV2_Handle handle = juce->instantiate (juce, rate, bundle, features);
    auto* processor = KALB_take_processor_made_last();
    if (handle == nullptr)
        return nullptr;
    if (processor == nullptr)
    {
        juce->cleanup (handle);
        return nullptr;
    }
    auto* instance = new Instance;
    instance->juce = juce;
    instance->handle = handle;
    const auto audio = (uint32_t) (processor->getTotalNumInputChannels() + processor->getTotalNumOutputChannels());
    instance->atom_input = audio;
    instance->transport_input = audio + juce_ports_after_audio;
    instance->ports = std::make_unique<KALB_LV2_PORTS> (*processor, instance->transport_input + 1);
    instance->transport = std::make_unique<KALB_LV2_TRANSPORT> (*map, rate);
    instance->port_values = map->map (map->handle, port_values_key);
    instance->atom_string = map->map (map->handle, LV2_ATOM__String);
    // JUCE's own play head forgets the host's position after each block.
    processor->setPlayHead (instance->transport.get());
    return instance;
}

void connect_port (LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = instance_of (handle);
    if (instance.ports->connect (port, data))
        return;
    if (port == instance.transport_input)
    {
        instance.transport_events = static_cast<const LV2_Atom_Sequence*> (data);
        return;
    }
    if (port == instance.atom_input)
        instance.events = static_cast<const LV2_Atom_Sequence*> (data);
    instance.juce->connect_port (instance.handle, port, data);
}

void activate (LV2_Handle handle)
{
    auto& instance = instance_of (handle);
    instance.juce->activate (instance.handle);
}

void run (LV2_Handle handle, uint32_t samples)
{
    auto& instance = instance_of (handle);
    instance.transport->begin_block (instance.events, instance.transport_events, samples);
    instance.ports->apply_host_values();
    instance.juce->run (instance.handle, samples);
}

void deactivate (LV2_Handle handle)
{
    auto& instance = instance_of (handle);
    instance.juce->deactivate (instance.handle);
}

void cleanup (LV2_Handle handle)
{
    auto* instance = &instance_of (handle);
    instance->ports.reset();
    instance->juce->cleanup (instance->handle);
    delete instance;
}

// The port values as text: "symbol=value" separated by blanks (portable, and a port the plug-in
// gains or loses later leaves the others in place).
std::string port_values_text (const KALB_LV2_PORTS& ports)
{
    const auto values = ports.port_values();
    std::string text;
    char number[32];
    for (size_t i = 0; i < values.size(); ++i)
    {
        std::snprintf (number, sizeof (number), "%.9g", (double) values[i]);
        text += (i == 0 ? "" : " ") + ports.symbol_of ((int) i).toStdString() + "=" + number;
    }
    return text;
}

std::vector<float> port_values_from_text (const KALB_LV2_PORTS& ports, const char* data, size_t size)
{
    std::vector<float> values (ports.get_count(), std::nanf (""));
    const juce::String text (juce::CharPointer_UTF8 (data), std::strlen (data) < size ? std::strlen (data) : size);
    for (const auto& entry : juce::StringArray::fromTokens (text, " ", ""))
    {
        const int equals = entry.indexOfChar ('=');
        const int index = equals > 0 ? ports.index_of_symbol (entry.substring (0, equals)) : -1;
        if (index >= 0)
            values[(size_t) index] = entry.substring (equals + 1).getFloatValue();
    }
    return values;
}

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags,
                       const LV2_Feature* const* features)
{
    auto& instance = instance_of (handle);
    const auto status = juce_state()->save (instance.handle, store, state, flags, features);
    if (status != LV2_STATE_SUCCESS)
        return status;
    const auto text = port_values_text (*instance.ports);
    return store (state, instance.port_values, text.c_str(), text.size() + 1, instance.atom_string,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                          uint32_t flags, const LV2_Feature* const* features)
{
    auto& instance = instance_of (handle);
    const auto status = juce_state()->restore (instance.handle, retrieve, state, flags, features);
    if (status != LV2_STATE_SUCCESS)
        return status;
    size_t size = 0;
    uint32_t type = 0, valueFlags = 0;
    const void* data = retrieve (state, instance.port_values, &size, &type, &valueFlags);
    if (data != nullptr && type == instance.atom_string && size > 0)
        instance.ports->note_restore (port_values_from_text (*instance.ports, static_cast<const char*> (data), size));
    else
        instance.ports->note_restore ({}); // a state stored without its ports' values
    return status;
}

// The TTL tool's question: every parameter's texts over its range.
int each_parameter_text (void* context, KALB_LV2_Text_Function text)
{
    const juce::ScopedJuceInitialiser_GUI juceRunning;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    if (processor == nullptr)
        return 1;
    for (auto* parameter : processor->getParameters())
    {
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (withId == nullptr)
            continue;
        const auto symbol = withId->getParameterID();
        for (int k = 0; k < kalb_lv2_text_probes; ++k)
        {
            const float x = (float) k / (float) (kalb_lv2_text_probes - 1);
            text (context, symbol.toRawUTF8(), withId->convertFrom0to1 (x), parameter->getText (x, 1024).toRawUTF8());
        }
    }
    return 0;
}

const void* extension_data (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    static const KALB_LV2_PARAMETER_TEXTS texts { each_parameter_text };
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    if (std::strcmp (uri, KALB_LV2_PARAMETER_TEXTS_URI) == 0)
        return &texts;
    // The rest (the TTL writer's interface) takes no instance.
    return juce_lv2_descriptor (0)->extension_data (uri);
}

// The plug-in windows open now, with the host's port write of each (JUCE's window writes none).
struct WindowLink
{
    LV2UI_Handle ui;
    Instance* instance;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
};
std::mutex window_lock;
std::vector<WindowLink> windows;

// The window's thread: the host hears of every parameter the plug-in changed.
void write_plugin_changes (LV2UI_Handle ui)
{
    const std::lock_guard<std::mutex> hold (window_lock);
    for (auto& link : windows)
        if (link.ui == ui && link.write != nullptr)
            link.instance->ports->take_plugin_changes ([&link] (uint32_t port, float value)
                                                       { link.write (link.controller, port, sizeof (float), 0, &value); });
}

// The editor reaches the processor through JUCE's instance, which the host knows as ours.
LV2UI_Handle instantiate_ui (const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                             LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                             const LV2_Feature* const* features)
{
    Instance* instance = nullptr;
    std::vector<LV2_Feature> copies;
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        copies.push_back (**f);
    for (auto& feature : copies)
        if (std::strcmp (feature.URI, LV2_INSTANCE_ACCESS_URI) == 0 && feature.data != nullptr)
        {
            instance = &instance_of (feature.data);
            feature.data = instance->handle;
        }
    std::vector<const LV2_Feature*> list;
    for (auto& feature : copies)
        list.push_back (&feature);
    list.push_back (nullptr);

    const LV2UI_Descriptor* juce = juce_lv2ui_descriptor (0);
    LV2UI_Handle ui = juce->instantiate (juce, pluginUri, bundle, write, controller, widget, list.data());
    if (ui != nullptr && instance != nullptr)
    {
        // What changed while no window was open goes out at the window's first idle call.
        instance->ports->mark_ports_that_differ();
        const std::lock_guard<std::mutex> hold (window_lock);
        windows.push_back ({ ui, instance, write, controller });
    }
    return ui;
}

void cleanup_ui (LV2UI_Handle ui)
{
    {
        const std::lock_guard<std::mutex> hold (window_lock);
        windows.erase (std::remove_if (windows.begin(), windows.end(), [ui] (const WindowLink& l) { return l.ui == ui; }),
                       windows.end());
    }
    juce_lv2ui_descriptor (0)->cleanup (ui);
}

int idle_ui (LV2UI_Handle ui)
{
    static const auto* juceIdle
        = static_cast<const LV2UI_Idle_Interface*> (juce_lv2ui_descriptor (0)->extension_data (LV2_UI__idleInterface));
    const int result = juceIdle != nullptr ? juceIdle->idle (ui) : 0;
    write_plugin_changes (ui);
    return result;
}

const void* ui_extension_data (const char* uri)
{
    static const LV2UI_Idle_Interface idle { idle_ui };
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    return juce_lv2ui_descriptor (0)->extension_data (uri);
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    const LV2_Descriptor* juce = juce_lv2_descriptor (index);
    if (juce == nullptr)
        return nullptr;
    static const LV2_Descriptor descriptor { juce->URI, instantiate, connect_port, activate, run, deactivate, cleanup,
                                             extension_data };
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    const LV2UI_Descriptor* juce = juce_lv2ui_descriptor (index);
    if (juce == nullptr)
        return nullptr;
    static const LV2UI_Descriptor descriptor { juce->URI, instantiate_ui, cleanup_ui, juce->port_event,
                                               ui_extension_data };
    return &descriptor;
}
