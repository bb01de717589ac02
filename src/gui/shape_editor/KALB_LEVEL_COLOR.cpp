#include "gui/shape_editor/KALB_LEVEL_COLOR.h"

juce::Colour _get_Level_Color (int index)
{
    // Each entry is its decade's grey moved towards a saturated hue with JUCE's colour
    // interpolation (0xff929292 by 0.21 for the first ten, 0xff555555 by 0.27 for the second).
    // Indices 1 and 5 use hues 0.12 and 0.02, not those of 11 and 15.
    static constexpr juce::uint32 table[20] = {
        0xffa87373, 0xffa89a73, 0xff73a888, 0xff7388a8, 0xff9e73a8,
        0xffa87973, 0xff7da873, 0xff73a8a8, 0xff7d73a8, 0xffa87393,
        0xff823e3e, 0xff75823e, 0xff3e8259, 0xff3e5982, 0xff753e82,
        0xff82673e, 0xff4b823e, 0xff3e8282, 0xff4b3e82, 0xff823e67,
    };
    if (index < 0 || index >= 20)
        return juce::Colour (0xff8d8d8du);
    return juce::Colour (table[index]);
}
