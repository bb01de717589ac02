// Definition of one slot parameter on its shape generator: identity, name, kinds, default value
// and the control's rectangle inside the slot's module.

#include "engine/slot/Engine_FX.h"

#include "engine/slot/FX_Layout.h"
#include "labels/KALB_Labels.h"
#include "modulation/SG.h"

#include <cstring>

// Fills a shape generator's data from one row of the slot type's parameter table: name, ids,
// kinds, default position and control rectangle. The name is assembled as a juce::String, then cut
// to fit its fixed field without splitting a UTF-8 character. A type that has no table takes its
// name and rectangle from a shared fallback.
void FX_copy_name (char* destination, const juce::String& name)
{
    const char* utf8 = name.toRawUTF8();
    size_t length = std::strlen (utf8);
    if (length > (size_t) FX_NAME_MAX_BYTES)
    {
        // If a two-byte character straddles the limit, utf8[length] is its second byte, so one
        // step back drops both bytes.
        length = (size_t) FX_NAME_MAX_BYTES;
        // Step back over continuation bytes (10xxxxxx) so the cut falls before a whole character.
        while (length > 0 && ((unsigned char) utf8[length] & 0xC0) == 0x80)
            --length;
    }
    std::memcpy (destination, utf8, length);
    // The terminator can land at index FX_NAME_MAX_BYTES, so the destination needs one byte more
    // than that.
    destination[length] = '\0';
}

void Engine_FX::SG_Init_param (SG* sg, int index)
{
    if (sg == nullptr || unit_type < 0 || unit_type > 91 || index < 0 || index >= param_count)
        return;

    const FX_TYPE_PARAMS* table = FX_get_type_params (unit_type);
    const bool unused = table == nullptr;
    if (unused)
        table = &FX_UNUSED_TYPE_PARAMS;
    const FX_PARAM_ROW& row = table->rows[index];
    SG_DATA* d = sg->data;

    juce::String name (juce::CharPointer_UTF8 (row.name));
    name += juce::translate (":");
    _GET_FX_NAME (name, unit_type);
    FX_copy_name (d->SG_NAME, name);

    d->ID_RK = rack_id;
    d->ID_LV = level_id;
    d->ID_FX = fx_id;
    d->ID_SG = index;

    // Without a table, mode, display kind and label keep what the data already held.
    if (! unused)
    {
        d->SG_MODE = row.mode;
        d->SG_GUI_SHOWS_AS = row.shows_as;
        d->SG_UNIT = row.label;
        if (index == table->on_switch)
            d->SG_IS_FX_ON_SWITCH = true;
    }
    // Copies the display kind, so it has to come after the row's value is stored.
    d->SG_GUI_SHOWS_IS = d->SG_GUI_SHOWS_AS;
    d->SG_GUI_SHOWS_AS_FORCED = -1;

    const float def = unused ? 0.0f : row.def;
    d->SG_GUI_POS_DEFAULT = def;
    d->SG_GUI_POS_CURRENT_IN = def;
    d->SG_GUI_POS_CURRENT_OUT = def;
    d->SG_GUI_POS_FOLLOW_OUT = def;

    const FX_RECT rect = FX_control_rect (*table, unit_type, index);
    d->SG_GUI_X = rect.x;
    d->SG_GUI_Y = rect.y;
    d->SG_GUI_W = rect.w;
    d->SG_GUI_H = rect.h;
}
