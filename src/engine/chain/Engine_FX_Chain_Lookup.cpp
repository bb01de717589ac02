#include "engine/chain/Engine_FX_Chain.h"

#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"

// Stand-in: get_SG scans the lists until the lookup cache is used.
SG* Engine_FX_Chain::get_SG (int rackId, int levelId, int effect, int generator)
{
    if (levelId < 0)
    {
        if (effect < 0 || effect >= (int) CHILD_LIST->size())
            return nullptr;
        auto* child = (*CHILD_LIST)[(size_t) effect];
        if (child == nullptr || child->FX == nullptr || child->FX->sg_list == nullptr)
            return nullptr;
        auto* list = child->FX->sg_list;
        if (generator < 0 || generator >= (int) list->size())
            return nullptr;
        return (*list)[(size_t) generator];
    }
    for (auto* node : *SG_LIST)
        if (node != nullptr && node->data->ID_RK == rackId && node->data->ID_LV == levelId
            && node->data->ID_FX == effect && node->data->ID_SG == generator)
            return node;
    return nullptr;
}

