/*
 * Turns a family name and style into one of the embedded faces and builds its typeface from the
 * bundled font data on first request. Code that names a family enters through KALB_font, and fonts
 * resolved by JUCE enter through the look and feel; both go through KALB_font_face_for and then
 * KALB_get_typeface. If no embedded typeface comes back, each falls back to JUCE's own lookup. The
 * typefaces stay in one static array whose slots are filled without a lock, so calls must not
 * overlap on different threads.
 */
#include "gui/KALB_FONTS.h"

#include "KALB_FontData.h"

#include <array>
#include <cstring>

namespace kalb_fonts
{
// Each name is compared byte for byte with the original file names in the font data, so a font
// file renamed there must be renamed here too.
const char* file_of (KALB_FONT_FACE face)
{
    switch (face)
    {
        case KALB_FONT_FACE::ui: return "Inter-roman.var.ttf";
        case KALB_FONT_FACE::sans: return "LiberationSans-Regular.ttf";
        case KALB_FONT_FACE::sans_bold: return "LiberationSans-Bold.ttf";
        case KALB_FONT_FACE::sans_italic: return "LiberationSans-Italic.ttf";
        case KALB_FONT_FACE::sans_bold_italic: return "LiberationSans-BoldItalic.ttf";
        case KALB_FONT_FACE::narrow: return "LiberationSansNarrow-Regular.ttf";
        case KALB_FONT_FACE::narrow_bold: return "LiberationSansNarrow-Bold.ttf";
        case KALB_FONT_FACE::serif: return "LiberationSerif-Regular.ttf";
        case KALB_FONT_FACE::serif_bold: return "LiberationSerif-Bold.ttf";
        case KALB_FONT_FACE::serif_italic: return "LiberationSerif-Italic.ttf";
        case KALB_FONT_FACE::mono: return "LiberationMono-Regular.ttf";
        case KALB_FONT_FACE::mono_bold: return "LiberationMono-Bold.ttf";
        case KALB_FONT_FACE::impact: return "DejaVuSansCondensed-Bold.ttf";
        // Listed so that the switch covers the whole enum without a default, which lets compiler
        // warnings point out a new face that has no file.
        case KALB_FONT_FACE::count: break;
    }
    return "";
}

bool name_in (const juce::String& family, std::initializer_list<const char*> names)
{
    for (auto* n : names)
        if (family.equalsIgnoreCase (n))
            return true;
    return false;
}
} // namespace kalb_fonts

// The tests run from special to general and end in the sans faces. A style without a face is
// dropped: serif in bold italic gives serif_bold, the narrow and mono families ignore italic, and
// ui and impact ignore both flags.
KALB_FONT_FACE KALB_font_face_for (const juce::String& family, bool bold, bool italic)
{
    using kalb_fonts::name_in;
    const auto f = family.trim();
    if (f.isEmpty() || f == juce::Font::getDefaultSansSerifFontName() || name_in (f, { "Inter", "Inter Variable" }))
        return KALB_FONT_FACE::ui;
    if (name_in (f, { "Impact" }))
        return KALB_FONT_FACE::impact;
    if (name_in (f, { "Arial Narrow", "Liberation Sans Narrow", "Helvetica Narrow" }))
        return bold ? KALB_FONT_FACE::narrow_bold : KALB_FONT_FACE::narrow;
    if (f == juce::Font::getDefaultSerifFontName()
        || name_in (f, { "Times", "Times New Roman", "Georgia", "Garamond", "Palatino", "Book Antiqua", "Cambria",
                         "Serif", "Liberation Serif", "Baskerville" }))
        return bold ? KALB_FONT_FACE::serif_bold : (italic ? KALB_FONT_FACE::serif_italic : KALB_FONT_FACE::serif);
    if (f == juce::Font::getDefaultMonospacedFontName()
        || name_in (f, { "Courier", "Courier New", "Consolas", "Monaco", "Menlo", "Lucida Console", "Monospace",
                         "Liberation Mono", "Andale Mono" }))
        return bold ? KALB_FONT_FACE::mono_bold : KALB_FONT_FACE::mono;
    // Tahoma, Verdana, Arial, Helvetica and every other family: the metric-compatible sans.
    if (bold)
        return italic ? KALB_FONT_FACE::sans_bold_italic : KALB_FONT_FACE::sans_bold;
    return italic ? KALB_FONT_FACE::sans_italic : KALB_FONT_FACE::sans;
}

juce::Typeface::Ptr KALB_get_typeface (KALB_FONT_FACE face)
{
    static std::array<juce::Typeface::Ptr, (size_t) KALB_FONT_FACE::count> faces;
    const auto index = (size_t) face;
    if (index >= faces.size())
        return {};
    // A failed load leaves the slot null, so the next request searches again.
    if (faces[index] == nullptr)
    {
        const char* wanted = kalb_fonts::file_of (face);
        for (int i = 0; i < KALB_FontData::namedResourceListSize; ++i)
        {
            if (std::strcmp (KALB_FontData::originalFilenames[i], wanted) != 0)
                continue;
            int size = 0;
            // The resource is fetched by its identifier, not its file name; the two lists run in
            // parallel, so index i links them.
            if (const char* data = KALB_FontData::getNamedResource (KALB_FontData::namedResourceList[i], size))
                faces[index] = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        }
    }
    return faces[index];
}

juce::Font KALB_font (const juce::String& family, const juce::String& style, float height)
{
    const bool bold = style.containsIgnoreCase ("bold");
    const bool italic = style.containsIgnoreCase ("italic") || style.containsIgnoreCase ("oblique");
    // The typeface already carries weight and slant, so only the height is applied.
    if (auto typeface = KALB_get_typeface (KALB_font_face_for (family, bold, italic)))
        return juce::Font (typeface).withHeight (height);
    return juce::Font (family, style, height);
}

KALB_LOOK_AND_FEEL::KALB_LOOK_AND_FEEL()
{
    setColourScheme (getDarkColourScheme());
}

juce::Typeface::Ptr KALB_LOOK_AND_FEEL::getTypefaceForFont (const juce::Font& font)
{
    const auto style = font.getTypefaceStyle();
    const bool bold = font.isBold() || style.containsIgnoreCase ("bold");
    const bool italic = font.isItalic() || style.containsIgnoreCase ("italic");
    // A font with no chosen family arrives under one of JUCE's placeholder names, which the map
    // compares with the default names.
    if (auto typeface = KALB_get_typeface (KALB_font_face_for (font.getTypefaceName(), bold, italic)))
        return typeface;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}
