// Preloaded into a measured process (LD_PRELOAD): counts the OpenGL frames the process shows.
// Every glXSwapBuffers adds one to a 64-bit counter in the file named by OSTREL_SWAP_COUNTER
// (created and sized by the reader), then calls the system's own function.
//
// With OSTREL_REPAINT_LOG naming a file, it also writes one line per frame shown: the rectangles
// JUCE's OpenGL component painting repainted in its cached image that frame. JUCE clears each
// rectangle of the invalid region with a scissored glClear before it paints it. A line reads
// "W H x y w h x y w h ..." (the image's size, then each rectangle from its top-left corner).

#include <GL/glx.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
using SwapFunction = void (*) (Display*, GLXDrawable);

std::atomic<std::uint64_t>* open_counter()
{
    const char* path = std::getenv ("OSTREL_SWAP_COUNTER");
    if (path == nullptr)
        return nullptr;
    const int fd = ::open (path, O_RDWR);
    if (fd < 0)
        return nullptr;
    void* memory = ::mmap (nullptr, sizeof (std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close (fd);
    return memory == MAP_FAILED ? nullptr : static_cast<std::atomic<std::uint64_t>*> (memory);
}

// ---- the repaint log

FILE* open_log()
{
    const char* path = std::getenv ("OSTREL_REPAINT_LOG");
    return path != nullptr && *path != 0 ? std::fopen (path, "a") : nullptr;
}

FILE* repaint_log()
{
    static FILE* const log = open_log();
    return log;
}

std::mutex log_lock;

/// What one rendering thread has done since its last frame.
struct ThreadFrame
{
    bool scissor = false;
    GLint scissor_box[4] = {};
    GLsizei viewport[2] = {};
    std::string rects;
};
thread_local ThreadFrame frame;

template <typename Function>
Function system_function (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

// JUCE links the OpenGL 1.0 functions directly: these take their place and call the system's own.
extern "C" __attribute__ ((visibility ("default"))) void glScissor (GLint x, GLint y, GLsizei w, GLsizei h)
{
    static const auto real = system_function<void (*) (GLint, GLint, GLsizei, GLsizei)> ("glScissor");
    frame.scissor_box[0] = x, frame.scissor_box[1] = y, frame.scissor_box[2] = w, frame.scissor_box[3] = h;
    real (x, y, w, h);
}

extern "C" __attribute__ ((visibility ("default"))) void glViewport (GLint x, GLint y, GLsizei w, GLsizei h)
{
    static const auto real = system_function<void (*) (GLint, GLint, GLsizei, GLsizei)> ("glViewport");
    frame.viewport[0] = w, frame.viewport[1] = h;
    real (x, y, w, h);
}

extern "C" __attribute__ ((visibility ("default"))) void glEnable (GLenum what)
{
    static const auto real = system_function<void (*) (GLenum)> ("glEnable");
    if (what == GL_SCISSOR_TEST)
        frame.scissor = true;
    real (what);
}

extern "C" __attribute__ ((visibility ("default"))) void glDisable (GLenum what)
{
    static const auto real = system_function<void (*) (GLenum)> ("glDisable");
    if (what == GL_SCISSOR_TEST)
        frame.scissor = false;
    real (what);
}

extern "C" __attribute__ ((visibility ("default"))) void glClear (GLbitfield mask)
{
    static const auto real = system_function<void (*) (GLbitfield)> ("glClear");
    constexpr GLbitfield all = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    if (frame.scissor && mask == all && repaint_log() != nullptr)
    {
        // The framebuffer counts rows from the bottom; the log from the top.
        const auto* b = frame.scissor_box;
        char text[64];
        std::snprintf (text, sizeof (text), " %d %d %d %d", b[0], (int) frame.viewport[1] - b[1] - b[3], b[2], b[3]);
        frame.rects += text;
    }
    real (mask);
}

namespace
{
void end_logged_frame()
{
    auto* log = repaint_log();
    if (log == nullptr || frame.viewport[0] <= 0)
        return;
    const std::lock_guard<std::mutex> lock (log_lock);
    std::fprintf (log, "%d %d%s\n", (int) frame.viewport[0], (int) frame.viewport[1], frame.rects.c_str());
    std::fflush (log);
    frame.rects.clear();
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) void glXSwapBuffers (Display* display, GLXDrawable drawable)
{
    static const auto real = reinterpret_cast<SwapFunction> (dlsym (RTLD_NEXT, "glXSwapBuffers"));
    static auto* const counter = open_counter();
    if (counter != nullptr)
        counter->fetch_add (1, std::memory_order_relaxed);
    end_logged_frame();
    if (real != nullptr)
        real (display, drawable);
}
