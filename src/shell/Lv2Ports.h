#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/// The published parameters as an LV2 host sees them: one control input port each, numbered from
/// `first_port` in the processor's parameter order, carrying the parameter's own value (its range,
/// e.g. 0..100, a choice of 25 as 0..24).
///
/// The host owns those ports. The plug-in reads them at the start of every block: a port whose
/// value moved since the last block is a host change and sets its parameter (the host wins).
/// A change the plug-in makes itself (its panel, a preset, a MIDI switch, a state restore, a knob
/// that follows another) is noted here and handed to the host by the plug-in window's port writes
/// (`take_plugin_changes`, on the window's thread); a port that then comes back with the value the
/// window wrote is that write's echo and applies nothing.
///
/// A state holds the ports' values as the host had them when it saved (`port_values`); a restore
/// hands them back (`note_restore`): a port the host restores unchanged from what it saved leaves
/// the restored parameter alone, a port the host moves after the restore takes over again.
class KALB_LV2_PORTS : private juce::AudioProcessorListener
{
public:
    /// Takes the processor's parameters; every port counts as holding its parameter's default.
    KALB_LV2_PORTS (juce::AudioProcessor& processor, uint32_t first_port);
    ~KALB_LV2_PORTS() override;

    /// The host connects a port; true when it is one of the parameter ports (then kept here).
    bool connect (uint32_t port, void* data);
    /// Audio thread, before the block: every connected port the host moved sets its parameter
    /// (notifying listeners). A value outside the range is held at its end, a NaN is ignored.
    /// Allocates nothing.
    void apply_host_values();

    /// The port values to store with a state, per port in order: what the host's ports hold now.
    std::vector<float> port_values() const;
    /// After a state restore (the host restores, never during a block). `saved` holds the port
    /// values stored with that state (one per port), or is empty for a state stored without them:
    /// then the values the state gave the parameters count as what the ports hold.
    void note_restore (const std::vector<float>& saved);

    /// The window's thread: calls `write (port index, value)` for every parameter the plug-in
    /// changed since the last call whose port does not hold its value yet. Allocates nothing.
    template <typename Write> void take_plugin_changes (Write&& write)
    {
        for (int i = 0; i < parameters.size(); ++i)
        {
            if (! changed[(size_t) i].exchange (false))
                continue;
            const float v = own_value (i);
            if (same_value (i, v, seen[(size_t) i].load()))
                continue;
            written[(size_t) i] = v;
            write (first_port + (uint32_t) i, v);
        }
    }
    /// A window opens: every parameter whose port holds another value is handed over at the
    /// window's next `take_plugin_changes` (changes made while no window was open included).
    void mark_ports_that_differ();

    /// The parameter index of a port symbol ("p12"), -1 when it names no parameter port.
    int index_of_symbol (const juce::String& symbol) const;
    /// The port symbol of parameter `index` (its identifier).
    juce::String symbol_of (int index) const;

    uint32_t get_first_port() const { return first_port; }
    uint32_t get_count() const { return (uint32_t) parameters.size(); }

private:
    float own_value (int index) const;
    float clipped (int index, float v) const;
    bool same_value (int index, float a, float b) const;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    const uint32_t first_port;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::vector<juce::RangedAudioParameter*> ranged; ///< per port: the parameter as ranged, or null
    std::vector<const float*> ports; ///< the host's buffers, null until connected
    /// Per port: the value the port held at the last block (or a restore's saved value).
    std::unique_ptr<std::atomic<float>[]> seen;
    /// Per port: the plug-in changed the parameter and the host has not been handed it yet.
    std::unique_ptr<std::atomic<bool>[]> changed;
    /// Per port: the value the window wrote last and the port has not shown yet (NaN: none).
    std::unique_ptr<std::atomic<float>[]> written;
    /// The port values of the last restore, for the next block.
    std::vector<float> restored_ports;
    std::atomic<bool> restored { false };
    std::atomic<bool> restored_with_ports { false };
};
