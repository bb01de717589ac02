// Fuzzes the host state restore of the processor, followed by a state save.

#include "FuzzSupport.h"

#include "shell/KALBAudioProcessor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    ostrel_fuzz::use_private_home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* processor = new KALBAudioProcessor();
    // Only a restore that took the state sets the pending preset info; a refused state changes
    // nothing, and saving the unchanged chain again (three quarters of a run's time) would test
    // nothing new.
    processor->preset_info_pending = false;
    processor->setStateInformation (data, (int) size);
    if (processor->preset_info_pending)
    {
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
    }
    return 0;
}
