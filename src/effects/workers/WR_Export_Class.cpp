#include "effects/workers/WR_Export_Class.h"

#include "effects/UnitAllocation.h"
#include "files/Preferences.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>

WR_Export_Class::WR_Export_Class() : juce::Thread (juce::translate ("WR_Export_to_Destop"))
{
}

WR_Export_Class::~WR_Export_Class()
{
    // The thread reads this object's fields: let it finish before they go.
    stopThread (-1);
    unit_free (left);
    unit_free (right);
}

juce::File WR_Export_Class::export_folder()
{
    return KALB_resolve_export_folder().folder;
}

juce::File WR_Export_Class::write_wav (juce::File file, int rate, const float* l, const float* r, int64_t count)
{
    if (l == nullptr || count <= 0 || count > (int64_t) std::numeric_limits<int>::max() || file == juce::File())
        return {};
    // An output stream on an existing file appends to it: take a free name instead.
    if (file.exists())
        file = file.getNonexistentSibling (true);
    auto stream = std::make_unique<juce::FileOutputStream> (file, 16384);
    if (! stream->openedOk())
        return {};
    juce::WavAudioFormat wav;
    const int channels = r != nullptr ? 2 : 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), (double) rate, (unsigned int) channels, 32, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns the stream now
    const float* channelData[2] = { l, r };
    writer->writeFromFloatArrays (channelData, channels, (int) count);
    writer.reset();
    return file;
}

juce::String WR_Export_Class::capture_file_name (int64_t clock, int bar)
{
    return juce::translate ("FREEZE #") + juce::String ((juce::int64) clock) + juce::translate (" - BAR ")
           + juce::String (bar) + juce::translate (".wav");
}

void WR_Export_Class::run()
{
    // Everything is taken at entry; the owner touches none of it while the thread runs.
    const juce::String target = path;
    const int64_t clock = capture_clock;
    const int bar = capture_bar;
    const int rate = sample_rate;
    float* const l = left;
    float* const r = right;
    const int count = length;
    last_file = juce::File();

    juce::File file;
    if (target.isNotEmpty())
    {
        if (juce::File::isAbsolutePath (target))
            file = juce::File (target);
    }
    else if (clock >= 0)
    {
        file = export_folder().getChildFile (capture_file_name (clock, bar));
    }

    last_file = write_wav (file, rate, l, r, count);
    unit_free (l);
    unit_free (r);
    left = nullptr;
    right = nullptr;
}
