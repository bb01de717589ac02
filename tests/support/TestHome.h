#pragma once

#include <string>

namespace ostrel_test
{
// Points HOME at a fresh empty folder for the lifetime of the object, so every test gets its
// own data folder tree and tests can run side by side. The folder is removed afterwards.
class ScopedTestHome
{
public:
    ScopedTestHome();
    ~ScopedTestHome();
    ScopedTestHome (const ScopedTestHome&) = delete;
    ScopedTestHome& operator= (const ScopedTestHome&) = delete;

    /// The temporary home folder, without a trailing separator.
    const std::string& path() const { return home; }

private:
    std::string home;
    std::string previousHome;
    bool hadPreviousHome = false;
};
} // namespace ostrel_test
