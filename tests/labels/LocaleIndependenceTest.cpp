// Label texts must not change when a host switches the process to a locale with a decimal comma.

#include "LabelTestSupport.h"

#include "labels/KALB_ValueFormatters.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Every kind in both forms, every formatter of a value, and the host table, over a sweep of values.
std::vector<std::string> allTexts()
{
    // The order of the texts is fixed, because two runs are compared position by position.
    std::vector<std::string> texts;
    // Includes values just beside 0.5, where a choice or a rounding may flip, and values outside
    // 0..1, which take the limiting paths.
    const float values[] = { 0.0f, 0.001f, 0.0012345f, 0.1f, 0.25f, 0.3333f, 0.4999f, 0.5f, 0.5000001f,
        0.61803f, 0.75f, 0.9996f, 1.0f, 1.2f, -0.2f };

    for (int code = 0; code < KALB_VALUE_KIND_COUNT; ++code)
    {
        for (float x : values)
        {
            texts.push_back (label_test::longLabel (code, x));
            texts.push_back (label_test::shortLabel (code, x));
            // The host table expects the 0..100 scale, hence the factor 100.
            texts.push_back (valueToKALB_UNIT[code](x * 100.0f, 0).toStdString());
        }
    }

    const label_test::Formatter numeric[] = { UNIT_getString_Time_Second_or_MS, UNIT_getString_Pan,
        UNIT_getString_Percent_DW, UNIT_getString_dB, UNIT_getString_STABLE_FILTER_FREQ,
        UNIT_getString_CrossFade, UNIT_getString_CrossFadeSqr, UNIT_getString_Mult_100,
        UNIT_getString_Mult_10, UNIT_getString_MOOGFILTER_FREQ, UNIT_getString_KALB_UNIT_MR_SF_GAIN,
        UNIT_getString_dB_expX, UNIT_getString_KALB_UNIT_KS_ENV_TIME };

    // Times 3 the sweep reaches from -0.6 to 3.6, as these formatters are called directly and not
    // through a kind.
    for (const auto& formatter : numeric)
        for (float x : values)
            texts.push_back (label_test::format (formatter, x * 3.0f));

    return texts;
}

// Returns void because GTEST_SKIP and a failed ASSERT leave through a plain return. They leave
// only this helper, so callers should do nothing after it.
void expectSameTextsUnder (int category)
{
    // Must be built before the locale object below exists, or both runs would use the comma
    // locale.
    const std::vector<std::string> reference = allTexts();

    const label_test::ScopedDecimalCommaLocale locale (category);

    if (!locale.isActive())
        GTEST_SKIP() << "no German locale installed (Debian: locales-all)";

    ASSERT_TRUE (label_test::ScopedDecimalCommaLocale::printfUsesComma())
        << "the locale switch did not reach printf; the test would prove nothing";

    const std::vector<std::string> underComma = allTexts();
    // Checked before the loop, which indexes both vectors with the reference's positions.
    ASSERT_EQ (underComma.size(), reference.size());

    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ (underComma[i], reference[i]) << "text " << i;
}

TEST (LabelLocale, TextsAreTheSameUnderADecimalCommaLocaleForAllCategories)
{
    expectSameTextsUnder (LC_ALL);
}

TEST (LabelLocale, TextsAreTheSameUnderADecimalCommaNumericLocale)
{
    expectSameTextsUnder (LC_NUMERIC);
}

TEST (LabelLocale, ReferenceTextsUseADecimalPoint)
{
    // No check for an installed locale is needed: the expected texts hold with and without the
    // switch.
    const label_test::ScopedDecimalCommaLocale locale (LC_ALL);

    EXPECT_EQ (label_test::longLabel (7, 0.123f), "12.3 %");
    EXPECT_EQ (label_test::longLabel (0, 1.0f), "8.00 s");
    EXPECT_EQ (label_test::longLabel (99, 0.5f), "1.500 dB");
    EXPECT_EQ (label_test::longLabel (19, 0.5f), "640.0Hz");
}
} // namespace
