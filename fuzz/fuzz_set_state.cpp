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
    processor->setStateInformation (data, (int) size);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    return 0;
}
