// The master list of the front panel (fixed visual nodes and the knobs, in drawing order), the
// editor notice that follows a rebuild, the morph source of a knob and the resend marks.

#include "engine/chain/Engine_FX_Chain.h"

#include "modulation/SG.h"

#include <cstring>

namespace
{
// Drawing pass of a knob by its shows-as kind 0..15; pass 0 (and any other kind) never draws it.
constexpr int drawing_pass[16] = { 17, 18, 23, 23, 9, 9, 19, 1, 29, 0, 0, 35, 0, 0, 0, 35 };
constexpr int last_pass = 40;

// Index into fixed_SG of the fixed node drawn in a pass, or -1: BACK first, the five superforms,
// the two plaques, and FRONT after the knobs of shows-as 2 and 3.
int fixed_of_pass (int pass)
{
    switch (pass)
    {
        case 1: return 0;  // BACK
        case 2: return 4;  // SUPERFORM 1
        case 3: return 5;  // SUPERFORM 2
        case 4: return 6;  // SUPERFORM 3
        case 5: return 7;  // SUPERFORM 4
        case 6: return 8;  // SUPERFORM 5
        case 7: return 2;  // PLAQUE 1
        case 8: return 3;  // PLAQUE 2
        case 29: return 1; // FRONT
        default: return -1;
    }
}

int pass_of (const SG_DATA& d)
{
    return (d.SG_GUI_SHOWS_AS >= 0 && d.SG_GUI_SHOWS_AS < 16) ? drawing_pass[d.SG_GUI_SHOWS_AS] : 0;
}

juce::String label_of (const SG* node)
{
    return juce::String::fromUTF8 (node->data->SG_FINAL_LABEL,
                                   (int) strnlen (node->data->SG_FINAL_LABEL, SG_TEXT_SIZE));
}
} // namespace

void Engine_FX_Chain::MASTER_SG_CHAIN_Rebuild()
{
    for (auto* node : *MASTER_SG_LIST)
        delete node;
    MASTER_SG_LIST->clear();

    for (int pass = 0; pass <= last_pass; ++pass)
    {
        const int fixed = fixed_of_pass (pass);
        if (fixed >= 0)
        {
            // The fixed node's settings on the default shape.
            auto* copy = new SG();
            if (fixed_SG[fixed] != nullptr)
                std::memcpy (copy->data, fixed_SG[fixed]->data, sizeof (SG_DATA));
            MASTER_SG_LIST->push_back (copy);
            continue;
        }
        if (pass == 0)
            continue;
        for (size_t j = 0; j < SG_LIST->size(); ++j)
        {
            const SG* node = (*SG_LIST)[j];
            if (node == nullptr || ! node->data->SG_IS_CONNECTED_TO_MASTER || pass_of (*node->data) != pass)
                continue;
            auto* knob = new SG (node);
            SG_DATA& d = *knob->data;
            d.SG_IS_MASTER = true;
            d.SG_IS_CONNECTED_TO_MASTER = false;
            if (d.SG_MASTER_GUI_X <= -1.0f)
            {
                // Knobs without a place of their own fill rows of ten, two rows per twenty.
                const int k = (int) (j % 20);
                d.SG_GUI_X = (float) (k % 10) * 0.1f;
                d.SG_GUI_Y = (float) (k / 10) * 0.5f;
                d.SG_GUI_W = 0.1f;
                d.SG_GUI_H = 0.5f;
            }
            else
            {
                d.SG_GUI_X = d.SG_MASTER_GUI_X;
                d.SG_GUI_Y = d.SG_MASTER_GUI_Y;
                d.SG_GUI_W = d.SG_MASTER_GUI_W;
                d.SG_GUI_H = d.SG_MASTER_GUI_H;
            }
            MASTER_SG_LIST->push_back (knob);
        }
    }

    if (host_parameters == nullptr)
        HOST_PARAM_create_vector();
    if (host_parameters != nullptr)
        HOST_PARAM_link_to_master_list();
}

void Engine_FX_Chain::resend_MASTER_VEXO_LOCK_WH_INFO (bool send, bool)
{
    if (! send)
        return;
    const bool panelShown = master_show_mode == 1 || master_show_mode == 2;
    ___POST (false, kPostPanelProportion, false, 0, 0, 0, 0, panel_proportion, 0.0f, 0.0f,
             panelShown ? master_show_mode : 0,
             proportion_lock ? 1 : 0, 0, nullptr, nullptr);
    if (panelShown)
        OPENGL_Send_FFX_Data (false, false);
}

SG* Engine_FX_Chain::get_PARENT_SG_move_this_one_auto (int rackId, int levelId, int effect, int generator)
{
    const int j = find_MASTER_SG_position (rackId, levelId, effect, generator);
    if (j < 0)
        return nullptr;
    auto& masters = *MASTER_SG_LIST;
    int32_t& source = masters[(size_t) j]->data->tag_cache[0];
    if (source == -2)
    {
        // The knob names its source with "MORPHMENUDST<d>"; the source carries "MORPHMENUSRC<d>".
        const auto label = label_of (masters[(size_t) j]);
        int d = 0;
        while (d < 8 && ! label.containsIgnoreCase (TRANS ("MORPHMENUDST") + juce::String (d)))
            ++d;
        if (d == 8)
        {
            source = -1;
            return nullptr;
        }
        source = -1;
        const auto tag = TRANS ("MORPHMENUSRC") + juce::String (d);
        for (size_t k = 0; k < masters.size(); ++k)
        {
            const SG* other = masters[k];
            if (other != nullptr && ! other->data->excluded && label_of (other).containsIgnoreCase (tag))
            {
                source = (int32_t) k;
                break;
            }
        }
    }
    if (source >= 0 && source < (int) masters.size())
        return masters[(size_t) source];
    return nullptr;
}

void Engine_FX_Chain::SG_mark_all_for_resend()
{
    for (auto* node : *SG_LIST)
    {
        if (node == nullptr)
            continue;
        SG_DATA& d = *node->data;
        d.last_sent_in = d.last_sent_out = d.last_sent_follow = -1.0f;
        d.changed = true;
        if (d.SG_GUI_SHOWS_AS == 5)
            d.morph_changed = true;
    }
}
