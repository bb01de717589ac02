/*
 * Swaps the calling thread's locale through uselocale where available: the constructor keeps the
 * handle it replaced and the destructor puts it back, so nested scopes must end in reverse order.
 */
#include "dsp/vbase/txt/LocaleC.h"

#include <clocale>
#if defined (__GLIBC__) || defined (__APPLE__) || defined (__linux__)
#include <locale.h>
#define VBASE_HAS_USELOCALE 1
#endif

namespace vbase
{
namespace txt
{

#if defined (VBASE_HAS_USELOCALE)

static locale_t get_locale_c () noexcept
{
    // Built once per process; thread-safe through the function-local static.
    static const locale_t loc = newlocale (LC_ALL_MASK, "C", locale_t (0));
    return loc;
}

ScopedLocaleC::ScopedLocaleC () noexcept
{
    const locale_t loc = get_locale_c ();
    if (loc != locale_t (0))
    {
        _old = static_cast<void*> (uselocale (loc));
    }
}

ScopedLocaleC::~ScopedLocaleC ()
{
    // Null means the constructor made no switch, for instance because newlocale failed, so nothing
    // is restored.
    if (_old != nullptr)
    {
        uselocale (static_cast<locale_t> (_old));
    }
}

#else

ScopedLocaleC::ScopedLocaleC () noexcept {}
ScopedLocaleC::~ScopedLocaleC () {}

#endif

} // namespace txt
} // namespace vbase
