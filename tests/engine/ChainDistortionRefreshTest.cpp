#include "ChainTestSupport.h"

#include "effects/own/Didadu_FX_Distortion.h"

#include <gtest/gtest.h>

using namespace chain_test;

// Waking the editor and changing a drawn shape both ask every distortion unit of the tree to rebuild its transfer curve on its next three blocks; other units are left alone.
TEST (ChainDistortionRefresh, WakeAndMorphChangeArmThreeRebuildsInEveryDistortion)
{
    struct Case
    {
        const char* what;
        void (Engine_FX_Chain::*call)();
    };
    const Case cases[] = { { "Wake_Up_GUI", &Engine_FX_Chain::Wake_Up_GUI },
                           { "Update_Morph_TRANSFORMED", &Engine_FX_Chain::Update_Morph_TRANSFORMED } };
    for (const auto& c : cases)
    {
        Root root;
        auto* top = root.add_slot (2);
        auto* filter = root.add_slot (1);
        auto* second = root.add_slot (2);
        root.chain->prepareToPlay (44100.0, 256);
        root.chain->Rebuild_FX_and_send_to_GUI (false, false); // the slots' evaluators

        (root.chain.get()->*c.call)();
        ASSERT_NE (top->FX->unit_Distortion, nullptr);
        EXPECT_EQ (top->FX->unit_Distortion->refresh_count, 3) << c.what;
        EXPECT_EQ (second->FX->unit_Distortion->refresh_count, 3) << c.what;
        EXPECT_EQ (filter->FX->unit_type, 1);

        // The slots' "WS 1" follows no shape here: their units skip those blocks and keep the
        // request for the blocks that shape (the countdown itself is the distortion tests').
        for (int block = 0; block < 5; ++block)
            root.process (false);
        EXPECT_EQ (top->FX->unit_Distortion->refresh_count, 3) << c.what;
    }
}
