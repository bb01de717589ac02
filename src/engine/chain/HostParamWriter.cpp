#include "engine/chain/HostParamWriter.h"

#include "engine/chain/KALB_HOST_PARAM.h"

namespace
{
thread_local bool host_write_running = false;
} // namespace

void KALB_HOST_PARAM_WRITER::begin (KALB_HOST_PARAM& record)
{
    if (auto* parameter = record.get_parameter())
        parameter->beginChangeGesture();
    record.hold = true;
}

void KALB_HOST_PARAM_WRITER::set (KALB_HOST_PARAM& record, float normalised)
{
    auto* parameter = record.get_parameter();
    if (parameter == nullptr)
        return;
    // The value the parameter will read back (snapped to its steps), marked before the write: a
    // block routing it on another thread meanwhile already sees it as the plug-in's.
    const float limited = juce::jlimit (0.0f, 1.0f, normalised);
    record.plugin_value = parameter->convertTo0to1 (parameter->convertFrom0to1 (limited));
    record.plugin_write_pending = true;
    record.tell_pending = ! juce::MessageManager::existsAndIsCurrentThread();
    parameter->setValueNotifyingHost (normalised);
}

void KALB_HOST_PARAM_WRITER::end (KALB_HOST_PARAM& record)
{
    if (auto* parameter = record.get_parameter())
        parameter->endChangeGesture();
    record.hold = false;
}

void KALB_HOST_PARAM_WRITER::set_in_gesture (KALB_HOST_PARAM& record, float normalised)
{
    auto* parameter = record.get_parameter();
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    set (record, normalised);
    parameter->endChangeGesture();
}

void KALB_HOST_PARAM_WRITER::tell_again (KALB_HOST_PARAM& record)
{
    if (! record.tell_pending.exchange (false))
        return;
    // A value the host has set since is the host's own: nothing of the plug-in's is left to tell.
    auto* parameter = record.get_parameter();
    const float written = record.plugin_value.load();
    if (parameter == nullptr || parameter->getValue() != written)
        return;
    record.plugin_write_pending = true;
    parameter->setValueNotifyingHost (written);
}

void KALB_HOST_PARAM_WRITER::set_from_host (juce::AudioProcessorParameter& parameter, float normalised)
{
    const juce::ScopedValueSetter<bool> marking (host_write_running, true);
    parameter.setValueNotifyingHost (normalised);
}

bool KALB_HOST_PARAM_WRITER::is_host_write()
{
    return host_write_running;
}

bool KALB_HOST_PARAM_WRITER::take_plugin_change (KALB_HOST_PARAM& record)
{
    if (! record.plugin_write_pending.exchange (false))
        return false;
    const auto* parameter = record.get_parameter();
    return parameter != nullptr && parameter->getValue() == record.plugin_value.load();
}

void KALB_HOST_PARAM_WRITER::note_routed (KALB_HOST_PARAM& record, float routed)
{
    record.last_value = routed;
    record.plugin_write_pending = false;
}
