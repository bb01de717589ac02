#pragma once

// The writing thread of an audio export: its owner fills the fields and starts it; the thread
// writes the buffers as a 32-bit WAV file and frees them.

#include <juce_core/juce_core.h>

#include <cstdint>

class WR_Export_Class : public juce::Thread
{
public:
    WR_Export_Class();
    /// Joins a running export before the object goes.
    ~WR_Export_Class() override;

    /// Writes `length` samples per channel (two when `right` is set, else one) at `sample_rate` as a
    /// 32-bit WAV file. The file is `path`, or, when `path` is empty, "FREEZE #<capture_clock> - BAR
    /// <capture_bar>.wav" in the export folder. An existing file is never written over: the export
    /// takes the next free name beside it. Writes nothing when the file cannot be opened. In every
    /// case it then frees both buffers and clears them.
    void run() override;

    /// The export folder: the preference's folder, else the desktop (or the home folder).
    static juce::File export_folder();
    /// Writes `count` samples per channel of `l` and `r` (null: a mono file) at `rate` as a 32-bit
    /// WAV file `file`, or beside it under the next free name when it exists. Returns the file
    /// written, none when it could not be opened or no writer was made.
    static juce::File write_wav (juce::File file, int rate, const float* l, const float* r, int64_t count);
    /// "FREEZE #<clock> - BAR <bar>.wav".
    static juce::String capture_file_name (int64_t clock, int bar);

    juce::String path;         ///< full path of the file to write, or empty for a capture name
    int64_t capture_clock = -1; ///< wall-clock milliseconds mod 10^6 of a capture
    int capture_bar = 0;       ///< 1-based bar in which the capture began
    int sample_rate = 44100;   ///< sample rate of the file
    float* left = nullptr;     ///< left (or only) buffer of at least `length` samples, from unit_zeroed_floats
    float* right = nullptr;    ///< right buffer, or null for a mono file
    int length = 128;          ///< samples per channel
    juce::File last_file;      ///< the file the last run wrote (none when it wrote nothing)
};
