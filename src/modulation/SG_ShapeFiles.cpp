// Shape files: one shape in JUCE's binary XML form, root "OneShape" with one child "Shape".
#include "modulation/SG.h"
#include "files/SafeFileIO.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace
{
// A shape of 1024 segments takes about 60 KB; anything larger than this is not a shape file, and
// is refused without reading it whole, whatever size the file system reports.
constexpr size_t kShapeFileMaxBytes = 1024 * 1024;

/// Reads at most `limit` + 1 bytes of the regular file at `path` (symbolic links followed) into
/// `bytes`. Folders, devices, FIFOs and sockets are refused before anything is opened for reading,
/// so an endless or blocking source never stalls the caller. False when nothing fit the limit.
bool shape_files_read_regular (const char* path, size_t limit, juce::MemoryBlock& bytes)
{
    struct stat before {};
    if (::stat (path, &before) != 0 || ! S_ISREG (before.st_mode))
        return false;
    const int fd = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened {};
    // The entry may have been replaced between the two looks.
    bool ok = ::fstat (fd, &opened) == 0 && S_ISREG (opened.st_mode);
    // Room for what the file system reports, grown while more arrives, never past the limit + 1
    // that tells an oversized file.
    const size_t cap = limit + 1;
    size_t room = ok ? std::min (cap, std::max<size_t> (4096, (size_t) std::max<off_t> (0, opened.st_size) + 1)) : 0;
    bytes.setSize (room, false);
    size_t filled = 0;
    while (ok && filled < cap)
    {
        if (filled == room)
        {
            room = std::min (cap, room * 2);
            bytes.setSize (room, false);
        }
        const ssize_t got = ::read (fd, static_cast<char*> (bytes.getData()) + filled, room - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        filled += (size_t) got;
    }
    ::close (fd);
    bytes.setSize (filled, false);
    return ok && filled <= limit;
}
} // namespace

bool SG::Save_Shape_to_Path (juce::String& path, int index)
{
    if (index < 0 || static_cast<size_t> (index) >= SG_LFO_SHAPE.size())
        return false;
    if (! juce::File::isAbsolutePath (path))
        return false;
    juce::XmlElement root (juce::translate ("OneShape"));
    fill_XML_LFO_SHAPE (&root, index, juce::translate ("Shape"));
    if (root.getFirstChildElement() == nullptr)
        return false;

    juce::MemoryBlock binary;
    juce::AudioProcessor::copyXmlToBinary (root, binary);
    // The old file stays whole until the new one is complete.
    return PresetText_replace_file (juce::File (path), binary.getData(), binary.getSize());
}

KALB_SHAPE_Store* SG::Load_Current_Shape_from_Path (juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;
    juce::MemoryBlock binary;
    if (! shape_files_read_regular (path.toRawUTF8(), kShapeFileMaxBytes, binary) || binary.getSize() == 0)
        return nullptr;
    // The file is outside input: JUCE's reader must not see text it cannot take safely.
    if (! PresetText_is_safe_binary_xml (binary.getData(), binary.getSize()))
        return nullptr;
    const auto root = juce::AudioProcessor::getXmlFromBinary (binary.getData(), static_cast<int> (binary.getSize()));
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (juce::translate ("OneShape")))
        return nullptr;
    return load_XML_LFO_SHAPE (root->getFirstChildElement());
}

KALB_SHAPE_Store* SG::Load_Current_Shape_from_Clipboard (const juce::File& shapesFolder)
{
    juce::String path = shapesFolder.getChildFile ("Clipboard.xml").getFullPathName();
    return Load_Current_Shape_from_Path (path);
}
