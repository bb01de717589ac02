// Fuzzes the preset text decoder (Base64, ZIP, binary XML) and the application of whatever it
// decodes to a chain, with and without value locks.

#include "FuzzSupport.h"

#include "engine/chain/PresetText.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    ostrel_fuzz::use_private_home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* tree = new ostrel_fuzz::FuzzTree();
    std::unique_ptr<juce::XmlElement> xml;
    const int result = PresetText_decode (reinterpret_cast<const char*> (data), size, xml);
    if (result == PRESET_TEXT_OK)
    {
        // The lock mode comes from the input too, so every lock path is reached.
        tree->root.value_lock_mode = size > 0 ? (int) (data[size - 1] % 6) - 1 : -1;
        tree->root.Load_VEXO_Preset (nullptr, std::move (xml));
        juce::XmlElement preset ("PRESET");
        tree->root.fill_XML_KALB_PRESET (&preset, 0, false);
    }
    tree->drop_posts();
    return 0;
}
