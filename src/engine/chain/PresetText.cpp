/*
 * Packs a preset's binary XML into one line of text, unpacks it again, and checks the paths such
 * presets use. Building goes from XML to ZIP to Base64 and frames the result with "_PRESET:" and
 * ":END". Decoding takes the same steps backwards, checks each stage before the next one uses its
 * output, and returns the code of the first that fails. The file reader fills a memory block with
 * raw bytes, and the decoder works on bytes with a length, so the text needs no NUL. Caps on file
 * and entry size limit how much is read into memory.
 */
#include "engine/chain/PresetText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <limits>

namespace
{
const char kArchiveMarker[] = "_PRESET:";
// The array size counts the NUL, which must not be part of the search.
constexpr size_t kArchiveMarkerLength = sizeof (kArchiveMarker) - 1;

// The shortest text the loader accepts; anything shorter is a file still being written.
constexpr size_t kMinimumCharacters = 10;
// These come on top of the first read, so a short file is read 11 times, with about 10 ms of
// waiting.
constexpr int kShortTextRetries = 10;

// Every entry carries the same time, so an unchanged preset saves to the same bytes. It is built
// from local fields because the archive stores the local date and time fields themselves.
juce::Time fixed_entry_time()
{
    // Months count from 0, so this is noon on 1 January 2020; the final true selects local time.
    return juce::Time (2020, 0, 1, 12, 0, 0, 0, true);
}

const char* find_bytes (const char* begin, const char* end, const char* what, size_t whatLength)
{
    if (whatLength == 0 || (size_t) (end - begin) < whatLength)
        return nullptr;
    // Jumps to each place where the first byte occurs and compares the whole there. The jump can
    // land too close to the end, so the room left is tested again before the comparison.
    for (const char* p = begin; p + whatLength <= end; ++p)
    {
        p = static_cast<const char*> (std::memchr (p, what[0], (size_t) (end - p)));
        if (p == nullptr || p + whatLength > end)
            return nullptr;
        if (std::memcmp (p, what, whatLength) == 0)
            return p;
    }
    return nullptr;
}

bool is_base64_character (char c)
{
    // "=" passes at any position here; the decoder judges the padding. Blanks and line ends are
    // refused.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
           || c == '=';
}
} // namespace

juce::String PresetText_build (const juce::String& deviceName, const juce::MemoryBlock& binaryXml,
                               const juce::String& entryName, const juce::String& tailName, bool firstFlag,
                               bool favourite)
{
    juce::MemoryOutputStream zip (binaryXml.getSize() / 2 + 256);
    {
        juce::ZipFile::Builder builder;
        // The builder owns the new stream, but the stream only refers to binaryXml, which must
        // stay unchanged until the archive is written.
        builder.addEntry (new juce::MemoryInputStream (binaryXml, false), 9, entryName, fixed_entry_time());
        builder.writeToStream (zip, nullptr);
    }

    juce::String text;
    // Base64 turns 3 bytes into 4 characters, so 300 archive bytes need 400; the 64 leaves room
    // for the fixed parts.
    text.preallocateBytes ((size_t) deviceName.getNumBytesAsUTF8() + zip.getDataSize() * 4 / 3 + 64
                           + (size_t) tailName.getNumBytesAsUTF8());
    text << deviceName << "_PRESET:" << juce::Base64::toBase64 (zip.getData(), zip.getDataSize()) << ":END"
         << tailName << "(A" << (firstFlag ? "1" : "0") << (favourite ? "1" : "0") << ")";
    return text;
}

int PresetText_decode (const char* text, size_t length, std::unique_ptr<juce::XmlElement>& result)
{
    // Cleared first, so a failed decode never leaves an earlier element in place.
    result.reset();
    if (text == nullptr)
        return PRESET_TEXT_NO_ENTRY;
    const char* end = text + length;

    // The archive runs from just after "_PRESET:" to the next ":" (Base64 has none), so a device
    // name, folder or preset name holding ":" does not confuse the reader.
    const char* marker = find_bytes (text, end, kArchiveMarker, kArchiveMarkerLength);
    if (marker == nullptr)
        return PRESET_TEXT_NO_ENTRY;
    const char* archive = marker + kArchiveMarkerLength;
    const char* colon = static_cast<const char*> (std::memchr (archive, ':', (size_t) (end - archive)));
    // The distance test comes before the comparison, since a cut text may end within three bytes
    // of the colon.
    if (colon == nullptr || end - colon < 4 || std::memcmp (colon + 1, "END", 3) != 0)
        return PRESET_TEXT_NO_END;

    const size_t archiveLength = (size_t) (colon - archive);
    for (size_t i = 0; i < archiveLength; ++i)
        if (! is_base64_character (archive[i]))
            return PRESET_TEXT_BAD_BASE64;

    juce::MemoryOutputStream decoded (archiveLength / 4 * 3 + 4);
    {
        // The decoder reads a zero-terminated text.
        juce::MemoryBlock terminated (archive, archiveLength);
        terminated.append ("", 1);
        if (! juce::Base64::convertFromBase64 (decoded, juce::StringRef (static_cast<const char*> (terminated.getData()))))
            return PRESET_TEXT_BAD_BASE64;
    }

    // The stream reads straight from the decoded buffer without a copy, so that buffer must
    // outlive the stream, the archive and the entry; the order of declaration ensures it.
    juce::MemoryInputStream zipStream (decoded.getData(), decoded.getDataSize(), false);
    juce::ZipFile zip (zipStream);
    if (zip.getNumEntries() < 1)
        return PRESET_TEXT_NO_ENTRY;
    if (zip.getEntry (0) == nullptr)
        return PRESET_TEXT_ENTRY_MISSING;
    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
    if (entry == nullptr)
        return PRESET_TEXT_ENTRY_UNOPENED;
    // This length is what the archive states, so it is checked before it sets the size of the
    // read.
    const auto entryLength = entry->getTotalLength();
    if (entryLength < 1 || entryLength > kPresetTextMaxEntryBytes)
        return PRESET_TEXT_ENTRY_LENGTH;

    // Never more than the stated length is inflated, whatever the compressed data holds.
    juce::MemoryBlock xmlBytes;
    entry->readIntoMemoryBlock (xmlBytes, (ssize_t) entryLength);
    result = PresetText_xml_from_binary (xmlBytes.getData(), xmlBytes.getSize());
    return result != nullptr ? PRESET_TEXT_OK : PRESET_TEXT_NOT_XML;
}

std::unique_ptr<juce::XmlElement> PresetText_xml_from_binary (const void* data, size_t size)
{
    // The size test must precede the cast to int below, which could not hold a larger value.
    if (data == nullptr || size > (size_t) std::numeric_limits<int>::max() || ! PresetText_is_safe_binary_xml (data, size))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (data, (int) size);
}

size_t PresetText_count_characters (const char* text, size_t length, size_t limit)
{
    size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9
    // count as one character.
    for (size_t i = 0; i < length && count < limit; ++i)
        if ((static_cast<unsigned char> (text[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

int PresetText_read_file (const char* path, juce::MemoryBlock& text)
{
    text.reset();
    if (path == nullptr || *path == 0)
        return PRESET_TEXT_NO_FILE;
    const auto name = juce::String (juce::CharPointer_UTF8 (path));
    const juce::File file = juce::File::isAbsolutePath (name) ? juce::File (name)
                                                              : juce::File::getCurrentWorkingDirectory().getChildFile (name);
    if (! file.existsAsFile())
        return PRESET_TEXT_NO_FILE;

    // A file that is still being written may be short for a moment: read again, 1 ms apart.
    for (int attempt = 0; attempt <= kShortTextRetries; ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (1);
        // Checked on each attempt, because the file may grow between two reads.
        if (file.getSize() > kPresetTextMaxFileBytes)
            return PRESET_TEXT_UNREADABLE;
        text.reset();
        juce::FileInputStream in (file);
        // Asks for one byte more than allowed, so a file that grew after the size check shows up
        // as too large instead of being cut unnoticed.
        if (in.openedOk())
            in.readIntoMemoryBlock (text, (ssize_t) kPresetTextMaxFileBytes + 1);
        if ((juce::int64) text.getSize() > kPresetTextMaxFileBytes)
            return PRESET_TEXT_UNREADABLE;
        const auto* bytes = static_cast<const char*> (text.getData());
        // A failed open leaves the block empty, which counts as too short and is retried as well.
        if (PresetText_count_characters (bytes, text.getSize(), kMinimumCharacters) >= kMinimumCharacters)
            return PRESET_TEXT_OK;
    }
    // The block still holds the last short read here, so callers must go by the return code.
    return PRESET_TEXT_UNREADABLE;
}

juce::String PresetText_swap_extension (const juce::String& path, const char* from, const char* to)
{
    // Without a "/" the search gives -1, so the name starts at 0.
    const int nameStart = path.lastIndexOfChar ('/') + 1;
    const juce::String extension (from);
    // With ".txt" to ".xml", "bank.txt/lead.txt" becomes "bank.txt/lead.xml".
    if (path.length() - nameStart >= extension.length() && path.endsWith (extension))
        return path.dropLastCharacters (extension.length()) + to;
    return path;
}

namespace
{
bool has_dot_part (const juce::String& path)
{
    // Whole parts are compared, so "a..b" passes while "a/../b" is caught.
    juce::StringArray parts;
    parts.addTokens (path, "/", "");
    for (const auto& part : parts)
        if (part == "." || part == "..")
            return true;
    return false;
}
} // namespace

bool PresetText_is_safe_folder_text (const juce::String& folder)
{
    // A leading "~" is refused because juce::File can take it as the home folder. An empty folder
    // passes every test here.
    if (folder.containsChar ('\\') || folder.startsWithChar ('/') || folder.startsWithChar ('~'))
        return false;
    // "C:" and the like would be a drive on another system.
    if (folder.length() >= 2 && folder[1] == ':' && juce::CharacterFunctions::isLetter (folder[0]))
        return false;
    return ! has_dot_part (folder);
}

bool PresetText_is_safe_preset_path (const juce::String& path)
{
    // A path without "/" is all name, and one ending in "/" has an empty name and is refused.
    // Unlike the folder check, this one accepts absolute paths.
    const auto name = path.fromLastOccurrenceOf ("/", false, false);
    return name.isNotEmpty() && ! name.containsChar ('\\') && ! has_dot_part (path);
}
