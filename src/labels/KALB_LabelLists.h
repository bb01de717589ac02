#pragma once

// The enumeration lists of the value labels: fixed, ordered texts of which a normalised value picks
// one entry by the step index. Entries are UTF-8; ASCII entries are fixed words and pass through the
// translation lookup, entries with other characters (the accented vowels) are appended as they are.

#include <juce_core/juce_core.h>

/// One enumeration list: `count` texts, entry 0 first.
struct KALB_LabelList
{
    const char* const* entries; ///< the texts, UTF-8
    int count; ///< number of entries, at least 2

    /// Appends entry step_index (x, count - 1), translated when it is plain ASCII.
    void append_entry (juce::String& text, float x) const;
};

namespace KALB_LabelLists
{
// clang-format off
// Lists of the value formatters.
extern const KALB_LabelList vowels;              ///< vowel filter vowels (10)
extern const KALB_LabelList vowelSets;           ///< vowel filter sets (3)
extern const KALB_LabelList vowelNumbers;        ///< number of vowels (3)
extern const KALB_LabelList moogLpfModes;        ///< ladder filter modes (11)
extern const KALB_LabelList vocalFreezeModes;    ///< vocal freeze ladder modes (10)
extern const KALB_LabelList sfSynthModes;        ///< freeze synthesis modes (16)
extern const KALB_LabelList filterTypes;         ///< own filter types, long (15)
extern const KALB_LabelList filterTypesShort;    ///< own filter types, short (15)
extern const KALB_LabelList ostrel2Types;        ///< Ostrel 2 source types, long (6)
extern const KALB_LabelList ostrel2TypesShort;   ///< Ostrel 2 source types, short (6)
extern const KALB_LabelList seedVcOsc2Waves;     ///< ZERI RI second-oscillator waves, before the variant digit (6)
extern const KALB_LabelList seedVcWsTypes;       ///< ZERI RI waveshaper types (18)
extern const KALB_LabelList seedFxTypes;         ///< ZIRO ZA effect kinds (53)
extern const KALB_LabelList midiFxColours;       ///< MIDI FX colours (8)
extern const KALB_LabelList sixteenthOffsets;    ///< offsets in sixteenths (17)
extern const KALB_LabelList ringmodSyncDividers; ///< ring modulator oscillator sync dividers (8)
extern const KALB_LabelList visualizerModes;     ///< visual unit modes (4)
extern const KALB_LabelList panLaws;             ///< pan laws (4)
extern const KALB_LabelList loopDelayModes;      ///< loop delay modes (4)
extern const KALB_LabelList rateBarsX16;         ///< rates of 64 bars down to 1 bar (25)

// Lists the value kinds pick from directly.
extern const KALB_LabelList bars;                ///< kinds 1 and 2: bar multiples (25)
extern const KALB_LabelList rateSync;            ///< kind 5: sync modes (10)
extern const KALB_LabelList otherProc;           ///< kind 6: processing-input operations (48)
extern const KALB_LabelList ringmodModes;        ///< kind 15: ring modulator waveforms (39)
extern const KALB_LabelList bendCircuits;        ///< kind 48: bend circuits (9)
extern const KALB_LabelList scales;              ///< kind 50: scales and modes (38)
extern const KALB_LabelList ringmodSources;      ///< kind 53, long: ring modulation sources (7)
extern const KALB_LabelList ringmodSourcesShort; ///< kind 53, short (7)
extern const KALB_LabelList modulationMatrix;    ///< kind 54: modulation matrix (34)
extern const KALB_LabelList lowPassMatrix;       ///< kind 56: model names and effect pairs (30)
extern const KALB_LabelList fluxTriggers;        ///< kind 57: flux triggers (14)
extern const KALB_LabelList ringmodSourcesNoOff; ///< kind 121, long (6)
extern const KALB_LabelList ringmodSourcesNoOffShort; ///< kind 121, short (6)
extern const KALB_LabelList diodeShapes;         ///< kind 122: diode shapes (4)
extern const KALB_LabelList moogVariants;        ///< kind 124: ladder variants (3)
extern const KALB_LabelList oscillatorEffects;   ///< kind 125: oscillator effects (5)
// clang-format on
} // namespace KALB_LabelLists
