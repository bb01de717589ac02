// valueToKALB_UNIT: the host parameters' value-to-text functions, one per value kind.

#include "labels/KALB_Labels.h"

namespace
{
// A float host parameter runs 0..100; its text is the long label of `kind` at value / 100. The
// length limit is not applied here: JUCE's wrapper or the host shortens the text if it must.
template <int kind> juce::String hostValueText (float value, int /*maximumLength*/)
{
    float x = value * 0.01f;

    if (x < 0.0f)
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;

    juce::String text;
    UNIT_get_LABEL (false, text, kind, x);
    return text;
}
} // namespace

// clang-format off
#define KALB_HOST_TEXT_ROW(n)                                                                          \
    hostValueText<n + 0>, hostValueText<n + 1>, hostValueText<n + 2>, hostValueText<n + 3>,             \
        hostValueText<n + 4>, hostValueText<n + 5>, hostValueText<n + 6>, hostValueText<n + 7>,         \
        hostValueText<n + 8>, hostValueText<n + 9>

// Entries are constructed in index order while the module loads, before any processor exists.
const std::function<juce::String (float, int)> valueToKALB_UNIT[KALB_VALUE_KIND_COUNT] = {
    KALB_HOST_TEXT_ROW (0),   KALB_HOST_TEXT_ROW (10),  KALB_HOST_TEXT_ROW (20),  KALB_HOST_TEXT_ROW (30),
    KALB_HOST_TEXT_ROW (40),  KALB_HOST_TEXT_ROW (50),  KALB_HOST_TEXT_ROW (60),  KALB_HOST_TEXT_ROW (70),
    KALB_HOST_TEXT_ROW (80),  KALB_HOST_TEXT_ROW (90),  KALB_HOST_TEXT_ROW (100), KALB_HOST_TEXT_ROW (110),
    hostValueText<120>,       hostValueText<121>,       hostValueText<122>,       hostValueText<123>,
    hostValueText<124>,       hostValueText<125>,       hostValueText<126>,
};
// clang-format on

#undef KALB_HOST_TEXT_ROW
