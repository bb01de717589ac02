// The display names of the 92 unit types a slot can hold.

#include "labels/KALB_Labels.h"

#include <iterator>

namespace
{
// 0..20 the own kinds, 21..59 unused, 60..90 the library units, 91 the freeze machine.
// clang-format off
constexpr const char* unitNames[] = {
    "Delay",          "Filter",   "Distortion",   "Flanger/Chorus", "Phaser",     "Reverb",  "Volume",
    "Ring/Amp Mod",   "Bit/Samplerate", "Live Control", "DodaRizi", "Flux",       "Noise Bleach", "ZOR2",
    "Permutator",     "Ostrel 2", "Vevodave",     "ZIRO ZA",        "ZERI RI",    "MIDI FX", "VISUALS",

    "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", // 21..30
    "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", // 31..40
    "--", "--", "--", "--", "--", "--", "--", "--", "--", "--", // 41..50
    "--", "--", "--", "--", "--", "--", "--", "--", "--",       // 51..59

    "QMR Color Me",          // 60
    "QMR Compex",            // 61
    "QMR Delay",             // 62
    "QMR Diode Clipper",     // 63
    "QMR Dist 3",            // 64
    "QMR Dist APF",          // 65
    "QMR Disto 2X",          // 66
    "QMR Disto PWM",         // 67
    "QMR Disto PWM 2",       // 68
    "QMR Disto Simple",      // 69
    "QMR Dist Tone",         // 70
    "QMR Flancho",           // 71
    "QMR Freeverb",          // 72
    "QMR Frequency Shifter", // 73
    "QMR Harmonic Tremolo",  // 74
    "QMR Hyper Comb",        // 75
    "QMR Moog LPF",          // 76
    "QMR Noise Bleach",      // 77
    "QMR Noise Chlorine",    // 78
    "QMR Phaser",            // 79
    "QMR Phaser 2",          // 80
    "QMR Pitch Shifter",     // 81
    "QMR Zavod Ezud",        // 82
    "QMR Speaker Emulator",  // 83
    "QMR Squeezer",          // 84
    "QMR Tremolo",           // 85
    "QMR Wah",               // 86
    "QMR Wah 2",             // 87
    "QMR Rorevizov",         // 88
    "QMR Spectral Freeze",   // 89
    "QMR Velvet Freeze",     // 90
    "QMR Freeze Machine",    // 91
};
// clang-format on

static_assert (std::size (unitNames) == KALB_UNIT_TYPE_COUNT, "one name per unit type");
} // namespace

// The type number indexes unitNames directly, so the order of that table is the numbering of the
// unit types: type 15 reads "Ostrel 2", and inserting a name in the middle would shift the names
// of all types after it.
void _GET_FX_NAME (juce::String& text, int type)
{
    // Both ends are checked before the array read. The static_assert ties the constant to the
    // table's size, so 91 is the last type that passes, while -1 and 92 leave the caller's text as
    // it was.
    if (type < 0 || type >= KALB_UNIT_TYPE_COUNT)
        return;

    // The unused numbers 21..59 pass the check above and append "--". The whole name is the
    // translation key, so changing its spelling here also means changing it in the translations;
    // with no match the name itself is appended.
    text += juce::translate (unitNames[type]);
}
