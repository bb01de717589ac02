#include "files/SafeFileIO.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace safe_file_io
{
// JUCE's XML reader descends one call per nesting level; a preset is six levels deep, and a crafted
// document of a few hundred thousand levels would overflow the (audio) thread's stack.
constexpr int kMaxXmlNesting = 256;

/// True when the "&" at `k` starts a character or entity reference: "&#" digits ";", "&#x" hex
/// digits ";" or "&" name ";". The reader takes whatever stands between a bare "&" and the next
/// ";" as an entity name, and a name that starts with "<" is parsed again as elements from a
/// string of its own, past whose end the reader runs.
bool is_reference (const char* text, size_t length, size_t k)
{
    auto is_digit = [] (char c) { return c >= '0' && c <= '9'; };
    auto is_hex = [&] (char c) { return is_digit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    auto is_name_start = [] (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; };
    auto is_name = [&] (char c) { return is_name_start (c) || is_digit (c) || c == '.' || c == '-'; };
    size_t i = k + 1;
    if (i < length && text[i] == '#')
    {
        ++i;
        const bool hex = i < length && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        const size_t first = i;
        while (i < length && (hex ? is_hex (text[i]) : is_digit (text[i])))
            ++i;
        return i > first && i < length && text[i] == ';';
    }
    if (! (i < length && is_name_start (text[i])))
        return false;
    while (i < length && is_name (text[i]))
        ++i;
    return i < length && text[i] == ';';
}

/// True when JUCE's XML reader can take the text: no element nests deeper than `limit`, no
/// processing instruction ("<?") follows the first element (the reader loops for ever on one that
/// is followed by text), no document type (its entities are parsed again as elements) and every
/// "&" starts a reference (as well-formed XML has it, and as JUCE writes it).
/// Counts conservatively: every "<" that the reader might take as an element start adds a level,
/// and only closing tags and "/>" outside quoted values take one away.
bool structure_within (const char* text, size_t length, int limit)
{
    auto opens_element = [&] (size_t k)
    { return k + 1 < length && text[k] == '<' && text[k + 1] != '/' && text[k + 1] != '!' && text[k + 1] != '?'; };

    size_t first = 0;
    while (first < length && ! opens_element (first))
        ++first;
    for (size_t k = 0; k < length; ++k)
    {
        if (text[k] == '&' && ! is_reference (text, length, k))
            return false;
        if (text[k] != '<' || k + 1 >= length)
            continue;
        if (text[k + 1] == '?' && k > first)
            return false;
        if (text[k + 1] == '!' && length - k >= 9 && std::memcmp (text + k, "<!DOCTYPE", 9) == 0)
            return false;
    }

    int depth = 0;
    size_t i = 0;
    while (i < length)
    {
        if (text[i] != '<' || i + 1 >= length)
        {
            ++i;
            continue;
        }
        const char next = text[i + 1];
        const bool closing = next == '/';
        const bool special = next == '!' || next == '?';
        // Find the end of the tag, stepping over quoted attribute values; any "<" on the way may
        // still start an element for the reader, so it counts as a level that never closes.
        char quote = 0;
        size_t j = i + 1;
        for (; j < length; ++j)
        {
            const char c = text[j];
            if (opens_element (j) && ++depth > limit)
                return false;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                if (! special)
                    quote = c;
            }
            else if (c == '>')
                break;
        }
        if (closing)
            depth = depth > 0 ? depth - 1 : 0;
        else if (! special && ! (j < length && text[j - 1] == '/'))
        {
            if (++depth > limit)
                return false;
        }
        i = j + 1;
    }
    return true;
}

/// True when `text` is well-formed UTF-8 with every sequence complete inside `length`. The XML
/// parser steps over a character by its first byte alone, so a cut or broken sequence would make
/// it walk past the end of the text.
bool is_well_formed_utf8 (const unsigned char* text, size_t length)
{
    size_t i = 0;
    while (i < length)
    {
        const unsigned char c = text[i];
        size_t extra = 0;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        if (length - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((text[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}
} // namespace safe_file_io


bool PresetText_is_safe_binary_xml (const void* data, size_t size)
{
    // JUCE's binary XML: "VC2!", the text length (32 bits, little-endian), the text.
    if (data == nullptr || size <= 8)
        return true; // the reader refuses it anyway
    const auto* bytes = static_cast<const unsigned char*> (data);
    const uint32_t stated = (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16)
                            | ((uint32_t) bytes[7] << 24);
    const size_t length = juce::jmin ((size_t) stated, size - 8);
    return safe_file_io::is_well_formed_utf8 (bytes + 8, length)
           && safe_file_io::structure_within (reinterpret_cast<const char*> (bytes + 8), length, safe_file_io::kMaxXmlNesting);
}

namespace safe_file_io
{
/// A hidden sibling of `target` that did not exist before: created exclusively, so a file or link
/// of that name (another writer's, or one planted there) is never opened. Invalid when none could
/// be created.
juce::File create_temporary_sibling (const juce::File& target)
{
    static std::atomic<uint32_t> counter { 0 };
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        // Unique enough between threads and processes; the exclusive create settles any clash.
        const auto mix = (uint32_t) juce::Time::getHighResolutionTicks() * 2654435761u
                         ^ (uint32_t) ::getpid() * 40503u ^ counter.fetch_add (1) * 0x9E3779B9u;
        // A hidden name that the preset list and the MIDI table (both read "*.txt") never pick up.
        const auto name = "." + target.getFileName() + "." + juce::String::formatted ("%08x", (unsigned) mix) + ".tmp";
        const auto temporary = target.getSiblingFile (name);
        const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::close (fd);
            return temporary;
        }
        if (errno != EEXIST)
            break; // no folder, no room for the name, no permission: another name will not help
    }
    return {};
}
} // namespace safe_file_io

bool PresetText_replace_file (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    if (target == juce::File() || target.isDirectory() || write == nullptr)
        return false;
    const auto temporary = safe_file_io::create_temporary_sibling (target);
    if (temporary == juce::File())
        return false;

    bool written = false;
    juce::int64 taken = 0;
    {
        juce::FileOutputStream out (temporary, 16384);
        if (out.openedOk() && out.getPosition() == 0)
        {
            written = write (out);
            // The stream buffers: most write errors only show at this flush (and its fsync).
            out.flush();
            written = written && out.getStatus().wasOk();
            taken = out.getPosition();
        }
    }
    // A short write (a full disk, a file-size limit) reports no error at all: the size tells.
    written = written && temporary.getSize() == taken;
    if (written
        && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;
    temporary.deleteFile();
    return false;
}

bool PresetText_replace_file (const juce::File& target, const void* data, size_t size)
{
    if (data == nullptr && size > 0)
        return false;
    return PresetText_replace_file (target, [data, size] (juce::OutputStream& out)
                                    { return size == 0 || out.write (data, size); });
}

bool PresetText_replace_file (const juce::File& target, const juce::String& text)
{
    return PresetText_replace_file (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool PresetText_copy_file (const juce::File& source, const juce::File& target, juce::int64 maxBytes)
{
    std::error_code error;
    const std::filesystem::path from (source.getFullPathName().toStdString());
    const std::filesystem::path to (target.getFullPathName().toStdString());
    if (source == juce::File() || ! std::filesystem::is_regular_file (from, error))
        return false;
    if (std::filesystem::exists (to, error) && std::filesystem::equivalent (from, to, error))
        return false;
    juce::FileInputStream in (source);
    if (! in.openedOk() || in.getTotalLength() > maxBytes)
        return false;
    const auto length = in.getTotalLength();
    return PresetText_replace_file (target, [&in, length] (juce::OutputStream& out)
                                    { return out.writeFromInputStream (in, length) == length; });
}
