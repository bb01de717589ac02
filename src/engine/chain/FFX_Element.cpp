// The front-panel element: its fill from a master-list node and the option tags of its label.

#include "engine/chain/FFX_Element.h"
#include "engine/chain/KALB_HOST_PARAM.h"

#include "engine/chain/FFX_Element_Options.h"
#include "engine/slot/FX_Layout.h"
#include "labels/KALB_Labels.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

#include <juce_core/juce_core.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
/// The label as text; never reads past the field, even without a terminator or with a character
/// cut at its end (the terminated copy stops the decoder there).
juce::String label_text (const char* label)
{
    char terminated[FFX_Element::kTextSize + 1];
    const size_t length = strnlen (label, FFX_Element::kTextSize);
    std::memcpy (terminated, label, length);
    terminated[length] = '\0';
    return juce::String (juce::CharPointer_UTF8 (terminated));
}

/// A tag after the translation lookup.
juce::String translated (const char* tag)
{
    return juce::translate (juce::String (tag));
}

/// atoi of the text: leading blanks, a sign and digits; 0 when it does not begin with a number.
/// Numbers beyond the 32-bit range stop at its ends instead of wrapping.
int32_t read_number (const juce::String& text)
{
    const long value = std::strtol (text.toRawUTF8(), nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return (int32_t) value;
}

/// The text before the first ":" (all of it when there is none).
juce::String first_field (const juce::String& label) { return label.upToFirstOccurrenceOf (":", false, false); }

/// The text up to and including the first ":".
juce::String first_field_with_colon (const juce::String& label)
{
    return label.upToFirstOccurrenceOf (":", true, false);
}

/// The text after the first ":" (empty when there is none).
juce::String rest_of (const juce::String& label)
{
    const int colon = label.indexOfChar (':');
    return colon < 0 ? juce::String() : label.substring (colon + 1);
}

/// The label and the three parts of it that the tags are searched in.
struct LabelParts
{
    explicit LabelParts (const juce::String& text)
        : whole (text), first (first_field (text)), firstWithColon (first_field_with_colon (text)),
          rest (rest_of (text))
    {
    }
    juce::String whole, first, firstWithColon, rest;
};

bool is_present (const LabelParts& label, const juce::String& tag, FFX_TAG_WHERE where)
{
    switch (where)
    {
        case FFX_TAG_WHERE::Anywhere: return label.whole.containsIgnoreCase (tag);
        case FFX_TAG_WHERE::AnywhereExact: return label.whole.contains (tag);
        case FFX_TAG_WHERE::StartsExact: return label.whole.startsWith (tag);
        case FFX_TAG_WHERE::FirstField: return label.first.containsIgnoreCase (tag);
        case FFX_TAG_WHERE::FirstFieldWithColon: return label.firstWithColon.containsIgnoreCase (tag);
        case FFX_TAG_WHERE::Rest: return label.rest.containsIgnoreCase (tag);
    }
    return false;
}

/// The number after the first `tag` in `text`, read up to the next ")" (the whole rest without one).
int32_t number_after (const juce::String& text, int tagStart, const juce::String& tag)
{
    return read_number (text.substring (tagStart + tag.length()).upToFirstOccurrenceOf (")", false, false));
}

/// Occurrences of `tag`, counted by cutting the label before its last occurrence until none is left.
int count_of (const juce::String& label, const juce::String& tag)
{
    if (tag.isEmpty())
        return 0;
    int count = 0;
    juce::String text = label;
    for (int at = text.lastIndexOfIgnoreCase (tag); at >= 0; at = text.lastIndexOfIgnoreCase (tag))
    {
        ++count;
        text = text.substring (0, at);
    }
    return count;
}

/// The number of occurrence j (from 0) of `tag`, or -1 when there are fewer occurrences.
int32_t hide_number (const juce::String& label, const juce::String& tag, int j)
{
    juce::String text = label;
    for (int cut = 0; cut < j; ++cut)
    {
        const int at = text.indexOfIgnoreCase (tag);
        if (at < 0)
            break;
        text = text.substring (at + tag.length());
    }
    const int at = text.indexOfIgnoreCase (tag);
    return at < 0 ? -1 : number_after (text, at, tag);
}

/// n - 1 for tag followed by n and ":" in the rest; -1 when n < 1 or the word is absent.
int32_t visual_index (const juce::String& rest, const juce::String& tag)
{
    const int at = rest.indexOfIgnoreCase (tag);
    if (at < 0)
        return -1;
    const int32_t n = read_number (rest.substring (at + tag.length()).upToFirstOccurrenceOf (":", false, false));
    return n < 1 ? -1 : n - 1;
}

/// Copies a 128-byte text field, cut to 127 bytes of whole characters when it has no terminator.
void copy_text_field (char* destination, const char* source)
{
    size_t length = strnlen (source, FFX_Element::kTextSize);
    if (length >= (size_t) FFX_Element::kTextSize)
    {
        length = FFX_Element::kTextSize - 1;
        while (length > 0 && ((unsigned char) source[length] & 0xC0) == 0x80)
            --length;
    }
    std::memcpy (destination, source, length);
    destination[length] = '\0';
}
} // namespace

FFX_Element::FFX_Element()
{
    for (auto& option : options)
        option = kOptionUnset;
}

FFX_Element::~FFX_Element()
{
    delete curve;
}

void FFX_Element::set_all_FFX_PROPS_FINAL_LABEL()
{
    const juce::String text = label_text (label);
    const LabelParts parts (text);

    for (int k = 0; k < kOptions; ++k)
    {
        if (k < FFX_FIRST_OPTIONS_ONLY_WHEN_UNSET && options[k] != kOptionUnset)
            continue;

        const FFX_TAG_ROW& row = FFX_TAG_ROWS[k];
        const juce::String tag = row.tag != nullptr ? translated (row.tag) : juce::String();
        int32_t& option = options[k];

        switch (row.rule)
        {
            case FFX_TAG_RULE::Unset:
                option = kOptionUnset;
                break;
            case FFX_TAG_RULE::Zero:
                option = 0;
                break;
            case FFX_TAG_RULE::YesNo:
            {
                bool present = is_present (parts, tag, row.where);
                if (! present && row.alternative != nullptr)
                    present = is_present (parts, translated (row.alternative), row.where);
                option = present ? 1 : 0;
                break;
            }
            case FFX_TAG_RULE::NoWhenPresent:
                option = is_present (parts, tag, row.where) ? 0 : 1;
                break;
            case FFX_TAG_RULE::OneOrUnset:
                option = is_present (parts, tag, row.where) ? 1 : kOptionUnset;
                break;
            case FFX_TAG_RULE::WavetableDigit:
            {
                option = -1;
                const juce::String colon = translated (":");
                for (int d = 0; d <= 7; ++d)
                {
                    if (is_present (parts, tag + juce::String (d) + colon, row.where))
                    {
                        option = d;
                        break;
                    }
                }
                break;
            }
            case FFX_TAG_RULE::NumberAfterTag:
            {
                const int at = text.indexOfIgnoreCase (tag);
                option = at < 0 ? 0 : number_after (text, at, tag);
                break;
            }
            case FFX_TAG_RULE::CountOfTag:
                option = count_of (text, tag);
                break;
            case FFX_TAG_RULE::LastHideNumber:
            {
                const int count = count_of (text, tag);
                for (int j = 0; j < count; ++j)
                    option = hide_number (text, tag, j);
                break;
            }
            case FFX_TAG_RULE::LastShowNumber:
            {
                const int count = count_of (text, tag);
                for (int j = 0; j < count; ++j)
                    option = get_SHOW_FFX_PRESET (j);
                break;
            }
            case FFX_TAG_RULE::VisualIndex:
                option = visual_index (parts.rest, tag);
                break;
        }
    }
}

int FFX_Element::get_SHOW_FFX_PRESET (int k) const
{
    const juce::String tag = translated (":S(");
    if (tag.isEmpty())
        return -1;
    juce::String text = label_text (label);
    for (;;)
    {
        const int at = text.indexOfIgnoreCase (tag);
        if (at < 0)
            return -1;
        if (k == 0)
            return number_after (text, at, tag);
        text = text.substring (at + tag.length());
        --k;
    }
}

int32_t FFX_Element::element_type_for (int32_t showsAs, int32_t mode)
{
    switch (showsAs)
    {
        case 7: return FFX_TYPE_BACK;
        case 8: return FFX_TYPE_FRONT;
        case 9: return FFX_TYPE_PLAQUE_1;
        case 10: return FFX_TYPE_PLAQUE_2;
        case 12: return FFX_TYPE_SUPERFORM_1;
        case 13: return FFX_TYPE_SUPERFORM_1 + 1;
        case 14: return FFX_TYPE_SUPERFORM_1 + 2;
        case 16: return FFX_TYPE_SUPERFORM_1 + 3;
        case 17: return FFX_TYPE_SUPERFORM_1 + 4;
        case 0: case 1: case 6: return FFX_TYPE_KNOB;
        case 2: case 3: return FFX_TYPE_SWITCH;
        case 4: return FFX_TYPE_CURVE;
        case 5:
            if (mode == 0 || mode == 4)
                return FFX_TYPE_CURVE;
            return mode == 1 ? FFX_TYPE_MORPH_CURVE : FFX_TYPE_SHAPE_OTHER;
        case 11: case 15: return FFX_TYPE_TOP;
        default: return FFX_TYPE_NONE;
    }
}

int32_t FFX_Element::fixed_index_for (int32_t showsAs)
{
    switch (showsAs)
    {
        case 7: return 999;  // BACK
        case 8: return 998;  // FRONT
        case 9: return 997;  // PLAQUE 1
        case 10: return 996; // PLAQUE 2
        case 12: return 995; // SUPERFORM 1
        case 13: return 994;
        case 14: return 993;
        case 16: return 992;
        case 17: return 991; // SUPERFORM 5
        default: return -1;
    }
}

void FFX_Element::fill_from_SG (SG* node, float panelProportion)
{
    if (node == nullptr || node->data == nullptr)
        return;
    const SG_DATA& d = *node->data;

    sg_level = d.ID_LV;
    sg_index = d.ID_SG;
    // The master-list rebuild keeps the node's position in the host parameter list in the record.
    host_param_index = KALB_HOST_PARAM_position_of (*node->data);
    kind = element_type_for (d.SG_GUI_SHOWS_AS, d.SG_MODE);
    x = d.SG_GUI_X;
    y = d.SG_GUI_Y;
    w = d.SG_GUI_W;
    h = d.SG_GUI_H;
    grid_x = d.SG_GRID_X;
    grid_y = d.SG_GRID_Y;
    shape_count = (int32_t) node->SG_LFO_SHAPE.size();
    label_x = d.SG_MASTER_FINAL_LABEL_X;
    label_y = d.SG_MASTER_FINAL_LABEL_Y;
    label_size = d.SG_MASTER_FINAL_LABEL_HSIZE;
    label_font = d.SG_MASTER_FINAL_LABEL_FONT;
    unit_x = d.SG_MASTER_FINAL_UNIT_X;
    unit_y = d.SG_MASTER_FINAL_UNIT_Y;
    unit_size = d.SG_MASTER_FINAL_UNIT_HSIZE;
    unit_font = d.SG_MASTER_FINAL_UNIT_FONT;
    proportion = panelProportion;
    visible = d.redraw[0];

    for (int c = 0; c < kColours; ++c)
    {
        const auto argb = (uint32_t) d.SG_COLOR_[c];
        colours[c][0] = (float) ((argb >> 16) & 0xFFu);
        colours[c][1] = (float) ((argb >> 8) & 0xFFu);
        colours[c][2] = (float) (argb & 0xFFu);
        colours[c][3] = (float) ((argb >> 24) & 0xFFu);
    }
    std::memcpy (FFX_PARAM, d.FFX_PARAM, sizeof (FFX_PARAM));
    std::memcpy (FFX_GROUP, d.FFX_GROUP, sizeof (FFX_GROUP));

    value = d.SG_GUI_POS_CURRENT_IN;
    out_value = d.SG_GUI_POS_CURRENT_OUT;
    live_value = d.SG_GUI_POS_FOLLOW_OUT;
    default_value = d.SG_GUI_POS_DEFAULT;
    label_code = d.SG_UNIT;
    lock_groups = d.SG_VPG[KALB_VPG_LOCK];
    manual_index = d.SG_VPG[KALB_VPG_MANUAL];
    preset_index = d.SG_VPG[KALB_VPG_PRESET];
    const int32_t fixedIndex = fixed_index_for (d.SG_GUI_SHOWS_AS);
    if (fixedIndex >= 0)
        manual_index = preset_index = fixedIndex;

    copy_text_field (label, d.SG_FINAL_LABEL);
    juce::String valueText;
    UNIT_get_LABEL (false, valueText, label_code, value);
    FX_copy_name (value_text, valueText);
    std::memcpy (value_text_copy, value_text, sizeof (value_text));

    std::memcpy (trail_feed, d.display_feed, sizeof (trail_feed));
    trail_slot = d.display_feed_last;
    trail_active = d.display_feed_flags[0];
    trail_strike = d.display_feed_flags[1];

    delete curve;
    curve = nullptr;
    const bool drawsShapes = d.SG_GUI_SHOWS_AS == 4 || d.SG_GUI_SHOWS_AS == 5;
    if (drawsShapes && (d.SG_MODE == 0 || (d.SG_MODE == 4 && d.SG_GUI_SHOWS_AS == 5)))
    {
        curve = node->get_Current_Follow_Curve();
    }
    else if (drawsShapes && d.SG_MODE == 1)
    {
        node->Update_Morph();
        curve = node->get_Current_Morph_Mix();
    }
}
