#include "gui/shape_editor/KALB_SG_EDITOR_LOAD.h"

KALB_SG_EDITOR_LOAD::KALB_SG_EDITOR_LOAD (const int address[4], SG* sg, fast_Bezier* table)
    : SG_Current (sg), bezier (table), edited (sg)
{
    for (int i = 0; i < 4; ++i)
        SG_address[i] = address != nullptr ? address[i] : 0;
}

KALB_SG_EDITOR_LOAD::~KALB_SG_EDITOR_LOAD() = default;

void KALB_SG_EDITOR_LOAD::update_SG_Current (SG* sg)
{
    SG_Current = sg;
    edited = sg;
    ++rebinds;
}

void KALB_SG_EDITOR_LOAD::Load_All_Shapes()
{
    ++loads;
}
