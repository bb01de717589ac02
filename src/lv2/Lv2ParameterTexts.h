#pragma once

// The plug-in binary's answer to the bundle's TTL tool: the value texts its parameters show a
// host (the same the VST3 build shows), so the tool can give their ports units. The tool loads
// the binary, asks the descriptor's extension_data for `KALB_LV2_PARAMETER_TEXTS_URI` and calls
// `each_text`, which builds a processor and calls `text` for every parameter at eleven values
// evenly spread over its range (the ends included); it returns 0 when it could.

#include <cstdint>

#define KALB_LV2_PARAMETER_TEXTS_URI "https://vexo-audio.example/lv2/parameter-texts"

extern "C"
{
    typedef void (*KALB_LV2_Text_Function) (void* context, const char* symbol, float value, const char* text);

    struct KALB_LV2_PARAMETER_TEXTS
    {
        int (*each_text) (void* context, KALB_LV2_Text_Function text);
    };
}

inline constexpr int kalb_lv2_text_probes = 11;
