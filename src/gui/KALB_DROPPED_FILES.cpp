/*
 * Installs a ZIP package into a folder, copies preset files and examines the leading bytes of a
 * file. The functions that take a file to read first ask KALB_is_regular_file and otherwise report
 * a failure or an empty result. The installer works in passes: it plans every entry, then reads
 * all data once to compare lengths, and only then writes, so an archive that fails a check changes
 * nothing on disk. KALB_atoi stands apart and parses a number from text.
 */
#include "gui/KALB_DROPPED_FILES.h"

#include "files/SafeFileIO.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace kalb_dropped_files
{
/// A ZIP entry name as a relative path inside the target: backslashes as separators, no absolute
/// path, no "..", no empty result. Empty when refused.
juce::String safe_entry_path (const juce::String& name)
{
    // One ".." anywhere refuses the whole name, while empty parts and "." are merely dropped. So
    // a\b/./c becomes a/b/c, and "./" leaves nothing, which counts as refused.
    auto n = name.replaceCharacter ('\\', '/');
    if (n.isEmpty() || n.startsWithChar ('/') || n.containsChar (':') || n.containsChar (0))
        return {};
    juce::StringArray parts;
    parts.addTokens (n, "/", {});
    juce::StringArray kept;
    for (const auto& p : parts)
    {
        if (p == "..")
            return {};
        if (p.isEmpty() || p == ".")
            continue;
        kept.add (p);
    }
    return kept.joinIntoString ("/");
}

bool is_link (const juce::File& f)
{
    struct stat info {};
    // lstat looks at the link itself, not at its target. A path that does not exist yet fails the
    // call and counts as no link, so new entries pass.
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

/// No component between `target` and `root` is a link (a link would carry the write elsewhere).
bool path_free_of_links (const juce::File& root, const juce::File& target)
{
    for (auto f = target; f != root && f.isAChildOf (root); f = f.getParentDirectory())
        if (is_link (f))
            return false;
    return true;
}

/// Reads `in` to its end, handing each piece to `out` when there is one; true when it held exactly
/// `stated` bytes (the reading stops as soon as it passes them).
bool pass_stated_length (juce::InputStream& in, juce::int64 stated, juce::OutputStream* out)
{
    char buffer[65536];
    juce::int64 total = 0;
    for (;;)
    {
        const int got = in.read (buffer, (int) sizeof (buffer));
        if (got <= 0)
            break;
        total += got;
        // The count is checked before the piece is written, so out never gets more than the stated
        // bytes. A read error ends the loop like the end of the data, and the final comparison
        // then notices the missing bytes.
        if (total > stated || (out != nullptr && ! out->write (buffer, (size_t) got)))
            return false;
    }
    return total == stated;
}

/// Reads the whole entry and counts its bytes; true when the count is exactly `stated`.
bool entry_has_stated_length (juce::ZipFile& zip, int index, juce::int64 stated)
{
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    return in != nullptr && pass_stated_length (*in, stated, nullptr);
}

bool write_entry (juce::ZipFile& zip, int index, const juce::File& target, juce::int64 stated)
{
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    if (in == nullptr || ! target.getParentDirectory().createDirectory().wasOk())
        return false;
    return PresetText_replace_file (target, [&in, stated] (juce::OutputStream& out)
                                    { return pass_stated_length (*in, stated, &out); });
}
} // namespace kalb_dropped_files

KALB_UPDATE_RESULT KALB_install_update_package (const juce::File& package, const juce::File& updates)
{
    using namespace kalb_dropped_files;
    if (! KALB_is_regular_file (package))
        return KALB_UPDATE_RESULT::gone;
    if (! updates.isDirectory())
        return KALB_UPDATE_RESULT::failed;

    juce::ZipFile zip (package);
    const int count = zip.getNumEntries();
    if (count < 1 || count > KALB_UPDATE_LIMITS::max_entries)
        return KALB_UPDATE_RESULT::failed;

    struct Planned { int index; juce::File target; juce::int64 size; bool folder; };
    std::vector<Planned> plan;
    juce::int64 total = 0;
    // The planning pass turns down the whole package at the first entry that is a link, has a
    // refused name, leads through a link or exceeds a size limit. Each size is bounded before it
    // is added to the total.
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr || entry->isSymbolicLink)
            return KALB_UPDATE_RESULT::failed;
        const auto relative = safe_entry_path (entry->filename);
        if (relative.isEmpty())
            return KALB_UPDATE_RESULT::failed;
        const auto target = updates.getChildFile (relative);
        if (! target.isAChildOf (updates) || ! path_free_of_links (updates, target))
            return KALB_UPDATE_RESULT::failed;
        // The raw name decides, because safe_entry_path drops the closing separator: "presets/"
        // becomes "presets".
        const bool folder = entry->filename.endsWithChar ('/') || entry->filename.endsWithChar ('\\');
        const juce::int64 size = entry->uncompressedSize;
        if (size < 0 || size > KALB_UPDATE_LIMITS::max_entry_bytes)
            return KALB_UPDATE_RESULT::failed;
        total += size;
        if (total > KALB_UPDATE_LIMITS::max_total_bytes)
            return KALB_UPDATE_RESULT::failed;
        plan.push_back ({ i, target, size, folder });
    }
    // The data must match what the directory states before anything is written.
    for (const auto& p : plan)
        if (! p.folder && ! entry_has_stated_length (zip, p.index, p.size))
            return KALB_UPDATE_RESULT::failed;

    // Writing follows archive order and stops at the first failure; entries written before it
    // stay.
    for (const auto& p : plan)
    {
        const bool ok = p.folder ? p.target.createDirectory().wasOk() : write_entry (zip, p.index, p.target, p.size);
        if (! ok)
            return KALB_UPDATE_RESULT::failed;
    }
    return KALB_UPDATE_RESULT::installed;
}

bool KALB_is_regular_file (const juce::File& file)
{
    // The error_code overload turns a failed query into false instead of an exception. Links are
    // followed, so a link to a regular file counts as one.
    std::error_code error;
    return file.getFullPathName().isNotEmpty()
        && std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toStdString()), error);
}

KALB_COPY_RESULT KALB_copy_preset_file (const juce::File& source, const juce::File& destination)
{
    if (! KALB_is_regular_file (source))
        return KALB_COPY_RESULT::failed;
    std::error_code error;
    const std::filesystem::path from (source.getFullPathName().toStdString());
    const std::filesystem::path to (destination.getFullPathName().toStdString());
    // Compares the files themselves, not the spelling of their paths, so a link to the source is
    // recognised too. exists comes first because equivalent needs both files; if the comparison
    // fails with an error, the copy is still tried.
    if (std::filesystem::exists (to, error) && std::filesystem::equivalent (from, to, error) && ! error)
        return KALB_COPY_RESULT::same_file;
    // A longer path could only be sent to the engine cut, which would name another file.
    if (destination.getFullPathName().getNumBytesAsUTF8() > 511)
        return KALB_COPY_RESULT::failed;
    constexpr juce::int64 max_preset_bytes = 16 * 1024 * 1024;
    return PresetText_copy_file (source, destination, max_preset_bytes) ? KALB_COPY_RESULT::copied
                                                                        : KALB_COPY_RESULT::failed;
}

// True when the text before the first marker is exactly device_name. For the name AB at most ten
// bytes are read: "AB_preset:x" matches, while "ABC_PRESET:" and a file that begins with the
// marker do not. A file without the marker matches only if it holds AB and nothing more. Case is
// ignored in the marker but not in the name.
bool KALB_file_starts_with_device_name (const juce::File& file, const char* device_name)
{
    if (device_name == nullptr || ! KALB_is_regular_file (file))
        return false;
    const auto name_bytes = (juce::int64) std::strlen (device_name);
    if (name_bytes == 0)
        return false;
    static const char marker[] = "_PRESET:";
    const auto marker_bytes = (juce::int64) sizeof (marker) - 1;
    const auto size = file.getSize();
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    const auto wanted = (size_t) juce::jmin (size, name_bytes + marker_bytes);
    juce::HeapBlock<char> head (wanted + 1, true);
    if (in.read (head.get(), (int) wanted) != (int) wanted)
        return false;
    // The text is cut before the first marker; it must then be exactly the name.
    const auto matches_at = [&head] (juce::int64 i)
    {
        for (juce::int64 k = 0; k < marker_bytes; ++k)
            if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) head[(size_t) (i + k)])
                != (juce::juce_wchar) marker[k])
                return false;
        return true;
    };
    juce::int64 first = -1;
    for (juce::int64 i = 0; i + marker_bytes <= (juce::int64) wanted; ++i)
        if (matches_at (i))
        {
            first = i;
            break;
        }
    // The length test comes first, so memcmp does not read past the bytes of a file shorter than
    // the name.
    const auto name_matches = (juce::int64) wanted >= name_bytes && std::memcmp (head.get(), device_name, (size_t) name_bytes) == 0;
    if (first >= 0)
        return first == name_bytes && name_matches;
    return size == name_bytes && name_matches;
}

juce::String KALB_read_file_head (const juce::File& file, int max_bytes)
{
    // A negative limit would make readIntoMemoryBlock read the whole file, so it is refused here.
    // The limit counts bytes, not characters.
    if (max_bytes <= 0 || ! KALB_is_regular_file (file))
        return {};
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    juce::MemoryBlock block;
    in.readIntoMemoryBlock (block, max_bytes);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

// Skips leading white space, takes one sign and stops at the first character that is no digit: "
// -12ab" gives -12, and text without digits gives 0.
int KALB_atoi (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p == '-', ++p;
    long long value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // The cap of 2^40 lies far above the int range, yet ten times it still fits a long long,
        // so a number of any length is accepted and clamped at the end: 99999999999 gives
        // 2147483647.
        value = juce::jmin (value * 10 + (*p - '0'), (long long) 1 << 40);
        ++p;
    }
    if (negative)
        value = -value;
    return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(), (long long) std::numeric_limits<int>::max(),
                               value);
}
