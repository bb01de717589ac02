#pragma once

namespace ostrel_test
{
/// A bare X server (xvfb-run without a window manager) lacks the window-manager atoms JUCE looks
/// up and an error handler, so Xlib's default one ends the process. Interns those atoms and sets a
/// quiet handler once per process, through libX11 itself; does nothing without libX11.
void prepare_bare_x_server();
} // namespace ostrel_test
