#include "engine/chain/Engine_FX_Chain.h"

#include "modulation/SG.h"

// Stand-ins until the tree upkeep is built.
void Engine_FX_Chain::Rebuild_FX_and_send_to_GUI (bool send, bool) { resend_MASTER_VEXO_LOCK_WH_INFO (send, false); }
void Engine_FX_Chain::Check_and_Correct_Missing_Connection_In_SG_PARENT() {}
void Engine_FX_Chain::MASTER_SG_CHAIN_Rebuild() {}

void Engine_FX_Chain::resend_MASTER_VEXO_LOCK_WH_INFO (bool send, bool)
{
    if (! send)
        return;
    const int shownMode = (master_show_mode == 1 || master_show_mode == 2) ? master_show_mode : 0;
    ___POST (false, 505, false, 0, 0, 0, 0, panel_proportion, 0.0f, 0.0f, shownMode, proportion_lock ? 1 : 0, 0,
             nullptr, nullptr);
}

void Engine_FX_Chain::Down_SG_CHAIN_One_Level_Above_Level (int) {}
void Engine_FX_Chain::Global_Reassign_FX_CHAIN (int, int, int, int) {}
std::vector<SG*>* Engine_FX_Chain::find_most_bottom_child_list (SG* node) { return node == nullptr ? nullptr : &node->leafs; }
std::vector<SG*>* Engine_FX_Chain::find_most_bottom_child_list_STOP_AT_SGC (SG* node)
{
    return node == nullptr ? nullptr : &node->leafs_to_ports;
}
int Engine_FX_Chain::are_they_parent_and_child (SG*, SG*, int* port)
{
    if (port != nullptr)
        *port = -1;
    return 0;
}
SG* Engine_FX_Chain::get_PARENT_SG_move_this_one_auto (int, int, int, int) { return nullptr; }
void Engine_FX_Chain::LV_delete_on_same (SG*, bool) {}
void Engine_FX_Chain::SG_mark_all_for_resend() {}
