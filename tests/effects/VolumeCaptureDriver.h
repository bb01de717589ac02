#pragma once

// Drives a volume unit's capture in tests: a host at 120 BPM in 4/4, constant "Level" 1, "Pan"
// 0.5, "VOL.FINE" 0.5 and a chosen "Dry/Wet", and one call of the unit per block with "WET REC"
// on and "Export" as asked.

#include "effects/own/Didadu_FX_Volume_Pedal.h"

#include <algorithm>
#include <iterator>

struct Volume_Capture_Driver
{
    /// Turns the unit fully on (no on/off fade) and sets up the host position and the values.
    explicit Volume_Capture_Driver (Didadu_FX_Volume_Pedal& u, float dryWetValue = 1.0f) : unit (u)
    {
        unit.on_off_level = 1.0f;
        position.resetToDefault();
        position.bpm = 120.0;
        position.timeSigNumerator = 4;
        std::fill (std::begin (level), std::end (level), 1.0f);
        std::fill (std::begin (pan), std::end (pan), 0.5f);
        std::fill (std::begin (dry_wet), std::end (dry_wet), dryWetValue);
        std::fill (std::begin (fine), std::end (fine), 0.5f);
    }

    /// One block of `n` samples of `l` and `r`, processed in place.
    void block (bool exportOn, float* l, float* r, int n = 64)
    {
        unit.filter (l, r, nullptr, &position, level, 0, pan, 0, dry_wet, 0, true, exportOn, false, nullptr, nullptr,
                     false, 0.0f, false, 0, fine, 0, 0, false, false, true, n);
    }

    Didadu_FX_Volume_Pedal& unit;
    juce::AudioPlayHead::CurrentPositionInfo position;
    float level[64], pan[64], dry_wet[64], fine[64];
};
