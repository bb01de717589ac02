// Switches the calling thread to the "C" locale for its lifetime, so printf- and strtod-style
// conversions use a point as decimal separator whatever locale the host process has set.
#pragma once

namespace vbase
{
namespace txt
{

class ScopedLocaleC
{
public:
    // Makes the "C" locale current for this thread.
    ScopedLocaleC () noexcept;
    // Restores the thread's previous locale.
    ~ScopedLocaleC ();
    ScopedLocaleC (const ScopedLocaleC&) = delete;
    ScopedLocaleC& operator= (const ScopedLocaleC&) = delete;

private:
    void* _old = nullptr;
};

} // namespace txt
} // namespace vbase
