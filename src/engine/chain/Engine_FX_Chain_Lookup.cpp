// Finding generators by their four ids. Levels 0..511 with generator indices 0..15 have a cache
// entry per half (-2 not looked up, -1 none, else the position); anything else is found by a scan
// that gives the same answer, so a large level or index never reaches into another row.

#include "engine/chain/Engine_FX_Chain.h"

#include "engine/slot/Engine_FX.h"
#include "modulation/SG.h"

namespace
{
bool has_ids (const SG* node, int rack, int level, int effect, int generator)
{
    return node != nullptr && node->data != nullptr && node->data->ID_RK == rack && node->data->ID_LV == level
           && node->data->ID_FX == effect && node->data->ID_SG == generator;
}

bool is_cached (int level, int generator)
{
    return level >= 0 && level < Engine_FX_Chain::kLevels && generator >= 0
           && generator < Engine_FX_Chain::kCachedGenerators;
}

int scan_list (const std::vector<SG*>& list, int rack, int level, int effect, int generator)
{
    for (size_t j = 0; j < list.size(); ++j)
        if (has_ids (list[j], rack, level, effect, generator))
            return (int) j;
    return -1;
}

int scan_masters (const std::vector<SG*>& list, int rack, int level, int effect, int generator)
{
    for (size_t j = 0; j < list.size(); ++j)
        if (has_ids (list[j], rack, level, effect, generator) && ! list[j]->data->excluded)
            return (int) j;
    return -1;
}

// The cached position of one half, worked out on first use. A cached position that no longer
// names a matching node (the list changed without a repair) is looked up again rather than read.
template <class Matches, class Scan>
int cached_position (int32_t& entry, size_t size, Matches matches, Scan scan)
{
    if (entry == -2 || entry >= (int) size || (entry >= 0 && ! matches ((size_t) entry)))
        entry = scan();
    return entry;
}
} // namespace

int Engine_FX_Chain::find_SG_position (int rackId, int levelId, int effect, int generator)
{
    if (SG_LIST == nullptr)
        return -1;
    const auto& list = *SG_LIST;
    auto scan = [&] { return scan_list (list, rackId, levelId, effect, generator); };
    if (! is_cached (levelId, generator))
        return scan();
    auto matches = [&] (size_t j) { return has_ids (list[j], rackId, levelId, effect, generator); };
    return cached_position (sg_lookup[0][levelId][generator], list.size(), matches, scan);
}

int Engine_FX_Chain::find_MASTER_SG_position (int rackId, int levelId, int effect, int generator)
{
    if (MASTER_SG_LIST == nullptr)
        return -1;
    const auto& list = *MASTER_SG_LIST;
    auto scan = [&] { return scan_masters (list, rackId, levelId, effect, generator); };
    if (! is_cached (levelId, generator))
        return scan();
    auto matches = [&] (size_t j)
    { return has_ids (list[j], rackId, levelId, effect, generator) && ! list[j]->data->excluded; };
    return cached_position (sg_lookup[1][levelId][generator], list.size(), matches, scan);
}

SG* Engine_FX_Chain::get_SG (int rackId, int levelId, int effect, int generator)
{
    if (levelId < 0)
    {
        // A slot's generator: the rack is not compared and the index is limited to the slot's list.
        if (CHILD_LIST == nullptr || effect < 0 || effect >= (int) CHILD_LIST->size())
            return nullptr;
        auto* child = (*CHILD_LIST)[(size_t) effect];
        if (child == nullptr || child->FX == nullptr || child->FX->sg_list == nullptr || child->FX->sg_list->empty())
            return nullptr;
        auto* list = child->FX->sg_list;
        const int k = juce::jlimit (0, (int) list->size() - 1, generator);
        return (*list)[(size_t) k];
    }
    if (SG_LIST == nullptr || generator >= (int) SG_LIST->size())
        return nullptr;
    const int j = find_SG_position (rackId, levelId, effect, generator);
    return j < 0 ? nullptr : (*SG_LIST)[(size_t) j];
}
