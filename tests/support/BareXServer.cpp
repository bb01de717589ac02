/*
 * Prepares the process for tests that open windows and OpenGL contexts, reaching libX11 and the
 * driver libraries through dlopen instead of link-time dependencies. Both functions keep what they
 * load for the rest of the process, and both carry on silently when a library is missing.
 */
#include "BareXServer.h"

#include <dlfcn.h>
#include <initializer_list>

namespace ostrel_test
{
void prepare_bare_x_server()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so a failed attempt is not repeated by later calls.
    done = true;
    void* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    auto open_display = (OpenDisplay) ::dlsym (x11, "XOpenDisplay");
    auto intern_atom = (InternAtom) ::dlsym (x11, "XInternAtom");
    auto set_error_handler = (SetErrorHandler) ::dlsym (x11, "XSetErrorHandler");
    if (open_display == nullptr || intern_atom == nullptr || set_error_handler == nullptr)
        return;
    // Installed before the display is opened, so protocol errors on this connection already reach
    // the quiet handler.
    set_error_handler ([] (void*, void*) { return 0; });
    // The connection stays open: atoms live as long as the server has a client.
    static void* display = open_display (nullptr); // kept open (and reachable) for the process
    // The final 0 is only_if_exists = False: the server creates a missing atom instead of
    // answering None.
    if (display != nullptr)
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                            "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                            "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR" })
            intern_atom (display, name, 0);
}
void keep_gl_driver_loaded()
{
    // RTLD_NODELETE keeps a library mapped even after its last dlclose, so the returned handles
    // can be dropped.
    for (const char* library : { "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-14.so.1",
                                 "/usr/lib/x86_64-linux-gnu/libLLVM-14.0.6.so.1" })
        dlopen (library, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
}

} // namespace ostrel_test
