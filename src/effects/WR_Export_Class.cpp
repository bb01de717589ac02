#include "effects/WR_Export_Class.h"

#include "effects/UnitAllocation.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

WR_Export_Class::WR_Export_Class() : juce::Thread ("WR_Export_Class")
{
}

WR_Export_Class::~WR_Export_Class()
{
    // The thread reads this object's fields: let it finish before they go.
    waitForThreadToExit (-1);
    unit_free (left);
    unit_free (right);
}

void WR_Export_Class::run()
{
    if (left != nullptr && length > 0 && path.isNotEmpty() && juce::File::isAbsolutePath (path))
    {
        const juce::File file (path);
        // An output stream on an existing file appends to it; a second export of the same name must
        // replace the file, not corrupt it.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (stream->openedOk())
        {
            juce::WavAudioFormat wav;
            const int channels = right != nullptr ? 2 : 1;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), (double) sample_rate, (unsigned int) channels, 32, {}, 0));
            if (writer != nullptr)
            {
                stream.release(); // the writer owns the stream now
                const float* channelData[2] = { left, right };
                writer->writeFromFloatArrays (channelData, channels, length);
            }
        }
    }
    unit_free (left);
    unit_free (right);
    left = nullptr;
    right = nullptr;
}
