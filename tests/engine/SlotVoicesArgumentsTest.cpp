// What the Ostrel 2 (type 15), Vevodave (16) and ZERI RI (18) units receive from their slots, and
// that the MIDI FX slot (19) stays silent: the recorded calls at the slot-to-unit boundary.

#include "SlotCallExpect.h"

#include "effects/AllUnits.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace slot_test;

namespace
{
using Setting = NamedSetting;

struct Case
{
    const char* label;
    std::vector<Setting> settings;
    std::vector<Arg> args;
};

// Loads a prepared slot for one case. Both steps write to the same slot, so their order decides
// which value a named parameter ends up with.
void apply (PreparedSlot& slot, const std::vector<Setting>& settings)
{
    // Comes first so that the settings of the case win. Run after the loop, it would replace the
    // boundary values the case is about. Parameters a case doesn't name keep their distinct value,
    // which lets a swapped argument show up in the comparison.
    set_distinct_values (slot);
    for (const auto& s : settings)
        set_named (slot, s.name, s.x);
}

// The Ostrel 2 argument list with the choice indices and switches a case expects.
std::vector<Arg> ostrel2_args (int mod, int oscType, bool sync, int trigs, int scale, bool autoOn, bool on,
                               const int* triggers)
{
    // The list is positional: entry k is held against argument k of the recorded call, so a new
    // unit argument must go in at its exact place. The last entry stands for the block length,
    // which is why one list fits the 64-sample block as well as the one-sample block.
    return { L(), R(), Ptr (triggers), Int (mod), First ("Root"), Int (oscType), V ("O.Noise"), F ("O.Noise"),
             Bool (sync), V ("O.Vol"), F ("O.Vol"), Int (trigs), Int (scale), First ("Flux"), First ("Futur"),
             Bool (autoOn), V ("P.Pitch"), F ("P.Pitch"), V ("P.L/R"), F ("P.L/R"), V ("P.Tune"), F ("P.Tune"),
             V ("P.Fine"), F ("P.Fine"), V ("Dry/Wet"), F ("Dry/Wet"), Bool (on), N() };
}
} // namespace

// Each case runs the same slot twice, with 64 samples and then with one, and expects the same
// arguments both times apart from the length. The values sit on both sides of the rounding points,
// so a changed rounding rule fails here.
TEST (SlotOstrel2, UnitReceivesItsListedArgumentsWithChoicesAtTheirBoundaries)
{
    // One row pairs the settings to apply with the integers and booleans that ostrel2_args places
    // in the expected list.
    struct OCase
    {
        const char* label;
        std::vector<Setting> settings;
        // A choice of n entries rounds x (n - 1) to the nearest index. "MOD" at 0.09 gives
        // floor(0.54 + 0.5) = 1, while 0.08 gives floor(0.48 + 0.5) = 0. "O.Type" at 0.5 gives 0.5
        // * 38 = 19.
        int mod, oscType;
        // Switches turn on strictly above one half: 0.5 expects false and 0.51 expects true, for
        // "O.Sync" as well as "On".
        bool sync;
        // Halves round up: "Trigs" at 0.5 is 0.5 * 13 = 6.5 and expects 7. "Scale" at 0.51 is
        // 18.87 and expects 19, and at 1.0 it reaches the last index, 37.
        int trigs, scale;
        bool autoOn, on;
    };
    // "MOD" of 7 is floor((x + 1/12) 6): 0.08 -> 0, 0.09 -> 1. "O.Type" of 39: 0.5 -> 19, 1 -> 38.
    // "Trigs" of 14: 1.0 -> 13; "Scale" of 38: 0.0 -> 0, 0.51 -> 19.
    const OCase cases[] = {
        { "low choices", { { "MOD", 0.08f }, { "O.Type", 0.0f }, { "O.Sync", 0.5f }, { "Trigs", 1.0f },
                           { "Scale", 0.0f }, { "AUTO", 0.9f }, { "On", 0.51f } },
          0, 0, false, 13, 0, true, true },
        { "high choices", { { "MOD", 0.09f }, { "O.Type", 0.5f }, { "O.Sync", 0.51f }, { "Trigs", 0.0f },
                            { "Scale", 0.51f }, { "AUTO", 0.1f }, { "On", 0.5f } },
          1, 19, true, 0, 19, false, false },
        { "top of every choice", { { "MOD", 1.0f }, { "O.Type", 1.0f }, { "O.Sync", 1.0f }, { "Trigs", 0.5f },
                                   { "Scale", 1.0f }, { "AUTO", 0.0f }, { "On", 1.0f } },
          6, 38, true, 7, 37, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new slot for each case keeps settings and unit state of one case out of the next.
        PreparedSlot slot (15);
        apply (slot, c.settings);
        float l[64] = {}, r[64] = {};
        for (int n : { 64, 1 })
        {
            // Emptied before each block, so that the count below covers this block alone and
            // calls[0] is the call just made.
            slot.recorder.calls.clear();
            slot.process (l, r, n);
            // Has to be an ASSERT: with no call recorded, reading calls[0] below would be
            // undefined.
            ASSERT_EQ (slot.recorder.calls.size(), 1u);
            check_args (slot, slot.recorder.calls[0], "Didadu_FX_Ostrel2::filter",
                        ostrel2_args (c.mod, c.oscType, c.sync, c.trigs, c.scale, c.autoOn, c.on, slot.triggers), l,
                        r, 0, n);
        }
    }
}

// The value lives on the slot and the unit holds its own copy. The test changes the slot's value
// between two blocks and reads the unit's copy after each, so a copy made only once, at
// construction or on the first block, fails on the second block.
TEST (SlotOstrel2, UnitGetsTheSlotsSharedValueBeforeEachBlock)
{
    PreparedSlot slot (15);
    set_distinct_values (slot);
    float l[64] = {}, r[64] = {};
    slot.process (l, r, 64);
    EXPECT_EQ (slot.fx->unit_Ostrel2->shared_value, 0.0);
    slot.fx->shared_value = 0.375; // a value the chain could have stored
    slot.process (l, r, 64);
    // 0.375 is 3/8, which binary floating point holds exactly, so an exact comparison is right
    // here.
    EXPECT_EQ (slot.fx->unit_Ostrel2->shared_value, 0.375);
}

// Compares the whole argument list for two block lengths, then checks how the wave structure list
// is handed on. That list travels through a field of the unit, not through the recorded arguments,
// and so needs its own checks.
TEST (SlotVevodave, MachineReceivesTheSixtyEightListedInputs)
{
    PreparedSlot slot (16);
    set_distinct_values (slot);
    set_named (slot, "TEST", 0.9f);
    set_named (slot, "O2 T.1", 0.5f); // of 39: 19
    set_named (slot, "On", 0.6f);
    // Stays empty on purpose: the checks compare its address and never look at its content.
    std::vector<WTS_Structure*> list;
    // Built once for both block lengths, since n goes to check_args separately.
    const std::vector<Arg> expected = {
        L(), R(), V ("FRZ"), F64 ("FRZ"), Flt (0.5f), Bool (false), Ptr (nullptr, Kind::Values), Int64 (0),
        Flt (0.0f), Flt (0.0f), Flt (0.0f), Flt (0.0f), Bool (true), First ("DP"), First ("DF"), V ("O1 V.1"),
        F64 ("O1 V.1"), V ("O1 V.2"), F64 ("O1 V.2"), V ("O1 V.3"), F64 ("O1 V.3"), V ("O1 V.4"), F64 ("O1 V.4"),
        First ("GAP"), V ("SCAN"), F64 ("SCAN"), First ("SCAN Q"), V ("O1 LEV"), F64 ("O1 LEV"), V ("O2 LEV"),
        F64 ("O2 LEV"), V ("MAIN PCH"), F64 ("MAIN PCH"), Int (19), First ("MX LEV"), V ("MAIN BND"),
        F64 ("MAIN BND"), Int (0), Bool (false), Flt (0.5f), Bool (true), Bool (true), Bool (false),
        // The twelve crystalise and comb settings of slots 2 to 4.
        Flt (0.0f), Flt (0.0f), Flt (0.0f), Flt (0.0f), Flt (0.0f), Flt (0.0f), Flt (0.0f), Flt (0.0f), Flt (0.0f),
        Flt (0.0f), Flt (0.0f), Flt (0.0f), V ("O1 P.1"), F64 ("O1 P.1"), V ("O1 P.2"), F64 ("O1 P.2"),
        V ("O1 P.3"), F64 ("O1 P.3"), V ("O1 P.4"), F64 ("O1 P.4"), Int (-1), V ("D/W"), F64 ("D/W"), Bool (true),
        N64() };
    // Checks the handwritten table itself before any call is compared, so an entry dropped or
    // doubled while editing is reported as a wrong count and not as a run of shifted mismatches.
    ASSERT_EQ (expected.size(), 68u);
    float l[64] = {}, r[64] = {};
    for (int n : { 64, 9 })
    {
        slot.recorder.calls.clear();
        process_with_list (slot, l, r, n, &list);
        ASSERT_EQ (slot.recorder.calls.size(), 1u);
        check_args (slot, slot.recorder.calls[0], "MR_FreezeMachine::filter_FreezeMachine", expected, l, r, 0, n);
        EXPECT_EQ (slot.fx->unit_Vevodave->wave_structures, &list);
    }
    // The shell's null list reaches the machine unchanged.
    process_with_list (slot, l, r, 64, nullptr);
    // The blocks before left &list in the field, so null here proves that it was overwritten. The
    // ZERI RI slot differs: there a null list leaves the stored one in place.
    EXPECT_EQ (slot.fx->unit_Vevodave->wave_structures, nullptr);
}

namespace
{
// Builds the expected list in argument order. The named parameters number 24 + 5 + 1 + 13 = 43. Of
// these, 37 take two entries each and 6 take one, which makes 80; with the two audio channels in
// front and five closing entries the list has 87.
std::vector<Arg> zeri_ri_args (bool wide, int note)
{
    std::vector<Arg> a = { L(), R() };
    for (const char* name : { "LFO O1V", "LFO O1P", "LFO O1S", "LFO O2V", "LFO O2S", "O1V", "O1V L", "O1P", "O1P L",
                              "O1S", "O1S L", "O1 SQ", "O1 V1", "O1 V2", "O1 V3", "O1 V4", "O1 P1", "O1 P2",
                              "O1 P3", "O1 P4", "O1 PAN1", "O1 PAN2", "O1 PAN3", "O1 PAN4" })
    {
        a.push_back (V (name));
        a.push_back (F (name));
    }
    for (const char* name : { "O1 GSZ1", "O1 GSZ2", "O1 GSZ3", "O1 GSZ4", "G RAND" })
        a.push_back (First (name));
    a.push_back (Bool (wide));
    for (const char* name : { "O2V", "O2V L", "O2S", "O2S L", "O2 SQ", "O2 V1", "O2 V2", "O2 V3", "O2 V4",
                              "O2 PAN1", "O2 PAN2", "O2 PAN3", "O2 PAN4" })
    {
        a.push_back (V (name));
        a.push_back (F (name));
    }
    // The five closing entries keep a fixed order: the 0.5, the buffer pointer, the 0, the note
    // and the block length. The caller finds the pointer by counting four back from the end, so an
    // entry added after it must change that count too.
    a.push_back (Flt (0.5f));
    a.push_back ({ Arg::Pointer, "", Kind::Values, 0.0, nullptr }); // checked apart: a fixed buffer
    a.push_back (Int (0));
    a.push_back (Int (note));
    a.push_back (N());
    return a;
}
} // namespace

TEST (SlotZeriRi, VoiceReceivesItsFortyThreeParametersWhenAListIsGiven)
{
    // The two values straddle the switch point: 0.5 expects false and 0.51 expects true.
    for (float wide : { 0.5f, 0.51f })
    {
        SCOPED_TRACE (wide);
        PreparedSlot slot (18);
        set_distinct_values (slot);
        set_named (slot, "WIDE G", wide);
        std::vector<WTS_Structure*> list;
        float l[64] = {}, r[64] = {};
        process_with_list (slot, l, r, 64, &list);
        ASSERT_EQ (slot.recorder.calls.size(), 1u);
        const Slot_Unit_Call& call = slot.recorder.calls[0];
        auto expected = zeri_ri_args (wide > 0.5f, -1);
        // The fixed one-value buffer: whatever its address, it holds 0.5 and comes with flag 0.
        const int fixed = (int) expected.size() - 4;
        // With 87 expected entries the pointer is at index 83. The check keeps the reads of
        // call.args[fixed] below within the recorded arguments.
        ASSERT_GT (call.count, fixed);
        // Copies the recorded address into the expected list so that check_args can compare the
        // full list in one go. This entry can then no longer fail there, which is why null and the
        // buffer's content are checked separately.
        expected[(size_t) fixed].p = call.args[fixed].pointer;
        ASSERT_NE (call.args[fixed].pointer, nullptr);
        EXPECT_EQ (*static_cast<const float*> (call.args[fixed].pointer), 0.5f);
        check_args (slot, call, "Seed_VOICE::filter", expected, l, r, 0, 64);
        EXPECT_EQ (slot.fx->unit_SeedVoice->wave_structures, &list);
    }
}

TEST (SlotZeriRi, WithoutAListTheSubBlockPassesAndTheStoredListStays)
{
    PreparedSlot slot (18);
    set_distinct_values (slot);
    std::vector<WTS_Structure*> earlier;
    // Plants a known list first. Without it, a slot that stored the null could not be told from
    // one that left the field alone.
    slot.fx->unit_SeedVoice->wave_structures = &earlier;
    float l[64], r[64];
    // The two ramps differ in slope and sign, so clearing, scaling or swapping the channels would
    // change the bytes compared below.
    for (int i = 0; i < 64; ++i)
    {
        l[i] = 0.01f * (float) i;
        r[i] = -0.02f * (float) i;
    }
    float l0[64], r0[64];
    std::memcpy (l0, l, sizeof l);
    std::memcpy (r0, r, sizeof r);
    EXPECT_EQ (process_with_list (slot, l, r, 64, nullptr), 0.0);
    EXPECT_TRUE (slot.recorder.calls.empty());
    EXPECT_EQ (slot.fx->unit_SeedVoice->wave_structures, &earlier);
    EXPECT_EQ (std::memcmp (l, l0, sizeof l), 0);
    EXPECT_EQ (std::memcmp (r, r0, sizeof r), 0);

    // With a list but no samples the list is stored and the voice is not run.
    std::vector<WTS_Structure*> list;
    // The count of zero shows the order inside the slot: the list is stored even though there is
    // nothing to process, and the voice is not called.
    process_with_list (slot, l, r, 0, &list);
    EXPECT_TRUE (slot.recorder.calls.empty());
    EXPECT_EQ (slot.fx->unit_SeedVoice->wave_structures, &list);
}

// Runs with "ACTIVE" on and off and expects the same result: no event, no unit call, unchanged
// audio, and both MIDI fields as given below.
TEST (SlotMidiFx, WritesNoMidiAndChangesNoSampleEvenWhenActive)
{
    for (float active : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (active);
        PreparedSlot slot (19);
        set_distinct_values (slot);
        set_named (slot, "ACTIVE", active);
        slot.ramp (0, 0.0f, 1.0f); // a sweeping "VALUE"
        float l[64], r[64];
        for (int i = 0; i < 64; ++i)
            l[i] = r[i] = 0.5f - 0.01f * (float) i;
        // One copy serves both channels, because l and r start out equal.
        float l0[64];
        std::memcpy (l0, l, sizeof l);
        EXPECT_EQ (slot.process (l, r, 64), 0.0);
        EXPECT_EQ (slot.midi.getNumEvents(), 0);
        EXPECT_TRUE (slot.recorder.calls.empty());
        EXPECT_EQ (std::memcmp (l, l0, sizeof l), 0);
        EXPECT_EQ (std::memcmp (r, l0, sizeof r), 0);
        EXPECT_FALSE (slot.fx->midi_fx_enabled);
        // The sweep over "VALUE" would have moved this field if the slot had taken up a value. It
        // still reads -1 with "ACTIVE" at 1.
        EXPECT_EQ (slot.fx->midi_fx_last_value, -1.0f);
    }
}

// Covers the shortest block that holds audio. The first loop goes through the 32 types from 60 to
// 91, the second through the three units that are given a list.
TEST (SlotProcessEntry, OneSampleBlockReachesTheVoiceAndLibraryBranches)
{
    for (int type = 60; type <= 91; ++type)
    {
        SCOPED_TRACE (type);
        PreparedSlot slot (type);
        set_distinct_values (slot);
        // Single floats, not arrays: the block has exactly one sample per channel to work on.
        float l = 0.25f, r = -0.25f;
        EXPECT_EQ (slot.process (&l, &r, 1), 0.0);
        ASSERT_EQ (slot.recorder.calls.size(), 1u);
        const auto& call = slot.recorder.calls[0];
        // The length is the last argument of the call and arrives as a 64-bit integer for these
        // types. The second loop leaves the kind out, since the expected lists above close with
        // N() for types 15 and 18 but with N64() for type 16.
        EXPECT_EQ (call.args[call.count - 1].kind, Kind::Int64);
        EXPECT_EQ (call.args[call.count - 1].number, 1.0);
    }
    for (int type : { 15, 16, 18 })
    {
        SCOPED_TRACE (type);
        PreparedSlot slot (type);
        std::vector<WTS_Structure*> list;
        float l = 0.25f, r = -0.25f;
        // The list matters for type 18, whose voice does not run without one; the call count below
        // would then be 0.
        process_with_list (slot, &l, &r, 1, &list);
        ASSERT_EQ (slot.recorder.calls.size(), 1u);
        const auto& call = slot.recorder.calls[0];
        EXPECT_EQ (call.args[call.count - 1].number, 1.0);
    }
}
