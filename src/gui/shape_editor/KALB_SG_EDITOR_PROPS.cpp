#include "gui/shape_editor/KALB_SG_EDITOR_PROPS.h"

KALB_SG_EDITOR_PROPS::KALB_SG_EDITOR_PROPS (const int address[4], SG* sg, fast_Bezier* table)
    : SG_Current (sg), bezier (table), edited (sg)
{
    for (int i = 0; i < 4; ++i)
        SG_address[i] = address != nullptr ? address[i] : 0;
}

KALB_SG_EDITOR_PROPS::~KALB_SG_EDITOR_PROPS() = default;

void KALB_SG_EDITOR_PROPS::update_SG_Current (SG* sg)
{
    SG_Current = sg;
    edited = sg;
    ++rebinds;
}

void KALB_SG_EDITOR_PROPS::update_visible_elements() {}

void KALB_SG_EDITOR_PROPS::restore_from_clicked() {}

void KALB_SG_EDITOR_PROPS::Update_SHAPE_DRAW (bool) {}

void KALB_SG_EDITOR_PROPS::reset_SG_SHAPE_SELECT()
{
    ++reloads;
}

void KALB_SG_EDITOR_PROPS::set_Preference (int index, bool value)
{
    if (index >= 0 && index < 23)
        preferences[index] = value;
}
