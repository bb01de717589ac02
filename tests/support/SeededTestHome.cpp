// Test homes of this suite start with a Presets folder that holds INIT, as after a first start:
// a processor built there loads INIT and does not write the 210 factory presets again. Tests of
// the first start itself use a bare home.
#include "TestHome.h"

#include "resources/FactoryPresetBundle.h"

#include <filesystem>
#include <fstream>

namespace
{
void seed_init_preset (const std::string& home)
{
    const auto folder = std::filesystem::path (home) / ".config" / "VEXO Audio" / "VEXO Ostrel 15" / "Presets";
    std::error_code ec;
    std::filesystem::create_directories (folder, ec);
    std::ofstream out (folder / "INIT.txt", std::ios::binary);
    out << PRESET_BUNDLE_STRINGS[0];
}

const bool registered = (ostrel_test::set_home_seed (&seed_init_preset), true);
} // namespace
