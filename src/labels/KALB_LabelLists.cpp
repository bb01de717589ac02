/*
 * Holds the fixed texts for parameters that choose from a list, and appends the one that a control
 * value selects. Each text array is wrapped with its length into a list object, and the append
 * method turns the value into an index through that length before it picks the text. The position
 * of a text is thus its meaning: inserting, removing or reordering entries changes what existing
 * values read as. The arrays are private to this file and are reached through the list constants
 * at the end.
 */
#include "labels/KALB_LabelLists.h"

#include "labels/KALB_LabelText.h"

#include <iterator>

// Passes count - 1, the last valid index, to step_index and uses the result as the position in the
// list. The text is added to what `text` already holds, so a caller can put a prefix before it. An
// empty entry skips the loop and goes to append_word.
void KALB_LabelList::append_entry (juce::String& text, float x) const
{
    const char* entry = entries[KALB_LabelText::step_index (x, count - 1)];

    // One byte outside ASCII sends the whole entry through append_utf8. In the vowel list "eu"
    // stays on the append_word path, while the entry after it, stored as two bytes from 0x80 up,
    // does not.
    for (const char* c = entry; *c != 0; ++c)
    {
        // Plain char may be signed, and then a byte such as 0xC3 is negative and would fail the
        // comparison without the cast.
        if ((unsigned char)*c >= 0x80)
        {
            KALB_LabelText::append_utf8 (text, entry);
            return;
        }
    }

    KALB_LabelText::append_word (text, entry);
}

namespace KALB_LabelLists
{
namespace
{
// The array is taken by reference so that N is deduced from it, and the count follows when an
// entry is added. The list stores only a pointer to the texts, which is enough because the arrays
// live as long as the program.
template <size_t N> constexpr KALB_LabelList makeList (const char* const (&texts)[N])
{
    // With two entries or more, the count - 1 given to step_index is at least 1.
    static_assert (N >= 2, "a list needs at least two entries");
    return { texts, (int)N };
}

// clang-format off
// ---------------------------------------------------------------- formatter lists

// "é", "è" and "œ" are spelt as UTF-8 bytes.
constexpr const char* vowelTexts[] = { "i", "\xC3\xA9", "\xC3\xA8", "a", "u", "eu", "\xC5\x93", "ou", "au", "o" };

constexpr const char* vowelSetTexts[] = { "Call", "GD", "G&A" };

constexpr const char* vowelNumberTexts[] = { "2 Vow", "3 Vow", "4 Vow" };

// The first ten texts match vocalFreezeModeTexts index for index; "VOL" at index 10 exists only
// here. The counts differ, 11 against 10, so the two lists pass different last indices to
// step_index.
constexpr const char* moogLpfModeTexts[] = { "LP4", "LP2", "BP4", "BP2", "HP4", "HP2",
                                             "N4",  "N2",  "N2X", "PEAK", "VOL" };

constexpr const char* vocalFreezeModeTexts[] = { "LP4", "LP2", "BP4", "BP2", "HP4",
                                                 "HP2", "N4",  "N2",  "N2X", "PEAK" };

// Sixteen entries, where index k reads as the number k, except that 0 reads "OFF".
constexpr const char* sfSynthModeTexts[] = { "OFF", "1", "2",  "3",  "4",  "5",  "6",  "7",
                                             "8",   "9", "10", "11", "12", "13", "14", "15" };

// Indices 3 to 12 repeat the ten vocal freeze modes shifted by three, so "LP4" is 0 there and 3
// here.
constexpr const char* filterTypeTexts[] = { "LPF", "BPF", "HPF", "LP4", "LP2", "BP4",  "BP2", "HP4",
                                            "HP2", "N4",  "N2",  "N2X", "PEAK", "VW1", "VW2" };

// Runs parallel to filterTypeTexts, 15 entries each. Both need the same length and order, or one
// value would name different filters in the long and short forms: index 11 is "N2X" there and "NX"
// here.
constexpr const char* filterTypeShortTexts[] = { "L",  "B",  "H",  "L4", "L2", "B4", "B2", "H4",
                                                 "H2", "N4", "N2", "NX", "PK", "V1", "V2" };

constexpr const char* ostrel2TypeTexts[] = { "FLUX", "RING", "OSC", "F.S.", "COMB", "PWM" };

// Parallel to ostrel2TypeTexts: index 3 is "F.S." in the long form and "FS" here.
constexpr const char* ostrel2TypeShortTexts[] = { "F", "R", "O", "FS", "CB", "PW" };

// Each wave has one variant; the formatter appends its digit after the trailing blank.
constexpr const char* seedVcOsc2WaveTexts[] = { "SIN ", "SAW ", "SQU ", "TRI ", "PLS ", "OTH " };

// Eighteen entries with variants next to their base text, such as "CLIP", "CLIP UP" and "CLIP DW"
// at 15 to 17.
constexpr const char* seedVcWsTypeTexts[] = { "PWM",   "PWM 5", "PWM I",  "PWM I5", "MIR Q", "MIR Q5",
                                              "MIR",   "MIR 5", "REP",    "REP 5",  "BIT",   "LOFI",
                                              "SQR",   "SQR UP", "SQR DW", "CLIP",  "CLIP UP", "CLIP DW" };

// 53 entries, so the last index is 52. The "MG" texts at 14 to 23 follow the order of
// vocalFreezeModeTexts: "MG BP4" is 14 + 2 = 16.
constexpr const char* seedFxTypeTexts[] = {
    "DIODE",      "APF",       "PWM",       "SIMPLE",    "TONE",      "EXTREME",    "SPEAKER",
    "MATH",       "BIT RED",   "SAMPLERATE", "SQUEEZER", "LPF",       "BPF",        "HPF",
    "MG LP4",     "MG LP2",    "MG BP4",    "MG BP2",    "MG HP4",    "MG HP2",     "MG N4",
    "MG N2",      "MG N2X",    "MG PEAK",   "VOWEL",     "WAH Q",     "WAH MODEL",  "TREMOLO",
    "FAST EQ",    "FLANGER",   "FLANGER 2", "PHASER",    "PHASER 2",  "RING MOD",   "FREQ SHIFT",
    "PITCHSHIFT", "RESONATOR", "OSCILLATOR", "OSTREL",   "REVERB",    "DODARIZI",   "FILTERVERB",
    "ROREVIZOV",  "DELAY SYNC", "DELAY EQ", "LEVEL",     "PAN",       "COMP",       "TREM",
    "TREM H",     "SPACIAL",   "FREEZE 1",  "FREEZE 2",
};

constexpr const char* midiFxColourTexts[] = { "LIGHT", "BLUE", "GREEN", "RED", "ORAN", "VIOLET", "CYAN", "DARK" };

// Index k stands for a shift of k - 8, which puts "NO SHIFT" in the middle at 8: index 3 reads "-5
// 16th" and index 12 reads "+4 16th". The 17 entries must stay symmetrical for that to hold.
constexpr const char* sixteenthOffsetTexts[] = { "-8 16th", "-7 16th", "-6 16th", "-5 16th", "-4 16th", "-3 16th",
                                                 "-2 16th", "-1 16th", "NO SHIFT", "+1 16th", "+2 16th", "+3 16th",
                                                 "+4 16th", "+5 16th", "+6 16th", "+7 16th", "+8 16th" };

// The texts count from 1, so index k reads "N" and k + 1.
constexpr const char* ringmodSyncDividerTexts[] = { "N 1", "N 2", "N 3", "N 4", "N 5", "N 6", "N 7", "N 8" };

constexpr const char* visualizerModeTexts[] = { "M", "ME", "S", "SE" };

constexpr const char* panLawTexts[] = { "3dB", "4.5dB", "POWER", "LINEAR" };

constexpr const char* loopDelayModeTexts[] = { "OFF", "PRE", "POST", "LOOP" };

// Entry 4 stands for 16 x 5/3 bars. The list cuts fractional lengths rather than rounding them
// ("1.66 Bar" for 5/3, "1.37 Bar" for 1.375, "10 Bars" for 32/3), so 26.67 bars reads "26 Bars".
constexpr const char* rateBarX16Texts[] = { "64 Bars",  "48 Bars",  "40 Bars",  "32 Bars",  "26 Bars",
                                            "24 Bars",  "20 Bars",  "16 Bars",  "12 Bars",  "10 Bars",
                                            "8 Bars",   "5 Bars",   "4 Bars",   "3.5 Bars", "3 Bars",
                                            "2.5 Bars", "2 Bars",   "1.84 Bar", "1.75 Bar", "1.66 Bar",
                                            "1.5 Bar",  "1.37 Bar", "1.25 Bar", "1.12 Bar", "1 Bar" };

// ---------------------------------------------------------------- value kind lists

// The bar multiples 4, 3, 2.5, 2, 5/3, 1.5, 4/3, 1, 3/4, 2/3, 1/2, 1/3, 1/4 ... 1/16 of bar sync.
constexpr const char* barTexts[] = { "4 Bars",  "3 Bars",  "2.5 Bars", "2 Bars", "1.67 Bar",
                                     "1.5 Bar", "1.33 Bar", "1 Bar",   "3/4 Bar", "2/3 Bar",
                                     "1/2 Bar", "1/3 Bar", "4th",      "5th",    "6th",
                                     "7th",     "8th",     "9th",      "10th",   "11th",
                                     "12th",    "13th",    "14th",     "15th",   "16th" };

// The five "Futur" entries bring the count to ten. Dropping them would change the last index given
// to step_index from 9 to 4, and with it the way values spread over the first five texts.
constexpr const char* rateSyncTexts[] = { "---",    "Sec",    "Bar",    "MIDISHOT", "Note",
                                          "Futur1", "Futur2", "Futur3", "Futur4",   "Futur5" };

// Entry k names operation index k of a shape generator's processing input.
constexpr const char* otherProcTexts[] = {
    "Thru",     "+",       "+05",     "-",         "-05",        "Mult",     "MultBi",  "MultTop",
    "Min",      "Max",     "Input",   "InLvl",     "SubIn",      "SubLvl",   "CrossFade", "CrFdSqr",
    "DryWet",   "Noise",   "Mult100", "Mult10",    "Derive",     "RETIME",   "Invert",  "PLAYSTOP",
    "Div16",    "DELAY 2s", "LFOSWITCH", "CHAOS",  "MultBi2",    "RANGE-OFS", "- INV",  "PRE RNG",
    "LFOSWITCH2", "QUANT.TRIG", "LFO BI", "LFO BI %", "VELOCITY", "+/- 1",   "NOTE NO", "CF MULT",
    "Futur23",  "Futur24", "Futur25", "Futur26",   "Futur27",    "Futur28",  "Futur29", "Futur30",
};

// 39 entries in runs by wave: Sin from 0, Tri from 3, FM from 6, Log from 15, Ell from 18, Saw
// from 21, Squ from 28 and Pul from 35. Index 24 is therefore "Saw 4". Lengthening one run shifts
// all the runs after it.
constexpr const char* ringmodModeTexts[] = {
    "Sin 1", "Sin 2", "Sin 3", "Tri 1", "Tri 2", "Tri 3", "FM 1",  "FM 2",  "FM 3",  "FM 4",
    "FM 5",  "FM 6",  "FM 7",  "FM 8",  "FM 9",  "Log 1", "Log 2", "Log 3", "Ell 1", "Ell 2",
    "Ell 3", "Saw 1", "Saw 2", "Saw 3", "Saw 4", "Saw 5", "Saw 6", "Saw 7", "Squ 1", "Squ 2",
    "Squ 3", "Squ 4", "Squ 5", "Squ 6", "Squ 7", "Pul 1", "Pul 2", "Pul 3", "Pul 4",
};

// Index k reads "BEND k", with 0 as "BEND OFF".
constexpr const char* bendCircuitTexts[] = { "BEND OFF", "BEND 1", "BEND 2", "BEND 3", "BEND 4",
                                             "BEND 5",   "BEND 6", "BEND 7", "BEND 8" };

// 38 entries. "Harm m" at 28 and "Harm M" at 36 differ only in the case of the last letter, so
// changing the case of these texts would make two scales read alike.
constexpr const char* scaleTexts[] = {
    "OFF",    "Octave", "I-V",    "I-IV",    "I-IV-V", "Tetra.", "Tetra.m", "Trit.",  "Pent.1", "Pent.2",
    "Pent.3", "Pent.4", "Pent.5", "Miyako",  "Iwato",  "Hiraj",  "Insen",   "Whole",  "Blues",  "Enigma",
    "Persian", "Ionian", "Dorian", "Phryg",  "Lydian", "Mixol",  "Aeol",    "Locr",   "Harm m", "Melo m",
    "Phryg 6", "Lydi A", "Lydi D", "Mixo b6", "Locr 2", "Alt m", "Harm M",  "Chromat",
};

// Entry 0 of the long form is empty: an unmodulated source shows no text.
constexpr const char* ringmodSourceTexts[] = { "", "RINGMOD", "REVERB", "OSTREL", "TOVAN", "OSC", "FLANGE" };

// Has the same seven positions as the long form, but index 0 reads "OFF" here where the long form
// is empty.
constexpr const char* ringmodSourceShortTexts[] = { "OFF", "R", "R12", "F", "F12", "O", "O12" };

// 34 pairs written as two sides around a slash, with a minus after the side it belongs to. No
// entry has a minus on both sides. Index 9, for example, is "FLUX/RING-".
constexpr const char* modulationMatrixTexts[] = {
    "OFF/OFF",   "RING/OFF",   "RING-/OFF",  "OFF/RING",   "OFF/RING-",  "RING/RING",  "RING/RING-",
    "RING-/RING", "FLUX/RING", "FLUX/RING-", "FLUX-/RING", "RING/FLUX",  "RING/FLUX-", "RING-/FLUX",
    "FLUX/OFF",  "FLUX-/OFF",  "OFF/FLUX",   "OFF/FLUX-",  "FLUX/FLUX",  "FLUX/FLUX-", "FLUX-/FLUX",
    "OSC/RING",  "OSC/RING-",  "OSC-/RING",  "OSC/FLUX",   "OSC/FLUX-",  "OSC-/FLUX",  "OSC/OFF",
    "OSC-/OFF",  "OFF/OSC",    "OFF/OSC-",   "OSC/OSC",    "OSC/OSC-",   "OSC-/OSC",
};

// A model name, a line feed and the pair of effects it runs. Entry 26 has no blank before its
// slash; that is how the text reads.
constexpr const char* lowPassMatrixTexts[] = {
    "Phobetor\nPhaser / NA",       "Arber\nNA / Phaser",         "Naqa\nPhaser / Flanger",
    "Isli\nFlanger / Phaser",      "Vytis\nPhaser / Freqshifter", "Drukyu\nFreqshifter / Phaser",
    "Yaga\nPhaser / Reverb",       "Jebus\nReverb / Phaser",     "Guarani\nFlanger / NA",
    "Kavian\nNA / Flanger",        "Bendida\nFlanger / Freqshifter", "Awasis\nFreqshifter / Flanger",
    "Hiisi\nFlanger / Reverb",     "Melqui\nReverb / Flanger",   "Hamarik\nFreqshifter / NA",
    "Asye\nNA / Freqshifter",      "Veles\nFreqshifter / Reverb", "Onasil\nReverb / Freqshifter",
    "Cuptor\nReverb / NA",         "Inayel\nNA / Reverb",        "Eyek\nDiode / NA",
    "Xolotl\nNA / Diode",          "Magor\nDiode / Phaser",      "Neri\nPhaser / Diode",
    "Lete\nDiode / Flanger",       "Haik\nFlanger / Diode",      "Sullun\nDiode/ Freqshifter",
    "Pirx\nFreqshifter / Diode",   "Viria\nDiode / Reverb",      "Teber\nReverb / Diode",
};

// Index 0 is "Off", 1 to 11 are numbers and the last two are words. The number shown is not the
// index: index 5 reads "8".
constexpr const char* fluxTriggerTexts[] = { "Off", "2",  "3",  "4",  "6",  "8",      "12",
                                             "16",  "24", "32", "48", "64", "Grid X", "Points" };

// Six entries with no "OFF", so positions are one lower than in ringmodSourceTexts: "OSTREL" is 2
// here and 3 there. The first two texts also differ from that list.
constexpr const char* ringmodSourceNoOffTexts[] = { "NCF", "FREQ.S", "OSTREL", "TOVAN", "OSC", "FLANGE" };

// Parallel to ringmodSourceNoOffTexts, six entries in the same order.
constexpr const char* ringmodSourceNoOffShortTexts[] = { "NCF", "FS", "FLX", "TOV", "OSC", "FLG" };

// Odd indices are the "ASYM" texts, and the "-S" pair follows the "-H" pair.
constexpr const char* diodeShapeTexts[] = { "SYM-H", "ASYM-H", "SYM-S", "ASYM-S" };

constexpr const char* moogVariantTexts[] = { "OFF", "VAR 1", "VAR 2" };

constexpr const char* oscillatorEffectTexts[] = { "OFF", "NZW", "NZP", "RM", "AM" };
// clang-format on
} // namespace

// These initialisers are constant expressions, so the lists are filled in before any constructor
// of a static object runs and can be used from such constructors.
const KALB_LabelList vowels = makeList (vowelTexts);
const KALB_LabelList vowelSets = makeList (vowelSetTexts);
const KALB_LabelList vowelNumbers = makeList (vowelNumberTexts);
const KALB_LabelList moogLpfModes = makeList (moogLpfModeTexts);
const KALB_LabelList vocalFreezeModes = makeList (vocalFreezeModeTexts);
const KALB_LabelList sfSynthModes = makeList (sfSynthModeTexts);
const KALB_LabelList filterTypes = makeList (filterTypeTexts);
const KALB_LabelList filterTypesShort = makeList (filterTypeShortTexts);
const KALB_LabelList ostrel2Types = makeList (ostrel2TypeTexts);
const KALB_LabelList ostrel2TypesShort = makeList (ostrel2TypeShortTexts);
const KALB_LabelList seedVcOsc2Waves = makeList (seedVcOsc2WaveTexts);
const KALB_LabelList seedVcWsTypes = makeList (seedVcWsTypeTexts);
const KALB_LabelList seedFxTypes = makeList (seedFxTypeTexts);
const KALB_LabelList midiFxColours = makeList (midiFxColourTexts);
const KALB_LabelList sixteenthOffsets = makeList (sixteenthOffsetTexts);
const KALB_LabelList ringmodSyncDividers = makeList (ringmodSyncDividerTexts);
const KALB_LabelList visualizerModes = makeList (visualizerModeTexts);
const KALB_LabelList panLaws = makeList (panLawTexts);
const KALB_LabelList loopDelayModes = makeList (loopDelayModeTexts);
const KALB_LabelList rateBarsX16 = makeList (rateBarX16Texts);

// From index 12 on, entry k reads as the note length k - 8: 12 is "4th" and 24 is "16th".
const KALB_LabelList bars = makeList (barTexts);
const KALB_LabelList rateSync = makeList (rateSyncTexts);
// 48 entries. The last eight, "Futur23" to "Futur30", sit at indices 40 to 47, so the number in
// the text is not the operation index.
const KALB_LabelList otherProc = makeList (otherProcTexts);
const KALB_LabelList ringmodModes = makeList (ringmodModeTexts);
const KALB_LabelList bendCircuits = makeList (bendCircuitTexts);
const KALB_LabelList scales = makeList (scaleTexts);
// A caller that appends this list at index 0 adds no text, unlike with ringmodSourcesShort.
const KALB_LabelList ringmodSources = makeList (ringmodSourceTexts);
const KALB_LabelList ringmodSourcesShort = makeList (ringmodSourceShortTexts);
const KALB_LabelList modulationMatrix = makeList (modulationMatrixTexts);
// Thirty entries in which each even index and the odd one after it run the same two effects in
// swapped order: 2 is "Phaser / Flanger" and 3 is "Flanger / Phaser". The line feed inside each
// entry makes the label two lines high.
const KALB_LabelList lowPassMatrix = makeList (lowPassMatrixTexts);
const KALB_LabelList fluxTriggers = makeList (fluxTriggerTexts);
const KALB_LabelList ringmodSourcesNoOff = makeList (ringmodSourceNoOffTexts);
const KALB_LabelList ringmodSourcesNoOffShort = makeList (ringmodSourceNoOffShortTexts);
const KALB_LabelList diodeShapes = makeList (diodeShapeTexts);
const KALB_LabelList moogVariants = makeList (moogVariantTexts);
const KALB_LabelList oscillatorEffects = makeList (oscillatorEffectTexts);
} // namespace KALB_LabelLists
