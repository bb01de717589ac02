// Every unit type 0..91 through its whole life at the common host rates: built from its element,
// bound to evaluators, prepared, cleared and destroyed. Run under the sanitizers this shows that
// no type leaks or touches memory it does not own.

#include "SlotTestSupport.h"

#include "effects/AllUnits.h"

#include <gtest/gtest.h>

using namespace slot_test;

TEST (SlotAllTypes, ConstructPrepareClearAndDestroyAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int type = 0; type < FX_UNIT_TYPE_COUNT; ++type)
        {
            SCOPED_TRACE (testing::Message() << "type " << type << " at " << rate);
            EvaluatorList evaluators;
            auto element = fx_element (type);
            element->createNewChildElement ("SG0")->setAttribute ("SG_NAME", "first");
            auto fx = std::make_unique<Engine_FX> (element.get(), 44100.0, 0, false, nullptr);
            EXPECT_EQ (unit_pointer_count (*fx), Engine_FX::type_has_unit (type) ? 1 : 0);
            EXPECT_EQ (fx->has_unit(), Engine_FX::type_has_unit (type));

            fx->SG_Process_Construct_LEVEL_FX (&evaluators.list, nullptr);
            EXPECT_EQ ((int) evaluators.list.size(), FX_PARAM_COUNT[type]);
            fx->prepareToPlay (rate, 64, 0, nullptr);
            EXPECT_EQ (fx->sample_rate, rate);
            EXPECT_EQ (fx->block_size, 64);
            fx->Clear_Buffers();
            fx->prepareToPlay (rate, 64, 0, nullptr);
            EXPECT_EQ (unit_pointer_count (*fx), Engine_FX::type_has_unit (type) ? 1 : 0);
            EXPECT_STREQ (param (*fx, 0).SG_NAME, "first");
            fx.reset();
        }
    }
}

TEST (SlotAllTypes, TypeHasUnitMatchesTheUnitTable)
{
    for (int type = -2; type < 95; ++type)
    {
        const bool expected = (type >= 0 && type <= 13) || (type >= 15 && type <= 18) || (type >= 60 && type <= 91);
        EXPECT_EQ (Engine_FX::type_has_unit (type), expected) << type;
    }
}

// The recorder's ten-minute store is reserved with a zero-filling allocation; its pages are only
// committed when written, so many recorder slots cost little until they record.
TEST (SlotAllTypes, RecorderStoreIsReservedZeroed)
{
    auto element = fx_element (13);
    Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
    ASSERT_NE (fx.unit_ZOR2, nullptr);
    ASSERT_NE (fx.unit_ZOR2->store, nullptr);
    EXPECT_EQ (fx.unit_ZOR2->store[0], 0.0f);
    EXPECT_EQ (fx.unit_ZOR2->store[Didadu_FX_ZOR2::kStoreFrames * 2 - 1], 0.0f);
}

// Units start inactive: their on/off level is 0 until a block with the switch on raises it.
TEST (SlotAllTypes, NewUnitsStartWithTheirOnOffLevelAtZero)
{
    for (int type : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 17, 18, 60, 76, 88, 91 })
    {
        auto element = fx_element (type);
        Engine_FX fx (element.get(), 48000.0, 0, false, nullptr);
        float level = -1.0f;
        switch (type)
        {
            case 0: level = fx.unit_Delay->on_off_level; break;
            case 1: level = fx.unit_Filter->on_off_level; break;
            case 2: level = fx.unit_Distortion->on_off_level; break;
            case 3: level = fx.unit_Flanger->on_off_level; break;
            case 4: level = fx.unit_Phaser->on_off_level; break;
            case 5: level = fx.unit_Freeverb->on_off_level; break;
            case 6: level = fx.unit_Volume->on_off_level; break;
            case 7: level = fx.unit_RingMod->on_off_level; break;
            case 8: level = fx.unit_BitRed->on_off_level; break;
            case 10: level = fx.unit_Reverb->on_off_level; break;
            case 11: level = fx.unit_Flux->on_off_level; break;
            case 12: level = fx.unit_NoiseBleach->on_off_level; break;
            case 13: level = fx.unit_ZOR2->on_off_level; break;
            case 15: level = fx.unit_Ostrel2->on_off_level; break;
            case 17: level = fx.unit_SeedFX->on_off_level; break;
            case 18: level = fx.unit_SeedVoice->on_off_level; break;
            case 60: level = fx.wrap_ColorMe->on_off_level; break;
            case 76: level = fx.wrap_MoogLpf->on_off_level; break;
            case 88: level = fx.wrap_Rorevizov->on_off_level; break;
            case 91: level = fx.wrap_FreezeMachine->on_off_level; break;
            default: break;
        }
        EXPECT_EQ (level, 0.0f) << type;
    }
}
