// What the library-unit wrappers (types 60..91) receive from their slots: the standard call of 28
// types, the Compex's choice of operation, the Moog filter's mode, the freeze machine's 68 inputs,
// and the spectral freeze's pieces between rising freeze triggers.

#include "SlotCallExpect.h"

#include "effects/AllUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace slot_test;

namespace
{
// Pairs a slot type with the operation name its recorded call must carry, so the tests check which
// library call was made as well as its arguments.
struct StandardType
{
    int type;
    // Doubles as the trace label, so a failed check names the unit rather than a bare table
    // position.
    const char* operation;
};

// Types 61, 76, 89 and 91 are absent because their calls have other shapes; each has tests of its
// own below.
const StandardType kStandardTypes[] = {
    { 60, "MR_ColorMe::filter_ColorMe" },
    { 62, "MR_Delay::filter_Delay" },
    { 63, "MR_DiodeClipper::filter_DiodeClipper" },
    { 64, "MR_Dist3::filter_Dist3" },
    { 65, "MR_DistApf::filter_DistApf" },
    { 66, "MR_Disto2x::filter_Disto2x" },
    { 67, "MR_DistoPwm::filter_DistoPwm" },
    { 68, "MR_DistoPwm2::filter_DistoPwm2" },
    { 69, "MR_DistoSimple::filter_DistoSimple" },
    { 70, "MR_DistTone::filter_DistTone" },
    { 71, "MR_Flancho::filter_Flancho" },
    { 72, "MR_Freeverb::filter_Freeverb" },
    { 73, "MR_FrequencyShifter::filter_FrequencyShifter" },
    { 74, "MR_HarmTrem::filter_HarmTrem" },
    { 75, "MR_HyperComb::filter_HyperComb" },
    { 77, "MR_NoiseBleach::filter_NoiseBleach" },
    { 78, "MR_NoiseChlorine::filter_NoiseChlorine" },
    { 79, "MR_Phaser::filter_Phaser" },
    { 80, "MR_Phaser2::filter_Phaser2" },
    { 81, "MR_PitchShift1::filter_PitchShift1" },
    { 82, "MR_ZavodEzud::filter_ZavodEzud" },
    { 83, "MR_SpeakerEmu::filter_SpeakerEmu" },
    { 84, "MR_Squeezer::filter_Squeezer" },
    { 85, "MR_Tremolo::filter_Tremolo" },
    { 86, "MR_Wah::filter_Wah" },
    { 87, "MR_Wah2::filter_Wah2" },
    { 88, "MR_Rorevizov::filter_Rorevizov" },
    { 90, "MR_VelvetFreeze::filter_VelvetFreeze" },
};

using Setting = NamedSetting;

// Reads the label from the type's parameter table, so expectations follow the table's order.
// Nothing is checked here: the type must have a table and k must lie below its parameter count.
const char* name_of (int type, int k)
{
    return FX_get_type_params (type)->rows[k].name;
}
} // namespace

// Builds the expected list from the parameter table: two buffers, two arguments for each parameter
// except the switch, then the switch and the length. Type 60 with 16 parameters gives 2 + 15 x 2 +
// 2 = 34 arguments, type 62 with 12 gives 26.
TEST (SlotLibraryArguments, StandardCallPassesEveryParameterThenDryWetOnAndLength)
{
    for (const auto& t : kStandardTypes)
    {
        SCOPED_TRACE (t.operation);
        const int count = FX_PARAM_COUNT[t.type];
        // The layout the call relies on: "Dry/Wet" just before the last parameter, "On" last.
        ASSERT_STREQ (name_of (t.type, count - 2), "Dry/Wet");
        // These are ASSERTs because the loop below takes the last two positions for granted; with
        // another order its mismatches would say nothing about the call.
        ASSERT_STREQ (name_of (t.type, count - 1), "On");
        // The switch is on strictly above 0.5, so the first value must arrive as false and the
        // second as true.
        for (float on : { 0.5f, 0.5001f })
        {
            SCOPED_TRACE (on);
            PreparedSlot slot (t.type);
            set_distinct_values (slot);
            // Set after the general fill, which would otherwise overwrite the switch value under
            // test.
            slot.set (count - 1, on);
            std::vector<Arg> expected = { L(), R() };
            // The bound count - 2 takes in "Dry/Wet" and stops before "On", which is passed as one
            // bool and not as a pair.
            for (int k = 0; k <= count - 2; ++k)
            {
                expected.push_back (V (name_of (t.type, k)));
                expected.push_back (F64 (name_of (t.type, k)));
            }
            expected.push_back (Bool (on > 0.5f));
            expected.push_back (N64());
            float l[64] = {}, r[64] = {};
            // The same prepared slot runs a block of 64 and then one of 17, so the length argument
            // has to follow the call and not the earlier block.
            for (int n : { 64, 17 })
            {
                // The recorder keeps adding calls; without the clear, the second length would find
                // two entries and fail the size check.
                slot.recorder.calls.clear();
                slot.process (l, r, n);
                ASSERT_EQ (slot.recorder.calls.size(), 1u);
                check_args (slot, slot.recorder.calls[0], t.operation, expected, l, r, 0, n);
            }
        }
    }
}

// "limiter On" selects between two operations with different argument lists: 9 arguments for the
// gain stage, 20 for the compressor. One slot runs all four cases in turn, which proves that the
// choice is made anew for each block and not fixed at preparation.
TEST (SlotLibraryArguments, CompexLimiterSwitchChoosesTheGainStageOrTheCompressor)
{
    // "Hard Clip" goes in as a single first value here, while "Gain" and "Dry/Wet" keep their
    // pairs. The ratio, knee and time parameters do not reach this operation.
    const std::vector<Arg> gain = { L(), R(), V ("Gain"), F64 ("Gain"), First ("Hard Clip"), V ("Dry/Wet"),
                                    F64 ("Dry/Wet"), Bool (true), N64() };
    // The order of the names below is the order of the arguments, so it must not be sorted or
    // regrouped.
    std::vector<Arg> compex = { L(), R() };
    for (const char* name : { "Ratio H", "Ratio L", "Knee", "Attack", "Release", "Gain", "Knee Shape", "Dry/Wet" })
    {
        compex.push_back (V (name));
        compex.push_back (F64 (name));
    }
    compex.push_back (Bool (true));
    compex.push_back (N64());

    // Holds a pointer because two cases share each list; both vectors are declared above and
    // outlive the table.
    struct Case { float limiter; const char* operation; const std::vector<Arg>* args; };
    const Case cases[] = { { 0.6f, "MR_Cpx::filter_Gain", &gain }, { 0.5001f, "MR_Cpx::filter_Gain", &gain },
                           { 0.5f, "MR_Cpx::filter_Compex", &compex }, { 0.0f, "MR_Cpx::filter_Compex", &compex } };
    PreparedSlot slot (61);
    set_distinct_values (slot);
    // Held on throughout, which is why both expected lists can carry a fixed true for the switch.
    set_named (slot, "On", 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limiter);
        set_named (slot, "limiter On", c.limiter);
        slot.recorder.calls.clear();
        float l[64] = {}, r[64] = {};
        slot.process (l, r, 64);
        ASSERT_EQ (slot.recorder.calls.size(), 1u);
        check_args (slot, slot.recorder.calls[0], c.operation, *c.args, l, r, 0, 64);
    }
}

// The mode is floor ((x + 0.05) x 10), held within 0..10. For 0.949 the product is 9.99 and gives
// 9; 0.14 gives 1.9 and so 1. An x of 1.2 gives 12 and is cut to 10, -0.1 gives -1 and is raised
// to 0, and NaN ends as 0.
TEST (SlotLibraryArguments, MoogModeIsFloorOfModePlusFiveHundredthsTimesTen)
{
    struct Case { float x; int mode; };
    const Case cases[] = { { 0.04f, 0 }, { 0.05f, 1 }, { 0.45f, 5 },  { 0.949f, 9 }, { 0.95f, 10 },
                           { 1.0f, 10 }, { 1.2f, 10 }, { -0.1f, 0 },  { 0.0f, 0 },   { 0.14f, 1 },
                           { 0.15f, 2 }, { std::nanf (""), 0 } };
    // The Int (0) only reserves the third position; the loop over the cases replaces it with the
    // expected mode. "Mode" appears nowhere else in the list, as it is passed only as this
    // integer.
    std::vector<Arg> expected = { L(), R(), Int (0) };
    for (const char* name : { "Variant", "Cutoff", "Reso", "GComp", "SideCH ENA", "SideCH AMP", "Self ENA",
                              "Self AMP", "Self LPF", "ENV Table" })
    {
        expected.push_back (V (name));
        expected.push_back (F64 (name));
    }
    // "LIN" (13) before the "Dry/Wet" (11) values and the "On" (12) switch.
    for (Arg a : { Bool (true), V ("Dry/Wet"), F64 ("Dry/Wet"), Bool (false), N64() })
        expected.push_back (a);

    PreparedSlot slot (76);
    set_distinct_values (slot);
    // "LIN" is set on and "On" is set off, so a call that swapped the two bools would be caught.
    set_named (slot, "LIN", 0.9f);
    set_named (slot, "On", 0.2f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        set_named (slot, "Mode", c.x);
        expected[2] = Int (c.mode);
        slot.recorder.calls.clear();
        float l[64] = {}, r[64] = {};
        slot.process (l, r, 64);
        ASSERT_EQ (slot.recorder.calls.size(), 1u);
        check_args (slot, slot.recorder.calls[0], "MR_MoogLpf::filter_MoogLpf", expected, l, r, 0, 64);
    }
}

// The list below is written out by hand rather than derived from the table, since the inputs mix
// pairs, single first values, switches and rounded choices in an order that does not follow the
// parameter indices.
TEST (SlotLibraryArguments, FreezeMachineReceivesItsSixtyEightInputsInOrder)
{
    PreparedSlot slot (91);
    set_distinct_values (slot);
    // Seven switches feed the seven bools of the call. Five lie above 0.5; "LOCK" at exactly 0.5
    // and "O2 ON" at 0.1 count as off, so two bools are false.
    const std::vector<Setting> switches = { { "RMS", 0.9f },  { "LOCK", 0.5f },  { "SC.POST", 0.51f },
                                            { "O2 ON", 0.1f }, { "WT ON", 1.0f }, { "SC.ON", 0.6f },
                                            { "On", 0.7f } };
    for (const auto& s : switches)
        set_named (slot, s.name, s.x);
    set_named (slot, "O2 TYPE", 1.0f); // of 39: 38
    // The half step must go up: truncating 18.5, or rounding it to the even neighbour, would give
    // 18.
    set_named (slot, "SCALE", 0.5f);   // of 38: 0.5 x 37 = 18.5 -> 19

    std::vector<Arg> e = { L(), R(), V ("FREEZE"), F64 ("FREEZE"), First ("TUNE"), Bool (true), V ("V.ADSR"),
                           F64 ("V.ADSR") };
    for (const char* name : { "CRY AMT1", "CRY RAD1", "CMB NUM1", "COMB DW1" })
        e.push_back (First (name));
    e.push_back (Bool (false));
    e.push_back (First ("DET.PITCH"));
    e.push_back (First ("DET.FINE"));
    for (const char* name : { "V.SL.1", "V.SL.2", "V.SL.3", "V.SL.4" })
    {
        e.push_back (V (name));
        e.push_back (F64 (name));
    }
    for (Arg a : { First ("TIME GAP"), V ("SCAN"), F64 ("SCAN"), First ("SCAN Q"), V ("O1 VOL"), F64 ("O1 VOL"),
                   V ("O2 VOL"), F64 ("O2 VOL"), V ("O2 PCH"), F64 ("O2 PCH"), Int (38), First ("O2 MOD"), V ("BEND"),
                   F64 ("BEND"), Int (19), Bool (true), First ("SC.ROOT"), Bool (false), Bool (true), Bool (true) })
        e.push_back (a);
    for (const char* name : { "CRY AMT2", "CRY RAD2", "CMB NUM2", "COMB DW2", "CRY AMT3", "CRY RAD3", "CMB NUM3",
                              "COMB DW3", "CRY AMT4", "CRY RAD4", "CMB NUM4", "COMB DW4" })
        e.push_back (First (name));
    for (const char* name : { "PCH.1", "PCH.2", "PCH.3", "PCH.4" })
    {
        e.push_back (V (name));
        e.push_back (F64 (name));
    }
    for (Arg a : { Int (-1), V ("Dry/Wet"), F64 ("Dry/Wet"), Bool (true), N64() })
        e.push_back (a);
    // Counts the hand-written list before the call, so an entry forgotten here shows up as a slip
    // in the expectation and not as an error of the slot.
    ASSERT_EQ (e.size(), 68u);

    float l[64] = {}, r[64] = {};
    slot.process (l, r, 33);
    ASSERT_EQ (slot.recorder.calls.size(), 1u);
    check_args (slot, slot.recorder.calls[0], "MR_FreezeMachine::filter_FreezeMachine", e, l, r, 0, 33);
}

// ---------------------------------------------------------------------------------------------
// Type 89: the block is cut at the samples where a freeze trigger rises in a block it ends high.

namespace
{
// Trigger number t sits at parameter index 2t; the odd indices between them belong to other
// parameters, which cut nothing.
constexpr int kTriggers[] = { 0, 2, 4, 6 }; // "1 frz", "2 frz", "3 frz", "4 frz"

/// Sets parameter k to values given per sample (varies 1).
void set_curve (PreparedSlot& slot, int k, const std::function<float (int)>& at)
{
    auto* p = slot.evaluators.list[(size_t) k];
    // Fills the whole value buffer and not just the block, so a short block can have an edge
    // beyond its end: the case with n = 17 needs the rise at 20 to exist.
    for (int i = 0; i < SG_Processor::kValues; ++i)
        p->values[i] = at (i);
    // Without this flag the slot would take the parameter as constant and read entry 0 alone.
    p->varies = 1;
}

/// A trigger low before sample `rise` and high from it.
std::function<float (int)> step_at (int rise)
{
    // The two levels lie on either side of the 0.5 threshold. With rise = 0 the curve is high from
    // the first sample and has no edge. The index is captured by copy, so the returned function
    // may outlive the call.
    return [rise] (int i) { return i < rise ? 0.3f : 0.7f; };
}

/// The spectral freeze's expected arguments for the piece starting at `start`.
std::vector<Arg> freeze_piece_args (const PreparedSlot& slot, int start)
{
    // The list has 33 entries: 2 buffers, 13 pairs for parameters 0..12 at positions 2..27, then
    // five more. A later test addresses positions 28, 29 and 31 directly, so an added argument
    // shifts those numbers too.
    std::vector<Arg> a = { L(), R() };
    for (int k = 0; k <= 12; ++k)
    {
        a.push_back (V (name_of (89, k)));
        a.push_back (F64 (name_of (89, k)));
    }
    // Picks the value at the piece's first sample for a varying parameter, and entry 0 for a
    // constant one whatever the start.
    auto at = [&] (int k) {
        const auto* p = slot.evaluators.list[(size_t) k];
        return p->values[p->varies != 0 ? start : 0];
    };
    a.push_back (Flt (at (13)));              // "CRY RAD" at the piece's entry
    a.push_back (V ("Dry/Wet"));
    a.push_back (F64 ("Dry/Wet"));
    a.push_back (Bool (at (16) > 0.5f));      // "On" at the piece's entry
    a.push_back (N64());
    return a;
}

/// The pieces [start, start + count) of the recorded calls, each checked against its arguments.
std::vector<std::pair<int, int>> recorded_pieces (const PreparedSlot& slot, float* l, float* r)
{
    std::vector<std::pair<int, int>> pieces;
    for (const auto& call : slot.recorder.calls)
    {
        // The call does not carry its start, so it is recovered from how far the left pointer has
        // moved from l. This holds only when l is the very buffer given to process.
        const int start = (int) (static_cast<const float*> (call.args[0].pointer) - l);
        // The length is the last argument of the call.
        const int count = (int) call.args[call.count - 1].number;
        check_args (slot, call, "MR_SpectralFreeze::filter_SpectralFreeze", freeze_piece_args (slot, start), l, r,
                    start, count);
        pieces.emplace_back (start, count);
    }
    return pieces;
}
} // namespace

// Each piece runs from one cut to the next, with 0 and n as the outer bounds. The cases cover the
// order of the cuts, equal cuts, falling edges and short blocks; every recorded piece also has its
// arguments checked.
TEST (SlotSpectralFreeze, BlockIsCutAtRisingFreezeTriggersThatEndHigh)
{
    using Curve = std::function<float (int)>;
    struct Case
    {
        const char* label;
        int n;
        std::vector<std::pair<int, Curve>> triggers; ///< trigger number 0..3 and its curve
        std::vector<std::pair<int, int>> pieces;     ///< expected (start, count)
    };
    // The first case lists the later edge first, so cuts must be sorted; the second puts two edges
    // on one sample, which must not leave an empty piece. In the case with several rises 0.5
    // already counts as high and 0.49 as low, unlike the "On" switch, which needs more than 0.5.
    // Its rises at 8 and 24 cut, the fall at 16 does not.
    const Case cases[] = {
        { "2 frz at 40 and 1 frz at 20", 64, { { 1, step_at (40) }, { 0, step_at (20) } },
          { { 0, 20 }, { 20, 20 }, { 40, 24 } } },
        { "1 frz and 3 frz both at 10", 64, { { 0, step_at (10) }, { 2, step_at (10) } }, { { 0, 10 }, { 10, 54 } } },
        { "a rise that falls again cuts nothing", 64,
          { { 0, [] (int i) { return i >= 5 && i < 30 ? 0.7f : 0.3f; } } }, { { 0, 64 } } },
        { "high from the first sample cuts nothing", 64, { { 3, [] (int i) { return i < 9 ? 0.6f : 0.9f; } } },
          { { 0, 64 } } },
        { "several rises in a block that ends high", 64,
          { { 3, [] (int i) { return (i >= 8 && i < 16) || i >= 24 ? 0.5f : 0.49f; } } },
          { { 0, 8 }, { 8, 16 }, { 24, 40 } } },
        { "one-sample block", 1, { { 0, step_at (0) } }, { { 0, 1 } } },
        { "rise at the last sample", 64, { { 2, step_at (63) } }, { { 0, 63 }, { 63, 1 } } },
        { "rise at the second sample of a short block", 5, { { 1, step_at (1) } }, { { 0, 1 }, { 1, 4 } } },
        { "a cut beyond a short block does not count", 17, { { 0, step_at (20) } }, { { 0, 17 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PreparedSlot slot (89);
        set_distinct_values (slot);
        // Holds every trigger constant and low first, so only the ones named by the case can cut.
        for (int k : kTriggers)
            slot.set (k, 0.2f);
        slot.set (16, 1.0f);
        for (const auto& t : c.triggers)
            set_curve (slot, kTriggers[t.first], t.second);
        float l[64] = {}, r[64] = {};
        slot.process (l, r, c.n);
        EXPECT_EQ (recorded_pieces (slot, l, r), c.pieces);
    }
}

// With the flag left at varying, this curve would give the pieces [0, 30) and [30, 64). The flag
// has to be cleared after set_curve, which sets it.
TEST (SlotSpectralFreeze, ConstantTriggerCutsNothingEvenWithAnEdgeInItsBuffer)
{
    PreparedSlot slot (89);
    set_distinct_values (slot);
    set_curve (slot, 0, step_at (30));
    slot.evaluators.list[0]->varies = 0; // the flag says constant: the buffer is not looked at
    float l[64] = {}, r[64] = {};
    slot.process (l, r, 64);
    EXPECT_EQ (recorded_pieces (slot, l, r), (std::vector<std::pair<int, int>> { { 0, 64 } }));
}

// A value read at the block's start instead of the piece's start would go unnoticed with constant
// parameters, so two of them vary here, and the third shows that a constant one keeps its pointer
// at entry 0.
TEST (SlotSpectralFreeze, PiecesReadVaryingValuesCryRadAndOnAtTheirOwnFirstSample)
{
    PreparedSlot slot (89);
    set_distinct_values (slot);
    set_curve (slot, 2, step_at (20));                                         // "2 frz"
    // A ramp gives every sample its own value, so the number received tells which sample was read.
    set_curve (slot, 13, [] (int i) { return 0.01f * (float) i; });           // "CRY RAD"
    // This step also falls at 20, but it is not a freeze trigger and adds no cut of its own.
    set_curve (slot, 16, [] (int i) { return i < 20 ? 0.0f : 1.0f; });        // "On"
    slot.set (15, 0.8f);                                                       // "Dry/Wet" constant
    float l[64] = {}, r[64] = {};
    slot.process (l, r, 64);
    const auto pieces = recorded_pieces (slot, l, r); // checks the arguments of each piece
    // Must be an ASSERT, since calls[1] below exists only if the block was cut.
    ASSERT_EQ (pieces, (std::vector<std::pair<int, int>> { { 0, 20 }, { 20, 44 } }));
    const auto& second = slot.recorder.calls[1];
    EXPECT_EQ (second.args[28].number, (double) (0.01f * 20.0f)); // "CRY RAD" at sample 20
    EXPECT_EQ (second.args[29].pointer, slot.evaluators.list[15]->values); // constant: entry 0
    EXPECT_EQ (second.args[31].number, 1.0);                      // "On" at sample 20
    EXPECT_EQ (slot.recorder.calls[0].args[31].number, 0.0);      // "On" at sample 0
}

// Four triggers that rise at every other sample fill the cut list to its largest size: 0, 4 x 32
// edges and n, 130 entries; the block still goes through each sample exactly once.
TEST (SlotSpectralFreeze, MostCutsCoverEverySampleOnce)
{
    PreparedSlot slot (89);
    set_distinct_values (slot);
    // All four triggers rise at the odd samples 1, 3, ..., 63 and are high at sample 63, so each
    // adds 32 cuts. The four sets are equal and must merge.
    for (int t = 0; t < 4; ++t)
        set_curve (slot, kTriggers[t], [] (int i) { return i % 2 == 1 ? 1.0f : 0.0f; });
    float l[64] = {}, r[64] = {};
    slot.process (l, r, 64);
    const auto pieces = recorded_pieces (slot, l, r);
    // The 32 distinct edges with 0 and 64 make 34 bounds, hence 33 pieces.
    ASSERT_EQ (pieces.size(), 33u); // [0,1), [1,3), ..., [61,63), [63,64)
    int next = 0;
    for (const auto& p : pieces)
    {
        // Each piece must start where the last one ended; a gap, an overlap or a wrong order fails
        // here, and an empty piece fails on the next line.
        EXPECT_EQ (p.first, next);
        EXPECT_GT (p.second, 0);
        next = p.first + p.second;
    }
    EXPECT_EQ (next, 64);
}
