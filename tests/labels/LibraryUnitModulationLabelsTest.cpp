// Value texts of the delay, flanger/chorus, reverb, shifter, both phasers' and the comb
// resonator's parameters as the shape generators show them: code 10000 + (type - 60) x 100 + index through UNIT_get_LABEL.

#include "LabelTestSupport.h"

#include <gtest/gtest.h>

namespace modulation_labels_test
{

std::string modulation_label_trimmed (int type, int index, float norm)
{
    std::string s = label_test::longLabel (10000 + (type - 60) * 100 + index, norm);
    while (! s.empty() && s.front() == ' ')
        s.erase (s.begin());
    while (! s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

TEST (LibraryUnitModulationLabels, TextsFollowEachDescriptor)
{
    struct Case
    {
        int type, index;
        float norm;
        const char* text;
    };
    const Case cases[] = {
        { 62, 2, 0.5f, "250.0 ms" },          // sqrt(1/64 x 4) s
        { 62, 5, 1.0f, "On" },
        { 62, 3, 0.25f, "25.0 %" },
        { 62, 4, 0.25f, "-50.0 %" },
        { 71, 2, 0.5f, "2.83 ms" },           // sqrt(0.2 x 40) ms
        { 71, 10, 1.0f, "\xC3\x97" "4" },
        { 71, 4, 1.0f, "Random" },
        { 71, 7, 0.5f, "180 \xC2\xB0" },
        { 72, 5, 1.0f, "Freeze" },
        { 72, 4, 0.25f, "25.0 %" },
        { 72, 7, 1.0f, "20000 Hz" },
        { 73, 0, 0.52f, "100.0 Hz" },         // -2500 + 5000 x 0.52, its plus sign removed
        { 73, 0, 0.5f, "0.0 Hz" },
        { 80, 3, 1.0f, "40" },                // 20 half stages shown as 40 stages
        { 80, 7, 0.0f, "Sine" },
        { 80, 17, 0.5f, "180 \xC2\xB0" },
        { 75, 2, 0.5f, "-20.0 dB" },          // volume 0.1: two of four octave-pairs down
        { 75, 6, 1.0f, "Neg" },
        { 75, 7, 0.5f, "E4" },                // note 52
        { 75, 45, 1.0f, "20.0 dB" },          // voice 7 gain 10, its plus sign removed
        { 79, 1, 1.0f, "32" },
        { 79, 6, 0.5f, "180 \xC2\xB0" },
        { 79, 12, 0.5f, "Spat sep" },
        { 79, 13, 0.25f, "250 us" },
    };
    for (const Case& c : cases)
        EXPECT_EQ (modulation_label_trimmed (c.type, c.index, c.norm), c.text) << c.type << "/" << c.index;
}

} // namespace modulation_labels_test
