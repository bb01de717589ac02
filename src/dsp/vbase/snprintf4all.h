// Bounded printf that always formats numbers with the "C" conventions (a host may have set a
// comma decimal separator for the process), so that printed values read back.
#pragma once

#include <cstddef>

namespace vbase
{

// vsnprintf of fmt into buf (size bytes, terminated when size > 0), under the "C" locale.
int snprintf4all (char* buf, size_t size, const char* fmt, ...) noexcept
#if defined (__GNUC__)
    __attribute__ ((format (printf, 3, 4)))
#endif
    ;

} // namespace vbase
