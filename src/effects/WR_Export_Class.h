#pragma once

// The writing thread of an audio export: its owner fills the four fields and starts it; the thread
// writes the buffers as a 32-bit WAV file and frees them.

#include <juce_core/juce_core.h>

class WR_Export_Class : public juce::Thread
{
public:
    WR_Export_Class();
    /// Waits for a running export to finish before the object goes.
    ~WR_Export_Class() override;

    /// Writes `length` samples per channel (two when `right` is set, else one) at `sample_rate` as a
    /// 32-bit WAV file at `path`, replacing a file of that name; writes nothing when the file cannot
    /// be opened. In every case it then frees both buffers and clears them.
    void run() override;

    juce::String path;        ///< full path of the file to write
    int sample_rate = 44100;  ///< sample rate of the file
    float* left = nullptr;    ///< left (or only) buffer of at least `length` samples, from unit_zeroed_floats
    float* right = nullptr;   ///< right buffer, or null for a mono file
    int length = 0;           ///< samples per channel
};
