#pragma once

#include <string>

namespace ostrel_test
{
// Points HOME at a fresh empty folder for the lifetime of the object, so every test gets its
// own data folder tree and tests can run side by side. The folder is removed afterwards.
class ScopedTestHome
{
public:
    /// A bare home is left empty; otherwise the seed set with set_home_seed (if any) fills it.
    explicit ScopedTestHome (bool bare = false);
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
/// Sets what every non-bare test home starts with (for instance a Presets folder holding INIT, so
/// that a processor built in it skips writing the factory presets). Called by test support code
/// during static initialisation.
void set_home_seed (void (*seed) (const std::string& home));
} // namespace ostrel_test
