// The enumeration lists: their sizes, their first and last texts, and which entry each value picks.

#include "LabelTestSupport.h"

#include "labels/KALB_LabelLists.h"
#include "labels/KALB_ValueFormatters.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
using label_test::Formatter;

// Binds a kind code and the long or short form into a Formatter, so lists reached through
// UNIT_get_LABEL fit the same table column as lists with a function of their own. For example,
// kindLabel (53) shows ringmodSources and kindLabel (53, true) shows ringmodSourcesShort.
Formatter kindLabel (int code, bool shortForm = false)
{
    // Captured by value: the lambda is stored in the table and called long after this function's
    // parameters are gone.
    return [code, shortForm] (juce::String& text, float x) { UNIT_get_LABEL (shortForm, text, code, x); };
}

// One row pairs a list's data with the function that displays it, so the tests can hold each
// against the other and both against texts written out by hand.
struct ListCase
{
    // Used only in failure messages: the tests loop over the rows with shared assertions, and this
    // tells which row failed.
    const char* name;
    // A reference, so building the table only binds to the list; its entries and count are read
    // when a test runs.
    const KALB_LabelList& list;
    Formatter show; // the public function that shows this list
    int count; // entries, as documented
    // The end texts are spelled out rather than taken from the list. They are compared with the
    // stored entries in one test and with the displayed text in another.
    const char* first;
    const char* last;
};

// clang-format off
const ListCase listCases[] = {
    { "vowels", KALB_LabelLists::vowels, UNIT_getString_MR_COLORME_VOWELS, 10, "i", "o" },
    { "vowel sets", KALB_LabelLists::vowelSets, UNIT_getString_MR_COLORME_VOWELS_N_SET, 3, "Call", "G&A" },
    { "vowel numbers", KALB_LabelLists::vowelNumbers, UNIT_getString_MR_COLORME_VOWEL_NUM, 3, "2 Vow", "4 Vow" },
    { "moog modes", KALB_LabelLists::moogLpfModes, UNIT_getString_KALB_UNIT_MR_MOOGLPF_MODE, 11, "LP4", "VOL" },
    { "vocal freeze", KALB_LabelLists::vocalFreezeModes, UNIT_getString_VOCAL_FREEZE_MODE, 10, "LP4", "PEAK" },
    { "sf synth", KALB_LabelLists::sfSynthModes, UNIT_getString_KALB_UNIT_MR_SF_SYNTH_MODE, 16, "OFF", "15" },
    { "filter", KALB_LabelLists::filterTypes, UNIT_getString_KALB_UNIT_KALB_FILTER_TYPE, 15, "LPF", "VW2" },
    { "filter s", KALB_LabelLists::filterTypesShort, UNIT_getString_KALB_UNIT_KALB_FILTER_TYPE_s, 15, "L", "V2" },
    { "ostrel2", KALB_LabelLists::ostrel2Types, UNIT_getString_KALB_UNIT_KALB_OSTREL2_TYPE, 6, "FLUX", "PWM" },
    { "ostrel2 s", KALB_LabelLists::ostrel2TypesShort, UNIT_getString_KALB_UNIT_KALB_OSTREL2_TYPE_s, 6, "F", "PW" },
    { "ws types", KALB_LabelLists::seedVcWsTypes, UNIT_getString_KALB_UNIT_KALB_SEED_VC_O_WS_TYPE, 18, "PWM", "CLIP DW" },
    { "seed fx", KALB_LabelLists::seedFxTypes, UNIT_getString_KALB_UNIT_KALB_SEED_FX_TYPE, 53, "DIODE", "FREEZE 2" },
    { "colours", KALB_LabelLists::midiFxColours, UNIT_getString_KALB_UNIT_MIDI_FX_COLOR, 8, "LIGHT", "DARK" },
    { "16th", KALB_LabelLists::sixteenthOffsets, UNIT_getString_16TH_OFFSET, 17, "-8 16th", "+8 16th" },
    { "sync div", KALB_LabelLists::ringmodSyncDividers, UNIT_getString_RINGMOD_OSYNC_DIV, 8, "N 1", "N 8" },
    { "visual", KALB_LabelLists::visualizerModes, UNIT_getString_VISUALIZER_MODE, 4, "M", "SE" },
    { "pan law", KALB_LabelLists::panLaws, UNIT_getString_PAN_LAW, 4, "3dB", "LINEAR" },
    { "loop delay", KALB_LabelLists::loopDelayModes, UNIT_getString_LOOP_DELAY_MODE, 4, "OFF", "LOOP" },
    { "rate x16", KALB_LabelLists::rateBarsX16, UNIT_getString_RATE_BAR_X_16, 25, "64 Bars", "1 Bar" },

    { "bars (1)", KALB_LabelLists::bars, kindLabel (1), 25, "4 Bars", "16th" },
    { "bars (2)", KALB_LabelLists::bars, kindLabel (2), 25, "4 Bars", "16th" },
    { "rate sync", KALB_LabelLists::rateSync, kindLabel (5), 10, "---", "Futur5" },
    { "other proc", KALB_LabelLists::otherProc, kindLabel (6), 48, "Thru", "Futur30" },
    { "ringmod", KALB_LabelLists::ringmodModes, kindLabel (15), 39, "Sin 1", "Pul 4" },
    { "bend", KALB_LabelLists::bendCircuits, kindLabel (48), 9, "BEND OFF", "BEND 8" },
    { "scales", KALB_LabelLists::scales, kindLabel (50), 38, "OFF", "Chromat" },
    { "rm source", KALB_LabelLists::ringmodSources, kindLabel (53), 7, "", "FLANGE" },
    { "rm source s", KALB_LabelLists::ringmodSourcesShort, kindLabel (53, true), 7, "OFF", "O12" },
    { "matrix", KALB_LabelLists::modulationMatrix, kindLabel (54), 34, "OFF/OFF", "OSC-/OSC" },
    { "lpf matrix", KALB_LabelLists::lowPassMatrix, kindLabel (56), 30, "Phobetor\nPhaser / NA", "Teber\nReverb / Diode" },
    { "flux trig", KALB_LabelLists::fluxTriggers, kindLabel (57), 14, "Off", "Points" },
    { "rm no off", KALB_LabelLists::ringmodSourcesNoOff, kindLabel (121), 6, "NCF", "FLANGE" },
    { "rm no off s", KALB_LabelLists::ringmodSourcesNoOffShort, kindLabel (121, true), 6, "NCF", "FLG" },
    { "diode", KALB_LabelLists::diodeShapes, kindLabel (122), 4, "SYM-H", "ASYM-S" },
    { "diode s", KALB_LabelLists::diodeShapes, kindLabel (122, true), 4, "SYM-H", "ASYM-S" },
    { "moog variant", KALB_LabelLists::moogVariants, kindLabel (124), 3, "OFF", "VAR 2" },
    { "osc fx", KALB_LabelLists::oscillatorEffects, kindLabel (125), 5, "OFF", "AM" },
    { "osc fx s", KALB_LabelLists::oscillatorEffects, kindLabel (125, true), 5, "OFF", "AM" },
};
// clang-format on

std::string entryText (const KALB_LabelList& list, int k)
{
    // The conversion to std::string makes EXPECT_EQ compare characters instead of pointer
    // addresses. The index is not checked here, so callers keep k between 0 and count - 1.
    return list.entries[k];
}

TEST (EnumerationLists, HaveTheirDocumentedSizesAndEnds)
{
    for (const auto& c : listCases)
    {
        // A fatal assertion, because the last entry is looked up below with c.count - 1, which is
        // only a valid index once the two counts agree.
        ASSERT_EQ (c.list.count, c.count) << c.name;
        EXPECT_EQ (entryText (c.list, 0), c.first) << c.name;
        EXPECT_EQ (entryText (c.list, c.count - 1), c.last) << c.name;
    }

    // This list has no row in the table, so only its size is pinned here.
    EXPECT_EQ (KALB_LabelLists::seedVcOsc2Waves.count, 6);
}

TEST (EnumerationLists, ShowTheFirstEntryAtAndBelowZeroAndTheLastAtAndAboveOne)
{
    for (const auto& c : listCases)
    {
        // The huge values matter as well as the small ones: -1e9 times the 52 steps of the longest
        // list is far outside the int range, so a formatter has to limit the value before it
        // converts it to an index.
        for (float x : { 0.0f, -1.0f, -1e9f })
            EXPECT_EQ (label_test::format (c.show, x), c.first) << c.name << " at " << x;

        for (float x : { 1.0f, 2.0f, 1e9f })
            EXPECT_EQ (label_test::format (c.show, x), c.last) << c.name << " at " << x;
    }
}

TEST (EnumerationLists, StepKOverNShowsEntryKAndHalfStepsSwitchToTheNext)
{
    for (const auto& c : listCases)
    {
        // N entries span N - 1 steps, which puts the last entry exactly at 1. With 3 entries the
        // values are 0, 0.5 and 1. A row needs at least two entries, or the divisions below would
        // be by zero.
        const int steps = c.count - 1;

        for (int k = 0; k <= steps; ++k)
        {
            const std::string expected = juce::String::fromUTF8 (c.list.entries[k]).toStdString();
            EXPECT_EQ (label_test::format (c.show, (float)k / (float)steps), expected)
                << c.name << " entry " << k;

            // The last entry has no successor, so the check of the switching point stops one entry
            // earlier.
            if (k < steps)
            {
                // The switching point between entries k and k + 1. With 4 entries and k = 0 it is
                // 0.5 / 3, about 0.1667; 0.1 % above scales back to 0.5005 and shows entry 1, 0.1
                // % below gives 0.4995 and shows entry 0. The exact half is not tried, as float
                // rounding could put it on either side.
                const float half = ((float)k + 0.5f) / (float)steps;
                const std::string next = c.list.entries[k + 1];
                EXPECT_EQ (label_test::format (c.show, half * 1.001f), next) << c.name << " above half " << k;
                EXPECT_EQ (label_test::format (c.show, half * 0.999f), expected)
                    << c.name << " below half " << k;
            }
        }
    }
}

TEST (EnumerationLists, HoldNoAccidentalDuplicates)
{
    for (const auto& c : listCases)
    {
        // A new set for every list: a text such as "OFF" may occur in several lists, but only once
        // within one.
        std::set<std::string> seen;

        // Runs to the list's own count, not the documented one, so the loop stays inside the
        // entries even when the two differ.
        for (int k = 0; k < c.list.count; ++k)
            EXPECT_TRUE (seen.insert (c.list.entries[k]).second)
                << c.name << " repeats " << c.list.entries[k];
    }
}

TEST (EnumerationLists, BarEntriesNameTheBarSyncMultiples)
{
    // The bar sync multiples 4, 3, 2.5, 2, 5/3, 1.5, 4/3, 1, 3/4, 2/3, 1/2, 1/3, then 1/4 .. 1/16.
    const char* expected[] = { "4 Bars", "3 Bars", "2.5 Bars", "2 Bars", "1.67 Bar", "1.5 Bar", "1.33 Bar",
        "1 Bar", "3/4 Bar", "2/3 Bar", "1/2 Bar", "1/3 Bar" };

    // The list has 25 entries, hence 24 steps: these are entries 0 to 11.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (label_test::longLabel (1, (float)k / 24.0f), expected[k]) << k;

    // The remaining entries, 12 to 24, follow the divisor with an offset of 8: d = 4 is entry 12
    // at 0.5, and d = 16 is entry 24 at 1.
    for (int d = 4; d <= 16; ++d)
        EXPECT_EQ (label_test::longLabel (1, (float)(d + 8) / 24.0f), std::to_string (d) + "th") << d;
}
} // namespace

namespace
{
TEST (EnumerationLists, ListsTheEngineReadsByIndexHoldEveryEntryInOrder)
{
    // The sync modes, the port operations and the scales are read by index elsewhere (the
    // evaluator's sync mode and operation, the Flux scale index), so every entry must sit in place.
    struct PinnedList
    {
        // The kind code given to longLabel, numbered like the codes of kindLabel above.
        int code;
        // The complete list in index order, since its length also sets the step size used below.
        std::vector<const char*> texts;
    };

    // clang-format off
    const PinnedList pinned[] = {
        { 5, { "---", "Sec", "Bar", "MIDISHOT", "Note", "Futur1", "Futur2", "Futur3", "Futur4", "Futur5" } },
        { 6, { "Thru", "+", "+05", "-", "-05", "Mult", "MultBi", "MultTop", "Min", "Max", "Input", "InLvl",
               "SubIn", "SubLvl", "CrossFade", "CrFdSqr", "DryWet", "Noise", "Mult100", "Mult10", "Derive",
               "RETIME", "Invert", "PLAYSTOP", "Div16", "DELAY 2s", "LFOSWITCH", "CHAOS", "MultBi2",
               "RANGE-OFS", "- INV", "PRE RNG", "LFOSWITCH2", "QUANT.TRIG", "LFO BI", "LFO BI %", "VELOCITY",
               "+/- 1", "NOTE NO", "CF MULT", "Futur23", "Futur24", "Futur25", "Futur26", "Futur27",
               "Futur28", "Futur29", "Futur30" } },
        { 50, { "OFF", "Octave", "I-V", "I-IV", "I-IV-V", "Tetra.", "Tetra.m", "Trit.", "Pent.1", "Pent.2",
                "Pent.3", "Pent.4", "Pent.5", "Miyako", "Iwato", "Hiraj", "Insen", "Whole", "Blues", "Enigma",
                "Persian", "Ionian", "Dorian", "Phryg", "Lydian", "Mixol", "Aeol", "Locr", "Harm m", "Melo m",
                "Phryg 6", "Lydi A", "Lydi D", "Mixo b6", "Locr 2", "Alt m", "Harm M", "Chromat" } },
    };
    // clang-format on

    for (const auto& list : pinned)
    {
        // Taken from the pinned texts, so an added or removed entry shows up too. If kind 5 grew
        // from 10 to 11 entries, the value 1 would show the new last entry instead of "Futur5".
        const int steps = (int)list.texts.size() - 1;

        for (int k = 0; k <= steps; ++k)
            EXPECT_EQ (label_test::longLabel (list.code, (float)k / (float)steps), list.texts[(size_t)k])
                << "kind " << list.code << " entry " << k;
    }
}
} // namespace
