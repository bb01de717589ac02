#pragma once

// The recorder's files: one slot written as an AIFF or WAV file beside the others of its export.

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace zor2
{
/// Writes `count` frames of an interleaved stereo source (left, right) as an AIFF (`aif`) or WAV
/// file named `name` inside `folder`: `channels` 2 (both) or 1 (the left), `rate` Hz, `bits`
/// bits, no metadata. A name that leaves the folder is refused; an existing file is never written
/// over or appended to (a free name beside it is taken); a file that cannot be written completely,
/// or whose writing `stop` interrupts, is removed. Returns the file written, or none.
juce::File write_export_file (const juce::File& folder, const juce::String& name, bool aif, int rate, int channels,
                              int bits, const float* frames, int64_t count, const std::atomic<bool>& stop);
} // namespace zor2
