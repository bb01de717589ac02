#pragma once

namespace ostrel_test
{
/// A bare X server (xvfb-run without a window manager) lacks the window-manager atoms JUCE looks
/// up and an error handler, so Xlib's default one ends the process. Interns those atoms and sets a
/// quiet handler once per process, through libX11 itself; does nothing without libX11.
void prepare_bare_x_server();

/// Mesa unloads its driver when the last OpenGL context goes, with blocks still reachable only from
/// the driver's own data: the leak checker would report them. Kept loaded, they stay reachable.
/// Does nothing where the libraries are missing.
void keep_gl_driver_loaded();
} // namespace ostrel_test
