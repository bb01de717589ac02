// UNIT_get_LABEL: every value kind at its ends and in between, the short forms, and the codes
// that name no text.

#include "LabelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
using label_test::choiceValue;
using label_test::longLabel;
using label_test::shortLabel;

// One value of one kind with the text expected in each form. The main table, the out-of-range test
// and the NaN test share this type, so a rule added here reaches all three.
struct KindCase
{
    // The kind number given to UNIT_get_LABEL. Several rows may share a code, and the coverage
    // test below collects the codes seen at 0 and at 1.
    int code;
    // A position, normally 0 to 1, that the kind turns into a value or a list entry. Kind 20 is 25
    // + 2975x, so 0.5 gives 1512.5Hz. Kind 0 is 8 x^4 seconds, so 0.25 gives 0.03125 s, shown as
    // 31 ms. A list with N steps takes the entry nearest to x times N: kind 17 has 16 steps, so
    // 0.5 gives entry 8. With a single step, as in kind 22, 0.5 is a tie and goes up to the second
    // entry.
    float x;
    // An empty string means that the long form adds nothing, as for kinds 51 and 91, which have
    // text in the short form only. Signed zeros are intended: kind 119 is -36x, so x = 0 gives
    // minus zero and "-0.0 dB", and kind 9 at 0.4999 is about -0.01, which rounds to "-0.0 %".
    const char* longText; // UTF-8
    // Null and "" differ: null repeats the long text, while "" would demand an empty short form.
    // Kinds whose long text is empty therefore have to spell out their short one.
    const char* shortText = nullptr; // null: the short form equals the long one
};

// Values between the ends are chosen on exact steps (k / N) for lists with an odd step count,
// where 0.5 would fall on a rounding boundary.
// clang-format off
const KindCase kindCases[] = {
    { 0, 0.0f, "0 ms" }, { 0, 0.25f, "31 ms" }, { 0, 0.5f, "500 ms" }, { 0, 1.0f, "8.00 s" },
    { 1, 0.0f, "4 Bars" }, { 1, 11.0f / 24.0f, "1/3 Bar" }, { 1, 0.5f, "4th" }, { 1, 1.0f, "16th" },
    { 2, 0.0f, "4 Bars" }, { 2, 4.0f / 24.0f, "1.67 Bar" }, { 2, 1.0f, "16th" },
    { 3, 0.0f, "C-2" }, { 3, 60.0f / 127.0f, "C3" }, { 3, choiceValue (64, 127), "E3" }, { 3, 1.0f, "G8" },
    { 4, 0.0f, "0 ms" }, { 4, 0.5f, "500 ms" }, { 4, 1.0f, "8.00 s" },
    { 5, 0.0f, "---" }, { 5, choiceValue (4, 9), "Note" }, { 5, 1.0f, "Futur5" },
    { 6, 0.0f, "Thru" }, { 6, choiceValue (24, 47), "Div16" }, { 6, choiceValue (39, 47), "CF MULT" },
    { 6, 1.0f, "Futur30" },
    { 7, 0.0f, "0.0 %" }, { 7, 0.5f, "50.0 %" }, { 7, 1.0f, "100.0 %" }, { 7, 1.2f, "120.0 %" },
    { 8, 0.0f, "-100.0 %" }, { 8, 0.5f, "0.0 %" }, { 8, 1.0f, "100.0 %" },
    { 9, 0.0f, "-50.0 %" }, { 9, 0.4999f, "-0.0 %" }, { 9, 0.5f, "0.0 %" }, { 9, 1.0f, "50.0 %" },
    { 10, 0.0f, "L100.0" }, { 10, 0.5f, "Center" }, { 10, 1.0f, "R100.0" },
    { 11, 0.0f, "Off" }, { 11, 0.49f, "Off" }, { 11, 0.5f, "On" }, { 11, 1.0f, "On" },
    { 12, 0.0f, "100.0-0.0" }, { 12, 0.5f, "=" }, { 12, 1.0f, "0.0-100.0" },
    { 13, 0.0f, "-12.00" }, { 13, 0.5f, "0.00" }, { 13, 1.0f, "12.00" },
    { 14, 0.0f, "-inf." }, { 14, 0.5f, "-6.0 dB" }, { 14, 1.0f, "0.0 dB" },
    { 15, 0.0f, "Sin 1" }, { 15, 0.5f, "Ell 2" }, { 15, 1.0f, "Pul 4" },
    { 16, 0.0f, "1.0ms" }, { 16, 0.5f, "4000.5ms" }, { 16, 1.0f, "8000.0ms" },
    { 17, 0.0f, "Off", "Off" }, { 17, 0.5f, "WS 8", "8" }, { 17, 1.0f, "WS 16", "16" },
    { 18, 0.0f, "Unused" }, { 18, 1.0f, "Unused" },
    { 19, 0.0f, "20.0Hz" }, { 19, 0.5f, "640.0Hz" }, { 19, 1.0f, "20480.0Hz" },
    { 20, 0.0f, "25.0Hz" }, { 20, 0.5f, "1512.5Hz" }, { 20, 1.0f, "3000.0Hz" },
    { 21, 0.0f, "50.0ms" }, { 21, 0.5f, "2525.0ms" }, { 21, 1.0f, "5000.0ms" },
    { 22, 0.0f, "2 Formants" }, { 22, 0.5f, "3 Formants" }, { 22, 1.0f, "3 Formants" },
    { 23, 0.0f, "i" }, { 23, choiceValue (3, 9), "a" }, { 23, 1.0f, "o" },
    { 24, 0.0f, "Call" }, { 24, 0.5f, "GD" }, { 24, 1.0f, "G&A" },
    { 25, 0.0f, "LP4" }, { 25, 0.5f, "HP2" }, { 25, 1.0f, "VOL" },
    { 41, 0.0f, "100.0-0.0" }, { 41, 0.5f, "=" }, { 41, 1.0f, "0.0-100.0" },
    { 42, 0.0f, "100.0-0.0" }, { 42, 0.25f, "50.0-50.0" }, { 42, 1.0f, "0.0-100.0" },
    { 43, 0.0f, "Off" }, { 43, 0.5f, "x50.5" }, { 43, 1.0f, "x100.0" },
    { 44, 0.0f, "Off" }, { 44, 0.5f, "x5.5" }, { 44, 1.0f, "x10.0" },
    { 45, 0.0f, "-24.00" }, { 45, 0.5f, "0.00" }, { 45, 1.0f, "24.00" },
    { 46, 0.0f, "-36.00" }, { 46, 0.75f, "18.00" }, { 46, 1.0f, "36.00" },
    { 47, 0.0f, "0.0 %" }, { 47, 0.5f, "50.0 %" }, { 47, 1.0f, "100.0 %" },
    { 48, 0.0f, "BEND OFF" }, { 48, 0.5f, "BEND 4" }, { 48, 1.0f, "BEND 8" },
    { 49, 0.0f, "-48.00" }, { 49, 0.25f, "-24.00" }, { 49, 1.0f, "48.00" },
    { 50, 0.0f, "OFF" }, { 50, choiceValue (21, 37), "Ionian" }, { 50, 1.0f, "Chromat" },
    { 51, 0.0f, "", "Off" }, { 51, 0.5f, "", "8" }, { 51, 1.0f, "", "16" },
    { 52, 0.0f, "OFF" }, { 52, 0.49f, "OFF" }, { 52, 0.5f, "ON" }, { 52, 1.0f, "ON" },
    { 53, 0.0f, "", "OFF" }, { 53, 0.5f, "OSTREL", "F" }, { 53, 1.0f, "FLANGE", "O12" },
    { 54, 0.0f, "OFF/OFF" }, { 54, choiceValue (5, 33), "RING/RING" }, { 54, 1.0f, "OSC-/OSC" },
    { 55, 0.0f, "x16" }, { 55, 1.0f, "x16" },
    { 56, 0.0f, "Phobetor\nPhaser / NA" }, { 56, choiceValue (26, 29), "Sullun\nDiode/ Freqshifter" },
    { 56, 1.0f, "Teber\nReverb / Diode" },
    { 57, 0.0f, "Off" }, { 57, choiceValue (12, 13), "Grid X" }, { 57, 1.0f, "Points" },
    { 58, 0.0f, "-48.00 dB" }, { 58, 0.5f, "0.00 dB" }, { 58, 1.0f, "48.00 dB" },
    { 59, 0.0f, "20.0Hz" }, { 59, 0.5f, "643.8Hz" }, { 59, 1.0f, "10000.0Hz" },
    { 60, 0.0f, "-6.0 dB" }, { 60, 0.5f, "0.0 dB" }, { 60, 1.0f, "6.0 dB" },
    { 61, 0.0f, "1" }, { 61, choiceValue (7, 15), "8" }, { 61, 1.0f, "16" },
    { 62, 0.0f, "1" }, { 62, 1.0f, "16" },
    { 63, 0.0f, "Off" }, { 63, 0.5f, "5" }, { 63, 1.0f, "10" },
    { 64, 0.0f, "0 ms" }, { 64, 0.25f, "500 ms" }, { 64, 0.5f, "1000 ms" }, { 64, 1.0f, "2000 ms" },
    { 65, 0.0f, "-24.0 dB" }, { 65, 0.5f, "0.0 dB" }, { 65, 1.0f, "24.0 dB" },
    { 66, 0.0f, "-40.0 dB" }, { 66, 0.5f, "0.0 dB" }, { 66, 1.0f, "15.0 dB" },
    { 67, 0.0f, "0.0 dB" }, { 67, 0.5f, "9.0 dB" }, { 67, 1.0f, "18.0 dB" },
    { 68, 0.0f, "OFF" }, { 68, choiceValue (7, 15), "7" }, { 68, 1.0f, "15" },
    { 69, 0.0f, "-inf." }, { 69, 0.5f, "-12.0 dB" }, { 69, 1.0f, "0.0 dB" },
    { 70, 0.0f, "1" }, { 70, choiceValue (49, 99), "50" }, { 70, 1.0f, "100" },
    { 71, 0.0f, "3" }, { 71, choiceValue (1, 3), "4" }, { 71, 1.0f, "6" },
    { 72, 0.0f, "0" }, { 72, choiceValue (2, 5), "2" }, { 72, 1.0f, "5" },
    { 73, 0.0f, "0" }, { 73, choiceValue (11, 23), "11" }, { 73, 1.0f, "23" },
    { 74, 0.0f, "0" }, { 74, choiceValue (60, 119), "60" }, { 74, 1.0f, "119" },
    { 75, 0.0f, "0" }, { 75, choiceValue (360, 719), "360" }, { 75, 1.0f, "719" },
    { 76, 0.0f, "LPF", "L" }, { 76, 0.5f, "HP4", "H4" }, { 76, 1.0f, "VW2", "V2" },
    { 77, 0.0f, "FLUX", "F" }, { 77, 0.4f, "OSC", "O" }, { 77, 1.0f, "PWM", "PW" },
    { 78, 0.0f, "-1.00" }, { 78, 0.5f, "0.00" }, { 78, 1.0f, "1.00" },
    { 79, 0.0f, "0.0 ms" }, { 79, 0.5f, "8.0 s" }, { 79, 1.0f, "16.0 s" },
    { 80, 0.0f, "-96.00 dB" }, { 80, 0.5f, "-6.02 dB" }, { 80, 1.0f, "0.00 dB" }, { 80, -1.0f, "-96.00 dB" },
    { 81, 0.0f, "0" }, { 81, choiceValue (3, 9), "3" }, { 81, 1.0f, "9" },
    { 82, 0.0f, "0" }, { 82, 0.5f, "2" }, { 82, 1.0f, "4" },
    { 83, 0.0f, "DIODE" }, { 83, 0.5f, "WAH MODEL" }, { 83, 1.0f, "FREEZE 2" },
    { 84, 0.0f, "SIN 1" }, { 84, 0.4f, "SQU 1" }, { 84, 1.0f, "OTH 1" },
    { 85, 0.0f, "PWM" }, { 85, choiceValue (11, 17), "LOFI" }, { 85, 1.0f, "CLIP DW" },
    { 86, 0.0f, "P.B." }, { 86, choiceValue (1, 127), "1" }, { 86, 1.0f, "127" },
    { 87, 0.0f, "1" }, { 87, 1.0f, "16" },
    { 88, 0.0f, "-300 ms" }, { 88, 0.5f, "0 ms" }, { 88, 1.0f, "300 ms" },
    { 89, 0.0f, "1 sample" }, { 89, 0.5f, "8 sample" }, { 89, 1.0f, "64 sample" },
    { 90, 0.0f, "LIGHT" }, { 90, choiceValue (3, 7), "RED" }, { 90, 1.0f, "DARK" },
    { 91, 0.0f, "", "1" }, { 91, choiceValue (64, 127), "", "65" }, { 91, 1.0f, "", "128" },
    { 92, 0.0f, "2 Vow" }, { 92, 0.5f, "3 Vow" }, { 92, 1.0f, "4 Vow" },
    { 93, 0.0f, "-8 16th" }, { 93, 0.5f, "NO SHIFT" }, { 93, 1.0f, "+8 16th" },
    { 94, 0.0f, "-18.0 dB" }, { 94, 0.5f, "0.0 dB" }, { 94, 1.0f, "18.0 dB" },
    { 95, 0.0f, "N 1" }, { 95, choiceValue (3, 7), "N 4" }, { 95, 1.0f, "N 8" },
    { 96, 0.0f, "M" }, { 96, choiceValue (1, 3), "ME" }, { 96, 1.0f, "SE" },
    { 97, 0.0f, "1" }, { 97, 0.5f, "5" }, { 97, 1.0f, "9" },
    { 98, 0.0f, "LP4" }, { 98, choiceValue (8, 9), "N2X" }, { 98, 1.0f, "PEAK" },
    { 99, 0.0f, "0.000 dB" }, { 99, 0.5f, "1.500 dB" }, { 99, 1.0f, "3.000 dB" },
    { 100, 0.0f, "#0" }, { 100, choiceValue (512, 1023), "#512" }, { 100, 1.0f, "#1023" },
    { 101, 0.0f, "3dB" }, { 101, choiceValue (2, 3), "POWER" }, { 101, 1.0f, "LINEAR" },
    { 102, 0.0f, "0dB" }, { 102, choiceValue (12, 35), "12dB" }, { 102, 1.0f, "35dB" },
    { 103, 0.0f, "64 Bars" }, { 103, 0.5f, "4 Bars" }, { 103, choiceValue (16, 24), "2 Bars" }, { 103, 1.0f, "1 Bar" },
    { 104, 0.0f, "OFF" }, { 104, choiceValue (2, 3), "POST" }, { 104, 1.0f, "LOOP" },
    { 105, 0.0f, "N/A" }, { 105, 1.0f, "N/A" },
    { 106, 0.0f, "Sin 1" }, { 106, 0.5f, "Sin 20" }, { 106, 1.0f, "Sin 39" },
    { 107, 0.0f, "Saw 1" }, { 107, 1.0f, "Saw 39" },
    { 108, 0.0f, "Squ 1" }, { 108, 1.0f, "Squ 39" },
    { 109, 0.0f, "Dbs 1" }, { 109, 1.0f, "Dbs 39" },
    { 110, 0.0f, "Ebs 1" }, { 110, 1.0f, "Ebs 39" },
    { 111, 0.0f, "Bit 1" }, { 111, 1.0f, "Bit 39" },
    { 112, 0.0f, "Voc 1" }, { 112, 1.0f, "Voc 39" },
    { 113, 0.0f, "0.00 ms" }, { 113, 0.5f, "50.00 ms" }, { 113, 1.0f, "100.00 ms" },
    { 114, 0.0f, "0.0\xC2\xB0" }, { 114, 0.5f, "180.0\xC2\xB0" }, { 114, 1.0f, "360.0\xC2\xB0" },
    { 115, 0.0f, "0" }, { 115, 0.5f, "24" }, { 115, 1.0f, "48" },
    { 116, 0.0f, "10.0 Hz" }, { 116, 0.5f, "107.5 Hz" }, { 116, 1.0f, "400.0 Hz" },
    // 390 x x^2 + 10 in single precision, the square taken first: at 0x1.9ed186p-6 the square is
    // 0x1.50152cp-11, times 390 gives 0x1.00002p-2, plus 10 exactly 10.25, which prints as 10.2 (a tie
    // goes to the even digit); at 0x1.f381d2p-5 the sum is 11.4500008, so 11.5. Multiplying 390 by x
    // and then by x again rounds differently here and gives 10.3 and 11.4.
    { 116, 0x1.9ed186p-6f, "10.2 Hz" }, { 116, 0x1.f381d2p-5f, "11.5 Hz" },
    { 117, 0.0f, "2" }, { 117, choiceValue (10, 53), "12" }, { 117, 1.0f, "55" },
    { 118, 0.0f, "-24.0 dB" }, { 118, 0.5f, "0.0 dB" }, { 118, 1.0f, "24.0 dB" },
    { 119, 0.0f, "-0.0 dB" }, { 119, 0.5f, "-18.0 dB" }, { 119, 1.0f, "-36.0 dB" },
    { 120, 0.0f, "-2.00 semi" }, { 120, 0.5f, "0.00 semi" }, { 120, 1.0f, "2.00 semi" },
    { 121, 0.0f, "NCF", "NCF" }, { 121, 0.4f, "OSTREL", "FLX" }, { 121, 1.0f, "FLANGE", "FLG" },
    { 122, 0.0f, "SYM-H" }, { 122, choiceValue (1, 3), "ASYM-H" }, { 122, 1.0f, "ASYM-S" },
    { 123, 0.0f, "0 ms" }, { 123, 0.5f, "2.00 s" }, { 123, 1.0f, "32.00 s" },
    { 124, 0.0f, "OFF" }, { 124, 0.5f, "VAR 1" }, { 124, 1.0f, "VAR 2" },
    { 125, 0.0f, "OFF" }, { 125, 0.5f, "NZP" }, { 125, 1.0f, "AM" },
    { 126, 0.0f, "0.0 dB" }, { 126, 0.5f, "8.8 dB" }, { 126, 1.0f, "17.5 dB" },
};
// clang-format on

TEST (ValueKinds, EveryKindGivesItsTextInBothForms)
{
    // Both forms are checked for each row, so a kind that gains its own short text fails here
    // until its rows name it.
    for (const auto& c : kindCases)
    {
        EXPECT_EQ (longLabel (c.code, c.x), c.longText) << "kind " << c.code << " at " << c.x;
        // The null test has to come first, because building a string from a null pointer is
        // undefined.
        EXPECT_EQ (shortLabel (c.code, c.x), c.shortText != nullptr ? c.shortText : c.longText)
            << "kind " << c.code << " at " << c.x << " (short)";
    }
}

// Guards the table itself: a kind added below KALB_VALUE_KIND_COUNT without rows at both ends
// fails here, even though the table test would pass without it.
TEST (ValueKinds, TheCaseTableCoversEveryKindWithAText)
{
    // Sets, so a kind with several rows at the same end still counts once.
    std::set<int> atZero, atOne;

    for (const auto& c : kindCases)
    {
        // Exact comparison is enough, since the rows write both ends as the literals 0.0f and
        // 1.0f. A row that reaches an end by arithmetic might not be counted.
        if (c.x == 0.0f)
            atZero.insert (c.code);
        if (c.x == 1.0f)
            atOne.insert (c.code);
    }

    for (int code = 0; code < KALB_VALUE_KIND_COUNT; ++code)
    {
        // These kinds have no text and so no rows; the next test checks 26, 30 and 40 for leaving
        // the string untouched. Giving one of them a text means narrowing this range as well.
        if (code >= 26 && code <= 40)
            continue;

        // A set holds a code at most once, so the count is 1 when a row exists and 0 when it does
        // not.
        EXPECT_EQ (atZero.count (code), 1u) << "kind " << code << " has no case at 0";
        EXPECT_EQ (atOne.count (code), 1u) << "kind " << code << " has no case at 1";
    }
}

// An unknown code has to be a no-op, so that a caller can pass any int and keep the prefix it has
// already written.
TEST (ValueKinds, CodesWithoutTextLeaveTheTextAsItWas)
{
    // Negative codes, both ends and one value inside the gap from 26 to 40, the first code after
    // the table's last kind, and far larger ones up to the limits of int, where arithmetic on the
    // code could overflow.
    const int codes[] = { -1, -10000, std::numeric_limits<int>::min(), 26, 30, 40, 127, 500, 9999, 10099,
        10199, 13099, 13100, 99999, std::numeric_limits<int>::max() };

    for (int code : codes)
    {
        // Some kinds have text in one form only, so a code counts as textless only when both forms
        // leave the string alone.
        for (bool shortForm : { false, true })
        {
            for (float x : { 0.0f, 0.5f, 1.0f })
            {
                // Starting from a non-empty string catches both mistakes: clearing the text and
                // appending to it.
                juce::String text ("keep");
                UNIT_get_LABEL (shortForm, text, code, x);
                EXPECT_EQ (text, "keep") << "code " << code << " at " << x;
            }
        }
    }
}

// The second call has to continue where the first stopped. Nothing is put between the two texts,
// so spacing is up to the caller.
TEST (ValueKinds, AppendAfterTheCallersPrefix)
{
    juce::String text ("In : ");
    // Kind 7 is 100x with one decimal, so 0.25 adds "25.0 %".
    UNIT_get_LABEL (false, text, 7, 0.25f);
    EXPECT_EQ (text, "In : 25.0 %");

    UNIT_get_LABEL (false, text, 4, 0.5f);
    EXPECT_EQ (text, "In : 25.0 %500 ms");
}

// Walks through each choice of a kind rather than samples, because a rounding slip in the step
// from position to entry may hit only a few values of k. An entry that is off by one would make
// two choices share a text and leave another out.
TEST (ValueKinds, ChoiceKOfNGivesEntryKSoHostAndPanelTextsAgree)
{
    // Notes: 128 choices, choice k names note k.
    for (int k = 0; k <= 127; ++k)
    {
        juce::String note;
        UNIT_note_to_string (note, k);
        // Takes the expected name from UNIT_note_to_string, so this checks that kind 3 picks note
        // k; the names themselves are checked with the formatters.
        EXPECT_EQ (longLabel (3, choiceValue (k, 127)), note.toStdString()) << k;
    }

    // Integer kinds with their first shown number and step count.
    struct IntegerKind
    {
        int code;
        // The last choice, one less than the number of texts: kind 61 has 15 steps and shows the
        // 16 numbers from 1 to 16.
        int steps;
        // Added to the choice to get the shown number. Kind 117 starts at 2, so choice 10 shows 12
        // and choice 53 shows 55.
        int first;
    };

    const IntegerKind integerKinds[] = { { 61, 15, 1 }, { 70, 99, 1 }, { 71, 3, 3 }, { 72, 5, 0 },
        { 73, 23, 0 }, { 74, 119, 0 }, { 75, 719, 0 }, { 81, 9, 0 }, { 82, 4, 0 }, { 87, 15, 1 },
        { 97, 8, 1 }, { 115, 48, 0 }, { 117, 53, 2 } };

    // ASSERT leaves the test at the first mismatch, which keeps a systematic error from printing
    // hundreds of lines, kind 75 alone having 720 choices. The checks after it then do not run
    // either.
    for (const auto& kind : integerKinds)
        for (int k = 0; k <= kind.steps; ++k)
            ASSERT_EQ (longLabel (kind.code, choiceValue (k, kind.steps)), std::to_string (kind.first + k))
                << "kind " << kind.code << " choice " << k;

    // 601 choices of 1 ms each, centred on choice 300: choice 0 is -300 ms, 300 is 0 ms and 600 is
    // 300 ms.
    for (int k = 0; k <= 600; ++k)
        ASSERT_EQ (longLabel (88, choiceValue (k, 600)), std::to_string (k - 300) + " ms") << k;

    // Powers of two, not a linear range: choice k shows 2^k, so 3 gives 8 and 6 gives 64.
    for (int k = 0; k <= 6; ++k)
        EXPECT_EQ (longLabel (89, choiceValue (k, 6)), std::to_string (1 << k) + " sample") << k;
}

// Two rules meet here. Kinds that pick from a list or a run of steps hold at the first or last
// entry, since an index past the end has no text. Kinds computed by a formula go on past the ends:
// kind 64 is 2000x ms, so 2 gives 4000 ms.
TEST (ValueKinds, OutOfRangeValuesStayAtTheEndsOrExtrapolate)
{
    // Kinds 14 and 69 part at negative input. The logarithm of a negative gain is not a number, so
    // kind 14 shows minus infinity, and minus zero does the same. Kind 69 squares first: (-0.5)^2
    // = 0.25, which is about -12.04 dB.
    const KindCase cases[] = {
        { 1, -1.0f, "4 Bars" },
        { 1, 2.0f, "16th" },
        { 3, -5.0f, "C-2" },
        { 3, 5.0f, "G8" },
        { 17, -1.0f, "Off", "Off" },
        { 17, 3.0f, "WS 16", "16" },
        { 88, -1.0f, "-300 ms" },
        { 88, 2.0f, "300 ms" },
        { 7, 1.2f, "120.0 %" },
        { 7, -0.5f, "-50.0 %" }, // formulas extrapolate
        { 64, 2.0f, "4000 ms" },
        { 14, -0.5f, "-inf." },   // a negative gain has no level: minus infinity, never "nan dB"
        { 14, -0.0f, "-inf." },
        { 69, -0.5f, "-12.0 dB" }, // the squared kind: (-0.5)^2 is a real level
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (longLabel (c.code, c.x), c.longText) << "kind " << c.code << " at " << c.x;
        EXPECT_EQ (shortLabel (c.code, c.x), c.shortText != nullptr ? c.shortText : c.longText)
            << "kind " << c.code << " at " << c.x;
    }
}

// Converting a NaN to an integer is undefined, so stepped kinds must sort it out before they
// compute an index. They treat it like the lower end, which makes the text the same as at 0.
TEST (ValueKinds, NaNPicksTheFirstEntryOfSteppedKindsAndNeverFails)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // The level kinds 14, 69 and 80 are not stepped, but show their lowest text as well: minus
    // infinity for the first two and the -96.00 dB floor for the third.
    const KindCase cases[] = {
        { 1, nan, "4 Bars" },
        { 3, nan, "C-2" },
        { 6, nan, "Thru" },
        { 17, nan, "Off", "Off" },
        { 53, nan, "", "OFF" },
        { 75, nan, "0" },
        { 88, nan, "-300 ms" },
        { 89, nan, "1 sample" },
        { 91, nan, "", "1" },
        { 14, nan, "-inf." },
        { 69, nan, "-inf." },
        { 80, nan, "-96.00 dB" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (longLabel (c.code, c.x), c.longText) << "kind " << c.code;
        EXPECT_EQ (shortLabel (c.code, c.x), c.shortText != nullptr ? c.shortText : c.longText)
            << "kind " << c.code;
    }

    // Every kind in both forms, with every awkward value: no crash, no sanitizer report.
    const float awkward[] = { nan, -nan, std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), 3.4e38f, -3.4e38f, 1e-45f };

    // The codes from 26 to 40 are included on purpose: having no text must not depend on x either.
    for (int code = 0; code < KALB_VALUE_KIND_COUNT; ++code)
        for (float x : awkward)
            for (bool shortForm : { false, true })
                (void)label_test::label (shortForm, code, x);
}
} // namespace
