#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// The faces embedded in the plug-in. Every family name the editor asks for maps onto one of them, so
/// that the drawing does not depend on the fonts of the machine.
enum class KALB_FONT_FACE
{
    ui,            ///< Inter (variable font, default instance): the UI font
    sans,          ///< Liberation Sans: Tahoma, Verdana, Arial, Helvetica and other sans families
    sans_bold,
    sans_italic,
    sans_bold_italic,
    narrow,        ///< Liberation Sans Narrow: Arial Narrow
    narrow_bold,
    serif,         ///< Liberation Serif: Times and other serif families
    serif_bold,
    serif_italic,
    mono,          ///< Liberation Mono: Courier and other monospaced families
    mono_bold,
    impact,        ///< DejaVu Sans Condensed Bold: Impact
    count
};

/// The face a family name and style map to.
KALB_FONT_FACE KALB_font_face_for (const juce::String& family, bool bold, bool italic);
/// The embedded typeface of a face (made once, kept for the process).
juce::Typeface::Ptr KALB_get_typeface (KALB_FONT_FACE face);
/// A font of a family and style ("Regular", "Bold", "Italic", "Bold Italic") drawn with the mapped face.
juce::Font KALB_font (const juce::String& family, const juce::String& style, float height);

/// The editor's look and feel: every font it draws resolves through the font map.
class KALB_LOOK_AND_FEEL : public juce::LookAndFeel_V4
{
public:
    KALB_LOOK_AND_FEEL();
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};
