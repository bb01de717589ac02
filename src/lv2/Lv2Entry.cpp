// The plug-in's LV2 entry points. JUCE's LV2 client does the work (its own entry points are built
// under other names); this layer puts one control input port per published parameter after
// JUCE's own ports, so an LV2 host keeps, saves and restores the parameters as its ports, and
// hands the ports' values to the parameters at the start of every block.

#include "shell/KALBAudioProcessor.h"
#include "shell/Lv2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juce_lv2ui_descriptor (uint32_t index);

namespace
{
// JUCE numbers its ports: the audio inputs, the audio outputs, then the atom input, the atom
// output, latency, free wheeling and enabled. The parameter ports follow.
constexpr uint32_t juce_ports_after_audio = 5;

struct Instance
{
    const LV2_Descriptor* juce = nullptr;
    LV2_Handle handle = nullptr;
    std::unique_ptr<KALB_LV2_PORTS> ports;
};

Instance& instance_of (LV2_Handle handle) { return *static_cast<Instance*> (handle); }

const LV2_State_Interface* juce_state()
{
    return static_cast<const LV2_State_Interface*> (juce_lv2_descriptor (0)->extension_data (LV2_STATE__interface));
}

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const LV2_Descriptor* juce = juce_lv2_descriptor (0);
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
    const auto first = (uint32_t) (processor->getTotalNumInputChannels() + processor->getTotalNumOutputChannels())
                     + juce_ports_after_audio;
    instance->ports = std::make_unique<KALB_LV2_PORTS> (*processor, first);
    return instance;
}

void connect_port (LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = instance_of (handle);
    if (! instance.ports->connect (port, data))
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

LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags,
                       const LV2_Feature* const* features)
{
    return juce_state()->save (instance_of (handle).handle, store, state, flags, features);
}

LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                          uint32_t flags, const LV2_Feature* const* features)
{
    auto& instance = instance_of (handle);
    const auto status = juce_state()->restore (instance.handle, retrieve, state, flags, features);
    instance.ports->note_restore();
    return status;
}

const void* extension_data (const char* uri)
{
    static const LV2_State_Interface state { save, restore };
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &state;
    // The rest (the TTL writer's interface) takes no instance.
    return juce_lv2_descriptor (0)->extension_data (uri);
}

// The editor reaches the processor through JUCE's instance, which the host knows as ours.
LV2UI_Handle instantiate_ui (const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                             LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                             const LV2_Feature* const* features)
{
    std::vector<LV2_Feature> copies;
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        copies.push_back (**f);
    for (auto& feature : copies)
        if (std::strcmp (feature.URI, LV2_INSTANCE_ACCESS_URI) == 0 && feature.data != nullptr)
            feature.data = instance_of (feature.data).handle;
    std::vector<const LV2_Feature*> list;
    for (auto& feature : copies)
        list.push_back (&feature);
    list.push_back (nullptr);

    const LV2UI_Descriptor* juce = juce_lv2ui_descriptor (0);
    return juce->instantiate (juce, pluginUri, bundle, write, controller, widget, list.data());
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
    static const LV2UI_Descriptor descriptor { juce->URI, instantiate_ui, juce->cleanup, juce->port_event,
                                               juce->extension_data };
    return &descriptor;
}
