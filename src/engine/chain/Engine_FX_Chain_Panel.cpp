// The front-panel feed: one element per master-list node, posted to the editor with code 512.

#include "engine/chain/Engine_FX_Chain.h"

#include "engine/chain/FFX_Element.h"
#include "modulation/SG.h"

#include <cstring>

namespace
{
/// What identifies the node an option record was parsed for. The fixed visual nodes may carry
/// the same four ids as a knob, so their shows-as value tells them apart.
void owner_of (const SG_DATA& d, int32_t* owner)
{
    owner[0] = d.ID_RK;
    owner[1] = d.ID_LV;
    owner[2] = d.ID_FX;
    owner[3] = d.ID_SG;
    owner[4] = FFX_Element::fixed_index_for (d.SG_GUI_SHOWS_AS) >= 0 ? d.SG_GUI_SHOWS_AS : -1;
}

/// Gives `element` the options of master position `position`: the cached record when it was
/// parsed for this node, else a fresh parse, which is cached for positions that have a record.
void take_options (Engine_FX_Chain& root, FFX_Element& element, const SG_DATA& d, int position)
{
    static_assert (Engine_FX_Chain::kOptions == FFX_Element::kOptions, "option records differ in size");
    static_assert (sizeof (root.option_cache[0]) == sizeof (element.options), "option records differ in size");

    if (position < 0 || position >= Engine_FX_Chain::kOptionRecords)
    {
        element.set_all_FFX_PROPS_FINAL_LABEL();
        return;
    }

    int32_t owner[5];
    owner_of (d, owner);
    int32_t* record = root.option_cache[position];
    int32_t* recordOwner = root.option_cache_owner[position];
    const bool full = record[0] != -1;
    if (full && std::memcmp (owner, recordOwner, sizeof (owner)) == 0)
    {
        std::memcpy (element.options, record, sizeof (element.options));
        return;
    }

    element.set_all_FFX_PROPS_FINAL_LABEL();
    std::memcpy (record, element.options, sizeof (element.options));
    std::memcpy (recordOwner, owner, sizeof (owner));
}
} // namespace

void Engine_FX_Chain::OPENGL_Send_FFX_Data (bool, bool)
{
    MASTER_SG_CHAIN_Rebuild();
    if (MASTER_SG_LIST == nullptr || MASTER_SG_LIST->empty())
        return;

    auto* list = new FFX_Element_List();
    list->reserve (MASTER_SG_LIST->size());
    for (size_t i = 0; i < MASTER_SG_LIST->size(); ++i)
    {
        SG* node = (*MASTER_SG_LIST)[i];
        if (node == nullptr || node->data == nullptr)
            continue; // the position stays reserved in the option cache

        auto* element = new FFX_Element();
        element->fill_from_SG (node, panel_proportion);
        take_options (*this, *element, *node->data, (int) i);
        list->push_back (element);
    }
    ___POST (false, kPostPanelElements, false, 0, 0, 0, 0, panel_proportion, 0.0f, 0.0f, edited_element, 0, 1,
             FFX_Element_List_payload (list), nullptr);

    // In the Algorithms show mode the value labels of the "*" and "+" knobs go out at once.
    if (master_show_mode != 2 || MASTER_SG_LIST->size() < 3)
        return;
    for (SG* knob : *MASTER_SG_LIST)
    {
        if (SG_LIST == nullptr || SG_LIST->empty())
            break;
        // The fixed visual copies (excluded) carry default ids that a structure node may share;
        // they are not knobs and have no value label of their own.
        if (knob == nullptr || knob->data == nullptr || knob->data->excluded)
            continue;
        const SG_DATA& d = *knob->data;
        SG* node = get_SG (d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG);
        if (node != nullptr && (node->data->SG_FINAL_LABEL[0] == '*' || node->data->SG_FINAL_LABEL[0] == '+'))
            Send_Label_Value_for_this_sg (node, false, false);
    }
}
