// The shared number, integer and step rules every label is built from.

#include "labels/KALB_LabelText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
std::string numberText (double v, int decimals)
{
    juce::String text;
    KALB_LabelText::append_number (text, v, decimals);
    return text.toStdString();
}

struct NumberCase
{
    double value;
    int decimals;
    const char* expected;
};

TEST (LabelNumberText, WritesFixedDecimalsAndGeneralFormForZeroDecimals)
{
    const NumberCase cases[] = {
        { 100.0, 1, "100.0" }, { -0.0, 1, "-0.0" }, // minus zero keeps its sign
        { -0.01, 1, "-0.0" }, // a negative value that rounds to zero too
        { -0.04999, 1, "-0.0" }, { 0.25, 1, "0.2" }, // exact binary halves round to even, as printf does
        { 0.35, 1, "0.3" }, // 0.35 is stored a little below 0.35
        { 2.675, 2, "2.67" }, // stored as 2.67499999...
        { 639.9999999, 1, "640.0" }, { 3.0, 3, "3.000" }, { -96.0, 2, "-96.00" },
        { 1000.0, 0, "1000" }, // general form: no point, no trailing zeros
        { 2.5, 0, "2.5" }, { 0.0, 0, "0" }, { -0.0, 0, "-0" }, { 123456.0, 0, "123456" },
        { 1234567.0, 0, "1.23457e+06" }, // six significant digits, exponent from 1e6 on
        { 0.0001, 0, "0.0001" }, { 0.00001, 0, "1e-05" }, // exponent below 1e-4
    };

    for (const auto& c : cases)
        EXPECT_EQ (numberText (c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
}

TEST (LabelNumberText, MatchesJuceStringConversionCharacterForCharacter)
{
    std::vector<double> values = { 0.0, -0.0, 1.0, -1.0, 0.5, 0.05, 0.005, 0.0005, 1e-7, 7.999e5, 1e6, 3.4e38,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN() };

    // Values as the labels compute them: single-precision products widened to double.
    for (int i = -2000; i <= 2000; ++i)
    {
        const float x = (float)i / 997.0f;
        values.push_back ((double)(100.0f * x));
        values.push_back ((double)(24.0f * (x - 0.5f)));
        values.push_back ((double)(x * 0.001f));
    }

    for (double v : values)
        for (int decimals : { 0, 1, 2, 3 })
            EXPECT_EQ (numberText (v, decimals), juce::String (v, decimals).toStdString())
                << v << " with " << decimals;
}

TEST (LabelNumberText, AppendsToWhatTheTextAlreadyHolds)
{
    juce::String text ("In : ");
    KALB_LabelText::append_number (text, 12.5, 1);
    KALB_LabelText::append_integer (text, -7);
    EXPECT_EQ (text, "In : 12.5-7");
}

TEST (LabelIntegerText, WritesDigitsWithMinusSign)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "0" },
        { 7, "7" },
        { -300, "-300" },
        { 1023, "1023" },
        { std::numeric_limits<int>::min(), "-2147483648" },
    };

    for (const auto& [n, expected] : cases)
    {
        juce::String text;
        KALB_LabelText::append_integer (text, n);
        EXPECT_EQ (text.toStdString(), expected);
    }
}

TEST (LabelStepIndex, ChoiceValueKOverNGivesKForEveryStepCount)
{
    for (int steps = 1; steps <= 1023; ++steps)
        for (int k = 0; k <= steps; ++k)
            ASSERT_EQ (KALB_LabelText::step_index ((float)k / (float)steps, steps), k) << k << " / " << steps;
}

TEST (LabelStepIndex, HalfStepsRoundUpAndTheEndsHold)
{
    struct Case
    {
        float x;
        int steps;
        int expected;
    };

    const Case cases[] = {
        { 0.0f, 24, 0 }, { -1.0f, 24, 0 }, { -std::numeric_limits<float>::infinity(), 24, 0 },
        { 1.0f, 24, 24 }, { 2.0f, 24, 24 }, { std::numeric_limits<float>::infinity(), 24, 24 },
        { 0.5f, 1, 1 }, // exactly half of one step rounds up
        { 0.49f, 1, 0 }, { 0.5f / 24.0f, 24, 1 }, { 0.999999f, 24, 24 }, { 1e-30f, 127, 0 },
        { std::nextafter (1.0f, 0.0f), 719, 719 },
        { std::numeric_limits<float>::quiet_NaN(), 24, 0 }, // NaN never reaches the integer conversion
    };

    for (const auto& c : cases)
        EXPECT_EQ (KALB_LabelText::step_index (c.x, c.steps), c.expected) << c.x << " of " << c.steps;
}

TEST (LabelStepIndex, JustAroundAHalfStepPicksTheNeighbours)
{
    for (int steps : { 3, 10, 24, 47, 127, 600 })
    {
        for (int k = 0; k < steps; ++k)
        {
            const float half = ((float)k + 0.5f) / (float)steps;
            EXPECT_EQ (KALB_LabelText::step_index (half * 1.0001f, steps), k + 1) << k << " of " << steps;
            EXPECT_EQ (KALB_LabelText::step_index (half * 0.9999f, steps), k) << k << " of " << steps;
        }
    }
}
} // namespace
