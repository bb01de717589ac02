// The properties panel's message handler: its children's messages (tool buttons, close button,
// port tabs, thumbnails, strip, pencil knobs, add button) and the few the frame and the main window
// send. Tool choices go to the frame, setting changes to the engine.

#include "gui/shape_editor/KALB_SG_EDITOR_PROPS.h"

#include "gui/KALB_GUI_SERVICES.h"
#include "gui/shape_editor/ShapeEditorPanelCommands.h"
#include "modulation/SG.h"

#include <vector>

// Each code handled in the switch returns there, so only codes without a case reach the range test
// at the end. A code that matches neither is dropped.
void KALB_SG_EDITOR_PROPS::handleCommandMessage (int code)
{
    // Both pointers must be set before the cases below read the generator's data. step_grid makes
    // the same test itself, so 5015 to 5018 go to it unchecked.
    const bool bound = SG_Current != nullptr && SG_Current->data != nullptr;
    switch (code)
    {
        case 0: Update_SHAPE_DRAW (false); return;
        case 2: Update_SHAPE_DRAW (true); return;
        case 5000: to_parent (5000); return;

        case 5006: case 5007: case 5008: case 5009: case 5010: case 5011: case 5012:
            // 5006 to 5011 map to buttons 0 to 5, so 5009 gives button 3. 5012 shares button 5
            // with 5011, but the original code is passed along, so the frame can still tell the
            // two apart.
            click_tool (code == 5012 ? 5 : code - 5006, code);
            return;

        case 5013: case 5014:
            to_parent (code);
            post_engine (kCommandGridSnap, code == 5013 ? 1 : 0);
            return;

        case 5015: case 5016: step_grid (true, code == 5016); return;
        case 5017: case 5018: step_grid (false, code == 5018); return;

        case 5019: case 5020:
            if (! bound)
                return;
            ShapeEditorPanel_set_grid_link (*this, *SG_Current, code == 5019);
            tool_buttons[8]->state = code == 5019 ? 1 : 0;
            if (code == 5019)
            {
                // Read after the link call, so the button shows the Y grid as the data holds it at
                // that point. Unlinking leaves the number alone.
                tool_buttons[9]->number = SG_Current->data->SG_GRID_Y;
                tool_buttons[9]->repaint();
            }
            return;

        case 5024: case 5025: case 5026: to_parent (code); return;
        case 5027: update_help_from_buttons(); return;

        case 5028:
            if (port_tabs[kMorphTab]->is_hover)
                show_help (TRANS ("SHAPE SELECT") + TRANS ("\n") + TRANS ("Morph (SHIFT to see points)"), 43);
            return;
        case 5029: show_help (TRANS ("ADD NEW SHAPE") + TRANS ("\n") + TRANS ("duplicate, or right-click(+alt,+shift) to init"), 42); return;
        case 5030: show_help (TRANS ("SHAPE MANAGER") + TRANS ("\n") + TRANS ("(Drag to exchange)"), 40); return;
        case 5031: show_help (TRANS ("CLOSE") + TRANS ("\n") + TRANS ("(Keyboard ESC if in pref)"), 41); return;

        case 5060: case 5061: case 5062:
            post_engine (kCommandMorphMode, code - 5060);
            return;

        case 5200:
            post_engine (kCommandPortValue, SG_PORT_MORPH, 0, port_tabs[kMorphTab]->port_value);
            return;
        case 5238:
            post_engine (kCommandPortValueUp, SG_PORT_MORPH, 0, port_tabs[kMorphTab]->port_value);
            return;

        case 5253:
            // The test of `bound` comes first, so SG_Current is not dereferenced without a
            // generator. The frame gets 5102 only if the add reports success.
            if (bound && ShapeEditorPanel_add_shape (*this, *SG_Current, get_strip_count(),
                                                     KALB_GUI_SERVICES::get().modifier_keys()))
                to_parent (5102);
            return;

        case 5259: case 5265: case 5266: case 5267: case 5274:
            // handle_strip_command dereferences SG_Current without a test of its own and relies on
            // this one.
            if (bound)
                handle_strip_command (code);
            return;

        default: break;
    }
    // The gaps are deliberate in effect: 5046, 5047, 5055 and 5056 neither flash a thumbnail nor
    // reach the frame from here.
    if ((code >= 5032 && code <= 5045) || (code >= 5048 && code <= 5054) || (code >= 5057 && code <= 5059))
        flash_thumbnails (code);
}

// The frame receives the tool code before any pencil pattern. The pencil mode is derived from the
// button, not the code, so 5011 and 5012 post the same mode.
void KALB_SG_EDITOR_PROPS::click_tool (int button, int code)
{
    clicked_tool = button;
    select_tool_button (button);
    to_parent (code);
    // The pencils with a rise and a fall hand the frame their pattern after the tool.
    if (button == 3 || button == 4)
        Update_SHAPE_DRAW (true);
    update_visible_elements();
    post_engine (kCommandPencilMode, ShapeEditorPanel_pencil_mode_of_button (button));
}

// Steps from the number the button holds, not from the generator's data, so that number must be
// current. Without a bound generator nothing changes.
void KALB_SG_EDITOR_PROPS::step_grid (bool x_axis, bool up)
{
    if (SG_Current == nullptr || SG_Current->data == nullptr)
        return;
    auto& own = *tool_buttons[x_axis ? 7 : 9];
    const int g = ShapeEditorGrid_step (own.number, up, fine_latch);
    ShapeEditorPanel_set_grid (*this, *SG_Current, x_axis, g);
    own.number = g;
    // With linked axes both buttons take the same number: if X steps to 8, Y shows 8 too.
    if (SG_Current->data->SG_GRID_XY_LINK != 0)
        tool_buttons[x_axis ? 9 : 7]->number = g;
    tool_buttons[7]->repaint();
    tool_buttons[9]->repaint();
}

void KALB_SG_EDITOR_PROPS::show_help (const juce::String& text, int level)
{
    help_panel->set_Current_Help (text, level);
}

// The first hovered button in index order wins. The frame gets 5055 only when the result changes:
// moving from button 14 to 3 turns 14 into 255 and sends it, while moving on from 3 to 4 changes
// the help text alone. With nothing hovered the help text stays as it was.
void KALB_SG_EDITOR_PROPS::update_help_from_buttons()
{
    int v = 255;
    for (int b = 0; b < kButtonCount; ++b)
        if (tool_buttons[b]->is_hover)
        {
            show_help (ShapeEditorPanel_button_help (b), b);
            v = b >= 11 && b <= 28 ? b : 255;
            break;
        }
    if (v != hovered_function)
    {
        // Stored before the message goes out, so the frame finds the new value when it handles
        // 5055.
        hovered_function = v;
        to_parent (5055);
    }
}

// The frame is told first, whether or not a thumbnail can flash. A code such as 5040 flashes the
// selected shape's thumbnail, and 5058 flashes them all.
void KALB_SG_EDITOR_PROPS::flash_thumbnails (int code)
{
    to_parent (code);
    if (code <= 5054)
    {
        const int i = get_current_shape_index();
        // The index comes from the generator, so it is checked against the slot array before use.
        if (i >= 0 && i < kSlotCount && thumbnails[i] != nullptr)
            thumbnails[i]->start_flash (0.8f);
        return;
    }
    // The whole set changes: every thumbnail flashes, softer.
    for (auto& t : thumbnails)
        if (t != nullptr)
            t->start_flash (0.5f);
}

void KALB_SG_EDITOR_PROPS::handle_strip_command (int code)
{
    const int t = get_strip_count();
    switch (code)
    {
        case 5259:
        {
            // Every mark is read and cleared, so that none stays behind for a later press.
            std::vector<bool> marks;
            // A missing thumbnail still adds a false, which keeps each mark at its shape's index:
            // with three shapes and only the second marked, the list is false, true, false.
            for (int l = 0; l < t && l < kSlotCount; ++l)
            {
                auto* thumb = thumbnails[l].get();
                marks.push_back (thumb != nullptr && thumb->delete_mark);
                if (thumb != nullptr)
                    thumb->delete_mark = false;
            }
            ShapeEditorPanel_delete_marked (*this, *SG_Current, marks, true);
            break;
        }
        case 5265:
        {
            // The smaller of the two counts keeps the copy inside last_order. An order of fewer
            // than two entries has nothing to exchange and is ignored.
            const int count = std::min (thumb_strip->last_order_count, (int) thumb_strip->last_order.size());
            if (count >= 2)
                ShapeEditorPanel_reorder (*this, *SG_Current,
                                          std::vector<int> (thumb_strip->last_order.begin(),
                                                            thumb_strip->last_order.begin() + count));
            break;
        }
        case 5266:
            ShapeEditorPanel_select (*this, *SG_Current, thumb_strip->clicked_index, t);
            break;
        case 5267:
        {
            // The callback may run after the panel is gone. It then yields null, and otherwise the
            // generator bound at that moment, which may differ from the one the menu was opened
            // for.
            const juce::Component::SafePointer<KALB_SG_EDITOR_PROPS> self (this);
            ShapeEditorPanel_delete_menu (*this, *this, *SG_Current, thumb_strip->clicked_index, t,
                                          [self]() -> const SG* { return self != nullptr ? self->SG_Current : nullptr; });
            break;
        }
        case 5274:
            // All slots are scanned because the message does not say which thumbnail changed. Each
            // flagged one posts its own rate.
            for (int l = 0; l < kSlotCount; ++l)
                if (auto* thumb = thumbnails[l].get(); thumb != nullptr && thumb->speed_changed)
                {
                    // Cleared as the change is taken up, so a later 5274 does not post the same
                    // change again.
                    thumb->speed_changed = false;
                    // The rate editor's value takes precedence where one exists; otherwise the
                    // thumbnail's own speed is used.
                    const float rate = thumb->rate_editor != nullptr ? thumb->rate_editor->speed : thumb->speed;
                    ShapeEditorPanel_post_rate (*this, *SG_Current, l, rate);
                }
            break;
        default: break;
    }
}
