// The "Live Control" unit by behaviour, in slots built from "FX" elements with scripted keys: the
// key analyser's tap, double tap, hold and long hold at their thresholds, every message's MIDI
// events with channels, bytes and positions, the start-up latch, level mode, the analysers
// following the slot's rate, positions inside every sub-block, and audio left untouched.

#include "../engine/SlotProcessTestSupport.h"

#include "effects/own/live_control/Didadu_FX_LiveControl.h"
#include "effects/own/live_control/Live_Control_Keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <random>
#include <vector>

namespace live_control_test
{
enum Param
{
    kReset,
    kSong,
    kMarker,
    kRec,
    kUndo,
    kClear,
    kLevel,
    kLooper,
    kPlay,
    kStop,
    kDryWet,
    kOn
};

/// The keys as the test scripts them, read by the units once per block.
struct ScriptedKeys : Live_Control_Key_Source
{
    bool up = false;
    bool down = false;
    long reads = 0;
    void read_keys (bool& pageUp, bool& pageDown) override
    {
        pageUp = up;
        pageDown = down;
        ++reads;
    }
};

/// One MIDI event as the slot wrote it: its block, its position and its three bytes.
struct Event
{
    long block;
    int position;
    int status, data1, data2;
    bool operator== (const Event& o) const
    {
        return position == o.position && status == o.status && data1 == o.data1 && data2 == o.data2;
    }
};

std::ostream& operator<< (std::ostream& s, const Event& e)
{
    return s << "{block " << e.block << " at " << e.position << ": " << std::hex << e.status << " " << e.data1 << " "
             << e.data2 << std::dec << "}";
}

/// A Live Control slot at `rate` with the type's defaults, fed with noise whose every block is
/// checked to come back unchanged; it collects the MIDI events of every block.
struct LiveSlot
{
    ScriptedKeys keys;
    slot_test::PreparedSlot slot;
    std::vector<Event> events;
    long block = 0;
    std::mt19937 rng { 5 };
    float noise_l[128], noise_r[128];
    bool noise_ready = false;
    bool audio_changed = false;

    explicit LiveSlot (double rate = 44100.0) : slot (9, rate)
    {
        const float defaults[] = { 0, 0, 0, 0, 0, 0, 0.8538f, 0, 0, 0, 1, 1 };
        for (int k = 0; k < 12; ++k)
            slot.set (k, defaults[k]);
        slot.midi.ensureSize (4096);
        live_control_keys::install_source (&keys);
    }
    ~LiveSlot() { live_control_keys::install_source (nullptr); }
    LiveSlot (const LiveSlot&) = delete;
    LiveSlot& operator= (const LiveSlot&) = delete;

    Didadu_FX_oldFilter& unit() { return *slot.fx->unit_LiveControl; }

    /// One block of n samples placed at `offset` in the host block.
    void step (int n = 64, int offset = 0)
    {
        if (! noise_ready)
        {
            std::uniform_real_distribution<float> u (-0.5f, 0.5f);
            for (int i = 0; i < 128; ++i)
                noise_l[i] = u (rng), noise_r[i] = u (rng);
            noise_ready = true;
        }
        // A different stretch of the noise in each block.
        const float* l0 = noise_l + (block % 64);
        const float* r0 = noise_r + (block % 61);
        float l[64], r[64];
        std::copy (l0, l0 + n, l);
        std::copy (r0, r0 + n, r);
        slot.midi.clear();
        slot.fx->process_Stereo (l, r, nullptr, nullptr, nullptr, nullptr, slot.triggers, &slot.position,
                                 &slot.follow_transport, &slot.transport_offset, true, nullptr, slot.midi, offset, 0,
                                 nullptr, n, false, false);
        for (int i = 0; i < n; ++i)
            if (l[i] != l0[i] || r[i] != r0[i])
                audio_changed = true;
        for (const auto meta : slot.midi)
        {
            const auto m = meta.getMessage();
            const auto* b = m.getRawData();
            events.push_back ({ block, meta.samplePosition, b[0], b[1], b[2] });
        }
        ++block;
    }
    void steps (long count, bool up, bool down, int n = 64)
    {
        keys.up = up;
        keys.down = down;
        for (long k = 0; k < count; ++k)
            step (n);
    }
    /// Past the start-up latch, keys up.
    void pass_latch() { steps (Didadu_FX_oldFilter::kLatchBlocks, false, false); }
    std::vector<Event> take()
    {
        auto e = events;
        events.clear();
        return e;
    }
};

/// Blocks of n samples at `rate` from a press (the press's own block counted) until the held key
/// reports `threshold` milliseconds: the press counts Δ once, every further held block 2Δ.
long blocks_to_report (double threshold, double rate, int n = 64)
{
    const double delta = n * 1000.0 / rate;
    long blocks = 1;
    double elapsed = delta;
    while (! (elapsed > threshold))
    {
        elapsed += 2.0 * delta;
        ++blocks;
    }
    return blocks;
}

/// Blocks from the release after a press of `held` blocks until a tap is reported.
long blocks_to_tap (long held, double rate, int n = 64)
{
    const double delta = n * 1000.0 / rate;
    double elapsed = delta * (double) (2 * held - 1);
    // The release block only leaves the pressed state; the tap is decided from the next one on.
    long blocks = 0;
    do
    {
        elapsed += delta;
        ++blocks;
    } while (blocks < 2 || ! (elapsed > Key_Analyser::kTapMs));
    return blocks;
}

/// Taps a key: pressed for `held` blocks, then released until the tap is reported.
void tap (LiveSlot& s, bool pageUpHeld, long held = 3)
{
    const double rate = s.unit().key_b.sample_rate;
    s.steps (held, pageUpHeld, true);
    s.steps (blocks_to_tap (held, rate), pageUpHeld, false);
}

/// A double tap of page down: two short presses a few blocks apart.
void double_tap (LiveSlot& s, bool pageUpHeld)
{
    s.steps (3, pageUpHeld, true);
    s.steps (3, pageUpHeld, false);
    s.steps (3, pageUpHeld, true);
    s.steps (40, pageUpHeld, false);
}

/// The level byte of the "level" messages: floor((level + 1/254) x 127) within 0..127.
int level_byte (double level)
{
    return std::min (127, std::max (0, (int) std::floor ((level + 1.0 / 254.0) * 127.0)));
}

Event cc (int controller, int value, int at) { return { 0, at, 0xB0, controller, value }; }
Event note_on (int channel, int note, int at) { return { 0, at, 0x90 | (channel - 1), note, 64 }; }
Event note_off (int channel, int note, int at) { return { 0, at, 0x80 | (channel - 1), note, 64 }; }

TEST (LiveControlKeys, AnalyserReportsAtItsThresholdsAtEachRate)
{
    // Held blocks count the time twice: a hold after 1.1 s and a long hold after 3.5 s of holding.
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const long hold = blocks_to_report (Key_Analyser::kHoldMs, rate);
        {
            Key_Analyser a (rate);
            for (long k = 0; k < hold - 1; ++k)
                ASSERT_EQ (a.Process_Key (true, 64), Key_Analyser::kNothing) << k;
            EXPECT_EQ (a.Process_Key (true, 64), Key_Analyser::kHold);
            EXPECT_NEAR (hold * 64 / rate, 1.1, 2 * 64 / rate);
            const long longHold = blocks_to_report (Key_Analyser::kLongHoldMs, rate);
            for (long k = hold; k < longHold - 1; ++k)
                ASSERT_EQ (a.Process_Key (true, 64), Key_Analyser::kNothing) << k;
            EXPECT_EQ (a.Process_Key (true, 64), Key_Analyser::kLongHold);
            EXPECT_NEAR (longHold * 64 / rate, 3.5, 2 * 64 / rate);
            EXPECT_EQ (a.Process_Key (false, 64), Key_Analyser::kNothing);
            EXPECT_EQ (a.state, Key_Analyser::kIdle);
        }
        {
            // Released one block before the hold: a tap on the next block (the press counted
            // double has passed 430 ms).
            Key_Analyser a (rate);
            for (long k = 0; k < hold - 1; ++k)
                a.Process_Key (true, 64);
            EXPECT_EQ (a.Process_Key (false, 64), Key_Analyser::kNothing);
            EXPECT_EQ (a.Process_Key (false, 64), Key_Analyser::kTap);
        }
        {
            // A short press: the tap comes when the count passes 430 ms, not a block earlier.
            Key_Analyser a (rate);
            a.Process_Key (true, 64);
            a.Process_Key (true, 64);
            const long wait = blocks_to_tap (2, rate);
            for (long k = 0; k < wait - 1; ++k)
                ASSERT_EQ (a.Process_Key (false, 64), Key_Analyser::kNothing) << k;
            EXPECT_EQ (a.Process_Key (false, 64), Key_Analyser::kTap);
        }
        {
            // A second press inside the window is a double tap; its release reports nothing.
            Key_Analyser a (rate);
            a.Process_Key (true, 64);
            a.Process_Key (false, 64);
            EXPECT_EQ (a.Process_Key (true, 64), Key_Analyser::kDoubleTap);
            for (int k = 0; k < 2000; ++k)
                ASSERT_EQ (a.Process_Key (k < 2, 64), Key_Analyser::kNothing);
        }
    }
}

TEST (LiveControlKeys, AnalysersFollowTheSlotsRate)
{
    // Slots are built at 44.1 kHz and re-rated: the hold still comes after 1.1 s at 96 kHz.
    LiveSlot s (96000.0);
    EXPECT_EQ (s.unit().key_a.sample_rate, 96000.0);
    EXPECT_EQ (s.unit().key_b.sample_rate, 96000.0);
    s.pass_latch();
    const long hold = blocks_to_report (Key_Analyser::kHoldMs, 96000.0);
    s.steps (hold - 1, false, true);
    EXPECT_EQ (s.unit().song, 0);
    s.steps (1, false, true);
    EXPECT_EQ (s.unit().song, 1);
    EXPECT_TRUE (s.unit().waiting_for_song);
    EXPECT_TRUE (s.take().empty()); // "next song" sends nothing
    EXPECT_FALSE (s.audio_changed);
}

TEST (LiveControlMessages, NextSongThenTapSendsTheSongsStartSequence)
{
    LiveSlot s;
    s.pass_latch();
    s.steps (blocks_to_report (Key_Analyser::kHoldMs, 44100.0), false, true);
    s.steps (1, false, false);
    ASSERT_EQ (s.unit().song, 1);
    tap (s, false);
    // Song 1 plays on channel 2; the marker is 0; with a song other than 0 there is no pulse 30.
    const std::vector<Event> expected = { cc (27, 127, 0), cc (28, 108, 0), cc (27, 0, 2), note_on (2, 0, 4),
                                          note_off (2, 0, 6), cc (31, 127, 12), cc (31, 0, 14) };
    EXPECT_EQ (s.take(), expected);
    EXPECT_FALSE (s.unit().waiting_for_song);

    // Playing: the next tap moves to marker 1 with one note pair at the block's start.
    tap (s, false);
    EXPECT_EQ (s.take(), (std::vector<Event> { note_on (2, 1, 0), note_off (2, 1, 2) }));
    EXPECT_EQ (s.unit().marker, 1);
    EXPECT_FALSE (s.audio_changed);
}

TEST (LiveControlMessages, FirstSongStartAddsTheResetPulseAndNineEvents)
{
    LiveSlot s;
    s.pass_latch();
    tap (s, false);
    const std::vector<Event> expected = { cc (27, 127, 0), cc (28, 108, 0), cc (27, 0, 2),  note_on (1, 0, 4),
                                          note_off (1, 0, 6), cc (30, 127, 8), cc (30, 0, 10), cc (31, 127, 12),
                                          cc (31, 0, 14) };
    EXPECT_EQ (s.take(), expected);
}

TEST (LiveControlMessages, PageUpHeldTapsAlternateRecordOnAndOff)
{
    LiveSlot s;
    s.pass_latch();
    s.steps (2, true, false);
    tap (s, true);
    EXPECT_EQ (s.take(), (std::vector<Event> { cc (25, 127, 0), cc (32, 127, 0), cc (25, 0, 2), cc (32, 0, 2) }));
    EXPECT_EQ (s.unit().indicator_record, 1.0f);
    tap (s, true);
    EXPECT_EQ (s.take(), (std::vector<Event> { cc (25, 127, 0), cc (25, 0, 2) }));
    EXPECT_EQ (s.unit().indicator_record, 0.0f);
    tap (s, true);
    EXPECT_EQ (s.take(), (std::vector<Event> { cc (25, 127, 0), cc (32, 127, 0), cc (25, 0, 2), cc (32, 0, 2) }));
}

TEST (LiveControlMessages, DoubleTapsUndoThenClearWhilePageUpStaysHeld)
{
    LiveSlot s;
    s.pass_latch();
    s.steps (2, true, false);
    double_tap (s, true);
    EXPECT_EQ (s.take(), (std::vector<Event> { cc (26, 127, 0), cc (26, 0, 2) }));
    double_tap (s, true);
    EXPECT_EQ (s.take(), (std::vector<Event> { cc (27, 127, 0), cc (27, 0, 2) }));
    // Set to 1 at the second press, then 42 blocks of decay by 0.001.
    EXPECT_NEAR (s.unit().flash_clear, 1.0f - 42 * 0.001f, 1e-4f);
    // Releasing page up forgets the undo: the next double tap undoes again.
    s.steps (2, false, false);
    s.steps (2, true, false);
    double_tap (s, true);
    EXPECT_EQ (s.take(), (std::vector<Event> { cc (26, 127, 0), cc (26, 0, 2) }));
}

TEST (LiveControlMessages, LevelModeStepsTheLevelAndEndsWithPageUp)
{
    LiveSlot s;
    s.pass_latch();
    s.steps (2, true, false);
    // An A-held hold of B enters level mode and sends nothing.
    s.steps (blocks_to_report (Key_Analyser::kHoldMs, 44100.0), true, true);
    s.steps (2, true, false);
    EXPECT_TRUE (s.unit().level_mode);
    EXPECT_TRUE (s.take().empty());

    // Taps step the level down by 0.01, double taps up; the latched level is the "Level" default.
    double level = (double) 0.8538f - 0.01;
    tap (s, true);
    EXPECT_EQ (s.take(), (std::vector<Event> { cc (28, level_byte (level), 0) }));
    EXPECT_EQ (level_byte (level), 107);
    EXPECT_NEAR (s.unit().level, level, 1e-12);
    for (int k = 0; k < 2; ++k)
    {
        level += 0.01;
        double_tap (s, true);
        EXPECT_EQ (s.take(), (std::vector<Event> { cc (28, level_byte (level), 0) })) << k;
    }
    EXPECT_NEAR (s.unit().level, (double) 0.8538f + 0.01, 1e-12);
    // A hold in level mode restores the start level and sends it.
    s.steps (blocks_to_report (Key_Analyser::kHoldMs, 44100.0), true, true);
    EXPECT_EQ (s.take(), (std::vector<Event> { cc (28, 108, 0) }));
    s.steps (2, true, false);

    // Page up released: level mode ends, and a tap with page up held records again.
    s.steps (2, false, false);
    EXPECT_FALSE (s.unit().level_mode);
    s.steps (2, true, false);
    tap (s, true);
    EXPECT_EQ (s.take(), (std::vector<Event> { cc (25, 127, 0), cc (32, 127, 0), cc (25, 0, 2), cc (32, 0, 2) }));
    EXPECT_FALSE (s.audio_changed);
}

TEST (LiveControlMessages, LongHoldResetsAndStops)
{
    LiveSlot s;
    s.pass_latch();
    // Start song 0 and move to marker 2, so that the reset has something to reset.
    tap (s, false);
    tap (s, false);
    tap (s, false);
    s.take();
    ASSERT_EQ (s.unit().marker, 2);
    // Held alone: "next song" at the hold, then "reset and stop" at the long hold.
    const long longHold = blocks_to_report (Key_Analyser::kLongHoldMs, 44100.0);
    s.steps (longHold, false, true);
    const std::vector<Event> expected = { cc (29, 127, 0), cc (29, 0, 2),    note_on (1, 0, 4), note_off (1, 0, 6),
                                          cc (27, 127, 8), cc (27, 0, 10), cc (31, 127, 12), cc (31, 0, 12) };
    auto got = s.take();
    ASSERT_EQ (got.size(), expected.size());
    EXPECT_EQ (got, expected);
    EXPECT_EQ (got[0].block, s.block - 1); // in the long hold's own block
    EXPECT_EQ (s.unit().song, 0);
    EXPECT_EQ (s.unit().marker, 0);
    EXPECT_TRUE (s.unit().waiting_for_song);
    EXPECT_EQ (s.unit().flash_reset, 1.0f);
}

TEST (LiveControlMessages, PageUpDoubleTapWhileWaitingGoesBackOneSong)
{
    LiveSlot s;
    s.pass_latch();
    for (int k = 0; k < 2; ++k)
    {
        s.steps (blocks_to_report (Key_Analyser::kHoldMs, 44100.0), false, true);
        s.steps (1, false, false);
    }
    ASSERT_EQ (s.unit().song, 2);
    s.steps (3, true, false);
    s.steps (3, false, false);
    s.steps (3, true, false);
    s.steps (40, false, false);
    EXPECT_EQ (s.unit().song, 1);
    EXPECT_TRUE (s.take().empty());
}

TEST (LiveControlMessages, SongAndMarkerStopAtFifteen)
{
    LiveSlot s;
    s.slot.set (kSong, 1.0f);
    s.slot.set (kMarker, 0.0f);
    s.pass_latch();
    ASSERT_EQ (s.unit().song, 15);
    s.steps (blocks_to_report (Key_Analyser::kHoldMs, 44100.0), false, true);
    s.steps (1, false, false);
    EXPECT_EQ (s.unit().song, 15);
    tap (s, false); // start song 15 on channel 16
    auto start = s.take();
    ASSERT_EQ (start.size(), 7u);
    EXPECT_EQ (start[3], note_on (16, 0, 4));
    for (int k = 0; k < 15; ++k)
        tap (s, false);
    EXPECT_EQ (s.unit().marker, 15);
    s.take();
    tap (s, false);
    EXPECT_TRUE (s.take().empty());
    EXPECT_EQ (s.unit().marker, 15);
}

TEST (LiveControlLatch, FirstTenBlocksOnlyRecordTheParameters)
{
    LiveSlot s;
    s.slot.set (kSong, 3.0f / 15.0f);
    s.slot.set (kMarker, 5.0f / 15.0f);
    s.slot.set (kRec, 1.0f);
    s.slot.set (kLevel, 0.5f);
    // Off blocks are not counted; the key is held down through the latch.
    s.slot.set (kOn, 0.0f);
    s.steps (20, false, true);
    EXPECT_EQ (s.unit().latch_count, Didadu_FX_oldFilter::kLatchBlocks);
    EXPECT_EQ (s.keys.reads, 0);
    s.slot.set (kOn, 1.0f);
    s.steps (Didadu_FX_oldFilter::kLatchBlocks, false, true);
    EXPECT_EQ (s.keys.reads, 0);
    EXPECT_EQ (s.unit().latch_count, 0);
    EXPECT_EQ (s.unit().song, 3);
    EXPECT_EQ (s.unit().marker, 5);
    EXPECT_TRUE (s.unit().record_toggle);
    EXPECT_FLOAT_EQ (s.unit().indicator_song, 3.0f / 15.0f);
    EXPECT_FLOAT_EQ ((float) s.unit().level, 0.5f);
    // Parameters change nothing after the latch.
    s.slot.set (kSong, 0.0f);
    s.slot.set (kLevel, 0.9f);
    // The held key counts as pressed at the first block after the latch: the hold comes from there.
    const long hold = blocks_to_report (Key_Analyser::kHoldMs, 44100.0);
    s.steps (hold - 1, false, true);
    EXPECT_EQ (s.unit().song, 3);
    s.steps (1, false, true);
    EXPECT_EQ (s.unit().song, 4);
    EXPECT_TRUE (s.take().empty());
    EXPECT_FLOAT_EQ (s.unit().indicator_level, 0.9f);
    EXPECT_FLOAT_EQ ((float) s.unit().level, 0.5f);
}

TEST (LiveControlLatch, LatchedLevelSetsTheLevelBytesAndBadLevelsTakeTheDefault)
{
    struct Case
    {
        float level;
        int down_byte; // floor((level - 0.01 + 1/254) x 127)
    };
    const Case cases[] = { { 0.5f, 62 }, { 0.0f, 0 }, { 1.0f, 126 }, { std::nanf (""), 107 }, { 7.0f, 126 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        LiveSlot s;
        s.slot.set (kLevel, c.level);
        s.pass_latch();
        s.steps (2, true, false);
        s.steps (blocks_to_report (Key_Analyser::kHoldMs, 44100.0), true, true);
        s.steps (2, true, false);
        tap (s, true);
        EXPECT_EQ (s.take(), (std::vector<Event> { cc (28, c.down_byte, 0) }));
        EXPECT_TRUE (std::isfinite (s.unit().indicator_level));
    }
}

TEST (LiveControlPositions, EventsStayInsideEverySubBlock)
{
    // The first song's start sequence spans 15 samples from the sub-block's start: in shorter
    // sub-blocks its tail gathers at the last sample, in order.
    const std::vector<Event> full = { cc (27, 127, 0), cc (28, 108, 0), cc (27, 0, 2),  note_on (1, 0, 4),
                                      note_off (1, 0, 6), cc (30, 127, 8), cc (30, 0, 10), cc (31, 127, 12),
                                      cc (31, 0, 14) };
    for (int n : { 1, 3, 7, 15, 16, 64 })
        for (int offset : { 0, 128 })
        {
            SCOPED_TRACE (testing::Message() << "n " << n << " offset " << offset);
            LiveSlot s;
            for (int k = 0; k < Didadu_FX_oldFilter::kLatchBlocks; ++k)
                s.step (n, offset);
            // A press of three 64-sample blocks, the wait for the tap in whole blocks up to the
            // last one before it, then sub-blocks of n until the tap is sent.
            s.keys.down = true;
            for (int k = 0; k < 3; ++k)
                s.step (64, offset);
            s.keys.down = false;
            const long wait = blocks_to_tap (3, 44100.0) - 1;
            for (long k = 0; k < wait; ++k)
                s.step (64, offset);
            ASSERT_TRUE (s.events.empty());
            while (s.events.empty() && s.block < 10000)
                s.step (n, offset);
            auto got = s.take();
            ASSERT_EQ (got.size(), full.size());
            for (size_t i = 0; i < got.size(); ++i)
            {
                EXPECT_GE (got[i].position, offset);
                EXPECT_LE (got[i].position, offset + n - 1);
                Event want = full[i];
                want.position = offset + std::min (full[i].position, n - 1);
                EXPECT_EQ (got[i], want) << i;
            }
            EXPECT_FALSE (s.audio_changed);
        }
}

TEST (LiveControlAudio, PromptsWithoutSoundsLeaveBothChannelsAlone)
{
    // Waiting for a song with marker 0, a prompt is queued every 2.7 s; with no prompt sounds the
    // right channel keeps its own signal.
    LiveSlot s;
    s.pass_latch();
    const long blocks = (long) std::ceil (6.0 * 44100.0 / 64.0);
    s.steps (blocks, false, false);
    EXPECT_FALSE (s.audio_changed);
    EXPECT_EQ (s.unit().prompt, -1);
    EXPECT_TRUE (s.take().empty());
    // And an "off" unit does nothing at all.
    s.slot.set (kOn, 0.0f);
    const long reads = s.keys.reads;
    s.steps (100, false, true);
    EXPECT_EQ (s.keys.reads, reads);
}

/// DISPLAY names `name` (none at all for "") for the scope, and is put back after it. Made before
/// the slot, so the keyboard thread its unit starts looks for the server this names.
struct ScopedDisplay
{
    bool had = false;
    std::string saved;
    explicit ScopedDisplay (const char* name)
    {
        if (const char* d = std::getenv ("DISPLAY"))
        {
            had = true;
            saved = d;
        }
        if (*name != 0)
            setenv ("DISPLAY", name, 1);
        else
            unsetenv ("DISPLAY");
    }
    ~ScopedDisplay()
    {
        if (had)
            setenv ("DISPLAY", saved.c_str(), 1);
        else
            unsetenv ("DISPLAY");
    }
    ScopedDisplay (const ScopedDisplay&) = delete;
    ScopedDisplay& operator= (const ScopedDisplay&) = delete;
};

/// Past the latch, page down published as held for a hold's time, with no source installed.
void hold_page_down_by_the_published_keys (LiveSlot& s)
{
    live_control_keys::install_source (nullptr);
    s.pass_latch();
    live_control_keys::publish (false, true);
    s.steps (blocks_to_report (Key_Analyser::kHoldMs, 44100.0), false, false);
    live_control_keys::publish (false, false);
}

TEST (LiveControlKeys, PublishedKeysReachTheUnitWithoutAnInstalledSource)
{
    // No server for the keyboard thread, whatever display the test runs with: a reachable one's
    // keyboard would win over the published keys.
    ScopedDisplay no_server ("");
    LiveSlot s;
    hold_page_down_by_the_published_keys (s);
    EXPECT_EQ (s.unit().song, 1);
    EXPECT_EQ (s.keys.reads, 0);
}

TEST (LiveControlKeys, WithoutAnXServerTheUnitsTakeThePublishedKeys)
{
    // A display that does not exist (and none at all): the keyboard thread finds no server, the
    // published keys count, and the unit's removal stops the thread.
    for (const char* name : { ":987654", "" })
    {
        ScopedDisplay display (name);
        {
            LiveSlot s;
            hold_page_down_by_the_published_keys (s);
            EXPECT_EQ (s.unit().song, 1) << name;
            EXPECT_FALSE (live_control_keys::reading_x_keyboard()) << name;
        }
        EXPECT_EQ (live_control_keys::x_keyboard_reads(), 0u) << name;
    }
}

TEST (LiveControlKeys, KeysFlippingAtRandomKeepEveryStateInRange)
{
    // Both keys flipping at any block, together or apart, from the first block on.
    LiveSlot s;
    std::mt19937 rng (77);
    std::uniform_int_distribution<int> flip (0, 99);
    for (long b = 0; b < 8000; ++b)
    {
        if (flip (rng) < 3)
            s.keys.up = ! s.keys.up;
        if (flip (rng) < 4)
            s.keys.down = ! s.keys.down;
        s.step (64);
        const auto& u = s.unit();
        ASSERT_TRUE (u.song >= 0 && u.song <= 15 && u.marker >= 0 && u.marker <= 15) << b;
        ASSERT_TRUE (u.level >= 0.0 && u.level <= 1.0) << b;
        ASSERT_TRUE (u.key_a.state >= 0 && u.key_a.state <= 4 && u.key_b.state >= 0 && u.key_b.state <= 4) << b;
    }
    long perBlock = 0, last = -1;
    for (const auto& e : s.events)
    {
        ASSERT_TRUE (e.position >= 0 && e.position <= 63);
        perBlock = e.block == last ? perBlock + 1 : 1;
        last = e.block;
        ASSERT_LE (perBlock, 9);
    }
    EXPECT_GT (s.events.size(), 10u);
    EXPECT_FALSE (s.audio_changed);
}
} // namespace live_control_test
