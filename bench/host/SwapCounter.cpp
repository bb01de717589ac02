// Preloaded into a measured process (LD_PRELOAD): counts the OpenGL frames the process shows.
// Every glXSwapBuffers adds one to a 64-bit counter in the file named by OSTREL_SWAP_COUNTER
// (created and sized by the reader), then calls the system's own function.

#include <GL/glx.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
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
} // namespace

extern "C" __attribute__ ((visibility ("default"))) void glXSwapBuffers (Display* display, GLXDrawable drawable)
{
    static const auto real = reinterpret_cast<SwapFunction> (dlsym (RTLD_NEXT, "glXSwapBuffers"));
    static auto* const counter = open_counter();
    if (counter != nullptr)
        counter->fetch_add (1, std::memory_order_relaxed);
    if (real != nullptr)
        real (display, drawable);
}
