#include "engine/chain/Engine_FX_Chain.h"

#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"

// Stand-ins until the label and shape-editor feeds are built.
void Engine_FX_Chain::Send_Label_Value_for_this_sg (SG*, bool, bool) {}

void Engine_FX_Chain::FX_SG_MASTER_KNOB_send_Label_Value_to_GUI (int, int, int, int, bool, char* text, bool, bool)
{
    delete[] text;
}

void Engine_FX_Chain::SG_EDITOR_SGC_Set_Value_from_GUI_UP (SG*, int, float) {}
void Engine_FX_Chain::SG_EDITOR_SGC_Global_Update_to_GUI (int, int, int, bool) {}
void Engine_FX_Chain::Enable_SG_EDITOR_SGC_Prop (bool, int, int, int) {}
int Engine_FX_Chain::get_OSTREL_Scale() { return 0; }
void Engine_FX_Chain::Update_Morph_TRANSFORMED() {}
