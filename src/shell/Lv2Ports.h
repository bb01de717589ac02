#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <vector>

/// The published parameters as an LV2 host sees them: one control input port each, numbered from
/// `first_port` in the processor's parameter order, carrying the parameter's own value (its range,
/// e.g. 0..100, a choice of 25 as 0..24). The host owns those ports: the plug-in reads them at the
/// start of every block, and a port the host moved since the plug-in last agreed with it sets its
/// parameter (the host wins). A state restore makes the restored values the agreed ones, so ports
/// the host restores with the state re-apply nothing, and a port it left elsewhere takes over again.
class KALB_LV2_PORTS
{
public:
    /// Takes the processor's parameters; every port starts agreed at its parameter's value.
    KALB_LV2_PORTS (juce::AudioProcessor& processor, uint32_t first_port);

    /// The host connects a port; true when it is one of the parameter ports (then kept here).
    bool connect (uint32_t port, void* data);
    /// Audio thread, before the block: every connected port the host moved sets its parameter
    /// (notifying listeners). A value outside the range is held at its end, a NaN is ignored.
    /// Allocates nothing.
    void apply_host_values();
    /// After a state restore (the host restores, never during a block): the values the state gave
    /// the parameters count as agreed at the next block.
    void note_restore() { restored = true; }

    uint32_t get_first_port() const { return first_port; }
    uint32_t get_count() const { return (uint32_t) parameters.size(); }

private:
    float own_value (int index) const;

    const uint32_t first_port;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::vector<juce::RangedAudioParameter*> ranged; ///< per port: the parameter as ranged, or null
    std::vector<const float*> ports; ///< the host's buffers, null until connected
    std::vector<float> agreed;       ///< per port: the value the plug-in last took or had when restored
    std::atomic<bool> restored { false };
};
