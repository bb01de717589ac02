/*
 * Wraps vsnprintf in a scoped locale switch and returns its result: the full untruncated length,
 * or a negative value on error.
 */
#include "dsp/vbase/snprintf4all.h"

#include "dsp/vbase/txt/LocaleC.h"

#include <cstdarg>
#include <cstdio>

namespace vbase
{

int snprintf4all (char* buf, size_t size, const char* fmt, ...) noexcept
{
    txt::ScopedLocaleC locale_c;
    va_list ap;
    va_start (ap, fmt);
    const int ret = std::vsnprintf (buf, size, fmt, ap);
    va_end (ap);
    return ret;
}

} // namespace vbase
