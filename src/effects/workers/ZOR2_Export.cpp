#include "effects/workers/ZOR2_Export.h"

#include "effects/own/zor2/Didadu_FX_ZOR2.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zor2
{
namespace
{
// Frames per write call, so that a stop request is seen within a fraction of a second.
constexpr int64_t kExportWriteFrames = 65536;

std::unique_ptr<juce::AudioFormat> zorExportFormat (bool aif)
{
    if (aif)
        return std::make_unique<juce::AiffAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

// The file holds exactly the frames and channels written.
bool zorExportReadsBack (juce::AudioFormat& format, const juce::File& file, int channels, int64_t count)
{
    auto input = file.createInputStream();
    if (input == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (input.release(), true));
    return reader != nullptr && reader->lengthInSamples == count && (int) reader->numChannels == channels;
}
} // namespace

juce::File write_export_file (const juce::File& folder, const juce::String& name, bool aif, int rate, int channels,
                              int bits, const float* frames, int64_t count, const std::atomic<bool>& stop)
{
    juce::File file = folder.getChildFile (juce::File::createLegalFileName (name));
    if (name.isEmpty() || file.getParentDirectory() != folder || count <= 0 || frames == nullptr || channels < 1 || channels > 2)
        return {};
    // An output stream on an existing file would append to it: take a free name instead.
    if (file.exists())
        file = file.getNonexistentSibling (true);

    auto format = zorExportFormat (aif);
    auto stream = std::make_unique<juce::FileOutputStream> (file, 16384);
    if (! stream->openedOk())
    {
        stream.reset();
        file.deleteFile();
        return {};
    }
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), (double) rate, (unsigned int) channels, bits, {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return {};
    }
    stream.release(); // the writer owns it now

    // The frames go through in pieces, split into channels on the way.
    std::vector<float> left ((size_t) std::min (kExportWriteFrames, count));
    std::vector<float> right (channels == 2 ? left.size() : 0);
    bool ok = true;
    for (int64_t done = 0; done < count && ok; done += kExportWriteFrames)
    {
        if (stop.load (std::memory_order_relaxed))
        {
            ok = false;
            break;
        }
        const int piece = (int) std::min (kExportWriteFrames, count - done);
        const float* src = frames + 2 * done;
        for (int k = 0; k < piece; ++k)
            left[(size_t) k] = src[2 * k];
        if (channels == 2)
            for (int k = 0; k < piece; ++k)
                right[(size_t) k] = src[2 * k + 1];
        const float* data[2] = { left.data(), channels == 2 ? right.data() : nullptr };
        ok = writer->writeFromFloatArrays (data, channels, piece);
    }
    writer.reset(); // completes the header
    if (! ok || ! zorExportReadsBack (*format, file, channels, count))
    {
        file.deleteFile();
        return {};
    }
    return file;
}
} // namespace zor2

//==============================================================================

ZOR_XdgOpener::~ZOR_XdgOpener()
{
    reap();
}

void ZOR_XdgOpener::open_folder (const juce::File& folder)
{
    reap();
    if (child_count >= kMaxChildren)
        return;
    // The folder is the program's only argument: no shell sees the path.
    std::string program = "xdg-open";
    std::string path = folder.getFullPathName().toStdString();
    char* argv[] = { program.data(), path.data(), nullptr };
    pid_t pid = 0;
    if (posix_spawnp (&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return;
    // xdg-open hands the folder to the file browser and ends; wait a little for it here, and reap
    // a slower one later.
    for (int k = 0; k < 200; ++k)
    {
        int status = 0;
        const pid_t r = waitpid (pid, &status, WNOHANG);
        if (r == pid || r < 0)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    children[child_count++] = (int) pid;
}

void ZOR_XdgOpener::reap()
{
    int kept = 0;
    for (int k = 0; k < child_count; ++k)
    {
        int status = 0;
        const pid_t r = waitpid ((pid_t) children[k], &status, WNOHANG);
        if (r == 0)
            children[kept++] = children[k];
    }
    child_count = kept;
}
