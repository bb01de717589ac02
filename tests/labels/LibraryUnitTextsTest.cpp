// The value texts of the built library units as the label writer shows them: the descriptor's
// mapping and format (printf widths kept, plus signs dropped), one blank, then the unit text.
// Expected texts are worked out from each parameter's range, display conversion and format.

#include "effects/library/LibraryUnitRegistry.h"
#include "labels/KALB_Labels.h"
#include "labels/KALB_LibraryUnitLabels.h"

#include <gtest/gtest.h>

#include <string>

namespace library_unit_texts_test
{

struct TextCase
{
    int type, index;
    float norm;
    const char* expected;
};

// clang-format off
const TextCase kTextCases[] = {
    // 60 vowel filter: morph 0..1 in percent, resonance 1..100 (log) in dB, transpose -12..12,
    // formant count 2..3 (no unit: the text ends in the blank).
    { 60, 0, 0.5f, " 50.0 %" },           { 60, 0, 1.0f, "100.0 %" },
    { 60, 1, 0.5f, "20.0 dB" },           { 60, 1, 1.0f, "40.0 dB" },
    { 60, 3, 0.0f, "-12.0 semitones" },   { 60, 3, 1.0f, "12.0 semitones" },
    { 60, 4, 1.0f, "3 " },
    // 61 compressor: makeup -8..8 log2 units x 6.0206 dB (the panel's Gain knob at its ends; "%+5.1f"
    // pads 0 to " +0.0"), ratio 4 at 0 and 1 at 0.5 shown as inverted ratios, attack 0.1..100 ms and release 1..1000 ms (log).
    { 61, 5, 1.0f, "48.2 dB" },           { 61, 5, 0.0f, "-48.2 dB" },          { 61, 5, 0.5f, " 0.0 dB" },
    { 61, 0, 0.0f, "1:4.0 " },            { 61, 0, 0.5f, "1:1.0 " },
    { 61, 3, 1.0f, "100.0 ms" },          { 61, 4, 1.0f, "1000.0 ms" },
    { 61, 2, 0.0f, "-84.3 dB" },          { 61, 2, 1.0f, "12.0 dB" },
    // 63 diode clipper: gain 0.1..1000 (log) in dB, cutoff to 20480 Hz, the four shapes.
    { 63, 0, 0.0f, "-20.0 dB" },          { 63, 0, 0.25f, " 0.0 dB" },           { 63, 0, 1.0f, "60.0 dB" },
    { 63, 1, 1.0f, "20480 Hz" },          { 63, 2, 0.0f, "Sym-H " },            { 63, 2, 1.0f, "Asym-S " },
    // 64 third distortion: gain 1/64..1024 in dB, static bias in percent, output low-pass.
    { 64, 1, 0.0f, "-36.1 dB" },          { 64, 1, 1.0f, "60.2 dB" },
    { 64, 4, 1.0f, "100.0 %" },           { 64, 13, 1.0f, "20480 Hz" },
    // 65 all-pass distortion: gain 1..1024 in "db" without sign, oversampling x1 / x4.
    { 65, 0, 0.0f, "  0.0 db" },          { 65, 0, 1.0f, " 60.2 db" },
    { 65, 2, 0.0f, "\xC3\x97" "1 " },     { 65, 2, 1.0f, "\xC3\x97" "4 " },
    // 66 double distortion: attack gain 1/16..16 in dB, density in percent, stage 1 type.
    { 66, 2, 0.0f, "-24.1 dB" },          { 66, 2, 1.0f, "24.1 dB" },
    { 66, 16, 1.0f, "100.0 %" },          { 66, 6, 0.0f, "Arcsinh " },
    // 67 pulse-width distortion: width 0.025..2.5 ms, 0.25 ms at the middle.
    { 67, 0, 0.5f, "  0.25 ms" },         { 67, 0, 1.0f, "  2.50 ms" },
    // 68 pulse-width distortion 2: pre-filter, detection threshold -120..-80 dB ("%+4.0f"), density.
    { 68, 0, 0.5f, "Mild " },             { 68, 2, 0.0f, "-120 dB" },           { 68, 2, 1.0f, " -80 dB" },
    { 68, 3, 1.0f, "100.0 %" },
    // 69 simple distortion: gain 0.1..1000 in dB, input high-pass 3..3000 Hz, bias -1..1 in percent.
    { 69, 0, 1.0f, "60.0 dB" },           { 69, 1, 1.0f, "3000 Hz" },
    { 69, 2, 0.0f, "-100.0 %" },          { 69, 2, 1.0f, "100.0 %" },
    // 70 tone stage: tone in percent, mid boost -1..1 in percent, mid frequency 300..1200 Hz (log).
    { 70, 0, 1.0f, "100.0 %" },           { 70, 1, 0.0f, "-100.0 %" },
    { 70, 2, 0.5f, " 600 Hz" },           { 70, 2, 1.0f, "1200 Hz" },
    // 76 ladder: mode and variant labels, cutoff 20..20480 Hz (log), resonance 0..150 %.
    { 76, 0, 0.0f, "LP4 " },              { 76, 1, 0.0f, "Standard " },
    { 76, 2, 1.0f, "20480.0 Hz" },        { 76, 2, 0.5f, "  640.0 Hz" },        { 76, 3, 1.0f, "150.0 %" },
    // 86 wah: frequency 120..3840 Hz (log), 678.8 Hz at the middle; selectivity 1..32.
    { 86, 0, 0.5f, " 678.8 Hz" },         { 86, 0, 1.0f, "3840.0 Hz" },         { 86, 1, 1.0f, "32.0 " },
    // 87 pedal wah: position in percent, the first pedal type.
    { 87, 0, 1.0f, "100.0 %" },           { 87, 1, 0.0f, "GCB-95 " },
};
// clang-format on

TEST (LibraryUnitTexts, EveryBuiltTypeAnswersWithItsDescriptorsTexts)
{
    for (int type : { 60, 61, 63, 64, 65, 66, 67, 68, 69, 70, 76, 86, 87 })
        EXPECT_TRUE (library_unit_is_built (type)) << type;
    for (const TextCase& c : kTextCases)
    {
        char text[KALB_LIBRARY_LABEL_BUFFER_SIZE] = {};
        const int count = UNIT_get_MR_String_from_Norm (c.type, c.index, c.norm, nullptr, text);
        EXPECT_EQ (count, library_unit_row (c.type)->nbr_param) << c.type << "/" << c.index;
        EXPECT_EQ (std::string (text), c.expected) << "type " << c.type << " parameter " << c.index << " at " << c.norm;
    }
}

TEST (LibraryUnitTexts, EveryParameterOfEveryBuiltTypeHasANameAndAText)
{
    for (int type = kLibraryUnitFirstType; type <= kLibraryUnitLastType; ++type)
    {
        const int count = library_unit_row (type)->nbr_param;
        for (int k = 0; k < count; ++k)
            for (float x : { 0.0f, 0.5f, 1.0f })
            {
                char name[KALB_LIBRARY_LABEL_BUFFER_SIZE] = {};
                char text[KALB_LIBRARY_LABEL_BUFFER_SIZE] = {};
                ASSERT_EQ (UNIT_get_MR_String_from_Norm (type, k, x, name, nullptr), count) << type << "/" << k;
                ASSERT_EQ (UNIT_get_MR_String_from_Norm (type, k, x, nullptr, text), count) << type << "/" << k;
                EXPECT_NE (name[0], '\0') << type << "/" << k;
                // A value, a blank, a unit (maybe empty): never a bare blank, never a plus sign.
                const std::string t (text);
                EXPECT_GE (t.size(), 2u) << type << "/" << k << " at " << x;
                EXPECT_EQ (t.find ('+'), std::string::npos) << type << "/" << k << ": " << t;
                EXPECT_EQ (t.find ("nan"), std::string::npos) << type << "/" << k << ": " << t;
            }
    }
}

// The template's Gain knob of the compressor carries the code of unit 61's parameter 5: its text
// is the makeup's, +-48.2 dB at its ends.
TEST (LibraryUnitTexts, CompressorGainKnobCodeReadsTheMakeupRange)
{
    const int code = 10000 + (61 - 60) * 100 + 5;
    struct Case { float x; const char* expected; };
    for (const Case& c : { Case { 1.0f, "48.2 dB" }, Case { 0.0f, "-48.2 dB" }, Case { 0.5f, " 0.0 dB" } })
        for (bool shortForm : { false, true })
        {
            juce::String text;
            UNIT_get_LABEL (shortForm, text, code, c.x);
            EXPECT_EQ (text.toStdString(), c.expected) << c.x << " short " << shortForm;
        }
}

} // namespace library_unit_texts_test
