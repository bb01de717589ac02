// The front panel's model of the engine's element list: taking a list, single-element updates,
// value texts and the tables derived from the list (short shapes, hide and show links, active
// flags, visual modulation tables, click-flash settings).

#include "gui/KALB_OPENGL_FINAL_FX.h"

#include "engine/chain/KALB_HOST_PARAM.h"
#include "modulation/KALB_SHAPE_Store.h"

#include <cmath>
#include <cstring>

namespace ffx_list
{
/// Kinds that hide and show links act on.
bool is_linkable_kind (int kind)
{
    // Both link passes ask here before they write a flag, so a link to an element of another kind
    // stays in the tables but has no effect.
    return kind == 9 || kind == 10 || kind == 11 || kind == 17 || kind == 18 || kind == 19 || kind == 23;
}

/// The label as text, read up to its terminator or its 128 bytes, whichever comes first.
juce::String label_of (const FFX_Element& e)
{
    size_t n = 0;
    // The length test comes first, so a label without a terminator is not read past its last byte.
    while (n < (size_t) FFX_Element::kTextSize && e.label[n] != 0)
        ++n;
    return juce::String::fromUTF8 (e.label, (int) n);
}

/// The digit after `tag` (0..9), or -1.
int digit_after (const juce::String& label, const juce::String& tag)
{
    const int at = label.indexOf (tag);
    if (at < 0)
        return -1;
    // When the tag ends the label, this reads the string's terminator, which is no digit, so the
    // result is -1. One digit is taken: "FLUXARC12" gives 1.
    const auto c = label[at + tag.length()];
    return c >= '0' && c <= '9' ? (int) (c - '0') : -1;
}
/// A layout that gives an element only its level's two colours (0 and 1) would draw invisible
/// needles, rings, curves and names: such colours (all four channels 0) take looks derived from the
/// two, and a knob without needle radii gets a needle.
void fill_missing_looks (FFX_Element& e)
{
    // A colour counts as missing only when all four channels are exactly 0; a black with some
    // alpha is kept.
    auto unset = [&e] (int k) { return e.colours[k][0] == 0 && e.colours[k][1] == 0 && e.colours[k][2] == 0 && e.colours[k][3] == 0; };
    auto set = [&e] (int k, const float (&c)[4]) { std::memcpy (e.colours[k], c, sizeof (c)); };
    // Both base colours are read before anything is filled in, with full alpha. When colour 1 is
    // missing it becomes the light colour below, while colour 3 still gets the grey 90 kept in
    // `dark`.
    float light[4] = { e.colours[0][0], e.colours[0][1], e.colours[0][2], 255.0f };
    float dark[4] = { e.colours[1][0], e.colours[1][1], e.colours[1][2], 255.0f };
    if (unset (0))
        light[0] = light[1] = light[2] = 200.0f;
    if (unset (1))
        dark[0] = dark[1] = dark[2] = 90.0f;
    const float white[4] = { 235.0f, 238.0f, 242.0f, 255.0f }, name[4] = { 200.0f, 206.0f, 214.0f, 230.0f };
    if (unset (1)) set (1, light);
    if (unset (3)) set (3, dark);
    if (unset (4)) set (4, e.kind >= 17 && e.kind <= 19 ? white : light);
    if (unset (5)) set (5, light);
    if (unset (6)) set (6, light);
    if (unset (7)) set (7, name);
    if (unset (8)) set (8, white);
    // Both radii must be exactly 0 for the default needle; entry 14 is then overwritten too,
    // whatever it held.
    if (e.kind >= 17 && e.kind <= 19 && e.FFX_PARAM[12] == 0.0f && e.FFX_PARAM[13] == 0.0f)
    {
        e.FFX_PARAM[12] = 0.95f;
        e.FFX_PARAM[13] = 0.35f;
        e.FFX_PARAM[14] = 0.6f;
    }
}
/// Whether the panel's drawing copy already shows the store (the segments the copy keeps, start and
/// speed).
bool short_shape_shows (const KALB_SHAPE_Short* copy, const KALB_SHAPE_Store& store)
{
    // No copy yet counts as different, which makes the caller build one.
    if (copy == nullptr || copy->start != store.start || copy->speed != store.speed)
        return false;
    size_t k = 0;
    // Walks the store and the copy side by side, with k advancing only for segments the copy
    // keeps. A store of A, a zero-length point and B matches a copy of A and B, ending with k = 2.
    for (const auto* s : store.segments)
    {
        if (s->x1 == s->x2 && s->y1 == s->y2)
            continue; // the copy leaves zero-length points out
        if (k >= copy->segments.size())
            return false;
        const auto* c = copy->segments[k++];
        if (c->x1 != s->x1 || c->y1 != s->y1 || c->xc != s->xc || c->yc != s->yc || c->x2 != s->x2 || c->y2 != s->y2)
            return false;
    }
    // Segments left over in the copy mean the store has become shorter, so the shapes differ.
    return k == copy->segments.size();
}
} // namespace ffx_list

// Makes a new element that the caller owns, field by field. The curve pointer and the parsed
// options are not taken over, so the two elements do not share the source's curve; a field added
// to the element reaches the copy only if it is added here as well.
FFX_Element* FFX_Element_copy (const FFX_Element* s)
{
    if (s == nullptr)
        return nullptr;
    auto* e = new FFX_Element();
    e->sg_level = s->sg_level;
    e->sg_index = s->sg_index;
    e->host_param_index = s->host_param_index;
    e->kind = s->kind;
    e->x = s->x, e->y = s->y, e->w = s->w, e->h = s->h;
    e->grid_x = s->grid_x, e->grid_y = s->grid_y, e->shape_count = s->shape_count;
    e->label_x = s->label_x, e->label_y = s->label_y, e->label_size = s->label_size, e->label_font = s->label_font;
    e->unit_x = s->unit_x, e->unit_y = s->unit_y, e->unit_size = s->unit_size, e->unit_font = s->unit_font;
    e->proportion = s->proportion;
    e->visible = s->visible;
    std::memcpy (e->colours, s->colours, sizeof (e->colours));
    std::memcpy (e->FFX_PARAM, s->FFX_PARAM, sizeof (e->FFX_PARAM));
    std::memcpy (e->FFX_GROUP, s->FFX_GROUP, sizeof (e->FFX_GROUP));
    e->value = s->value, e->out_value = s->out_value, e->live_value = s->live_value;
    e->default_value = s->default_value;
    e->label_code = s->label_code;
    e->lock_groups = s->lock_groups;
    e->manual_index = s->manual_index;
    e->preset_index = s->preset_index;
    std::memcpy (e->label, s->label, sizeof (e->label));
    std::memcpy (e->value_text, s->value_text, sizeof (e->value_text));
    std::memcpy (e->value_text_copy, s->value_text_copy, sizeof (e->value_text_copy));
    // Texts stay terminated even when the source's were not.
    e->label[FFX_Element::kTextSize - 1] = 0;
    e->value_text[FFX_Element::kTextSize - 1] = 0;
    e->value_text_copy[FFX_Element::kTextSize - 1] = 0;
    e->glow = s->glow;
    std::memcpy (e->trail_feed, s->trail_feed, sizeof (e->trail_feed));
    e->trail_slot = s->trail_slot;
    e->trail_active = s->trail_active;
    e->trail_strike = s->trail_strike;
    e->panel_state = s->panel_state;
    e->panel_state_flag = s->panel_state_flag;
    return e;
}

FFX_Element* KALB_OPENGL_FINAL_FX::get_element (int index) const
{
    // A null result covers both an index outside the list and an empty slot inside it, so one null
    // check is enough for callers.
    return index >= 0 && index < (int) FFX_ALL_ELEMENTS.size() ? FFX_ALL_ELEMENTS[(size_t) index] : nullptr;
}

void KALB_OPENGL_FINAL_FX::mark_element (int pos)
{
    if (get_element (pos) == nullptr)
        return;
    FFX_REDRAW[(size_t) pos] = true;
    // The element's cached picture stays inside its rectangle: only that part of the screen changes.
    repaint_element (pos);
}

// Turns the element's rectangle, stored as fractions of the panel's size, into pixels with a
// margin. On a 1000 by 500 panel, an element at 0.1, 0.2 sized 0.05 by 0.1 is 50 by 50 pixels at
// 100, 100, and the margin of 8 makes it 66 by 66 at 92, 92.
juce::Rectangle<int> KALB_OPENGL_FINAL_FX::element_repaint_area (int pos) const
{
    const auto* e = get_element (pos);
    // Coordinates that are not finite cannot be converted to whole pixels; the empty area returned
    // instead is dropped by request_frame.
    if (e == nullptr || ! std::isfinite (e->x) || ! std::isfinite (e->y) || ! std::isfinite (e->w) || ! std::isfinite (e->h))
        return {};
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto area = juce::Rectangle<float> (e->x * W, e->y * H, e->w * W, e->h * H).expanded (0.01f * H + 3.0f);
    // Clipping happens in floats and the rounding goes outward, so pixels the area covers only in
    // part are repainted too.
    return area.getIntersection (getLocalBounds().toFloat()).getSmallestIntegerContainer();
}

void KALB_OPENGL_FINAL_FX::repaint_element (int pos)
{
    // The engine's feed comes faster than the frame gate: its repaints gather until the next
    // animation frame, so the screen is drawn at most once per frame.
    request_frame (element_repaint_area (pos));
}

void KALB_OPENGL_FINAL_FX::request_frame (juce::Rectangle<int> area)
{
    area = area.getIntersection (getLocalBounds());
    // An area wholly outside the panel neither adds to the pending frame nor wakes the timer.
    if (area.isEmpty())
        return;
    frame_area.add (area);
    wake();
}

void KALB_OPENGL_FINAL_FX::mark_all_for_redraw()
{
    for (size_t i = 0; i < FFX_ALL_ELEMENTS.size(); ++i)
        FFX_REDRAW[i] = true;
    // Layer 4 is not in this list; the value text code below and the value-list menu mark it
    // themselves.
    for (int layer : { 0, 1, 2, 3, 5 })
        LAYER_DIRTY[layer] = true;
    repaint();
}

void KALB_OPENGL_FINAL_FX::clear_and_delete_FFX_ALL_ELEMENTS()
{
    // Elements are deleted under the lock that also guards a list change, because the render pass
    // may be reading them. VALUE_SHOW_TIME holds one entry per element and is emptied with them.
    const std::lock_guard<std::mutex> lock (FFX_List_lock);
    for (auto* element : FFX_ALL_ELEMENTS)
        delete element;
    FFX_ALL_ELEMENTS.clear();
    VALUE_SHOW_TIME.clear();
}

void KALB_OPENGL_FINAL_FX::delete_HIDE_SHOW_FFX_MAP()
{
    for (int i = 0; i < kSlots; ++i)
    {
        // This is where HIDE_FFX is cleared as a whole. update_HIDE_SHOW_FFX resets the show flags
        // itself but rewrites a hide flag only for elements that a link points to.
        HIDE_FFX[i] = SHOW_FFX_SET[i] = SHOW_FFX_VALUE[i] = false;
        HIDE_LINKS[(size_t) i].clear();
        SHOW_LINKS[(size_t) i].clear();
    }
}

// Replaces the drawing copy of one element's shape. The table owns the copies and the source stays
// with the caller, who must pass a valid position and a source that is not null.
void KALB_OPENGL_FINAL_FX::make_short_shape (int pos, const KALB_SHAPE_Store* source)
{
    delete FFX_SHORT_SHAPES[(size_t) pos];
    auto* copy = new KALB_SHAPE_Short();
    source->copy_to_short_remove_zero_points (copy);
    FFX_SHORT_SHAPES[(size_t) pos] = copy;
}

void KALB_OPENGL_FINAL_FX::parse_panel_options (int pos)
{
    auto& o = PANEL_OPTIONS[(size_t) pos];
    // Starting from defaults keeps tags of the element that held this position before from
    // lingering.
    o = FFX_PANEL_OPTIONS();
    const auto* e = get_element (pos);
    if (e == nullptr)
        return;
    const juce::String label = ffx_list::label_of (*e);
    const juce::String hide = ":H(";
    // Collects a number after each tag: ":H(12):H(7)" gives 12 and 7. Number reading stops at the
    // closing bracket, and a tag with no number behind it gives 0.
    for (int from = label.indexOfIgnoreCase (hide); from >= 0;
         from = label.indexOfIgnoreCase (from + hide.length(), hide))
        o.hide_numbers.push_back (label.substring (from + hide.length()).getIntValue());
    o.no_curve_draw = label.containsIgnoreCase (":NOCURVEDRAW:");
    o.show_db_visual = label.containsIgnoreCase (":SHOWDBVISU:");
    o.flux_arc = ffx_list::digit_after (label, "FLUXARC");
    // Takes whichever of the two tags is present: no source tag (-1) and a destination digit 2
    // give 2. The result is -1 only when neither has a digit.
    o.morph_menu = juce::jmax (ffx_list::digit_after (label, ":MORPHMENUSRC"),
                               ffx_list::digit_after (label, ":MORPHMENUDST"));
}

// Takes over the list on each path where it is not null, so the caller must not touch it
// afterwards. Elements are prepared one by one first, then the tables that relate elements to each
// other are built, since those need the parsed options of the whole list.
bool KALB_OPENGL_FINAL_FX::set_FFX_List_And_Rebuilt_OPENGL (FFX_Element_List* list)
{
    if (list == nullptr)
        return false;
    // An oversized list is refused before anything is touched, so the current layout stays in use.
    if (list->size() > (size_t) kMaxElements)
    {
        FFX_Element_List_free (list);
        return false;
    }
    {
        // The render pass reads the list under this lock: it never sees a half-replaced list.
        const std::lock_guard<std::mutex> lock (FFX_List_lock);
        for (auto* element : FFX_ALL_ELEMENTS)
            delete element;
        FFX_ALL_ELEMENTS.assign (list->begin(), list->end());
        VALUE_SHOW_TIME.assign (FFX_ALL_ELEMENTS.size(), 0.0f);
        // The arc elements are looked up again in the new layout.
        arc_scan_pending = true;
        std::fill (std::begin (arc_element), std::end (arc_element), -1);
    }
    // Only the container goes; its elements now belong to FFX_ALL_ELEMENTS.
    delete list;
    std::fill (FFX_REDRAW.begin(), FFX_REDRAW.end(), true);
    {
        const std::lock_guard<std::mutex> lock (background_lock);
        BACKGROUND_IMAGE = {}; // the plates follow the new layout
    }

    // A new layout: stale modulation rows of the old one must not reach unrelated elements.
    for (int i = 0; i < kSlots; ++i)
    {
        // Here -1 stands for "no link" and "no value"; start_with_morph in the menus relies on it
        // when it replaces a negative range or offset with its defaults.
        VISUAL_SRC[i] = VISUAL_DST[i] = VISUAL_MODE[i] = -1;
        for (auto& v : VISUAL_VALUES[i])
            v = -1.0f;
    }

    const int n = (int) FFX_ALL_ELEMENTS.size();
    for (int i = 0; i < n; ++i)
    {
        auto* e = FFX_ALL_ELEMENTS[(size_t) i];
        if (e == nullptr)
            continue;
        e->label[FFX_Element::kTextSize - 1] = 0; // every later search stays inside the label
        if (e->kind >= 9 && e->kind <= 23)
            ffx_list::fill_missing_looks (*e);
        // The engine parses the tags before it posts; an element that comes unparsed is parsed
        // here (an empty label has no tags to find).
        if (e->options[35] == FFX_Element::kOptionUnset && e->label[0] != 0)
            e->set_all_FFX_PROPS_FINAL_LABEL();
        if (e->label[0] != 0)
            parse_panel_options (i);
        else
            PANEL_OPTIONS[(size_t) i] = FFX_PANEL_OPTIONS();
        if ((e->kind == 9 || e->kind == 10 || e->kind == 11) && e->curve != nullptr)
            make_short_shape (i, e->curve);
        // The flash settings exist once for the panel, so when several elements carry them, the
        // last in the list decides. Entries 25 to 31 fill shape A, 32 switches shape B on, and 33
        // to 39 fill shape B.
        if (e->kind == 23 && e->FFX_PARAM[24] > 0.5f)
        {
            for (int k = 0; k < 7; ++k)
            {
                FLASH_SHAPE_A[k] = e->FFX_PARAM[25 + k];
                FLASH_SHAPE_B[k] = e->FFX_PARAM[33 + k];
            }
            FLASH_SHAPE_B_ON = e->FFX_PARAM[32] > 0.5f;
            // The range test comes before the conversion because turning a huge or non-finite
            // float into an int is undefined. Values above 255 wrap: 300 becomes 44.
            auto byte = [] (float f) -> juce::uint32
            { return std::isfinite (f) && std::abs (f) < 1.0e9f ? (juce::uint32) (int) f & 0xFFu : 0u; };
            // Packs the channels as alpha, red, green, blue with full alpha: 255, 128, 0 gives
            // 0xFFFF8000.
            FLASH_COLOUR = 0xFF000000u | (byte (e->colours[10][0]) << 16) | (byte (e->colours[10][1]) << 8)
                         | byte (e->colours[10][2]);
            FULL_REDRAW_COUNTDOWN = 17;
        }
    }

    update_ACTIVE_OR_SLAVE();
    update_VISUAL_DST_SRC();
    build_master_tables();
    // Links are positions in the list, so the old layout's must be gone before the loop below
    // collects new ones. update_HIDE_SHOW_FFX at the end then settles the active flags from the
    // new links.
    delete_HIDE_SHOW_FFX_MAP();

    for (int i = 0; i < n; ++i)
    {
        auto* e = FFX_ALL_ELEMENTS[(size_t) i];
        if (e == nullptr || e->kind != 23)
            continue;
        // Tags name a preset_index, not a position, and each element with that number is linked.
        // With ":H(12)" on element 5 and the number 12 on elements 30 and 31, HIDE_LINKS[5]
        // becomes 30, 31.
        for (int number : PANEL_OPTIONS[(size_t) i].hide_numbers)
        {
            if (number < 0)
                continue;
            for (int k = 0; k < n; ++k)
                if (auto* t = FFX_ALL_ELEMENTS[(size_t) k]; t != nullptr && t->preset_index == number)
                    HIDE_LINKS[(size_t) i].push_back (k);
        }
        const int shows = juce::jmax (0, (int) e->options[37]);
        for (int j = 0; j < shows; ++j)
        {
            const int number = e->get_SHOW_FFX_PRESET (j);
            // A negative number means no target; without this test it would match elements whose
            // own preset_index is negative.
            if (number < 0)
                continue;
            for (int k = 0; k < n; ++k)
                if (auto* t = FFX_ALL_ELEMENTS[(size_t) k]; t != nullptr && t->preset_index == number)
                    SHOW_LINKS[(size_t) i].push_back (k);
        }
    }
    update_HIDE_SHOW_FFX();
    return true;
}

// Recomputes the hide and show flags from the current values of all elements, then the active
// flags. A value above 0.5 counts as on.
void KALB_OPENGL_FINAL_FX::update_HIDE_SHOW_FFX()
{
    ++hide_show_updates;
    const int n = (int) FFX_ALL_ELEMENTS.size();
    if (n > 0)
    {
        // The show values are gathered with "or" below, so they must start from false; otherwise a
        // target would stay shown after its last source went off.
        std::fill (std::begin (SHOW_FFX_SET), std::end (SHOW_FFX_SET), false);
        std::fill (std::begin (SHOW_FFX_VALUE), std::end (SHOW_FFX_VALUE), false);
        for (int i = 0; i < n; ++i)
        {
            const auto* e = FFX_ALL_ELEMENTS[(size_t) i];
            if (e == nullptr)
                continue;
            const bool on = e->value > 0.5f;
            // Hide flags are plainly assigned: when several elements hide one target, the last of
            // them in list order decides.
            for (int t : HIDE_LINKS[(size_t) i])
                if (auto* target = get_element (t); target != nullptr && t < kSlots && ffx_list::is_linkable_kind (target->kind))
                    HIDE_FFX[t] = on;
            for (int t : SHOW_LINKS[(size_t) i])
                if (auto* target = get_element (t); target != nullptr && t < kSlots && ffx_list::is_linkable_kind (target->kind))
                {
                    // One source that is on is enough. With source 4 on and source 7 off, the
                    // target stays shown in whichever order they come.
                    if (! SHOW_FFX_VALUE[t])
                        SHOW_FFX_VALUE[t] = on;
                    // Records that the target has a show link at all, which lets
                    // update_ACTIVE_OR_SLAVE switch it off when all its sources are off.
                    SHOW_FFX_SET[t] = true;
                }
        }
    }
    update_ACTIVE_OR_SLAVE();
}

// Elements are active by default, a hide flag turns them off, and a show link overrides both. An
// element that is hidden but also shown by a source that is on ends up active.
void KALB_OPENGL_FINAL_FX::update_ACTIVE_OR_SLAVE()
{
    const int n = juce::jmin ((int) FFX_ALL_ELEMENTS.size(), (int) kSlots);
    if (n <= 0)
        return;
    bool shown[kSlots] = {};
    for (int i = 0; i < n; ++i)
    {
        if (! FFX_ACTIVE[i])
        {
            FFX_ACTIVE[i] = true;
            mark_element (i);
        }
        if (HIDE_FFX[i])
        {
            FFX_ACTIVE[i] = false;
            mark_element (i);
        }
        if (SHOW_FFX_SET[i])
        {
            shown[i] = shown[i] || SHOW_FFX_VALUE[i];
            mark_element (i);
        }
    }
    // Runs after the first pass so that the show links have the last word over the hide flags.
    for (int i = 0; i < n; ++i)
        if (SHOW_FFX_SET[i])
            FFX_ACTIVE[i] = shown[i];
}

// Fills the modulation tables for elements whose option 34 is 1. If element 12 has range option 3
// and element 9 has destination option 3, row 12 gets destination 3, mode 1 and source 9, and the
// value of element 12 lands in column 1 of rows 12 and 9.
void KALB_OPENGL_FINAL_FX::update_VISUAL_DST_SRC()
{
    const int n = (int) FFX_ALL_ELEMENTS.size();
    if (n <= 0)
        return;
    for (int i = 0; i < n && i < kSlots; ++i)
    {
        const auto* e = FFX_ALL_ELEMENTS[(size_t) i];
        if (e == nullptr || e->options[34] != 1)
            continue;
        const int dst = e->options[39], rng = e->options[40], ofs = e->options[41], shp = e->options[42];
        auto link = [&] (int number, int mode)
        {
            VISUAL_DST[i] = number;
            VISUAL_MODE[i] = mode;
            VISUAL_VALUES[i][mode] = e->out_value;
            // The search goes through the whole list, so when several elements match, the last
            // match outside the skipped ones is kept.
            for (int k = 0; k < n; ++k)
                if (auto* t = FFX_ALL_ELEMENTS[(size_t) k]; t != nullptr && t->options[39] == number)
                {
                    VISUAL_SRC[i] = k;
                    k += 2; // the two elements after a destination are its own controls
                }
        };
        // The first option that is set wins, in the order range, offset, shape, destination. An
        // element with only a destination gets no mode, so the second loop passes over it.
        if (rng >= 0)
            link (rng, 1);
        else if (ofs >= 0)
            link (ofs, 2);
        else if (shp >= 0)
            link (shp, 3);
        else if (dst >= 0)
            VISUAL_SRC[i] = dst;
    }
    // Brings each value into its destination's row as well, so that row collects range, offset and
    // shape values in columns 1, 2 and 3.
    for (int i = 0; i < n && i < kSlots; ++i)
    {
        const auto* e = FFX_ALL_ELEMENTS[(size_t) i];
        const int m = VISUAL_MODE[i];
        if (e == nullptr || VISUAL_DST[i] < 0 || m < 0 || m > 3)
            continue;
        VISUAL_VALUES[i][m] = e->out_value;
        if (VISUAL_SRC[i] >= 0 && VISUAL_SRC[i] <= 255)
            VISUAL_VALUES[VISUAL_SRC[i]][m] = e->out_value;
    }
    mark_all_for_redraw();
}

// Takes one element's state from the engine. Everything that decides about redrawing is compared
// with the old fields first, and only then are the fields overwritten, so the order of the blocks
// matters.
void KALB_OPENGL_FINAL_FX::set_FFX_UPDATE_OPENGL (int pos, int grid_x, int grid_y, int shapes, float in, float out,
                                                  float follow, bool live, KALB_SHAPE_Store* shape,
                                                  KALB_KNOB_ANIMATION* trail)
{
    // Both objects belong to this call from the start and are freed on every return, including the
    // early one.
    std::unique_ptr<KALB_SHAPE_Store> owned_shape (shape);
    std::unique_ptr<KALB_KNOB_ANIMATION> owned_trail (trail);
    auto* e = pos >= 0 && pos < kSlots ? get_element (pos) : nullptr;
    if (e == nullptr)
        return;
    // What the live pass draws from this update (animated knobs, cursors, trails) is repainted
    // where it changed; the timer wakes for the arc, which may follow this element.
    bool trail_change = false;
    if (trail != nullptr)
    {
        // The order must match trail_feed, because the comparison below is done byte by byte.
        const float feed[6] = { trail->positions[0], trail->values[0], trail->strengths[0],
                                trail->positions[1], trail->values[1], trail->strengths[1] };
        trail_change = std::memcmp (feed, e->trail_feed, sizeof (feed)) != 0 || e->trail_slot != trail->next_index
                    || e->trail_active != trail->feed_flag || e->trail_strike != trail->playing;
    }
    const bool live_change = e->value != in || e->out_value != out || e->live_value != follow || trail_change;
    if (live_change)
    {
        // This repaints the area without marking the cached picture: for these elements the live
        // pass draws what moved.
        if ((e->kind >= 17 && e->kind <= 19 && LIVE_FLAG[pos]) || e->kind == 9 || e->kind == 10)
            repaint_element (pos);
        wake();
    }

    // The engine repeats its feed while nothing moves: an element's cached picture is drawn again
    // only when what it shows changed (its shape, values or grid), not on every update.
    const bool shape_change = shape != nullptr && e->curve != nullptr
                           && ! ffx_list::short_shape_shows (FFX_SHORT_SHAPES[(size_t) pos], *shape);
    const bool picture_change = shape_change || e->value != in || e->out_value != out || e->live_value != follow
                             || grid_x != e->grid_x || grid_y != e->grid_y;
    switch (e->kind)
    {
        case 9: case 10:
            // For these kinds only a new shape makes the cached picture outdated; value changes
            // were already handled by the repaint above.
            if (shape_change)
                mark_element (pos);
            break;
        case 17: case 18: case 19:
            if (live)
            {
                // The cached picture is drawn again once, when the knob turns live. Later live
                // updates rely on the live pass instead.
                const bool was = LIVE_FLAG[pos];
                LIVE_FLAG[pos] = true;
                if (! was)
                    mark_element (pos);
            }
            else if (picture_change)
                mark_element (pos);
            break;
        case 23:
            if (picture_change)
                mark_element (pos);
            break;
        default:
            break;
    }

    if (shape_change)
    {
        // Read before the copy is replaced. -1 stands for "no earlier copy", so an element's first
        // shape leaves the curve's speed alone.
        const float old_speed = FFX_SHORT_SHAPES[(size_t) pos] != nullptr ? e->curve->speed : -1.0f;
        make_short_shape (pos, shape);
        const float new_speed = FFX_SHORT_SHAPES[(size_t) pos]->speed;
        if (old_speed != -1.0f && old_speed != new_speed)
        {
            // The curve keeps a speed from 0 to 1000: 2500 becomes 1000, and a value that is not
            // finite becomes 1.
            e->curve->speed = std::isfinite (new_speed) ? juce::jlimit (0.0f, 1000.0f, new_speed) : 1.0f;
            if (e->kind == 9 || e->kind == 10)
                mark_element (pos);
        }
    }

    if (pos == DRAG_INDEX)
    {
        // The user holds this knob: the engine's echo must not pull the needle away from the mouse.
        if (HOST_PARAMS != nullptr && e->host_param_index >= 0 && e->host_param_index < (int) HOST_PARAMS->size())
            if (auto* link = (*HOST_PARAMS)[(size_t) e->host_param_index])
            {
                // Among held knobs, only one bound to a choice parameter takes the engine's value;
                // the other two values follow the engine for any held knob with a link.
                if (link->choice)
                    e->value = in;
                e->out_value = out;
                e->live_value = follow;
            }
    }
    else if (e->kind == 23)
    {
        if (e->live_value != out)
            mark_all_for_redraw();
        update_HIDE_SHOW_FFX();
        e->value = in, e->out_value = out, e->live_value = follow;
    }
    else
        e->value = in, e->out_value = out, e->live_value = follow;

    if (grid_x != e->grid_x || grid_y != e->grid_y)
    {
        e->grid_x = grid_x;
        e->grid_y = grid_y;
        LAYER_DIRTY[1] = true;
        repaint();
    }
    e->shape_count = shapes;

    if (trail != nullptr)
    {
        // The trail record: point k is (position k, value k, strength k).
        e->trail_feed[0] = trail->positions[0];
        e->trail_feed[1] = trail->values[0];
        e->trail_feed[2] = trail->strengths[0];
        e->trail_feed[3] = trail->positions[1];
        e->trail_feed[4] = trail->values[1];
        e->trail_feed[5] = trail->strengths[1];
        e->trail_slot = trail->next_index;
        e->trail_active = trail->feed_flag;
        e->trail_strike = trail->playing;
        TRAIL_FLAG = trail->spare;
    }

    // Links act on the linkable kinds only, as in the full recomputation.
    const bool on = e->value > 0.5f;
    auto linkable = [this] (int t)
    { return t >= 0 && t < kSlots && get_element (t) != nullptr && ffx_list::is_linkable_kind (get_element (t)->kind); };
    for (int t : HIDE_LINKS[(size_t) pos])
        if (linkable (t))
        {
            HIDE_FFX[t] = on;
            update_ACTIVE_OR_SLAVE();
            FFX_REDRAW[(size_t) t] = true;
        }
    for (int t : SHOW_LINKS[(size_t) pos])
        if (linkable (t))
        {
            SHOW_FFX_VALUE[t] = on;
            SHOW_FFX_SET[t] = true;
            // The full recomputation replaces the flag just set by the "or" over all sources, so
            // another source that is still on keeps the target shown when this one goes off.
            update_HIDE_SHOW_FFX();
            FFX_REDRAW[(size_t) t] = true;
        }
}

bool KALB_OPENGL_FINAL_FX::label_starts_with_plus_or_star (const FFX_Element& e) const
{
    const juce::String label = ffx_list::label_of (e);
    return label.startsWith (juce::translate ("+")) || label.startsWith (juce::translate ("*"));
}

// Stores a value text and, for labels starting with plus, starts the timed display. With a text
// and no force it only stores; a null text skips straight to the display part.
void KALB_OPENGL_FINAL_FX::set_FFX_Label_Value (int pos, const char* text, bool force)
{
    auto* e = get_element (pos);
    if (e == nullptr)
        return;
    const juce::String label = ffx_list::label_of (*e);
    if (text != nullptr)
    {
        // 127 bytes and the terminator, cut on a whole UTF-8 character.
        std::unique_ptr<char[]> copy (COMMAND_POST_copy_text (text, FFX_Element::kTextSize));
        // An unchanged text costs no redraw, which matters when the same text is sent repeatedly.
        if (std::strcmp (copy.get(), e->value_text) != 0)
        {
            std::strcpy (e->value_text, copy.get());
            std::strcpy (e->value_text_copy, copy.get());
            if (label_starts_with_plus_or_star (*e))
            {
                LAYER_DIRTY[3] = true;
                request_frame (getLocalBounds());
                LAYER_DIRTY[4] = true;
            }
        }
        if (! force)
            return;
    }
    if (label.startsWith (juce::translate ("+")))
    {
        // value_text_copy keeps the last text. As the comparison above looks at value_text, the
        // same non-empty text sent again after this counts as new.
        e->value_text[0] = 0;
        VALUE_SHOW_TIME[(size_t) pos] = e->kind == 23 ? 3.0f : 1.0f;
        LAYER_DIRTY[3] = true;
        request_frame (getLocalBounds());
        LAYER_DIRTY[4] = true;
    }
}
