#pragma once

// What the fuzz targets share: a private HOME for the data folder, and a root chain with
// preset-covered generators of every mode so that preset elements reach real nodes.

#include "engine/chain/Engine_FX_Chain.h"
#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel_fuzz
{
/// Points HOME at a fresh temporary folder, once per process.
inline void use_private_home()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char pattern[] = "/tmp/ostrel-fuzz-XXXXXX";
    if (const char* folder = ::mkdtemp (pattern))
        ::setenv ("HOME", folder, 1);
}

/// A root chain whose generators carry the preset indices 0..39 in modes 0..6.
class FuzzTree
{
public:
    FuzzTree() : root (0, 0, -1, nullptr, nullptr, nullptr)
    {
        std::strcpy (root.device_name, "VEXO Ostrel 15");
        for (int i = 0; i < 40; ++i)
        {
            auto* node = new SG();
            auto* d = node->data;
            d->ID_LV = 1 + i / 16;
            d->ID_SG = i % 16;
            d->SG_MODE = i % 7;
            d->SG_IS_CONNECTED_TO_MASTER = true;
            d->SG_GUI_SHOWS_AS = i % 3 == 0 ? 0 : 5;
            d->SG_VPG[KALB_VPG_PRESET] = i;
            d->SG_VPG[KALB_VPG_LOCK] = i % 9 - 1;
            root.SG_LIST->push_back (node);
            auto* entry = new SG (node);
            entry->data->SG_IS_MASTER = true;
            root.MASTER_SG_LIST->push_back (entry);
        }
    }

    /// Frees whatever the chain posted.
    void drop_posts()
    {
        std::vector<COMMAND_POST*> posts;
        root.fill_all_posts (&posts);
        for (auto* post : posts)
            COMMAND_POST_free (&post);
    }

    Engine_FX_Chain root;
};
} // namespace ostrel_fuzz
