#pragma once

// The value formatters: each appends the text of a normalised value x (a time in seconds for
// UNIT_getString_Time_Second_or_MS) to the caller's string. Stateless; any thread.

#include "labels/KALB_Labels.h"

/// A time of x seconds: "1.00 s" from 1 s, microsecond steps below 5 ms ("3.000 ms"), else whole ms.
void UNIT_getString_Time_Second_or_MS (juce::String& text, float x);
/// A pan position: "Center", "L50.0" or "R50.0".
void UNIT_getString_Pan (juce::String& text, float x);
/// A dry/wet ratio as two percentages, dry first ("100.0-50.0"); "=" at exactly 0.5.
void UNIT_getString_Percent_DW (juce::String& text, float x);
/// A linear gain in decibels ("-6.0 dB"); "-inf." below -96 dB, for 0, negative gains and NaN.
void UNIT_getString_dB (juce::String& text, float x);
/// A logarithmic cutoff 20..20480 Hz ("640.0Hz").
void UNIT_getString_STABLE_FILTER_FREQ (juce::String& text, float x);
/// A vowel of the vowel filter.
void UNIT_getString_MR_COLORME_VOWELS (juce::String& text, float x);
/// A vowel set of the vowel filter.
void UNIT_getString_MR_COLORME_VOWELS_N_SET (juce::String& text, float x);
/// A ladder filter mode.
void UNIT_getString_KALB_UNIT_MR_MOOGLPF_MODE (juce::String& text, float x);
/// A linear crossfade as two percentages ("75.0-25.0"); "=" at exactly 0.5.
void UNIT_getString_CrossFade (juce::String& text, float x);
/// A square-root crossfade as two percentages; "=" at exactly 0.5.
void UNIT_getString_CrossFadeSqr (juce::String& text, float x);
/// A multiplier "x1.0".."x100.0"; "Off" at exactly 0.
void UNIT_getString_Mult_100 (juce::String& text, float x);
/// A multiplier "x1.0".."x10.0"; "Off" at exactly 0.
void UNIT_getString_Mult_10 (juce::String& text, float x);
/// A ladder filter cutoff 20..10000 Hz ("643.8Hz").
void UNIT_getString_MOOGFILTER_FREQ (juce::String& text, float x);
/// A freeze gain -40..+15 dB.
void UNIT_getString_KALB_UNIT_MR_SF_GAIN (juce::String& text, float x);
/// A freeze synthesis mode.
void UNIT_getString_KALB_UNIT_MR_SF_SYNTH_MODE (juce::String& text, float x);
/// The square of x in decibels; "-inf." below -96 dB and for NaN.
void UNIT_getString_dB_expX (juce::String& text, float x);
/// A filter type of the own filter unit, long form.
void UNIT_getString_KALB_UNIT_KALB_FILTER_TYPE (juce::String& text, float x);
/// A filter type of the own filter unit, short form.
void UNIT_getString_KALB_UNIT_KALB_FILTER_TYPE_s (juce::String& text, float x);
/// A source type of the Ostrel 2 unit, long form.
void UNIT_getString_KALB_UNIT_KALB_OSTREL2_TYPE (juce::String& text, float x);
/// A source type of the Ostrel 2 unit, short form.
void UNIT_getString_KALB_UNIT_KALB_OSTREL2_TYPE_s (juce::String& text, float x);
/// An envelope time 0..16 s ("500.0 ms", "16.0 s").
void UNIT_getString_KALB_UNIT_KS_ENV_TIME (juce::String& text, float x);
/// An effect kind of the ZIRO ZA unit.
void UNIT_getString_KALB_UNIT_KALB_SEED_FX_TYPE (juce::String& text, float x);
/// A second-oscillator wave of the ZERI RI unit ("SIN 1").
void UNIT_getString_KALB_UNIT_KALB_SEED_VC_OSC2_TYPE (juce::String& text, float x);
/// A waveshaper type of the ZERI RI unit.
void UNIT_getString_KALB_UNIT_KALB_SEED_VC_O_WS_TYPE (juce::String& text, float x);
/// A colour of the MIDI FX unit.
void UNIT_getString_KALB_UNIT_MIDI_FX_COLOR (juce::String& text, float x);
/// A number of vowels of the vowel filter.
void UNIT_getString_MR_COLORME_VOWEL_NUM (juce::String& text, float x);
/// An offset in sixteenth notes ("-8 16th" .. "+8 16th").
void UNIT_getString_16TH_OFFSET (juce::String& text, float x);
/// A sync divider of the ring modulator's oscillator.
void UNIT_getString_RINGMOD_OSYNC_DIV (juce::String& text, float x);
/// A mode of the visual unit.
void UNIT_getString_VISUALIZER_MODE (juce::String& text, float x);
/// A ladder mode of the vocal freeze.
void UNIT_getString_VOCAL_FREEZE_MODE (juce::String& text, float x);
/// A pan law.
void UNIT_getString_PAN_LAW (juce::String& text, float x);
/// A rate in bars, "64 Bars" down to "1 Bar".
void UNIT_getString_RATE_BAR_X_16 (juce::String& text, float x);
/// A loop delay mode.
void UNIT_getString_LOOP_DELAY_MODE (juce::String& text, float x);
