// The Live Control unit's pedal keys read from the X server itself: no plug-in window exists (the
// focus is on the server's root window), xdotool holds page down, and the unit still reports the
// hold as "next song"; the keyboard thread runs only while a unit exists.

#include "BareXServer.h"
#include "TestWait.h"

#include "effects/own/live_control/Didadu_FX_LiveControl.h"
#include "effects/own/live_control/Live_Control_Keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace live_control_keys_display_test
{
bool xdotool (const std::string& arguments)
{
    return std::system (("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

/// Waits for `condition` (the keyboard thread answers within a few milliseconds).
bool wait_for (const std::function<bool()>& condition)
{
    return ostrel_test::wait_until (condition);
}

bool keys_are (bool up, bool down)
{
    bool u = false, d = false;
    live_control_keys::read (u, d);
    return u == up && d == down;
}

TEST (LiveControlKeysDisplay, PageDownHeldInAnotherWindowIsANextSongHold)
{
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr);
    ostrel_test::prepare_bare_x_server();
    live_control_keys::install_source (nullptr);
    live_control_keys::publish (false, false);
    ASSERT_FALSE (live_control_keys::reading_x_keyboard());
    {
        Didadu_FX_oldFilter unit (44100.0);
        ASSERT_TRUE (wait_for ([] { return live_control_keys::reading_x_keyboard(); }));
        // The thread keeps reading while the unit exists.
        const unsigned long reads = live_control_keys::x_keyboard_reads();
        ASSERT_TRUE (wait_for ([reads] { return live_control_keys::x_keyboard_reads() > reads + 2; }));

        float left[64] = {}, right[64] = {};
        juce::MidiBuffer midi;
        auto block = [&] {
            unit.filter (left, right, midi, 0, 0, 0, false, false, false, false, false, false, 0.8538f, true, 64);
        };
        for (int b = 0; b < Didadu_FX_oldFilter::kLatchBlocks; ++b)
            block();

        ASSERT_TRUE (xdotool ("keydown Next"));
        ASSERT_TRUE (wait_for ([] { return keys_are (false, true); }));
        // A hold is reported after 1100 ms of audio; 1.5 s of blocks is well past it.
        for (int b = 0; b < (int) (1.5 * 44100.0 / 64.0); ++b)
            block();
        ASSERT_TRUE (xdotool ("keyup Next"));
        EXPECT_TRUE (wait_for ([] { return keys_are (false, false); }));
        EXPECT_EQ (unit.song, 1);
        EXPECT_EQ (unit.key_b.state, 2); // held
        block();
        EXPECT_EQ (unit.key_b.state, 0); // the release seen in the next block

        // Page up travels the same way.
        ASSERT_TRUE (xdotool ("keydown Prior"));
        EXPECT_TRUE (wait_for ([] { return keys_are (true, false); }));
        ASSERT_TRUE (xdotool ("keyup Prior"));
        EXPECT_TRUE (wait_for ([] { return keys_are (false, false); }));
    }
    // The last unit gone, the thread has stopped and let go of its connection.
    EXPECT_FALSE (live_control_keys::reading_x_keyboard());
    EXPECT_EQ (live_control_keys::x_keyboard_reads(), 0u);
}

TEST (LiveControlKeysDisplay, AnInstalledSourceWinsOverTheServersKeyboard)
{
    struct Held : Live_Control_Key_Source
    {
        void read_keys (bool& up, bool& down) override { up = down = true; }
    } held;
    ostrel_test::prepare_bare_x_server();
    Didadu_FX_oldFilter unit (44100.0);
    ASSERT_TRUE (wait_for ([] { return live_control_keys::reading_x_keyboard(); }));
    live_control_keys::install_source (&held);
    EXPECT_TRUE (keys_are (true, true));
    live_control_keys::install_source (nullptr);
    // With the server's keyboard read, a published (window-focus) state no longer counts.
    live_control_keys::publish (true, false);
    EXPECT_TRUE (keys_are (false, false));
    live_control_keys::publish (false, false);
}
} // namespace live_control_keys_display_test
