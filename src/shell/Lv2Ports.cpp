#include "shell/Lv2Ports.h"

#include "engine/chain/HostParamWriter.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float none = std::numeric_limits<float>::quiet_NaN();
} // namespace

KALB_LV2_PORTS::KALB_LV2_PORTS (juce::AudioProcessor& p, uint32_t firstPort)
    : processor (p), first_port (firstPort), parameters (p.getParameters())
{
    const auto n = (size_t) parameters.size();
    ports.assign (n, nullptr);
    for (auto* parameter : parameters)
        ranged.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));
    seen = std::make_unique<std::atomic<float>[]> (n);
    changed = std::make_unique<std::atomic<bool>[]> (n);
    written = std::make_unique<std::atomic<float>[]> (n);
    restored_ports.assign (n, 0.0f);
    // A host starts its ports at their defaults; a parameter the plug-in's start-up preset set
    // elsewhere keeps its value until the host moves the port.
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* r = ranged[(size_t) i];
        seen[(size_t) i] = r != nullptr ? r->convertFrom0to1 (r->getDefaultValue()) : parameters[i]->getDefaultValue();
        changed[(size_t) i] = false;
        written[(size_t) i] = none;
    }
    processor.addListener (this);
}

KALB_LV2_PORTS::~KALB_LV2_PORTS()
{
    processor.removeListener (this);
}

float KALB_LV2_PORTS::own_value (int index) const
{
    if (auto* r = ranged[(size_t) index])
        return r->convertFrom0to1 (r->getValue());
    return parameters[index]->getValue();
}

float KALB_LV2_PORTS::clipped (int index, float v) const
{
    auto* r = ranged[(size_t) index];
    const auto range = r != nullptr ? r->getNormalisableRange().getRange() : juce::Range<float> (0.0f, 1.0f);
    return range.clipValue (v);
}

bool KALB_LV2_PORTS::same_value (int index, float a, float b) const
{
    // A port the host wrote back as it read or stored it (a float's last digits) is the same value.
    auto* r = ranged[(size_t) index];
    const float span = r != nullptr ? r->getNormalisableRange().getRange().getLength() : 1.0f;
    return std::abs (a - b) <= 1.0e-5f * juce::jmax (1.0f, span); // false when either is NaN
}

bool KALB_LV2_PORTS::connect (uint32_t port, void* data)
{
    if (port < first_port || port - first_port >= (uint32_t) ports.size())
        return false;
    ports[port - first_port] = static_cast<const float*> (data);
    return true;
}

void KALB_LV2_PORTS::apply_host_values()
{
    if (restored.exchange (false))
    {
        const bool withPorts = restored_with_ports.load();
        for (int i = 0; i < parameters.size(); ++i)
            seen[(size_t) i] = withPorts ? restored_ports[(size_t) i] : own_value (i);
    }

    for (int i = 0; i < parameters.size(); ++i)
    {
        const float* port = ports[(size_t) i];
        if (port == nullptr)
            continue;
        float v = *port;
        if (! std::isfinite (v))
            continue;
        v = clipped (i, v);
        if (same_value (i, v, seen[(size_t) i].load()))
            continue;
        seen[(size_t) i] = v;

        // The echo of the window's last write, or a port that moved to the value the parameter has.
        const bool echo = same_value (i, v, written[(size_t) i].load());
        if (echo)
            written[(size_t) i] = none;
        if (same_value (i, v, own_value (i)))
            continue;
        // The echo of a write the plug-in has changed again since: the newer value goes out next.
        if (echo && changed[(size_t) i].load())
            continue;

        changed[(size_t) i] = false;
        auto* r = ranged[(size_t) i];
        KALB_HOST_PARAM_WRITER::set_from_host (*parameters[i], r != nullptr ? r->convertTo0to1 (v) : v);
    }
}

std::vector<float> KALB_LV2_PORTS::port_values() const
{
    std::vector<float> values ((size_t) parameters.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = seen[i].load();
    return values;
}

void KALB_LV2_PORTS::note_restore (const std::vector<float>& saved)
{
    const bool withPorts = saved.size() == restored_ports.size();
    if (withPorts)
        for (size_t i = 0; i < saved.size(); ++i)
            restored_ports[i] = std::isfinite (saved[i]) ? clipped ((int) i, saved[i]) : own_value ((int) i);
    restored_with_ports = withPorts;
    restored = true;
}

void KALB_LV2_PORTS::mark_ports_that_differ()
{
    for (int i = 0; i < parameters.size(); ++i)
        if (! same_value (i, own_value (i), seen[(size_t) i].load()))
            changed[(size_t) i] = true;
}

int KALB_LV2_PORTS::index_of_symbol (const juce::String& symbol) const
{
    for (int i = 0; i < parameters.size(); ++i)
        if (symbol_of (i) == symbol)
            return i;
    return -1;
}

juce::String KALB_LV2_PORTS::symbol_of (int index) const
{
    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameters[index]))
        return withId->getParameterID();
    return {};
}

void KALB_LV2_PORTS::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    // A value the host wrote into a port (through the writer's host path) is never handed back.
    if (KALB_HOST_PARAM_WRITER::is_host_write() || index < 0 || index >= parameters.size())
        return;
    changed[(size_t) index] = true;
}
