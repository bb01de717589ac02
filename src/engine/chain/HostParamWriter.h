#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

struct KALB_HOST_PARAM;

/// The one way a value of a published host parameter is written. Everything of the plug-in's own
/// that moves a parameter (a panel edit, a preset load or restore, a MIDI switch, the Flux centre
/// note, a knob that follows another) writes through `set`, which tells the host and every
/// parameter listener (`setValueNotifyingHost`) and marks the value as the plug-in's, so the
/// routing that takes it to the knob does not count it as a change of the host's. A host's own
/// write that reaches the plug-in as a value (an LV2 port) goes through `set_from_host`.
struct KALB_HOST_PARAM_WRITER
{
    /// Opens a gesture on the record's parameter and sets its hold flag (a panel drag starts).
    static void begin (KALB_HOST_PARAM& record);
    /// A change of the plug-in's: the parameter takes `normalised` (0..1) and the host is told.
    static void set (KALB_HOST_PARAM& record, float normalised);
    /// Closes the gesture and clears the hold flag.
    static void end (KALB_HOST_PARAM& record);
    /// `set` inside a gesture of its own (a click, a MIDI note).
    static void set_in_gesture (KALB_HOST_PARAM& record, float normalised);
    /// Message thread: tells the host once more of the value a write made on another thread (a
    /// preset load on the loader or audio thread) gave the parameter, unless the host has set
    /// another since. A VST3 host hears of the plug-in's changes at once only from the message
    /// thread.
    static void tell_again (KALB_HOST_PARAM& record);

    /// A change the host made: the parameter takes `normalised` and its listeners hear of it, with
    /// `is_host_write` true on this thread meanwhile.
    static void set_from_host (juce::AudioProcessorParameter& parameter, float normalised);
    /// True on a thread while it runs `set_from_host`: a listener told of a change then knows it
    /// came from the host and need not tell the host again.
    static bool is_host_write();

    /// Routing: whether the record's parameter holds the value of the plug-in's last write that
    /// was not routed yet (then it is no change of the host's). Takes the mark.
    static bool take_plugin_change (KALB_HOST_PARAM& record);
    /// The record's value `routed` (0..1, as the routing reads the parameter) reached the knob by
    /// the writer's caller itself: the routing leaves it, and the plug-in's mark is taken.
    static void note_routed (KALB_HOST_PARAM& record, float routed);
};
