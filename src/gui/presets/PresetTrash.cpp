/*
 * Moves preset files into the user's trash by renaming them and writing a small record for each.
 * Both public calls end in preset_trash::move, which claims a free name by creating the record
 * first and then renames the file to that name. The group call keeps one Moved entry per success,
 * so that it can undo the whole set when a later file fails.
 */
#include "gui/presets/PresetTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace preset_trash
{
/// Percent-encodes a path for the "Path=" line; "/" and unreserved characters stay.
juce::String encode_path (const juce::String& path)
{
    juce::String out;
    const char* bytes = path.toRawUTF8();
    for (size_t i = 0; bytes[i] != 0; ++i)
    {
        // Works on UTF-8 bytes, so a space gives "%20" and "é" gives "%C3%A9". The cast keeps
        // bytes above 0x7F positive; a negative value would come out as eight hex digits.
        const auto c = (unsigned char) bytes[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-'
            || c == '_' || c == '.' || c == '~')
            out += juce::String::charToString ((juce::juce_wchar) c);
        else
            out += "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return out;
}

/// Creates `file` only when it does not exist yet and writes `text` into it.
bool create_exclusive (const juce::File& file, const juce::String& text)
{
    // O_EXCL makes the check and the creation one step, so two programs trashing files of the same
    // name cannot both claim it.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    const auto size = text.getNumBytesAsUTF8();
    const bool ok = ::write (fd, text.toRawUTF8(), size) == (ssize_t) size;
    return (::close (fd) == 0) && ok;
}
} // namespace preset_trash

juce::File PresetTrash_folder()
{
    const auto data_home = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // A relative value is passed over, as juce::File needs an absolute path.
    if (data_home.startsWithChar ('/'))
        return juce::File (data_home).getChildFile ("Trash");
    return juce::File ("~/.local/share/Trash");
}

namespace preset_trash
{
/// One file moved into the trash: where it came from, where it lies now, and its record.
struct Moved
{
    juce::File original, trashed, info;
};

bool move (const juce::File& file, Moved* moved);
} // namespace preset_trash

bool PresetTrash_move (const juce::File& file)
{
    return preset_trash::move (file, nullptr);
}

bool PresetTrash_move_together (const juce::Array<juce::File>& files)
{
    std::vector<preset_trash::Moved> moved;
    for (const auto& file : files)
    {
        if (! file.existsAsFile())
            continue;
        preset_trash::Moved m;
        if (preset_trash::move (file, &m))
        {
            moved.push_back (m);
            continue;
        }
        // Put the set back as it was, newest first; a place taken meanwhile keeps its new file.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        {
            struct stat st {};
            const auto place = it->original.getFullPathName();
            // lstat also sees a dangling link, which stat would report as missing and the rename
            // would then replace. The record goes only after the rename back has worked, so a file
            // that stays in the trash keeps its record.
            if (::lstat (place.toRawUTF8(), &st) != 0
                && std::rename (it->trashed.getFullPathName().toRawUTF8(), place.toRawUTF8()) == 0)
                it->info.deleteFile();
        }
        return false;
    }
    return true;
}

bool preset_trash::move (const juce::File& file, Moved* moved)
{
    if (! file.existsAsFile())
        return false;
    const auto trash = PresetTrash_folder();
    const auto files = trash.getChildFile ("files"), info = trash.getChildFile ("info");
    if (! files.createDirectory() || ! info.createDirectory())
        return false;

    const auto base = file.getFileNameWithoutExtension(), extension = file.getFileExtension();
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S");
    const auto record = "[Trash Info]\nPath=" + preset_trash::encode_path (file.getFullPathName())
                        + "\nDeletionDate=" + stamp + "\n";
    for (int n = 1; n < 10000; ++n)
    {
        // The number goes before the extension: "Lead.txt" is tried first, then "Lead.2.txt",
        // "Lead.3.txt" and so on up to 9999.
        const auto name = n == 1 ? file.getFileName() : base + "." + juce::String (n) + extension;
        const auto info_file = info.getChildFile (name + ".trashinfo");
        // The info file claims the name first, as the freedesktop trash layout asks.
        if (! preset_trash::create_exclusive (info_file, record))
        {
            // An existing record means the name is taken, so the next number is tried; without one
            // the creation itself failed and the move gives up.
            if (info_file.exists())
                continue;
            return false;
        }
        const auto target = files.getChildFile (name);
        // A file can lie here without a record, and rename would silently replace it, so the claim
        // is dropped and the next number tried.
        if (target.exists())
        {
            info_file.deleteFile();
            continue;
        }
        if (std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        {
            if (moved != nullptr)
                *moved = { file, target, info_file };
            return true;
        }
        // Without this the trash would list a file that never arrived.
        info_file.deleteFile();
        return false;
    }
    return false;
}
