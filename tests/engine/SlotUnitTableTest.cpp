// The unit rows of the own types and the slot's unit table built from them and the library
// wrappers: which types have a row, what each row names, and that a row's operations reach the
// slot's own unit pointer through a unit's whole life (built, released, built again).

#include "SlotTestSupport.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Unit_Table.h"

#include <gtest/gtest.h>

#include <string>

using namespace slot_test;

TEST (OwnUnitRegistry, RowsCoverTypes0To20And91InOrderWithTheSlotsNames)
{
    for (int i = 0; i < kOwnUnitRowCount; ++i)
    {
        const OwnUnitRow& row = kOwnUnitRows[i];
        SCOPED_TRACE (testing::Message() << "row " << i);
        EXPECT_EQ (row.type, i <= kOwnUnitLastListedType ? i : kOwnFreezeMachineType);
        EXPECT_EQ (own_unit_row (row.type), &row);

        juce::String shown;
        _GET_FX_NAME (shown, row.type);
        EXPECT_EQ (shown, juce::String (row.display_name));

        // A class and its header exactly for the types whose slot holds a unit.
        EXPECT_EQ (row.unit_class != nullptr, Engine_FX::type_has_unit (row.type));
        EXPECT_EQ (row.header != nullptr, row.unit_class != nullptr);
        if (row.header != nullptr)
        {
            EXPECT_EQ (std::string (row.header).rfind ("effects/own/", 0), 0u) << row.header;
        }
    }
    for (int type : { -1, 21, 40, 59, 60, 76, 90, 92 })
        EXPECT_EQ (own_unit_row (type), nullptr) << type;
}

TEST (SlotUnitTable, EveryTypeWithAUnitHasAllItsOperationsAndOnlyWrappersARateCall)
{
    for (int type = -2; type < FX_UNIT_TYPE_COUNT + 3; ++type)
    {
        SCOPED_TRACE (testing::Message() << "type " << type);
        const Slot_Unit_Row& row = slot_unit_row (type);
        const bool unit = Engine_FX::type_has_unit (type);
        EXPECT_EQ (row.create != nullptr, unit);
        EXPECT_EQ (row.destroy != nullptr, unit);
        EXPECT_EQ (row.unit != nullptr, unit);
        // Live Control's unit has no on/off level: its slot is always active.
        EXPECT_EQ (row.on_off_level != nullptr, unit && type != 9);
        EXPECT_EQ (row.set_wrapper_rate != nullptr, type >= 60 && type <= 90);
    }
}

TEST (SlotUnitTable, RowBuildsReleasesAndRebuildsTheSlotsOwnUnit)
{
    EvaluatorList evaluators;
    for (int type = 0; type < FX_UNIT_TYPE_COUNT; ++type)
    {
        if (!Engine_FX::type_has_unit (type))
            continue;
        SCOPED_TRACE (testing::Message() << "type " << type);
        const Slot_Unit_Row& row = slot_unit_row (type);
        auto element = fx_element (type);
        Engine_FX fx (element.get(), 48000.0, 0, false, nullptr);
        ASSERT_EQ (unit_pointer_count (fx), 1);
        const void* built = row.unit (fx);
        ASSERT_NE (built, nullptr);
        if (row.on_off_level != nullptr)
        {
            EXPECT_EQ (row.on_off_level (fx), 0.0f);
        }

        row.destroy (fx);
        EXPECT_EQ (unit_pointer_count (fx), 0);
        EXPECT_EQ (row.unit (fx), nullptr);
        EXPECT_FALSE (fx.has_unit());
        row.destroy (fx); // a second release finds nothing to delete

        // The next preparation builds the unit again, as after a failed construction.
        fx.prepareToPlay (44100.0, 64, 0, nullptr);
        EXPECT_EQ (unit_pointer_count (fx), 1);
        EXPECT_NE (row.unit (fx), nullptr);
        EXPECT_TRUE (fx.has_unit());
        EXPECT_EQ (fx.sample_rate, 44100.0);
    }
}
