// The parameter vocabulary: counts, names and roles of all 92 unit types, and representative rows
// of every type as a slot built from its XML element defines them.

#include "SlotTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace slot_test;

namespace
{
// Both range ends count: types 60 to 91 are the 32 library types and 21 to 59 the 39 unused ones.
// That leaves 0 to 20 as the 21 own kinds, so the three groups add up to the 92 types. Every test
// below that treats a group differently relies on these bounds.
bool is_library (int type) { return type >= 60 && type <= 91; }
bool is_unused (int type) { return type >= 21 && type <= 59; }
} // namespace

// Two sources have to agree: the FX_PARAM_COUNT array and the row tables from FX_get_type_params.
// An unused type has no table but still counts one parameter, so 39 of the 990 are placeholders
// and the types with a table share the other 951. Adding or removing a row means changing its
// table, the array and this sum together.
TEST (SlotParamTable, CountsAgreeWithFxParamCountAndSumTo990)
{
    int total = 0;
    for (int type = 0; type < FX_UNIT_TYPE_COUNT; ++type)
    {
        // The sum is taken before the unused types are skipped, because their single placeholder
        // parameter is part of the 990.
        total += FX_PARAM_COUNT[type];
        const FX_TYPE_PARAMS* t = FX_get_type_params (type);
        if (is_unused (type))
        {
            EXPECT_EQ (t, nullptr) << type;
            // The count stays 1 although there is no table: a slot built for an unused type still
            // holds one parameter, the "NA:--" row that type 35 stands for further down.
            EXPECT_EQ (FX_PARAM_COUNT[type], 1) << type;
            continue;
        }
        // A fatal check, since the next lines read through the pointer; a missing table ends the
        // whole test here instead of crashing it.
        ASSERT_NE (t, nullptr) << type;
        EXPECT_EQ (t->type, type);
        EXPECT_EQ (t->count, FX_PARAM_COUNT[type]) << "type " << type;
    }
    EXPECT_EQ (total, 990);
    // The lookup has to refuse numbers just outside both ends of the range: -1 below type 0 and 92
    // right after the last library type, 91.
    EXPECT_EQ (FX_get_type_params (-1), nullptr);
    EXPECT_EQ (FX_get_type_params (92), nullptr);
}

// Uniqueness is asked only inside one type. The set is made anew for each type, so "On" or
// "Dry/Wet" may occur in many of them. The comparison is exact and minds upper and lower case,
// which is why "limiter On" and "On" can both be in type 61.
TEST (SlotParamTable, NamesAreDistinctWithinEachType)
{
    for (int type = 0; type < FX_UNIT_TYPE_COUNT; ++type)
    {
        const FX_TYPE_PARAMS* t = FX_get_type_params (type);
        if (t == nullptr)
            continue;
        std::set<std::string> names;
        // The second member of what insert returns is false when the name was already in the set,
        // so a repeat is reported at its second occurrence and the loop goes on to find further
        // ones.
        for (int i = 0; i < t->count; ++i)
            EXPECT_TRUE (names.insert (t->rows[i].name).second) << "type " << type << " repeats " << t->rows[i].name;
    }
}

// The on-switch is a switch with label "Generic On/Off", on by default except in type 20; the
// Dry/Wet parameter carries label "Generic Dry/Wet" except in types 90 and 91 (label 7); library
// types end with Dry/Wet and On (76: Dry/Wet, On, then LIN).
TEST (SlotParamTable, OnSwitchAndDryWetRoles)
{
    // Both roles are row indices within the type's table, and -1 means that the type has no
    // parameter in that role.
    struct Roles { int type, on, dryWet; };
    // Types 0 to 20 are listed one by one because their positions follow no common rule: type 0
    // has Dry/Wet at 2 and its switch at 5, while type 7 has the switch at 7 although its rows go
    // on to at least 50. Type 76 is here as the one library type that breaks the rule checked in
    // the loop below.
    const Roles expected[] = {
        { 0, 5, 2 }, { 1, 11, 10 }, { 2, 14, 13 }, { 3, 5, 4 }, { 4, 4, 3 }, { 5, 3, 2 }, { 6, 4, 3 },
        { 7, 7, 6 }, { 8, 11, 10 }, { 9, 11, 10 }, { 10, 8, 7 }, { 11, 10, 9 }, { 12, 33, 32 },
        { 13, 27, 26 }, { 14, -1, -1 }, { 15, 16, 15 }, { 16, 51, 50 }, { 17, 41, 40 }, { 18, -1, -1 },
        { 19, 3, -1 }, { 20, 0, -1 }, { 76, 12, 11 } };
    for (const auto& r : expected)
    {
        const FX_TYPE_PARAMS* t = FX_get_type_params (r.type);
        ASSERT_NE (t, nullptr);
        EXPECT_EQ (t->on_switch, r.on) << r.type;
        EXPECT_EQ (t->dry_wet, r.dryWet) << r.type;
    }
    for (int type = 0; type < FX_UNIT_TYPE_COUNT; ++type)
    {
        const FX_TYPE_PARAMS* t = FX_get_type_params (type);
        if (t == nullptr)
            continue;
        // Types 14 and 18 carry -1 here, so the index has to be tested before it is used to pick a
        // row.
        if (t->on_switch >= 0)
        {
            const FX_PARAM_ROW& on = t->rows[t->on_switch];
            EXPECT_EQ (on.label, 11) << type;
            EXPECT_EQ (on.shows_as, 3) << type;
            // Comparing floats for exact equality is fine here, since 0 and 1 are represented
            // exactly.
            EXPECT_EQ (on.def, type == 20 ? 0.0f : 1.0f) << type;
        }
        // Types 14, 18, 19 and 20 have no Dry/Wet parameter. Types 19 and 20 do have an on-switch,
        // so the two roles need separate checks.
        if (t->dry_wet >= 0)
        {
            const FX_PARAM_ROW& dw = t->rows[t->dry_wet];
            // Type 16 shortens the name to "D/W", so code that looks the parameter up by the name
            // "Dry/Wet" does not find it there; the dry_wet index works for both spellings.
            EXPECT_STREQ (dw.name, type == 16 ? "D/W" : "Dry/Wet") << type;
            EXPECT_EQ (dw.label, (type == 90 || type == 91) ? 7 : 12) << type;
            // The library types default to fully wet (76 to dry); the own kinds each have their own default.
            if (is_library (type))
            {
                EXPECT_EQ (dw.def, type == 76 ? 0.0f : 1.0f) << type;
            }
        }
        if (is_library (type))
        {
            // Library types all call their switch "On", unlike types 19 and 20, whose switch is
            // named "ACTIVE".
            EXPECT_STREQ (t->rows[t->on_switch].name, "On") << type;
            if (type != 76)
            {
                // The last two rows are fixed by position. In type 91, for example, Dry/Wet is row
                // 53, so On must be row 54 and the count 55. A new parameter of a library type
                // therefore has to go in before these two.
                EXPECT_EQ (t->dry_wet, t->count - 2) << type;
                EXPECT_EQ (t->on_switch, t->count - 1) << type;
            }
            // Library rows all use mode 0. Other modes occur elsewhere: 6 for the META rows of
            // types 12 and 13, and 1 for the placeholder of the unused types.
            for (int i = 0; i < t->count; ++i)
            {
                EXPECT_LT (t->rows[i].label, 10000) << type << ":" << i;
                EXPECT_EQ (t->rows[i].mode, 0) << type << ":" << i;
            }
        }
    }
}

// Representative rows of every type, read off the parameter lists: index, full SG_NAME, label code,
// default, display kind, mode and whether it is the on-switch.
TEST (SlotParamTable, RepresentativeRowsOfEveryTypeAsBuiltFromXml)
{
    // One expected value often covers several fields of the built parameter: def is compared with
    // the default and with three position fields, and shows with both display kinds. The name is
    // the full one, with the unit name after the colon.
    struct Case { int type, index; const char* name; int label; float def; int shows; int mode; bool on; };
    // The last column is true only for the switch of the unit as a whole. Other rows can look just
    // like it: "LIN" of type 76 has the same label, default and display kind as that type's "On",
    // yet it must not be marked. Type 35 stands for all the unused types.
    const Case cases[] = {
        { 0, 0, "Time:Delay", 0, 0.1f, 0, 0, false },
        { 0, 4, "L/R:Delay", 10, 0.5f, 1, 0, false },
        { 0, 5, "On:Delay", 11, 1.0f, 3, 0, true },
        { 1, 0, "Cutoff:Filter", 19, 0.8f, 0, 0, false },
        { 1, 7, "APF SR.:Filter", 19, 0.0f, 0, 0, false },
        { 2, 0, "Gain:Distortion", 7, 0.2f, 0, 0, false },
        { 2, 7, "Grid X  Stiff:Distortion", 7, 0.5f, 0, 0, false },
        { 2, 17, "D.FEED:Distortion", 7, 0.5f, 0, 0, false },
        { 3, 0, "Position:Flanger/Chorus", 20, 0.2f, 0, 0, false },
        { 4, 0, "Position:Phaser", 21, 0.2f, 0, 0, false },
        { 5, 0, "Size:Reverb", 7, 0.7f, 0, 0, false },
        { 6, 0, "Level:Volume", 14, 1.0f, 0, 0, false },
        { 6, 7, "Export:Volume", 11, 0.0f, 2, 0, false },
        { 6, 17, "HAS DLY:Volume", 11, 0.0f, 3, 0, false },
        { 7, 0, "Note:Ring/Amp Mod", 3, 0.1f, 0, 0, false },
        { 7, 7, "On:Ring/Amp Mod", 11, 1.0f, 3, 0, true },
        { 7, 33, "U SH:Ring/Amp Mod", 7, 0.0f, 0, 0, false },
        { 7, 50, "WS x4:Ring/Amp Mod", 11, 0.0f, 3, 0, false },
        { 8, 0, "Bit:Bit/Samplerate", 7, 0.5f, 0, 0, false },
        { 8, 7, "ON MATH:Bit/Samplerate", 11, 1.0f, 3, 0, false },
        { 9, 0, "Reset:Live Control", 11, 0.0f, 2, 0, false },
        { 9, 7, "Looper:Live Control", 7, 0.0f, 0, 0, false },
        { 10, 0, "Size:DodaRizi", 7, 0.5f, 0, 0, false },
        { 10, 7, "Dry/Wet:DodaRizi", 12, 1.0f, 0, 0, false },
        { 11, 0, "Note:Flux", 3, 0.1f, 0, 0, false },
        { 11, 7, "Flux:Flux", 7, 0.0f, 0, 0, false },
        { 12, 0, "0 SUB:Noise Bleach", 14, 1.0f, 0, 0, false },
        { 12, 7, "3 SOLO:Noise Bleach", 11, 0.0f, 3, 0, false },
        { 12, 17, "GATE:Noise Bleach", 11, 0.0f, 2, 0, false },
        { 12, 24, "META 1:Noise Bleach", 11, 0.0f, 11, 6, false },
        { 12, 31, "META 8:Noise Bleach", 11, 0.0f, 11, 6, false },
        { 12, 33, "On:Noise Bleach", 11, 1.0f, 3, 0, true },
        { 13, 0, "Record:ZOR2", 11, 0.0f, 3, 0, false },
        { 13, 7, "Select None:ZOR2", 11, 0.0f, 2, 0, false },
        { 13, 17, "Reorder Invert:ZOR2", 11, 0.0f, 3, 0, false },
        { 13, 25, "META Meter:ZOR2", 11, 0.0f, 15, 6, false },
        { 14, 0, "NUMBER:Permutator", 71, 0.0f, 0, 0, false },
        { 14, 7, "VC 1:Permutator", 11, 0.0f, 3, 0, false },
        { 14, 17, "PB DW:Permutator", 7, 1.0f, 0, 0, false },
        { 15, 0, "MOD:Ostrel 2", 77, 0.0f, 0, 0, false },
        { 15, 7, "Scale:Ostrel 2", 50, 0.0f, 0, 0, false },
        { 16, 0, "FRZ:Vevodave", 11, 0.0f, 3, 0, false },
        { 16, 7, "O1 V.1:Vevodave", 14, 0.5f, 0, 0, false },
        { 16, 33, "14 4S4:Vevodave", 7, 0.0f, 0, 0, false },
        { 16, 50, "D/W:Vevodave", 12, 1.0f, 0, 0, false },
        { 17, 0, "FX:ZIRO ZA", 83, 0.0f, 0, 0, false },
        { 17, 7, "P2 AR:ZIRO ZA", 8, 0.5f, 1, 0, false },
        { 17, 33, "P8 L2:ZIRO ZA", 7, 0.0f, 0, 0, false },
        { 18, 0, "LFO O1V:ZERI RI", 7, 0.0f, 0, 0, false },
        { 18, 33, "O1 PAN2:ZERI RI", 8, 0.5f, 1, 0, false },
        { 18, 87, "M2V S:ZERI RI", 8, 0.5f, 1, 0, false },
        { 18, 119, "O1 GSZ4:ZERI RI", 7, 0.0f, 0, 0, false },
        { 19, 0, "VALUE:MIDI FX", 7, 0.0f, 0, 0, false },
        { 19, 3, "ACTIVE:MIDI FX", 11, 1.0f, 3, 0, true },
        { 19, 7, "NOTE:MIDI FX", 3, 0.0f, 0, 0, false },
        { 20, 0, "ACTIVE:VISUALS", 11, 0.0f, 3, 0, true },
        { 35, 0, "NA:--", 0, 0.0f, 0, 1, false },
        { 60, 3, "Transp:QMR Color Me", 13, 0.5f, 1, 0, false },
        { 60, 5, "N.Vow:QMR Color Me", 92, 1.0f, 0, 0, false },
        { 61, 0, "Ratio H:QMR Compex", 7, 0.5f, 0, 0, false },
        { 61, 7, "limiter On:QMR Compex", 11, 0.0f, 3, 0, false },
        { 61, 8, "Hard Clip:QMR Compex", 119, 0.0f, 0, 0, false },
        { 62, 4, "L Filter:QMR Delay", 7, 0.5f, 1, 0, false },
        { 62, 8, "R Filter:QMR Delay", 7, 0.0f, 0, 0, false },
        { 63, 4, "Level:QMR Diode Clipper", 14, 1.0f, 0, 0, false },
        { 64, 13, "LPF Post:QMR Dist 3", 7, 1.0f, 0, 0, false },
        { 65, 1, "Slewrate:QMR Dist APF", 19, 0.0f, 0, 0, false },
        { 66, 17, "Thresh:QMR Disto 2X", 7, 0.0f, 0, 0, false },
        { 67, 0, "PW:QMR Disto PWM", 7, 0.0f, 0, 0, false },
        { 68, 2, "PF:QMR Disto PWM 2", 7, 0.0f, 0, 0, false },
        { 69, 0, "Gain:QMR Disto Simple", 7, 0.15f, 0, 0, false },
        { 70, 1, "Mid:QMR Dist Tone", 7, 0.5f, 1, 0, false },
        { 71, 3, "Fdbk:QMR Flancho", 7, 0.7f, 1, 0, false },
        { 72, 0, "Room Size:QMR Freeverb", 7, 0.8f, 0, 0, false },
        { 73, 0, "Frequency:QMR Frequency Shifter", 7, 0.5f, 1, 0, false },
        { 74, 19, "Phase Set:QMR Harmonic Tremolo", 7, 0.0f, 0, 0, false },
        { 75, 9, "0_TIME_MULT:QMR Hyper Comb", 7, 1.0f, 0, 0, false },
        { 75, 22, "3_NOTE:QMR Hyper Comb", 7, 0.5f, 0, 0, false },
        { 76, 0, "Mode:QMR Moog LPF", 25, 0.0f, 0, 0, false },
        { 76, 1, "Variant:QMR Moog LPF", 124, 0.0f, 0, 0, false },
        { 76, 7, "Self ENA:QMR Moog LPF", 7, 0.0f, 3, 0, false },
        { 76, 11, "Dry/Wet:QMR Moog LPF", 12, 0.0f, 0, 0, false },
        { 76, 12, "On:QMR Moog LPF", 11, 1.0f, 3, 0, true },
        { 76, 13, "LIN:QMR Moog LPF", 11, 1.0f, 3, 0, false },
        { 77, 8, "B8 Level:QMR Noise Bleach", 7, 0.7f, 0, 0, false },
        { 78, 22, "B8 Freq:QMR Noise Chlorine", 7, 0.8f, 0, 0, false },
        { 79, 5, "Manual:QMR Phaser", 7, 0.5f, 1, 0, false },
        { 80, 3, "Nbr.Stages:QMR Phaser 2", 7, 0.2f, 0, 0, false },
        { 81, 0, "Pitch:QMR Pitch Shifter", 7, 0.5f, 1, 0, false },
        { 82, 2, "Deph:QMR Zavod Ezud", 7, 0.0f, 0, 0, false },
        { 83, 6, "Channels:QMR Speaker Emulator", 7, 0.0f, 0, 0, false },
        { 84, 0, "Freq:QMR Squeezer", 7, 0.7f, 0, 0, false },
        { 85, 4, "Bias:QMR Tremolo", 7, 0.5f, 1, 0, false },
        { 86, 1, "Q:QMR Wah", 7, 0.4f, 0, 0, false },
        { 87, 0, "Pos:QMR Wah 2", 7, 0.5f, 0, 0, false },
        { 88, 0, "Dry:QMR Rorevizov", 30, 1.0f, 0, 0, false },
        { 88, 13, "D.Pch:QMR Rorevizov", 13, 0.5f, 0, 0, false },
        { 88, 21, "On:QMR Rorevizov", 11, 1.0f, 3, 0, true },
        { 89, 11, "PHASE:QMR Spectral Freeze", 69, 0.0f, 0, 0, false },
        { 89, 14, "LOCK:QMR Spectral Freeze", 11, 0.0f, 2, 0, false },
        { 90, 12, "DENSITY:QMR Velvet Freeze", 7, 0.5f, 0, 0, false },
        { 90, 13, "Dry/Wet:QMR Velvet Freeze", 7, 1.0f, 0, 0, false },
        { 91, 8, "LOCK:QMR Freeze Machine", 11, 0.0f, 3, 0, false },
        { 91, 15, "TIME GAP:QMR Freeze Machine", 0, 0.0f, 0, 0, false },
        { 91, 23, "BEND:QMR Freeze Machine", 46, 0.5f, 0, 0, false },
        { 91, 26, "SC.ROOT:QMR Freeze Machine", 3, 0.5f, 0, 0, false },
        { 91, 46, "PCH.4:QMR Freeze Machine", 13, 0.5f, 1, 0, false },
        { 91, 52, "R:QMR Freeze Machine", 7, 0.1f, 0, 0, false },
        { 91, 53, "Dry/Wet:QMR Freeze Machine", 7, 1.0f, 0, 0, false },
    };
    // Collects the types that have a row above, so that deleting the last row of a type makes the
    // closing loop fail instead of quietly dropping that type from the test.
    std::set<int> typesSeen;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " index " << c.index);
        // The three ids differ from each other, so an exchange of two of them while the XML is
        // read would show in the ID checks below. The element is a local declared before the slot
        // and so outlives it.
        auto element = fx_element (c.type, 4, 5, 6);
        Engine_FX fx (element.get(), 44100.0, 0, false, nullptr);
        // Fatal because the parameter is fetched by this index on the next line.
        ASSERT_LT (c.index, fx.param_count);
        const SG_DATA& d = param (fx, c.index);
        EXPECT_STREQ (d.SG_NAME, c.name);
        EXPECT_EQ (d.SG_UNIT, c.label);
        EXPECT_FLOAT_EQ (d.SG_GUI_POS_DEFAULT, c.def);
        // A newly built slot has its current input, current output and follow positions all at the
        // default, before anything has been processed.
        EXPECT_FLOAT_EQ (d.SG_GUI_POS_CURRENT_IN, c.def);
        EXPECT_FLOAT_EQ (d.SG_GUI_POS_CURRENT_OUT, c.def);
        EXPECT_FLOAT_EQ (d.SG_GUI_POS_FOLLOW_OUT, c.def);
        EXPECT_EQ (d.SG_GUI_SHOWS_AS, c.shows);
        EXPECT_EQ (d.SG_GUI_SHOWS_IS, c.shows);
        EXPECT_EQ (d.SG_GUI_SHOWS_AS_FORCED, -1);
        EXPECT_EQ (d.SG_MODE, c.mode);
        EXPECT_EQ (d.SG_IS_FX_ON_SWITCH, c.on);
        EXPECT_EQ (d.ID_RK, 4);
        EXPECT_EQ (d.ID_LV, 5);
        EXPECT_EQ (d.ID_FX, 6);
        EXPECT_EQ (d.ID_SG, c.index);
        typesSeen.insert (c.type);
    }
    // Needs at least one row for each of the 53 types that have a table. Unused types are exempt,
    // so the row of type 35 is extra.
    for (int type = 0; type < FX_UNIT_TYPE_COUNT; ++type)
    {
        if (! is_unused (type))
        {
            EXPECT_TRUE (typesSeen.count (type)) << "no representative row of type " << type;
        }
    }
}

// Every shape generator of every type: ids, display kinds mirrored, no forced kind, exactly one
// on-switch mark where the type has an on-switch (none for 14, 18 and the unused types).
TEST (SlotParamTable, EveryParameterOfEveryTypeIsDefined)
{
    for (int type = 0; type < FX_UNIT_TYPE_COUNT; ++type)
    {
        SCOPED_TRACE (testing::Message() << "type " << type);
        // The -1 is deliberate input: the second id has to reach every parameter unchanged, also
        // when it is negative.
        auto element = fx_element (type, 7, -1, 2);
        Engine_FX fx (element.get(), 48000.0, 0, false, nullptr);
        // Both sizes are settled before the loop indexes the list: the slot's own count against
        // the array, then the list's real length against that count. This holds for the unused
        // types too, whose list has one entry.
        ASSERT_EQ (fx.param_count, FX_PARAM_COUNT[type]);
        ASSERT_EQ ((int) fx.sg_list->size(), fx.param_count);
        int marks = 0;
        for (int k = 0; k < fx.param_count; ++k)
        {
            ASSERT_NE ((*fx.sg_list)[(size_t) k], nullptr);
            const SG_DATA& d = param (fx, k);
            EXPECT_EQ (d.ID_RK, 7);
            EXPECT_EQ (d.ID_LV, -1);
            EXPECT_EQ (d.ID_FX, 2);
            EXPECT_EQ (d.ID_SG, k);
            EXPECT_EQ (d.SG_GUI_SHOWS_IS, d.SG_GUI_SHOWS_AS);
            EXPECT_EQ (d.SG_GUI_SHOWS_AS_FORCED, -1);
            EXPECT_LT (d.SG_UNIT, 10000);
            // Only the number of marks is counted here; which row carries the mark is pinned by
            // the representative rows in the test before.
            marks += d.SG_IS_FX_ON_SWITCH ? 1 : 0;
            // The name is "<parameter>:<unit name>".
            juce::String unitName;
            _GET_FX_NAME (unitName, type);
            // The colon belongs to the comparison: "L Filter:QMR Delay" ends with "Delay" but not
            // with ":Delay", so a parameter given the name of a similar unit is still noticed.
            EXPECT_TRUE (juce::String::fromUTF8 (d.SG_NAME).endsWith (":" + unitName)) << d.SG_NAME;
        }
        // With 14, 18 and the 39 unused types taken out, 51 types must show exactly one mark. Two
        // marks fail just as none does.
        const bool hasOnSwitch = ! (type == 14 || type == 18 || is_unused (type));
        EXPECT_EQ (marks, hasOnSwitch ? 1 : 0);
    }
}
