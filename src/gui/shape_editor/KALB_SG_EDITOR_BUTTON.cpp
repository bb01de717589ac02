/*
 * Draws the tool buttons and turns mouse presses into codes for the parent. The fixed kind drives
 * everything: a table gives title, icon column and text, get_press_code gives the code, and the
 * mouse handlers step the state that paint reads. A press picks its code from the state before the
 * step, so the order in mouseDown matters. Painting goes from body to text to sheet icon, then to
 * the faces drawn by hand for the kinds that have no icon column.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_BUTTON.h"

#include "gui/KALB_FONTS.h"
#include "gui/KALB_GUI_SERVICES.h"
#include "gui/shape_editor/KALB_SG_EDITOR_ICONS.h"

namespace sg_editor_button
{
// One row per kind, with the kind as the index, so the order of the rows must match the kind
// numbers used in the switches and range checks below.
struct KindRow
{
    const char* title;
    int icon;
    const char* text; ///< the face's text, or null
};

// Per kind: hover-help title, icon sheet column (-1 none) and face text.
constexpr KindRow kinds[KALB_SG_EDITOR_BUTTON::kKindCount] = {
    { "POINT EDITOR", 3, "Points" },
    { "LINE PENCIL", 1, nullptr },
    { "STEP PENCIL", 2, nullptr },
    { "DECAY PENCIL", -1, nullptr },
    { "ATTACK PENCIL", -1, nullptr },
    { "SELECT - BLOCK EDITOR", 11, "Select\n& Rate" },
    { "SNAP TO GRID", 7, "" },
    { "SNAP GRID X", 5, nullptr },
    { "X & Y GRID LINK", 4, nullptr },
    { "SNAP GRID Y", 6, nullptr },
    { "MORPH MODE", -1, nullptr },
    { "RANDOM RE-ORDER", -1, nullptr },
    { "RANDOM CURVE", -1, nullptr },
    { "RANDOM SEQUENCE", -1, nullptr },
    { "RANDOMIZE", -1, nullptr },
    { "SMOOTH", 19, nullptr },
    { "NORMALIZE", 18, nullptr },
    { "DOUBLE", 12, nullptr },
    { "MIRROR", 13, nullptr },
    { "SIMPLIFY / ALT=ALL", -1, nullptr },
    { "OPTIMIZE MORPHS", -1, nullptr },
    { "ROLL POINTS LEFT", 8, nullptr },
    { "ROLL POINTS RIGHT", 9, nullptr },
    { "FLIP VERTICAL", 10, nullptr },
    { "FLIP HORIZONTAL", 11, nullptr },
    { "COPY", 14, nullptr },
    { "PASTE", 15, nullptr },
    { "LOAD MORPH", 16, "Load" },
    { "SAVE MORPH", 17, "Save" },
    { "UNDO", 20, "Undo" },
    { "REDO", 21, "Redo" },
};

// The plain press code of the momentary kinds 11..30.
constexpr int momentary_codes[20] = { 5049, 5050, 5051, 5052, 5032, 5035, 5033, 5036, 5042, 5058,
                                      5053, 5054, 5038, 5037, 5039, 5040, 5043, 5057, 5045, 5048 };

const juce::Colour normal_fill (0xff16191b), pressed_fill (0xffc1c0cc), handle_yellow (0xffffd200),
    simplify_yellow (0xffffd900);

// The kinds with a circular body; 27..30 carry a text beside their icon and keep the rectangle.
bool is_round (int kind) { return kind >= 11 && kind <= 26; }
bool is_undo_redo (int kind) { return kind == 29 || kind == 30; }
} // namespace sg_editor_button

// k must be 0..30: the static lookups check their range, but paint_text reads the table with kind
// directly.
KALB_SG_EDITOR_BUTTON::KALB_SG_EDITOR_BUTTON (int k)
    : kind (k), icon_index (get_icon_index (k))
{
}

KALB_SG_EDITOR_BUTTON::~KALB_SG_EDITOR_BUTTON() = default;

juce::String KALB_SG_EDITOR_BUTTON::get_title (int k)
{
    if (k < 0 || k >= kKindCount)
        return {};
    return sg_editor_button::kinds[k].title;
}

int KALB_SG_EDITOR_BUTTON::get_icon_index (int k)
{
    if (k < 0 || k >= kKindCount)
        return -1;
    return sg_editor_button::kinds[k].icon;
}

// from_state is the state before the press, so a toggle at 0 posts its first code and at 1 its
// second. Kind 10 posts 5061 from 0, 5062 from 1 and 5060 from 2, which is 5060 plus the state it
// is about to enter. The result is -1 for a kind outside the table.
int KALB_SG_EDITOR_BUTTON::get_press_code (int k, int from_state, const juce::ModifierKeys& mods)
{
    const bool right = mods.isRightButtonDown();
    switch (k)
    {
        case 0: case 1: case 2: case 3: case 4: case 5: return 5006 + k;
        case 6: return from_state == 0 ? 5013 : 5014;
        case 7: return right ? 5016 : 5015;
        case 8: return from_state == 0 ? 5019 : 5020;
        case 9: return right ? 5018 : 5017;
        case 10: return from_state == 0 ? 5061 : (from_state == 1 ? 5062 : 5060);
        case 17: return right ? 5034 : 5033;
        // Shift is tested first, so Shift and Alt together give 5041.
        case 19: return mods.isShiftDown() ? 5041 : (mods.isAltDown() ? 5059 : 5042);
        default: break;
    }
    // Kinds 17 and 19 have returned above; their table entries only hold the place so that k - 11
    // stays the right index for the kinds after them.
    if (k >= 11 && k < kKindCount)
        return sg_editor_button::momentary_codes[k - 11];
    return -1;
}

void KALB_SG_EDITOR_BUTTON::mouseEnter (const juce::MouseEvent&)
{
    if (kind >= 11 && kind <= 24)
        KALB_post_to_parent (*this, 5024);
    else if (kind == 25 || kind == 26)
        KALB_post_to_parent (*this, 5025);
    KALB_post_to_parent (*this, 5027);
    is_hover = true;
    repaint();
}

void KALB_SG_EDITOR_BUTTON::mouseExit (const juce::MouseEvent&)
{
    // Sent for every kind, also for those whose entering posted neither 5024 nor 5025.
    KALB_post_to_parent (*this, 5026);
    KALB_post_to_parent (*this, 5027);
    is_hover = false;
    repaint();
}

void KALB_SG_EDITOR_BUTTON::mouseDown (const juce::MouseEvent& e)
{
    // Must come before the state changes below, or the toggles and the morph mode would post the
    // code of the following step.
    const int code = get_press_code (kind, state, e.mods);
    if (code >= 0)
        KALB_post_to_parent (*this, code);
    // Kinds 6 and 8 flip between 0 and 1, and kind 10 runs 0, 1, 2, 0. The rest go to 1: mouseUp
    // clears that for 7, 9 and 11 upwards, while a tool of kinds 0..5 stays at 1 until its owner
    // resets state.
    if (kind == 6 || kind == 8)
        state = state == 0 ? 1 : 0;
    else if (kind == 10)
        state = state == 0 ? 1 : (state == 1 ? 2 : 0);
    else
        state = 1;
    repaint();
}

void KALB_SG_EDITOR_BUTTON::mouseUp (const juce::MouseEvent&)
{
    // The tool group, the toggles and the morph mode keep their look; the others spring back.
    if (kind == 7 || kind == 9 || kind >= 11)
    {
        state = 0;
        repaint();
    }
}

void KALB_SG_EDITOR_BUTTON::paint (juce::Graphics& g)
{
    using namespace sg_editor_button;
    const float W = (float) getWidth(), H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f || state < 0)
        return;
    const bool pressed = state != 0;
    g.setFont (KALB_font ("Tahoma", "Regular", juce::jlimit (0.1f, 10000.0f, 0.34f * H)));
    // The margin is 5% of the height on all four sides. For W = 100 and H = 40, m is 2 and the
    // body is 96 by 36; the other measures in the body, text and icon code build on these values.
    const float m = 0.05f * H, w = juce::jmax (0.0f, W - 2.0f * m), h = juce::jmax (0.0f, H - 2.0f * m);

    juce::Colour fill = normal_fill, outline = is_hover ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0x70);
    if (pressed)
        fill = outline = pressed_fill;
    // Comes after the general pressed colours because it replaces them for this kind alone.
    if (pressed && kind == 5)
        fill = outline = level_colour.brighter (1.7f);
    const juce::Colour text_colour = pressed ? juce::Colours::black : juce::Colours::white;

    // Body.
    if (is_round (kind))
    {
        // The radius comes from the height only, so a wide button shows a circle in its middle
        // instead of an ellipse. H = 40 gives r = 18, with the inner ring at 15.3.
        const float cx = m + 0.5f * w, cy = m + 0.5f * h, r = 0.5f * h;
        g.setColour (fill);
        g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        g.setColour (outline);
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.0f);
        const float r2 = 0.85f * r;
        g.drawEllipse (cx - r2, cy - r2, 2.0f * r2, 2.0f * r2, 1.0f);
    }
    else if (kind == 10)
    {
        g.setColour (fill);
        // The corner size of 0.48 * H exceeds half the body height, 0.45 * H, so both ends come
        // out fully round.
        g.fillRoundedRectangle (m, m, w, h, 0.48f * H);
        g.setColour (outline);
        g.drawRoundedRectangle (m, m, w, h, 0.48f * H, 1.0f);
    }
    else
    {
        g.setColour (fill);
        g.fillRect (m, m, w, h);
        g.setColour (outline);
        g.drawRect (m, m, w, h, 1.0f);
    }

    paint_text (g, m, w, h, text_colour);

    if (icon_index >= 0)
    {
        const auto& sheet = KALB_get_alltools_png();
        // The sheet has 64-pixel cells with the pressed look in row 0 and the normal look in row
        // 1. Column 5 in the normal state is read from x = 320, y = 64.
        const int row = pressed ? 0 : 1;
        const float left = m + (is_undo_redo (kind) ? 0.116f : 0.24f) * h;
        // Rounding to whole pixels keeps the icon on the pixel grid; for H = 40 and kind 5 the
        // square is 24 wide at (11, 8).
        const auto square = juce::Rectangle<float> (left, m + 0.16f * h, 0.68f * h, 0.68f * h).toNearestInt();
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        // Images are drawn with the opacity of the current colour, and the outline set above may
        // be partly transparent, so the opacity is put back to full here.
        g.setOpacity (1.0f);
        g.drawImage (sheet, square.getX(), square.getY(), square.getWidth(), square.getHeight(),
                     icon_index * 64, row * 64, 64, 64);
        if (kind == 5)
        {
            g.setColour (text_colour);
            g.drawRect (square.toFloat(), 1.0f);
        }
    }

    // Paints on top of the body and needs its fill colour, to blank out the inside of a handle.
    paint_drawn_face (g, pressed, fill);
}

// Picks the text by kind: the count for 7 and 9, a word for the state of kind 10, otherwise the
// table's text. Both a null and an empty table text end in the early return, so such a button
// shows no text.
void KALB_SG_EDITOR_BUTTON::paint_text (juce::Graphics& g, float m, float w, float h, juce::Colour colour)
{
    juce::String text;
    if (kind == 7 || kind == 9)
        text = juce::String (number);
    else if (kind == 10)
        text = state == 1 ? "SMOOTH" : (state == 2 ? "LINEAR" : "OFF");
    else if (const char* t = sg_editor_button::kinds[kind].text)
        text = t;
    if (text.isEmpty())
        return;
    text = juce::translate (text);
    g.setColour (colour);

    // Leaves room for the icon on the left. With m = 2, w = 96 and h = 36 the box runs from 28.28
    // to 88.28; undo and redo start further left and end closer to the right edge, to match their
    // icon's smaller offset.
    float x = m + 0.73f * h, width = w - h;
    auto justification = juce::Justification::centredRight;
    if (sg_editor_button::is_undo_redo (kind))
        x = m + 0.59f * h, width = w - 0.72f * h;
    else if (kind == 10)
        x = m + 0.6f * h, width = w - h, justification = juce::Justification::centred;
    // The edges are rounded, not the width, so the box stays within a pixel of the measured one. A
    // body narrower than it is high gives a negative width, which is clamped to 0.
    const int left = juce::roundToInt (x), top = juce::roundToInt (m);
    const int right = juce::roundToInt (x + width), bottom = juce::roundToInt (m + h);
    const juce::Rectangle<int> box (left, top, juce::jmax (0, right - left), juce::jmax (0, bottom - top));
    // This kind's text holds a line break and needs two lines; drawText sets a single line.
    if (kind == 5)
        g.drawFittedText (text, box, justification, 2);
    else
        g.drawText (text, box, justification, true);
}

// Covers exactly the kinds whose icon column is -1: 3, 4, 10 to 14, 19 and 20. A new kind without
// an icon needs a branch here, or it shows no symbol. Sizes are taken from the full component, not
// from the body inside the margin.
void KALB_SG_EDITOR_BUTTON::paint_drawn_face (juce::Graphics& g, bool pressed, juce::Colour fill)
{
    using namespace sg_editor_button;
    const float W = (float) getWidth(), H = (float) getHeight();
    if (kind == 3 || kind == 4)
    {
        juce::Path ramp;
        ramp.startNewSubPath (0.28f * W, 0.7f * H);
        // Kind 3 rises straight up on the left and slopes down; kind 4 slopes up and drops on the
        // right. Both slopes pass through the centre of the button, where the handle sits.
        ramp.lineTo (kind == 3 ? 0.28f * W : 0.72f * W, 0.3f * H);
        ramp.lineTo (0.72f * W, 0.7f * H);
        g.setColour (pressed ? juce::Colour (0xff555555) : juce::Colours::lightgrey);
        g.strokePath (ramp, juce::PathStrokeType (0.046f * H));
        const float r = 0.0704f * W;
        // Filled with the body colour first, so the slope does not show through the ring.
        g.setColour (fill);
        g.fillEllipse (0.5f * W - r, 0.5f * H - r, 2.0f * r, 2.0f * r);
        g.setColour (pressed ? juce::Colour (0xff555555) : handle_yellow);
        g.drawEllipse (0.5f * W - r, 0.5f * H - r, 2.0f * r, 2.0f * r, 0.0322f * H);
    }
    else if (kind == 10)
    {
        // Two discs, one above the other, left of the state's word: solid in states 1 and 2, thin
        // rings when off.
        const float d = 0.24f * H;
        for (float cy : { 0.36f * H, 0.66f * H })
        {
            const juce::Rectangle<float> disc (0.22f * W - 0.5f * d, cy - 0.5f * d, d, d);
            if (pressed)
            {
                g.setColour (juce::Colour (0xff808080));
                g.fillEllipse (disc);
            }
            else
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
                g.drawEllipse (disc, 0.03f * H);
            }
        }
    }
    else if (kind >= 11 && kind <= 14)
    {
        const float side = 0.5f * H, cx = 0.5f * W, cy = 0.5f * H;
        juce::Colour die = highlighted ? handle_yellow.withAlpha ((juce::uint8) 0xe0) : juce::Colours::white.withAlpha ((juce::uint8) 0xe0);
        juce::Colour pip = normal_fill;
        // The pressed colours replace the highlight, so a highlighted die shows its yellow only
        // while it is not pressed.
        if (pressed)
            die = juce::Colours::black.withAlpha ((juce::uint8) 0xc7), pip = pressed_fill;
        g.setColour (die);
        g.fillRoundedRectangle (cx - 0.5f * side, cy - 0.5f * side, side, side, 0.095f * H);
        // Pip positions are offsets from the die's centre; for H = 40 they are 4 across and 4.7
        // down, inside a die that reaches 10 each way. Kinds 11, 12, 13 and 14 show 1, 2, 4 and 6
        // pips.
        const float dx = 0.1f * H, dy = 0.1175f * H, d = 0.086f * H;
        std::vector<juce::Point<float>> pips;
        if (kind == 11)
            pips = { { 0.0f, 0.0f } };
        else if (kind == 12)
            pips = { { -dx, -dy }, { dx, dy } };
        else if (kind == 13)
            pips = { { -dx, -dy }, { dx, -dy }, { -dx, dy }, { dx, dy } };
        else
            pips = { { -dx, -dy }, { -dx, 0.0f }, { -dx, dy }, { dx, -dy }, { dx, 0.0f }, { dx, dy } };
        g.setColour (pip);
        for (auto p : pips)
            g.fillEllipse (cx + p.x - 0.5f * d, cy + p.y - 0.5f * d, d, d);
    }
    else if (kind == 19)
    {
        // The offsets count from the centre and the ys from the top, both as fractions of H. The
        // upright lines and the curve share the offsets, so each dot lands on a line: for W = H =
        // 40 the first is at (11.32, 13.8).
        const float offsets[5] = { -0.217f, -0.1085f, 0.0f, 0.1085f, 0.217f };
        const float ys[5] = { 0.345f, 0.531f, 0.407f, 0.562f, 0.593f };
        g.setColour (pressed ? juce::Colours::black.withAlpha ((juce::uint8) 0x94) : juce::Colours::white.withAlpha ((juce::uint8) 0x94));
        for (float o : offsets)
            g.drawLine (0.5f * W + o * H, 0.252f * H, 0.5f * W + o * H, 0.748f * H, 1.2f);
        juce::Path line;
        for (int i = 0; i < 5; ++i)
        {
            const juce::Point<float> p (0.5f * W + offsets[i] * H, ys[i] * H);
            i == 0 ? line.startNewSubPath (p) : line.lineTo (p);
        }
        // This colour also fills the dots in the loop below.
        g.setColour (pressed ? juce::Colours::black.withAlpha ((juce::uint8) 0x94) : simplify_yellow);
        g.strokePath (line, juce::PathStrokeType (1.2f));
        const float d = 0.086f * H;
        for (int i = 0; i < 5; ++i)
            g.fillEllipse (0.5f * W + offsets[i] * H - 0.5f * d, ys[i] * H - 0.5f * d, d, d);
    }
    else if (kind == 20)
    {
        g.setColour (pressed ? juce::Colours::black.withAlpha ((juce::uint8) 0x94) : handle_yellow);
        const float d = 0.086f * H;
        // The same three-point line is drawn twice, the second 0.2 * H lower, which is 8 pixels
        // for H = 40.
        for (float shift : { 0.0f, 0.2f * H })
        {
            const juce::Point<float> pts[3] = { { 0.5f * W - 0.217f * H, 0.315f * H + shift },
                                                { 0.5f * W, 0.451f * H + shift },
                                                { 0.5f * W + 0.217f * H, 0.451f * H + shift } };
            juce::Path line;
            line.startNewSubPath (pts[0]);
            line.lineTo (pts[1]);
            line.lineTo (pts[2]);
            g.strokePath (line, juce::PathStrokeType (1.2f));
            for (auto p : pts)
                g.fillEllipse (p.x - 0.5f * d, p.y - 0.5f * d, d, d);
        }
    }
}
