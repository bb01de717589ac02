#include "effects/own/live_control/Live_Control_Keys.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__linux__)
 #include <dlfcn.h>
#endif

namespace live_control_keys
{
namespace state
{
std::atomic<bool> page_up { false };
std::atomic<bool> page_down { false };
std::atomic<Live_Control_Key_Source*> source { nullptr };

// Written by the keyboard thread only.
std::atomic<bool> x_connected { false };
std::atomic<bool> x_page_up { false };
std::atomic<bool> x_page_down { false };
std::atomic<unsigned long> x_reads { 0 };
} // namespace state

namespace
{
// A page-turner pedal is read well inside one tap: 5 ms is a small share of the 430 ms a tap
// takes to be decided and costs one short round trip to the server.
constexpr auto kPollPeriod = std::chrono::milliseconds (5);

#if defined(__linux__)
// Only the few Xlib calls the thread makes, found at run time: a machine without libX11 (or
// without a display) simply keeps the published keys.
struct Xlib
{
    using Display = void;
    using OpenDisplay = Display* (*) (const char*);
    using CloseDisplay = int (*) (Display*);
    using QueryKeymap = int (*) (Display*, char[32]);
    using KeysymToKeycode = unsigned char (*) (Display*, unsigned long);

    void* library = nullptr;
    OpenDisplay open = nullptr;
    CloseDisplay close = nullptr;
    QueryKeymap query = nullptr;
    KeysymToKeycode keycode = nullptr;

    bool load()
    {
        library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return false;
        open = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
        close = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
        query = reinterpret_cast<QueryKeymap> (dlsym (library, "XQueryKeymap"));
        keycode = reinterpret_cast<KeysymToKeycode> (dlsym (library, "XKeysymToKeycode"));
        return open != nullptr && close != nullptr && query != nullptr && keycode != nullptr;
    }

    ~Xlib()
    {
        if (library != nullptr)
            dlclose (library);
    }
};

// The keysyms of the two keys (X11/keysymdef.h: XK_Prior and XK_Next).
constexpr unsigned long kPageUpKeysym = 0xff55;
constexpr unsigned long kPageDownKeysym = 0xff56;

bool key_bit (const char (&keys)[32], unsigned char code)
{
    return code != 0 && (keys[code >> 3] & (1 << (code & 7))) != 0;
}
#endif

class Keyboard_Thread
{
public:
    void acquire()
    {
        std::lock_guard<std::mutex> guard (users_lock);
        if (users++ == 0)
        {
            {
                std::lock_guard<std::mutex> g (wake_lock);
                stopping = false;
            }
            thread = std::thread ([this] { run(); });
        }
    }

    void release()
    {
        std::lock_guard<std::mutex> guard (users_lock);
        if (--users > 0)
            return;
        {
            std::lock_guard<std::mutex> g (wake_lock);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

private:
    void run()
    {
#if defined(__linux__)
        // The connection is opened here, never on the audio thread, and used by this thread
        // alone. libX11 1.8 makes itself thread-safe when it loads, so a connection of our own
        // beside the host's and JUCE's is safe.
        Xlib x;
        Xlib::Display* display = x.load() ? x.open (nullptr) : nullptr;
        if (display != nullptr)
        {
            const unsigned char up = x.keycode (display, kPageUpKeysym);
            const unsigned char down = x.keycode (display, kPageDownKeysym);
            state::x_reads.store (0, std::memory_order_relaxed);
            state::x_connected.store (true, std::memory_order_release);
            std::unique_lock<std::mutex> lock (wake_lock);
            while (! stopping)
            {
                lock.unlock();
                char keys[32] = {};
                x.query (display, keys);
                state::x_page_up.store (key_bit (keys, up), std::memory_order_relaxed);
                state::x_page_down.store (key_bit (keys, down), std::memory_order_relaxed);
                state::x_reads.fetch_add (1, std::memory_order_release);
                lock.lock();
                wake.wait_for (lock, kPollPeriod, [this] { return stopping; });
            }
            lock.unlock();
            state::x_connected.store (false, std::memory_order_release);
            state::x_page_up.store (false, std::memory_order_relaxed);
            state::x_page_down.store (false, std::memory_order_relaxed);
            state::x_reads.store (0, std::memory_order_relaxed);
            x.close (display);
        }
#endif
    }

    std::mutex users_lock;  // acquire and release, off the audio thread
    int users = 0;
    std::thread thread;
    std::mutex wake_lock;
    std::condition_variable wake;
    bool stopping = false;
};

Keyboard_Thread& keyboard_thread()
{
    static Keyboard_Thread instance;
    return instance;
}
} // namespace

void publish (bool pageUp, bool pageDown)
{
    state::page_up.store (pageUp, std::memory_order_relaxed);
    state::page_down.store (pageDown, std::memory_order_relaxed);
}

void install_source (Live_Control_Key_Source* source)
{
    state::source.store (source, std::memory_order_release);
}

void read (bool& pageUp, bool& pageDown)
{
    if (auto* s = state::source.load (std::memory_order_acquire))
    {
        s->read_keys (pageUp, pageDown);
        return;
    }
    if (state::x_connected.load (std::memory_order_acquire))
    {
        pageUp = state::x_page_up.load (std::memory_order_relaxed);
        pageDown = state::x_page_down.load (std::memory_order_relaxed);
        return;
    }
    pageUp = state::page_up.load (std::memory_order_relaxed);
    pageDown = state::page_down.load (std::memory_order_relaxed);
}

bool reading_x_keyboard()
{
    return state::x_connected.load (std::memory_order_acquire);
}

unsigned long x_keyboard_reads()
{
    return state::x_reads.load (std::memory_order_acquire);
}

Keyboard_User::Keyboard_User()
{
    keyboard_thread().acquire();
}

Keyboard_User::~Keyboard_User()
{
    keyboard_thread().release();
}
} // namespace live_control_keys
