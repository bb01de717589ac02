// The slot's processing entry: what stops a call, which types leave the audio alone, the reading
// forms of switches and choices at their boundaries, and the activity rule.

#include "SlotProcessTestSupport.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Read.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace slot_test;

namespace
{
// The channels get different shapes, a sine on the left and a ramp from -0.25 to 0.38 over 64
// samples on the right, so swapping them or copying one over the other changes the data.
void fill_test_signal (float* l, float* r, int n)
{
    for (int i = 0; i < n; ++i)
    {
        l[i] = 0.5f * std::sin (0.3f * (float) i);
        r[i] = -0.25f + 0.01f * (float) i;
    }
}
} // namespace

TEST (SlotProcessEntry, TypesWithoutBranchLeaveTheAudioBitIdentical)
{
    for (int type : { 14, 17, 20, 25, 59 })
    {
        SCOPED_TRACE (type);
        PreparedSlot slot (type);
        float l[64], r[64], l0[64], r0[64];
        fill_test_signal (l, r, 64);
        // Processing works in place on l and r, so the copies have to be taken before the call.
        std::memcpy (l0, l, sizeof l);
        std::memcpy (r0, r, sizeof r);
        EXPECT_EQ (slot.process (l, r, 64), 0.0);
        // Comparing the bytes is stricter than comparing floats: the first left sample is 0.0, and
        // turning it into -0.0 would pass a float comparison but fails here.
        EXPECT_EQ (std::memcmp (l, l0, sizeof l), 0);
        EXPECT_EQ (std::memcmp (r, r0, sizeof r), 0);
        EXPECT_TRUE (slot.recorder.calls.empty());
    }
}

TEST (SlotProcessEntry, UnpreparedSlotOrMissingLeftDoesNothing)
{
    // The last argument leaves the slot unprepared, which shows as a block size of -1. The flanger
    // unit exists all the same, so the missing preparation, and not a missing unit, is what must
    // stop the call.
    PreparedSlot unprepared (3, 44100.0, false);
    ASSERT_EQ (unprepared.fx->block_size, -1);
    ASSERT_NE (unprepared.fx->unit_Flanger, nullptr);
    float l[64], r[64], l0[64], r0[64];
    fill_test_signal (l, r, 64);
    std::memcpy (l0, l, sizeof l);
    std::memcpy (r0, r, sizeof r);
    EXPECT_EQ (unprepared.process (l, r, 64), 0.0);
    EXPECT_EQ (std::memcmp (l, l0, sizeof l), 0);
    EXPECT_EQ (std::memcmp (r, r0, sizeof r), 0);
    EXPECT_TRUE (unprepared.recorder.calls.empty());

    // This slot is prepared, so only the null left pointer can stop it. The right channel is valid
    // and must still come back unchanged.
    PreparedSlot prepared (3);
    EXPECT_EQ (prepared.process (nullptr, r, 64), 0.0);
    EXPECT_TRUE (prepared.recorder.calls.empty());
    EXPECT_EQ (std::memcmp (r, r0, sizeof r), 0);
}

TEST (SlotProcessEntry, OneSampleBlockIsValidForTheBuiltBranches)
{
    for (int type : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 })
    {
        SCOPED_TRACE (type);
        PreparedSlot slot (type);
        // Each channel is one single float, the smallest block there is.
        float l = 0.25f, r = -0.25f;
        EXPECT_EQ (slot.process (&l, &r, 1), 0.0);
        // Fatal, because the recorded call is read by index right after.
        ASSERT_EQ (slot.recorder.calls.size(), 1u);
        const auto& call = slot.recorder.calls[0];
        // The sample count is the last argument (the ring modulator has two flags after it, the
        // noise gate one).
        EXPECT_EQ (call.args[call.count - (type == 7 ? 3 : type == 12 ? 2 : 1)].number, 1.0);
    }
}

TEST (SlotReadForms, SwitchIsStrictlyAboveOneHalf)
{
    // The value 0.5 itself is off, and values below the range, such as -1, also read as off.
    struct Case { float x; bool on; };
    const Case cases[] = { { 0.0f, false }, { 0.5f, false }, { 0.50001f, true }, { 0.51f, true }, { 1.0f, true },
                           { -1.0f, false } };
    for (const auto& c : cases)
        EXPECT_EQ (slot_read::is_on (c.x), c.on) << c.x;
}

TEST (SlotReadForms, ChoiceIndexRoundsHalfUpWithinRange)
{
    // x (N - 1) rounded half up: 0.5 of 15 options is 0.5 x 14 = 7, 0.46 x 14 = 6.44 -> 6,
    // 0.84 of 4 options is 2.52 -> 3, 0.8 of 4 is 2.4 -> 2.
    struct Case { float x; int n; int index; };
    // Inputs outside 0 to 1 are held at the ends: 2.0 of 4 gives 3 and -0.5 gives 0. With one
    // option, none or a negative number of them the index is 0, and so it is for NaN. The pair 0.5
    // and 0.49 of 2 fixes the rounding: 0.5 x 1 = 0.5 goes up to 1, where rounding half to even
    // would give 0.
    const Case cases[] = {
        { 0.5f, 15, 7 },   { 0.46f, 15, 6 },  { 1.0f, 15, 14 },  { 0.0f, 15, 0 },  { 0.999f, 15, 14 },
        { 0.25f, 4, 1 },   { 0.17f, 4, 1 }, { 0.16f, 4, 0 }, { 0.84f, 4, 3 }, { 0.8f, 4, 2 },
        { 2.0f, 4, 3 },    { -0.5f, 4, 0 },   { 0.7f, 1, 0 },    { 0.7f, 0, 0 },   { 0.7f, -3, 0 },
        { 1.0f, 36, 35 },  { 0.51f, 36, 18 },  { 0.5f, 2, 1 },    { 0.49f, 2, 0 },
        { 0.03f, 17, 0 },  { 0.04f, 17, 1 },  { 0.08f, 7, 0 },   { 0.09f, 7, 1 },  { 0.5f, 16, 8 },
        { 0.49f, 16, 7 },
        { std::nanf (""), 15, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (slot_read::choice_index (c.x, c.n), c.index) << c.x << " of " << c.n;
}

TEST (SlotReadForms, FlangerInvertIncludesOneHalf)
{
    // Here 0.5 already counts as inverted, unlike the ordinary switch, which is still off at that
    // value. The two reading forms are not interchangeable.
    EXPECT_EQ (slot_read::invert_sign (0.5f), -1.0f);
    EXPECT_EQ (slot_read::invert_sign (0.49f), 1.0f);
    EXPECT_EQ (slot_read::invert_sign (1.0f), -1.0f);
    EXPECT_EQ (slot_read::invert_sign (0.0f), 1.0f);
}

namespace
{
// Gives the test write access to the on/off level of the unit that belongs to the slot's type.
// Only the types used in the test below have a case; others give null.
float* level_of (Engine_FX& fx)
{
    switch (fx.unit_type)
    {
        case 0: return &fx.unit_Delay->on_off_level;
        case 3: return &fx.unit_Flanger->on_off_level;
        case 4: return &fx.unit_Phaser->on_off_level;
        case 6: return &fx.unit_Volume->on_off_level;
        case 13: return &fx.unit_ZOR2->on_off_level;
        case 16: return &fx.unit_Vevodave->on_off_level;
        case 63: return &fx.wrap_DiodeClipper->on_off_level;
        case 91: return &fx.wrap_FreezeMachine->on_off_level;
        default: return nullptr;
    }
}
} // namespace

TEST (SlotActivity, UnitLevelMustExceedOneMillionth)
{
    for (int type : { 0, 3, 4, 6, 13, 16, 63, 91 })
    {
        SCOPED_TRACE (type);
        PreparedSlot slot (type);
        float* level = level_of (*slot.fx);
        // A type added to the list above without a case in level_of stops here instead of being
        // written through a null pointer.
        ASSERT_NE (level, nullptr);
        EXPECT_FALSE (slot.fx->get_is_active()); // a fresh unit has level 0
        *level = 0.000001f;
        EXPECT_FALSE (slot.fx->get_is_active());
        *level = 0.0000011f;
        EXPECT_TRUE (slot.fx->get_is_active());
        *level = 1.0f;
        EXPECT_TRUE (slot.fx->get_is_active());
    }
}

TEST (SlotActivity, EveryUnitTypeStartsInactiveExceptTheAlwaysActiveOnes)
{
    for (int type = 0; type < FX_UNIT_TYPE_COUNT; ++type)
    {
        SCOPED_TRACE (type);
        PreparedSlot slot (type);
        // Types 19 and 20 take their activity from a switch parameter, so all values are set to
        // zero first; the result then does not depend on what the evaluators held.
        for (auto* p : slot.evaluators.list)
            std::fill (std::begin (p->values), std::end (p->values), 0.0f);
        // Having no on-switch does not decide this: type 14 is always active while 18 starts
        // inactive, and type 9 is always active although it has a switch.
        const bool always = type == 9 || type == 14 || (type >= 21 && type <= 59);
        EXPECT_EQ (slot.fx->get_is_active(), always);
    }
}

TEST (SlotActivity, MidiFxAndVisualsFollowTheirSwitchParameter)
{
    struct Case { int type; int param; float x; bool active; };
    const Case cases[] = { { 19, 3, 0.5f, false }, { 19, 3, 0.51f, true }, { 20, 0, 0.5f, false },
                           { 20, 0, 0.51f, true }, { 20, 0, 1.0f, true }, { 19, 3, 0.0f, false } };
    for (const auto& c : cases)
    {
        PreparedSlot slot (c.type);
        for (int k = 0; k < (int) slot.evaluators.list.size(); ++k)
            slot.set (k, k == c.param ? c.x : 1.0f - c.x);
        EXPECT_EQ (slot.fx->get_is_active(), c.active) << c.type << " at " << c.x;
    }
}

TEST (SlotActivity, LiveControlIsActiveWhateverItsParameters)
{
    // The sweep includes the type's own on-switch, row 11: even at 0 it does not make the slot
    // inactive.
    PreparedSlot slot (9);
    for (float x : { 0.0f, 0.5f, 1.0f })
    {
        for (int k = 0; k < (int) slot.evaluators.list.size(); ++k)
            slot.set (k, x);
        EXPECT_TRUE (slot.fx->get_is_active());
    }
}
