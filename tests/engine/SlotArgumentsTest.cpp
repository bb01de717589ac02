// What each unit receives from its slot: for given evaluator values, the recorded call at the
// slot-to-unit boundary names the operation and every argument in the order of the unit's list.

#include "SlotProcessTestSupport.h"

#include "effects/AllUnits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace slot_test;

namespace
{
using Kind = Slot_Unit_Argument::Kind;

/// One expected argument.
struct Expect
{
    enum What
    {
        Left,     ///< the left buffer
        Right,    ///< the right buffer
        Values,   ///< parameter k's value buffer
        Flag,     ///< parameter k's varies flag (int)
        Number,   ///< a number of the given kind
        Count,    ///< the sample count
        NoShape,  ///< a null shape pointer
        Triggers, ///< the trigger flags of the call
        Position, ///< the transport position of the call
        NoBuffer, ///< a null float buffer (absent dry copies)
        Midi      ///< the host block's MIDI buffer
    };
    What what;
    int k = 0;             ///< parameter index for Values and Flag
    Kind kind = Kind::Int; ///< kind for Number
    double x = 0.0;        ///< value for Number
};

Expect L() { return { Expect::Left }; }
Expect R() { return { Expect::Right }; }
Expect V (int k) { return { Expect::Values, k }; }
Expect F (int k) { return { Expect::Flag, k }; }
Expect Int (double x) { return { Expect::Number, 0, Kind::Int, x }; }
Expect Flt (double x) { return { Expect::Number, 0, Kind::Float, x }; }
Expect Dbl (double x) { return { Expect::Number, 0, Kind::Double, x }; }
Expect Bool (bool b) { return { Expect::Number, 0, Kind::Bool, b ? 1.0 : 0.0 }; }
Expect N() { return { Expect::Count }; }
Expect NoShape() { return { Expect::NoShape }; }
Expect Triggers() { return { Expect::Triggers }; }
Expect Position() { return { Expect::Position }; }
Expect NoBuffer() { return { Expect::NoBuffer }; }
Expect Midi() { return { Expect::Midi }; }
/// The default first value of parameter k (see set_defaults).
double D (int k) { return (double) (0.2f + 0.01f * (float) k); }

struct Setting
{
    int k;
    float x;
};

struct Case
{
    const char* name;
    int type;
    std::vector<Setting> settings; ///< constant values over the defaults
    const char* operation;
    std::vector<Expect> args;
};

// Every parameter gets a distinct constant 0.2 + 0.01 k unless a case sets it; odd parameters vary
// (a ramp), so flags can be told apart. Switch parameters are set explicitly on or off.
void set_defaults (PreparedSlot& slot)
{
    for (int k = 0; k < (int) slot.evaluators.list.size(); ++k)
    {
        const float x = 0.2f + 0.01f * (float) k;
        if (k % 2 == 1)
            slot.ramp (k, x, x + 0.1f);
        else
            slot.set (k, x);
    }
}

void check_call (const Case& c, PreparedSlot& slot, float* l, float* r, int n)
{
    ASSERT_EQ (slot.recorder.calls.size(), 1u);
    const Slot_Unit_Call& call = slot.recorder.calls[0];
    EXPECT_EQ (call.unit_type, c.type);
    EXPECT_EQ (std::string (call.operation), std::string (c.operation));
    ASSERT_EQ (call.count, (int) c.args.size());
    for (int i = 0; i < call.count; ++i)
    {
        SCOPED_TRACE (testing::Message() << "argument " << i);
        const Slot_Unit_Argument& a = call.args[i];
        const Expect& e = c.args[(size_t) i];
        switch (e.what)
        {
            case Expect::Left:
                EXPECT_EQ (a.kind, Kind::Buffer);
                EXPECT_EQ (a.pointer, l);
                break;
            case Expect::Right:
                EXPECT_EQ (a.kind, Kind::Buffer);
                EXPECT_EQ (a.pointer, r);
                break;
            case Expect::Values:
                EXPECT_EQ (a.kind, Kind::Values);
                EXPECT_EQ (a.pointer, slot.evaluators.list[(size_t) e.k]->values);
                break;
            case Expect::Flag:
                EXPECT_EQ (a.kind, Kind::Int);
                EXPECT_EQ (a.number, (double) slot.evaluators.list[(size_t) e.k]->varies);
                break;
            case Expect::Number:
                EXPECT_EQ (a.kind, e.kind);
                EXPECT_EQ (a.number, e.kind == Kind::Float ? (double) (float) e.x : e.x);
                break;
            case Expect::Count:
                EXPECT_EQ (a.kind, Kind::Int);
                EXPECT_EQ (a.number, (double) n);
                break;
            case Expect::NoShape:
                EXPECT_EQ (a.kind, Kind::Pointer);
                EXPECT_EQ (a.pointer, nullptr);
                break;
            case Expect::Triggers:
                EXPECT_EQ (a.kind, Kind::Pointer);
                EXPECT_EQ (a.pointer, slot.triggers);
                break;
            case Expect::Position:
                EXPECT_EQ (a.kind, Kind::Pointer);
                EXPECT_EQ (a.pointer, &slot.position);
                break;
            case Expect::Midi:
                EXPECT_EQ (a.kind, Kind::Pointer);
                EXPECT_EQ (a.pointer, &slot.midi);
                break;
            case Expect::NoBuffer:
                EXPECT_EQ (a.kind, Kind::Buffer);
                EXPECT_EQ (a.pointer, nullptr);
                break;
        }
    }
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        { "delay", 0, { { 5, 0.75f } }, "Didadu_FX_Delay::filter",
          { L(), R(), V (0), F (0), V (1), F (1), V (2), F (2), V (3), F (3), V (4), Bool (true), N() } },
        { "delay off at one half", 0, { { 5, 0.5f } }, "Didadu_FX_Delay::filter",
          { L(), R(), V (0), F (0), V (1), F (1), V (2), F (2), V (3), F (3), V (4), Bool (false), N() } },
        // "Reso" first value 0.21; "Type" 0.5 of 15 -> 7; "DFL" (5) not passed, a 0.0 in its place.
        { "filter", 1, { { 1, 0.21f }, { 2, 0.5f }, { 4, 0.9f }, { 8, 0.1f }, { 11, 1.0f } },
          "Didadu_FX_Filter::filter",
          { L(), R(), V (0), F (0), Flt (0.21), Int (7), V (3), F (3), Bool (true), Flt (0.0), V (6), F (6), V (7),
            F (7), Bool (false), V (9), F (9), V (10), F (10), Bool (true), N() } },
        { "filter type 0.46 and 1.0", 1, { { 2, 0.46f }, { 4, 0.5f }, { 8, 0.6f }, { 11, 0.0f } },
          "Didadu_FX_Filter::filter",
          { L(), R(), V (0), F (0), Flt (0.2f + 0.01f), Int (6), V (3), F (3), Bool (false), Flt (0.0), V (6),
            F (6), V (7), F (7), Bool (true), V (9), F (9), V (10), F (10), Bool (false), N() } },
        { "filter type at the top", 1, { { 2, 1.0f }, { 4, 0.0f }, { 8, 0.0f }, { 11, 0.0f } },
          "Didadu_FX_Filter::filter",
          { L(), R(), V (0), F (0), Flt (0.2f + 0.01f), Int (14), V (3), F (3), Bool (false), Flt (0.0), V (6),
            F (6), V (7), F (7), Bool (false), V (9), F (9), V (10), F (10), Bool (false), N() } },
        // No follow link on parameter 3: no transfer shape; strength is the first value of 9.
        { "distortion", 2, { { 9, 0.33f }, { 10, 0.7f }, { 12, 0.5f }, { 14, 0.8f } },
          "Didadu_FX_Distortion::filter",
          { L(), R(), NoShape(), Flt (0.33), Bool (true), Dbl (1.0), V (11), F (11), Bool (false), Flt (1.0), V (13),
            F (13), Bool (true), N() } },
        // Dry/Wet (4) comes before L/R (3); "Invert" at 0.5 inverts.
        { "flanger inverted at one half", 3, { { 2, 0.5f }, { 5, 0.9f } }, "Didadu_FX_Flanger::filter",
          { L(), R(), V (0), F (0), V (1), F (1), V (4), F (4), V (3), F (3), Flt (-1.0), Bool (true), N() } },
        { "flanger not inverted below one half", 3, { { 2, 0.49f }, { 5, 0.2f } }, "Didadu_FX_Flanger::filter",
          { L(), R(), V (0), F (0), V (1), F (1), V (4), F (4), V (3), F (3), Flt (1.0), Bool (false), N() } },
        { "phaser", 4, { { 4, 0.9f } }, "Didadu_FX_Phaser::filter",
          { L(), R(), V (0), F (0), V (1), F (1), V (2), F (2), V (3), F (3), Flt (1.0), Bool (true), N() } },
        // Dry/Wet (2) with its flag, then Color (1) and Size (0) values without flags.
        { "reverb", 5, { { 3, 0.6f } }, "Didadu_FX_Freeverb::filter",
          { L(), R(), V (2), F (2), V (1), V (0), Bool (true), N() } },
        // "Modulation" 0.25 of 7 -> mode 2 (no split); "OSC" 0.5 of 39 -> 19; "Scale" 0.51 of 38 -> 19;
        // "OSYNC DIV" 0.6 of 8 -> 4. Parameters 24 and 26..54 are not passed.
        { "ring modulator", 7,
          { { 3, 0.7f }, { 5, 0.25f }, { 2, 0.5f }, { 8, 0.51f }, { 16, 0.6f }, { 14, 0.9f }, { 17, 0.1f },
            { 18, 0.8f }, { 19, 0.5f }, { 7, 0.9f } },
          "Didadu_FX_RingMod::filter",
          { L(), R(), Triggers(), V (0), F (0), V (1), F (1), Bool (true), V (4), F (4), Flt (D (9)), V (10), F (10),
            V (11), F (11), V (12), F (12), V (13), F (13), V (15), F (15), Int (2), Int (19), Int (19), Int (4),
            Bool (true), Bool (false), Bool (true), Bool (false), Flt (D (20)), V (21), F (21), Flt (D (22)),
            Flt (D (23)), Flt (D (25)), Flt (0.0), Bool (false), V (6), F (6), Bool (true), N(), Bool (false),
            Bool (false) } },
        // "WS" 1.0 of 17 -> 16.
        { "bit reducer", 8, { { 2, 1.0f }, { 5, 0.9f }, { 6, 0.5f }, { 7, 0.6f }, { 8, 0.0f }, { 9, 1.0f }, { 11, 0.7f } },
          "Didadu_FX_BitRed::filter",
          { L(), R(), Flt (D (0)), Flt (D (1)), Int (16), V (3), F (3), Flt (D (4)), Bool (true), Bool (false),
            Bool (true), Bool (false), Bool (true), V (10), F (10), Bool (true), N() } },
        // "Song" 0.5 of 16 -> 8, "Marker" 0.49 -> 7; "Looper" (7) and "Dry/Wet" (10) are not passed.
        { "live control", 9,
          { { 0, 0.9f }, { 1, 0.5f }, { 2, 0.49f }, { 3, 0.9f }, { 4, 0.1f }, { 5, 0.9f }, { 8, 0.1f }, { 9, 0.9f },
            { 11, 0.9f } },
          "Didadu_FX_oldFilter::filter",
          { L(), R(), Midi(), Int (0), Int (8), Int (7), Bool (true), Bool (false), Bool (true), Bool (false),
            Bool (true), Bool (true), Flt (D (6)), Bool (true), N() } },
        { "dodarizi", 10, { { 8, 0.9f } }, "Didadu_FX_Reverb::filter",
          { L(), R(), V (1), F (1), V (7), F (7), Flt (D (2)), Flt (D (0)), Flt (D (3)), Flt (D (4)), Flt (D (5)),
            Flt (D (6)), Bool (true), N() } },
        // "Trigs" 1.0 of 14 -> 13, "Scale" 0 -> 0; "Flux" values without a flag.
        { "flux", 11, { { 5, 1.0f }, { 6, 0.0f }, { 10, 0.9f } }, "Didadu_FX_Flux::filter",
          { L(), R(), Triggers(), V (0), F (0), V (1), F (1), V (3), F (3), V (4), F (4), V (7), V (8), F (8),
            Int (13), V (2), F (2), Int (0), V (9), F (9), Bool (true), N() } },
        // Band k: level 2k with its flag, solo 2k + 1; parameters 21..31 are not passed; the integer
        // before n is always 0; the last argument is the slot's compute-waveforms flag.
        { "noise bleach", 12, { { 1, 0.9f }, { 17, 0.8f } }, "Didadu_FX_Noise_Bleach::filter",
          { L(), R(), NoBuffer(), NoBuffer(), Triggers(), V (0), F (0), Bool (true), V (2), F (2), Bool (false), V (4), F (4), Bool (false), V (6), F (6), Bool (false), V (8), F (8), Bool (false), V (10), F (10), Bool (false), V (12), F (12), Bool (false), V (14), F (14), Bool (false), Bool (false), Bool (true), Bool (false), Bool (false), Flt (D (20)), V (32), F (32), Bool (true), Int (0), N(), Bool (true) } },
        // Switches 5..23 in order; "Record Slots" is true only for a first value other than 0.
        { "recorder", 13, { { 0, 0.9f }, { 1, 0.1f }, { 5, 0.9f }, { 23, 0.9f }, { 24, 0.0f }, { 27, 0.9f } },
          "Didadu_FX_ZOR2::filter",
          { L(), R(), Bool (true), Bool (false), Flt (D (2)), Flt (D (3)), Flt (D (4)), Bool (true), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (false), Bool (true), Bool (false), V (26), F (26), Bool (true), N() } },
        // "P.LAW" 0.84 of 4 -> 3; "V.F DB" 1.0 of 36 -> 35; "KICK" (16), "SYNC" (5) and "16offset"
        // (8) are not passed to the unit.
        { "volume", 6,
          { { 2, 0.2f }, { 4, 1.0f }, { 6, 0.9f }, { 7, 0.5f }, { 9, 0.51f }, { 10, 0.37f }, { 11, 0.7f },
            { 12, 0.84f }, { 14, 1.0f }, { 15, 0.0f }, { 17, 0.6f } },
          "Didadu_FX_Volume_Pedal::filter",
          { L(), R(), Triggers(), Position(), V (0), F (0), V (1), F (1), V (3), F (3), Bool (true), Bool (false),
            Bool (false), NoBuffer(), NoBuffer(), Bool (true), Flt (0.37), Bool (true), Int (3), V (13), F (13),
            Int (35), Bool (false), Bool (true), Bool (true), N() } },
        { "volume switches the other way", 6,
          { { 2, 0.9f }, { 4, 0.5f }, { 6, 0.1f }, { 7, 0.8f }, { 9, 0.5f }, { 10, 0.0f }, { 11, 0.2f },
            { 12, 0.16f }, { 14, 0.0f }, { 15, 0.9f }, { 17, 0.0f } },
          "Didadu_FX_Volume_Pedal::filter",
          { L(), R(), Triggers(), Position(), V (0), F (0), V (1), F (1), V (3), F (3), Bool (false), Bool (true),
            Bool (true), NoBuffer(), NoBuffer(), Bool (false), Flt (0.0), Bool (false), Int (0), V (13), F (13),
            Int (0), Bool (true), Bool (false), Bool (false), N() } },
    };
    return all;
}
} // namespace

TEST (SlotArguments, EachOwnUnitReceivesItsListedArguments)
{
    for (const Case& c : cases())
    {
        SCOPED_TRACE (c.name);
        PreparedSlot slot (c.type);
        set_defaults (slot);
        for (const auto& s : c.settings)
            slot.set (s.k, s.x);
        float l[64] = {}, r[64] = {};
        for (int n : { 64, 17 })
        {
            slot.recorder.calls.clear();
            slot.process (l, r, n);
            check_call (c, slot, l, r, n);
        }
    }
}

TEST (SlotArguments, ConstantSendKeepsFlagZeroWhileTimeVaries)
{
    PreparedSlot slot (0);
    slot.ramp (0, 0.1f, 0.9f);
    slot.set (3, 0.4f);
    float l[64] = {}, r[64] = {};
    slot.process (l, r, 64);
    ASSERT_EQ (slot.recorder.calls.size(), 1u);
    const auto& call = slot.recorder.calls[0];
    EXPECT_EQ (call.args[3].number, 1.0); // "Time" flag
    EXPECT_EQ (call.args[8].pointer, slot.evaluators.list[3]->values); // the whole "Send" buffer
    EXPECT_EQ (call.args[9].number, 0.0); // its flag
}

TEST (SlotVolume, TransportOutputsAreWrittenOnlyWithMainDryWet)
{
    struct Case { bool mainDryWet; bool on; int n; bool written; };
    const Case cases[] = { { false, true, 64, false }, { true, true, 64, true }, { true, false, 64, true },
                           { true, true, 0, true }, { false, false, 0, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "main " << c.mainDryWet << " on " << c.on << " n " << c.n);
        PreparedSlot slot (6);
        for (int k = 0; k < 18; ++k)
            slot.set (k, 0.0f);
        slot.set (0, 1.0f);
        slot.set (1, 0.5f);
        slot.set (3, 1.0f);
        slot.set (2, c.mainDryWet ? 1.0f : 0.0f);
        slot.set (4, c.on ? 1.0f : 0.0f);
        slot.set (5, 0.8f);  // "SYNC" on
        slot.set (8, 0.3f);  // "16offset"
        slot.follow_transport = false;
        slot.transport_offset = 0.77f;
        float l[64] = {}, r[64] = {};
        slot.process (l, r, c.n);
        EXPECT_EQ (slot.follow_transport, c.written);
        EXPECT_EQ (slot.transport_offset, c.written ? 0.3f : 0.77f);
        EXPECT_EQ (slot.fx->unit_Volume->main_dry_wet, c.mainDryWet);
    }
}

TEST (SlotVolume, ChainDryCopiesReachTheUnit)
{
    PreparedSlot slot (6);
    float l[64] = {}, r[64] = {}, dl[64] = {}, dr[64] = {};
    slot.process (l, r, 64, dl, dr);
    ASSERT_EQ (slot.recorder.calls.size(), 1u);
    EXPECT_EQ (slot.recorder.calls[0].args[13].pointer, dl);
    EXPECT_EQ (slot.recorder.calls[0].args[14].pointer, dr);
}

TEST (SlotRingMod, SplitsIntoEightSamplePiecesOnlyInModesOneAndFive)
{
    struct Case { float mode; float osync; float fm; int n; std::vector<int> counts; };
    const float m0 = 0.0f, m1 = 1.0f / 6.0f, m2 = 2.0f / 6.0f, m3 = 0.5f, m4 = 4.0f / 6.0f, m5 = 5.0f / 6.0f;
    const float m6 = 1.0f;
    const Case cases[] = {
        { m1, 0.0f, 0.5f, 64, { 64 } },
        { m5, 0.0f, 0.5001f, 64, { 8, 8, 8, 8, 8, 8, 8, 8 } },
        { m1, 1.0f, 0.5f, 20, { 8, 8, 4 } },
        { m5, 1.0f, 0.5f, 16, { 8, 8 } },
        { m1, 1.0f, 0.5f, 5, { 5 } },
        { 0.09f, 1.0f, 0.5f, 12, { 8, 4 } }, // 0.09 x 6 = 0.54 -> mode 1
        { 0.08f, 1.0f, 0.7f, 12, { 12 } },   // 0.08 x 6 = 0.48 -> mode 0
        { m0, 1.0f, 0.7f, 64, { 64 } }, { m2, 1.0f, 0.7f, 64, { 64 } }, { m3, 1.0f, 0.7f, 64, { 64 } },
        { m4, 1.0f, 0.7f, 64, { 64 } }, { m6, 1.0f, 0.7f, 64, { 64 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode value " << c.mode << " osync " << c.osync << " fm " << c.fm
                                         << " n " << c.n);
        PreparedSlot slot (7);
        for (int k = 0; k < 55; ++k)
            slot.set (k, 0.3f);
        slot.set (5, c.mode);
        slot.set (3, c.osync);
        slot.set (15, c.fm);
        slot.ramp (0, 0.0f, 1.0f); // "Note" varies: each piece reads its own entries
        float l[64] = {}, r[64] = {};
        slot.process (l, r, c.n);
        ASSERT_EQ (slot.recorder.calls.size(), c.counts.size());
        int start = 0;
        for (size_t p = 0; p < c.counts.size(); ++p)
        {
            const auto& call = slot.recorder.calls[p];
            EXPECT_EQ (call.args[call.count - 3].number, (double) c.counts[p]);
            EXPECT_EQ (call.args[0].pointer, l + start);
            EXPECT_EQ (call.args[1].pointer, r + start);
            // Every piece gets the sub-block's trigger words as they are: the slice engine reads
            // their summary word at a fixed entry past the 64 sample words.
            EXPECT_EQ (call.args[2].pointer, slot.triggers);
            EXPECT_EQ (call.args[3].pointer, slot.evaluators.list[0]->values + start);
            EXPECT_EQ (call.args[5].pointer, slot.evaluators.list[1]->values); // constant: always entry 0
            start += c.counts[p];
        }
        EXPECT_EQ (start, c.n);
    }
}

TEST (SlotLiveControl, VaryingLevelIsTakenAtTheLastSample)
{
    PreparedSlot slot (9);
    float l[64] = {}, r[64] = {};
    slot.ramp (6, 0.0f, 0.63f); // entry i holds 0.01 i
    slot.process (l, r, 17);
    ASSERT_EQ (slot.recorder.calls.size(), 1u);
    EXPECT_EQ (slot.recorder.calls[0].args[12].number, (double) slot.evaluators.list[6]->values[16]);
    slot.recorder.calls.clear();
    slot.set (6, 0.42f);
    slot.process (l, r, 17);
    EXPECT_EQ (slot.recorder.calls[0].args[12].number, (double) 0.42f);
}
