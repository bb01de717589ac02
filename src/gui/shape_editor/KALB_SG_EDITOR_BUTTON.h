#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/// One of the properties panel's 31 tool buttons. The kind (0..30, fixed) selects its face, body,
/// the code it posts to its parent on a press and its state rule:
///   0..5 tool group (5006..5011; the parent keeps one of them chosen), 6 and 8 toggles
///   (5013/5014, 5019/5020), 7 and 9 the grid counts (5015/5016, 5017/5018 with the right button),
///   10 the morph-mode cycle (5061, 5062, 5060), 11..30 momentary functions.
/// Entering posts 5024 (kinds 11..24) or 5025 (25, 26), then 5027; leaving posts 5026, then 5027.
class KALB_SG_EDITOR_BUTTON : public juce::Component
{
public:
    static constexpr int kKindCount = 31;

    explicit KALB_SG_EDITOR_BUTTON (int kind);
    ~KALB_SG_EDITOR_BUTTON() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    /// The hover-help title of a kind ("POINT EDITOR" ...); empty outside 0..30.
    static juce::String get_title (int kind);
    /// The sheet column a kind draws, or -1.
    static int get_icon_index (int kind);
    /// The code a press posts from `state` with the given mouse buttons and modifiers.
    static int get_press_code (int kind, int state, const juce::ModifierKeys& mods);

    const int kind;
    int state = 0;              ///< 0 normal look; 1 or 2 pressed look (2 only kind 10); negative: nothing drawn
    int number = 16;            ///< the count kinds 7 and 9 show
    bool is_hover = false;
    bool highlighted = false;   ///< kinds 11..14: the die is drawn in yellow-orange
    const int icon_index;
    juce::Colour level_colour { juce::Colours::transparentBlack }; ///< kind 5's pressed fill (brightened)

private:
    void paint_text (juce::Graphics& g, float m, float w, float h, juce::Colour colour);
    void paint_drawn_face (juce::Graphics& g, bool pressed, juce::Colour fill);
};
