// valueToKALB_UNIT: the host parameters' value texts on their 0..100 scale.

#include "LabelTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

namespace
{
TEST (HostValueText, HasOneEntryPerValueKind)
{
    // std::size needs the array type itself, so the table has to stay declared with its bound; 127
    // entries are the kinds 0 to 126.
    EXPECT_EQ (std::size (valueToKALB_UNIT), 127u);

    // An empty entry converts to false here, which shows up a gap in the table before the tests
    // below call through it.
    for (const auto& entry : valueToKALB_UNIT)
        EXPECT_TRUE ((bool)entry);
}

TEST (HostValueText, EntryIGivesTheLongTextOfKindIAtAHundredthOfTheValue)
{
    const float hostValues[] = { 0.0f, 0.01f, 12.5f, 37.5f, 50.0f, 62.5f, 99.99f, 100.0f };

    for (int kind = 0; kind < KALB_VALUE_KIND_COUNT; ++kind)
    {
        for (float v : hostValues)
        {
            // Scaled by multiplying with 0.01f, not by dividing by 100: the two can round to
            // different floats, and the texts are compared exactly.
            const float x = v * 0.01f;
            EXPECT_EQ (valueToKALB_UNIT[kind](v, 1024).toStdString(), label_test::longLabel (kind, x))
                << "kind " << kind << " at " << v;
        }
    }
}

TEST (HostValueText, ValuesOutsideTheRangeShowTheEnds)
{
    for (int kind = 0; kind < KALB_VALUE_KIND_COUNT; ++kind)
    {
        // Each kind is compared with its own text at the end of the range, so no expected text has
        // to be listed per kind.
        EXPECT_EQ (valueToKALB_UNIT[kind](150.0f, 0), valueToKALB_UNIT[kind](100.0f, 0)) << kind;
        // A hundredth of 1e30 is still far beyond any int, so a kind that turns the value into an
        // index has to limit it before the conversion.
        EXPECT_EQ (valueToKALB_UNIT[kind](1e30f, 0), valueToKALB_UNIT[kind](100.0f, 0)) << kind;
        EXPECT_EQ (valueToKALB_UNIT[kind](-3.0f, 0), valueToKALB_UNIT[kind](0.0f, 0)) << kind;
    }
}

TEST (HostValueText, KnownTextsOnTheHostScale)
{
    struct Case
    {
        int kind;
        float hostValue;
        const char* expected;
    };

    // Host values are a hundred times the label's x: 37.5 is x = 0.375. An empty expected text is
    // a valid answer of that kind at that value, not a failure.
    const Case cases[] = {
        { 7, 0.0f, "0.0 %" },
        { 7, 37.5f, "37.5 %" },
        { 7, 100.0f, "100.0 %" },
        { 7, 120.0f, "100.0 %" },
        { 12, 50.0f, "=" },
        { 12, 150.0f, "0.0-100.0" },
        { 12, -3.0f, "100.0-0.0" },
        { 0, 50.0f, "500 ms" },
        { 3, 100.0f, "G8" },
        { 17, 50.0f, "WS 8" }, // always the long form
        { 51, 100.0f, "" },
        { 91, 100.0f, "" },
        { 26, 50.0f, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (valueToKALB_UNIT[c.kind](c.hostValue, 0).toStdString(), c.expected)
            << "kind " << c.kind << " at " << c.hostValue;
}

TEST (HostValueText, IgnoresTheMaximumLength)
{
    // The full text has 20 characters including the line break, so a limit of 8 would stop after
    // "Phobetor" and a limit of 0 would leave nothing.
    const juce::String full = valueToKALB_UNIT[56](0.0f, 1000);
    EXPECT_EQ (full.toStdString(), "Phobetor\nPhaser / NA");
    EXPECT_EQ (valueToKALB_UNIT[56](0.0f, 8), full);
    EXPECT_EQ (valueToKALB_UNIT[56](0.0f, 0), full);
}

TEST (HostValueText, FallbackEntrySevenShowsAGenericPercent)
{
    // Host parameters bound to codes without an own kind (127, -1, library codes) take entry 7:
    // those codes have no label of their own, while entry 7 reads as a percentage.
    for (int code : { 127, -1, 10199 })
        EXPECT_EQ (label_test::longLabel (code, 0.5f), "") << code;

    EXPECT_EQ (valueToKALB_UNIT[7](42.0f, 16), "42.0 %");
}

TEST (HostValueText, PlugsIntoAJuceFloatParameter)
{
    // The 0..100 range ties the two scales together: getText (0.25f) is mapped to 25 before the
    // entry is called, and the entry shows x = 0.25. With a 0..1 range the entry would receive
    // 0.25 itself.
    juce::AudioParameterFloat parameter (juce::ParameterID ("p12", 1), "Dry/Wet",
        juce::NormalisableRange<float> (0.0f, 100.0f, 0.01f), 50.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (valueToKALB_UNIT[12]));

    // AudioParameterFloat overrides getText privately, so it is called through the base class,
    // where it is public.
    const juce::AudioProcessorParameter& asHostSeesIt = parameter;
    EXPECT_EQ (asHostSeesIt.getText (0.5f, 8), "=");
    EXPECT_EQ (asHostSeesIt.getText (0.25f, 8), "100.0-50.0");
    EXPECT_EQ (asHostSeesIt.getText (1.0f, 8), "0.0-100.0");
}
} // namespace
