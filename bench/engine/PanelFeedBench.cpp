// Cost of one front-panel element send (code 512) for a master list of the template's size:
// nine fixed visual nodes and 43 knobs, with every option record cached, and parsed afresh.

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/FFX_Element.h"
#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
// Gives the list 52 nodes in total, the number by which both benchmarks scale their item count.
void fill_master_list (Engine_FX_Chain& root)
{
    const int fixedShowsAs[] = { 7, 12, 13, 14, 16, 17, 9, 10, 8 };
    for (int showsAs : fixedShowsAs)
    {
        auto* node = new SG();
        node->data->SG_GUI_SHOWS_AS = showsAs;
        std::snprintf (node->data->SG_FINAL_LABEL, SG_TEXT_SIZE, "FIXED %d", showsAs);
        root.MASTER_SG_LIST->push_back (node);
    }
    for (int k = 0; k < 43; ++k)
    {
        auto* node = new SG();
        // Thirty knobs per ID_SG value, so each pair of numbers is unique: k = 29 gives 29 and 0,
        // k = 30 gives 0 and 1.
        node->data->ID_LV = k % 30;
        node->data->ID_SG = k / 30;
        // Seven of the 43 knobs (k = 0, 7, up to 42) get 2, the others 0.
        node->data->SG_GUI_SHOWS_AS = k % 7 == 0 ? 2 : 0;
        node->data->SG_UNIT = 7;
        // k is part of the text, so no two knobs share a label or its options; knob 5 carries
        // ISUNITSRC(5) and S(6).
        std::snprintf (node->data->SG_FINAL_LABEL, SG_TEXT_SIZE,
                       "+Knob %d:FLUXARC6:ISUNITSRC(%d):S(%d)::Moves the slot parameter", k, k, k + 1);
        root.MASTER_SG_LIST->push_back (node);
    }
}

// Collects and frees the records after each send, so that they do not pile up over the iterations.
// The caller's vector is reused, and clear keeps its capacity.
void send_and_free (Engine_FX_Chain& root, std::vector<COMMAND_POST*>& posts)
{
    root.OPENGL_Send_FFX_Data (false, false);
    root.fill_all_posts (&posts);
    for (auto*& record : posts)
        COMMAND_POST_free (&record);
    posts.clear();
}

void BM_PanelSendCached (benchmark::State& state)
{
    Engine_FX_Chain root (0, 0, -1, nullptr, nullptr, nullptr);
    fill_master_list (root);
    std::vector<COMMAND_POST*> posts;
    send_and_free (root, posts); // fills the option cache
    for (auto _ : state)
        send_and_free (root, posts);
    state.SetItemsProcessed (state.iterations() * (int64_t) root.MASTER_SG_LIST->size());
}
BENCHMARK (BM_PanelSendCached);

void BM_PanelSendParsed (benchmark::State& state)
{
    Engine_FX_Chain root (0, 0, -1, nullptr, nullptr, nullptr);
    fill_master_list (root);
    std::vector<COMMAND_POST*> posts;
    for (auto _ : state)
    {
        // Overwrites the first entry of each cached record so that the next send has to parse the
        // label again. This small loop is inside the measured time.
        for (auto& record : root.option_cache)
            record[0] = -1;
        send_and_free (root, posts);
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) root.MASTER_SG_LIST->size());
}
BENCHMARK (BM_PanelSendParsed);
} // namespace
