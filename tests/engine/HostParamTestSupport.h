#pragma once

// A root chain with a hand-built master list: each knob is a live node in the root's generator
// list and a copy of it in the master list, as the master list rebuild leaves them.

#include "engine/chain/Engine_FX_Chain.h"
#include "engine/chain/KALB_HOST_PARAM.h"
#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"
#include "messages/CommandRing.h"

#include <cstring>
#include <memory>
#include <vector>

namespace host_param_test
{
struct Knob
{
    int level = 1;
    int generator = 0;
    int host_index = 0;
    const char* label = "";
    int code = 7;
    float default_value = 0.0f;
    int shows_as = 0;
};

struct Root
{
    std::unique_ptr<Engine_FX_Chain> chain { new Engine_FX_Chain (0, 0, -1, nullptr, nullptr, nullptr) };

    ~Root()
    {
        KALB_HOST_PARAM_delete_list (chain->host_parameters);
        // A queue frees no records of its own when it goes.
        auto left = take_posts();
        KALB_free_all (left);
    }

    /// Adds a knob (live node + master copy) and returns the master list position.
    int add (const Knob& k)
    {
        auto* live = new SG();
        SG_DATA& d = *live->data;
        d.ID_RK = 0;
        d.ID_LV = k.level;
        d.ID_FX = 0;
        d.ID_SG = k.generator;
        d.SG_VPG[KALB_VPG_VST] = k.host_index;
        std::strncpy (d.SG_FINAL_LABEL, k.label, SG_TEXT_SIZE - 1);
        d.SG_UNIT = k.code;
        d.SG_GUI_POS_DEFAULT = k.default_value;
        d.SG_GUI_SHOWS_AS = k.shows_as;
        d.SG_IS_CONNECTED_TO_MASTER = true;
        chain->SG_LIST->push_back (live);

        auto* master = new SG (live);
        master->data->SG_IS_MASTER = true;
        chain->MASTER_SG_LIST->push_back (master);
        return (int) chain->MASTER_SG_LIST->size() - 1;
    }

    SG_DATA& live (int position) { return *(*chain->SG_LIST)[(size_t) position]->data; }
    SG_DATA& master (int position) { return *(*chain->MASTER_SG_LIST)[(size_t) position]->data; }

    std::vector<KALB_HOST_PARAM*>& build()
    {
        chain->HOST_PARAM_create_vector();
        return *chain->host_parameters;
    }

    /// The record made for a master list position, or null.
    KALB_HOST_PARAM* record_at (int position)
    {
        if (chain->host_parameters == nullptr)
            return nullptr;
        for (auto* r : *chain->host_parameters)
            if (r->master_position == position)
                return r;
        return nullptr;
    }

    /// The chain's queued posts; the caller frees them with KALB_free_all.
    std::vector<COMMAND_POST*> take_posts()
    {
        std::vector<COMMAND_POST*> out;
        chain->fill_all_posts (&out);
        return out;
    }
};

/// Frees a batch of posts when it goes out of scope.
struct Posts
{
    std::vector<COMMAND_POST*> records;
    ~Posts() { KALB_free_all (records); }
    int count (int code) const
    {
        int n = 0;
        for (auto* r : records)
            n += r->code == code ? 1 : 0;
        return n;
    }
    const COMMAND_POST* first (int code) const
    {
        for (auto* r : records)
            if (r->code == code)
                return r;
        return nullptr;
    }
};
} // namespace host_param_test
