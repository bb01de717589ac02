# JUCE's VST2 client includes pluginterfaces/vst2.x/aeffect.h and aeffectx.h. Debian's fst-dev
# provides compatible declarations under pluginterfaces/fst/; these two generated headers forward
# to them. FST declares VstSpeakerArrangement::speakers as a flexible array, but JUCE allocates
# and fills the struct as if it held eight entries, so the type is re-declared with room for eight.
find_path(OSTREL_FST_INCLUDE_DIR pluginterfaces/fst/fst.h REQUIRED)

set(OSTREL_VST2_SHIM_DIR ${CMAKE_BINARY_DIR}/vst2-shim)
file(WRITE ${OSTREL_VST2_SHIM_DIR}/pluginterfaces/vst2.x/aeffect.h
"#pragma once
#define VstSpeakerArrangement OstrelFstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement
typedef struct OstrelVstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;
")
file(WRITE ${OSTREL_VST2_SHIM_DIR}/pluginterfaces/vst2.x/aeffectx.h
"#pragma once
#include \"aeffect.h\"
")
juce_set_vst2_sdk_path(${OSTREL_VST2_SHIM_DIR})
