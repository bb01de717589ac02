#include "shell/Lv2Ports.h"

#include "engine/chain/HostParamWriter.h"

#include <cmath>

KALB_LV2_PORTS::KALB_LV2_PORTS (juce::AudioProcessor& processor, uint32_t firstPort)
    : first_port (firstPort), parameters (processor.getParameters())
{
    ports.assign ((size_t) parameters.size(), nullptr);
    agreed.resize ((size_t) parameters.size());
    for (auto* parameter : parameters)
        ranged.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));
    for (int i = 0; i < parameters.size(); ++i)
        agreed[(size_t) i] = own_value (i);
}

float KALB_LV2_PORTS::own_value (int index) const
{
    if (auto* r = ranged[(size_t) index])
        return r->convertFrom0to1 (r->getValue());
    return parameters[index]->getValue();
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
        for (int i = 0; i < parameters.size(); ++i)
            agreed[(size_t) i] = own_value (i);

    for (int i = 0; i < parameters.size(); ++i)
    {
        const float* port = ports[(size_t) i];
        if (port == nullptr)
            continue;
        float v = *port;
        if (! std::isfinite (v))
            continue;
        auto* r = ranged[(size_t) i];
        const auto range = r != nullptr ? r->getNormalisableRange().getRange() : juce::Range<float> (0.0f, 1.0f);
        v = range.clipValue (v);
        // A port the host wrote back as it read it (a float's last digits) is no move.
        if (std::abs (v - agreed[(size_t) i]) <= 1.0e-6f * juce::jmax (1.0f, range.getLength()))
            continue;
        agreed[(size_t) i] = v;
        KALB_HOST_PARAM_WRITER::set_from_host (*parameters[i], r != nullptr ? r->convertTo0to1 (v) : v);
    }
}
