// Label codes of the tremolo, harmonic tremolo, photocell phaser and pitch shifter parameters: the code
// 10000 + (type - 60) x 100 + index shows the unit's own value text and unit.

#include "LabelTestSupport.h"

#include "labels/KALB_Labels.h"
#include "labels/KALB_LibraryUnitLabels.h"

#include <gtest/gtest.h>

namespace modulation_unit_labels_test
{

struct LabelCase
{
    int type;
    int index;
    float norm;
    const char* text;
    int count;
};

TEST (ModulationUnitLabels, CodesShowTheUnitsOwnTexts)
{
    const LabelCase cases[] = {
        { 85, 0, 0.45f, " 6.400 Hz", 5 },     // Speed on its middle segment, "%6.3f"
        { 85, 2, 0.75f, "Saw Up ", 5 },       // enumeration, no unit: ends in a blank
        { 85, 4, 1.0f, "100.0 %", 5 },        // Bias: the plus sign removed
        { 85, 3, 0.5f, " 50.0 %", 5 },        // printf padding kept
        { 74, 4, 0.5f, "1500 Hz", 20 },       // Cut: 750 x 4^0.5
        { 74, 19, 0.25f, " 90 \xc2\xb0", 20 },  // Phase set in degrees
        { 74, 9, 1.0f, "Noise ", 20 },
        { 82, 0, 0.5f, "  1.000 Hz", 19 },    // Speed 0.01 x 10000^0.5
        { 82, 5, 1.0f, "180 \xc2\xb0", 19 },    // Stereo difference +0.5 cycle
        { 82, 7, 0.5f, "Mid %", 19 },
        { 81, 0, 1.0f, "12.00 semitones", 2 }, // one octave shown in semitones
        { 81, 1, 0.2f, " 20.0 ms", 2 },        // 0.01 x 32^0.2 s
    };
    for (const LabelCase& c : cases)
    {
        char text[KALB_LIBRARY_LABEL_BUFFER_SIZE] = {};
        EXPECT_EQ (UNIT_get_MR_String_from_Norm (c.type, c.index, c.norm, nullptr, text), c.count) << c.type << "/" << c.index;
        EXPECT_STREQ (text, c.text) << c.type << "/" << c.index;
        juce::String label;
        UNIT_get_LABEL (false, label, 10000 + (c.type - 60) * 100 + c.index, c.norm);
        EXPECT_TRUE (label.contains (juce::String::fromUTF8 (c.text).trim())) << label;
    }
    EXPECT_EQ (UNIT_get_MR_String_from_Norm (85, 5, 0.5f, nullptr, nullptr), -1);
    EXPECT_EQ (UNIT_get_MR_String_from_Norm (82, 19, 0.5f, nullptr, nullptr), -1);
    char name[KALB_LIBRARY_LABEL_BUFFER_SIZE] = {};
    EXPECT_EQ (UNIT_get_MR_String_from_Norm (85, 3, 0.5f, name, nullptr), 5);
    EXPECT_STREQ (name, "Gain Staturation"); // the longest variant of at most 50 characters
}

} // namespace modulation_unit_labels_test
