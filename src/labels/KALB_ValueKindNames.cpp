// The names of the 127 own value kinds, by label code.

#include "labels/KALB_Labels.h"

#include <iterator>

namespace
{
// Kinds 26..40 are named after the library's 15 numeric display presets, in the presets' order.
// clang-format off
constexpr const char* kindNames[] = {
    "Second (0 - 8 sec)",                 // 0
    "Bar (1/128 to 4 Bars)",              // 1
    "Bar (1/128 to 4 Bars)",              // 2
    "Note",                               // 3
    "Slide (0 to 8 sec)",                 // 4
    "Rate Sync",                          // 5
    "Other Proc",                         // 6
    "Generic Percent (0% to 100%)",       // 7
    "Generic Percent Bi (-100% to 100%)", // 8
    "Generic Percent Bi (-50% to 50%)",   // 9
    "Generic Pan",                        // 10
    "Generic On/Off",                     // 11
    "Generic Dry/Wet",                    // 12
    "Generic Pitch (-12 to 12)",          // 13
    "Generic dB",                         // 14
    "Ringmod Mode",                       // 15
    "Ring Freq",                          // 16
    "WaveShaper Mode",                    // 17
    "Multi Filter Type",                  // 18
    "Stable Filter Freq",                 // 19
    "Flanger Pos",                        // 20
    "Phaser Pos",                         // 21
    "Form.N",                             // 22
    "Vowel",                              // 23
    "N.Set",                              // 24
    "MOOG Mode",                          // 25
    "MR FL",                              // 26
    "MR Percent",                         // 27
    "MR Millis",                          // 28
    "MR Micro",                           // 29
    "MR DB",                              // 30
    "MR DGLOG2",                          // 31
    "MR INT0",                            // 32
    "MR INT1",                            // 33
    "MR MIDINOTE",                        // 34
    "MR M_SEMI",                          // 35
    "MR M CENTS",                         // 36
    "MR FREQNOTE",                        // 37
    "MR FRAC STD",                        // 38
    "MR RATIO STD",                       // 39
    "MR RATIO INV",                       // 40
    "Crossfade",                          // 41
    "Crossfade SQR",                      // 42
    "Mult 100",                           // 43
    "Mult 10",                            // 44
    "Generic Pitch (-24 to 24)",          // 45
    "Generic Pitch (-36 to 36)",          // 46
    "Instant Record",                     // 47
    "LP - CIRCUIT",                       // 48
    "Generic Pitch (-48 to 48)",          // 49
    "Scales & Modes",                     // 50
    "Generic Number for MultiButton",     // 51
    "Generic ON - OFF",                   // 52
    "RINGMOD Modulation",                 // 53
    "Obvious Modulation Matrix",          // 54
    "Div 16",                             // 55
    "LovPassFilter Matrix",               // 56
    "Flux Trig",                          // 57
    "MR COMPEX GAIN",                     // 58
    "MR MOOG FREQ",                       // 59
    "NOISE BLEACH GAIN (-6/+6)",          // 60
    "LIVE CONTROL SONG (0/15)",           // 61
    "LIVE CONTROL MARKER (0/15)",         // 62
    "BEND RESO",                          // 63
    "Delay 2sec linear",                  // 64
    "DB -24/24",                          // 65
    "MR_SF_GAIN",                         // 66
    "MR_SF_GAIN 0-18dB",                  // 67
    "MR_SF_SYNTH MODE",                   // 68
    "EXPON X DB INF TO 0",                // 69
    "CHAOS DARE 0-100",                   // 70
    "PERMUTE NUMBER",                     // 71
    "PERMUTE 3",                          // 72
    "PERMUTE 4",                          // 73
    "PERMUTE 5",                          // 74
    "PERMUTE 6",                          // 75
    "KLFIL TYPE",                         // 76
    "OSTREL TYPE",                        // 77
    "Generic Pitch Fine (-1 to +1)",      // 78
    "KS Env Time 0-16 s",                 // 79
    "KS Env Sustain",                     // 80
    "Permutator Shift",                   // 81
    "Permutator Unison",                  // 82
    "ZIRO ZA Type",                       // 83
    "ZERI RI OSC2 Type",                  // 84
    "ZERI RI WS Type",                    // 85
    "MIDI FX CONTROLLER",                 // 86
    "MIDI FX CHANNEL",                    // 87
    "MIDI FX SHIFT",                      // 88
    "MIDI FX RATE",                       // 89
    "MIDI FX COLOR",                      // 90
    "ZOR BUTTON",                         // 91
    "Vow.Numb.",                          // 92
    "16TH OFFSET",                        // 93
    "GAIN -18/+18",                       // 94
    "RM OSC SYNC DIV",                    // 95
    "VISUAL MODES",                       // 96
    "VISUAL INDEX 1-9",                   // 97
    "VOCAL FREEZE MOOG MODE",             // 98
    "VOLUME FINE -3dB/+3dB",              // 99
    "CHAOS DARE 0 - 1024",                // 100
    "Pan Law: 3,4.5,pow,lin",             // 101
    "VOLUME FINE DB 0 to 36",             // 102
    "RATE BAR x16",                       // 103
    "LOOPDELAY MODE",                     // 104
    "OSC TYPE SELECT",                    // 105
    "OSC TYPE SIN",                       // 106
    "OSC TYPE SAW",                       // 107
    "OSC TYPE SQU",                       // 108
    "OSC TYPE DBS",                       // 109
    "OSC TYPE EBS",                       // 110
    "OSC TYPE BIT",                       // 111
    "OSC TYPE VOC",                       // 112
    "PH SHIFT",                           // 113
    "OSC PHASE",                          // 114
    "OF2 PB RANGE 0-48",                  // 115
    "LOW END 40-5000Hz",                  // 116
    "55 UNISON",                          // 117
    "GAIN -24/+24",                       // 118
    "HARD CLIP 0 /-36 dB",                // 119
    "Generic Pitch Fine (-2 to +2)",      // 120
    "RINGMOD Modulation NO OFF",          // 121
    "DIODE SHAPE TYPE",                   // 122
    "ENV ADSR TIME",                      // 123
    "MOOG Variant",                       // 124
    "VORN OSC FX Type",                   // 125
    "BRELLO GAIN 17.5",                   // 126
};
// clang-format on

static_assert (std::size (kindNames) == KALB_VALUE_KIND_COUNT, "one name per value kind");
} // namespace

// The label code is the index into the table above, so an entry's position is its meaning: a name
// put in the middle would shift each later code onto its neighbour's name, and the static_assert
// would notice just the changed count, not a changed order. A new kind therefore goes at the end,
// together with a raised KALB_VALUE_KIND_COUNT and a case of the same number in UNIT_get_LABEL's
// switch. The name is appended, so text the caller already has stays in front. Codes 1 and 2 share
// one name, which means a name can't be turned back into its code.
void UNIT_getString_UNIT (juce::String& text, int kind)
{
    // Both ends need the test because kind is signed and indexes a plain array, which has no
    // bounds check of its own. The static_assert ties the upper bound to the table's real size:
    // with 127 entries, 126 is the last valid kind and gives "BRELLO GAIN 17.5", while -1, 127 and
    // a library label code such as 10000 take the branch below.
    if (kind < 0 || kind >= KALB_VALUE_KIND_COUNT)
    {
        // An unknown kind still gets a visible mark, unlike UNIT_get_LABEL, which appends nothing
        // for a code that belongs to no kind. The dash goes through the translation lookup as the
        // names do, so a language file with an entry for "-" would replace it here too.
        text += juce::translate ("-");
        // Leaving here keeps the out-of-range kind away from the array access below; without the
        // return the dash would be followed by a read outside the table.
        return;
    }

    // The English name is itself the key of the translation lookup, and JUCE hands the key back
    // when the current language has no entry for it. Rewording a name in the table therefore drops
    // its translations until the language files follow. The lookup runs on each call, so a
    // language change shows the next time a name is asked for. Names should stay plain ASCII, as
    // they are now, because JUCE expects that of a bare char pointer. With "Kind: " in text, kind
    // 10 gives "Kind: Generic Pan" when untranslated.
    text += juce::translate (kindNames[kind]);
}
