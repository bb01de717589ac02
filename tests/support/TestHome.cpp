/*
 * Gives a test its own HOME: the constructor saves the old value, creates a uniquely named folder
 * and runs the seed once HOME points there, and the destructor undoes this. HOME belongs to the
 * whole process, so nested objects must end in reverse order.
 */
#include "TestHome.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace ostrel_test
{
namespace
{
// Constant-initialised, so a seed registered during another file's static initialisation is not
// overwritten.
void (*home_seed) (const std::string&) = nullptr;
}

void set_home_seed (void (*seed) (const std::string& home))
{
    home_seed = seed;
}

ScopedTestHome::ScopedTestHome (bool bare)
{
    if (const char* old = std::getenv ("HOME"))
    {
        previousHome = old;
        hadPreviousHome = true;
    }

    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;)
    {
        auto candidate = base / ("ostrel-home-" + std::to_string (::getpid()) + "-" + std::to_string (rd()));
        std::error_code ec;
        // False for an existing folder, so a name collision draws another number.
        if (std::filesystem::create_directory (candidate, ec))
        {
            home = candidate.string();
            break;
        }
    }
    ::setenv ("HOME", home.c_str(), 1);
    if (! bare && home_seed != nullptr)
        home_seed (home);
}

ScopedTestHome::~ScopedTestHome()
{
    std::error_code ec;
    std::filesystem::remove_all (home, ec);
    if (hadPreviousHome)
        ::setenv ("HOME", previousHome.c_str(), 1);
    else
        ::unsetenv ("HOME");
}
} // namespace ostrel_test
