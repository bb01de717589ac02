/*
 * Imports preset packs from zip archives, moves presets between folders and writes presets out as
 * an archive. PresetPack_extract checks the entry list and the stated sizes first, then reads,
 * verifies and writes one entry at a time. PresetPack_move_and_retag rewrites the tail after the
 * last ":END" to name the preset's new place and clears flags in its tag. File contents reach the
 * disk through PresetText_replace_file, and failures come back as an error code or false.
 */
#include "gui/presets/PresetPacks.h"

#include "engine/chain/PresetText.h"
#include "gui/presets/PresetCacheManager.h"

#include <cstring>

namespace preset_packs
{
/// The characters a typed pack name keeps (the folder separator "/" is left out).
bool is_allowed_name_character (juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
        return true;
    // strchr also matches the terminating zero of its list, so a zero character is ruled out
    // first.
    return c != 0 && std::strchr (",?;:+=*-()_\"&'$%#", (int) c) != nullptr;
}

/// Reads at most `limit` bytes of `in` into `out`, then tries one byte more: true when the stream
/// ended within the limit.
bool read_capped (juce::InputStream& in, juce::int64 limit, juce::MemoryBlock& out)
{
    out.setSize (0);
    char chunk[16384];
    juce::int64 total = 0;
    while (total <= limit)
    {
        // Asking for one byte past the limit exposes a longer stream: with limit 100, a 101-byte
        // stream brings total to 101 and the result is false.
        const auto want = (int) juce::jmin ((juce::int64) sizeof (chunk), limit + 1 - total);
        const int got = in.read (chunk, want);
        // A read error also ends here as true; PresetPack_extract notices it by comparing the
        // bytes read with the stated size.
        if (got <= 0)
            return true;
        out.append (chunk, (size_t) got);
        total += got;
    }
    return false;
}

/// Offset of the last ":END" in `data`, or -1.
juce::int64 find_last_end (const char* data, size_t size)
{
    for (size_t i = size >= 4 ? size - 3 : 0; i-- > 0;)
        if (std::memcmp (data + i, ":END", 4) == 0)
            return (juce::int64) i;
    return -1;
}
} // namespace preset_packs

juce::String PresetPack_marker()
{
    return juce::String ("VEXO Ostrel 15") + "_PACK_";
}

bool PresetPack_name_from_archive (const juce::File& archive, juce::String& pack_name)
{
    const auto base = archive.getFileNameWithoutExtension();
    const auto marker = PresetPack_marker();
    if (! base.containsIgnoreCase (marker))
        return false;
    const auto name = base.replace (marker, "");
    // These names would not give a plain sub-folder of their own; pack_name is left untouched
    // then.
    if (name.isEmpty() || name == "." || name == ".." || name.containsChar ('/'))
        return false;
    pack_name = name;
    return true;
}

juce::String PresetPack_entry_file_name (const juce::String& entry_name)
{
    if (entry_name.containsIgnoreCase ("__MACOSX") || ! entry_name.endsWithIgnoreCase (".txt"))
        return {};
    // Folders inside the archive are dropped, with either separator; with none, cut is -1 and the
    // whole name stays.
    const int cut = juce::jmax (entry_name.lastIndexOfChar ('/'), entry_name.lastIndexOfChar ('\\'));
    const auto file_name = entry_name.substring (cut + 1);
    if (file_name.startsWith ("._") || file_name.length() <= 4 || file_name == "." || file_name == "..")
        return {};
    // The ending is rewritten in lower case because rebuildCacheFromDisk skips other spellings:
    // "Sub/Bass.TXT" becomes "Bass.txt".
    return file_name.dropLastCharacters (4) + ".txt";
}

PresetPackImport PresetPack_extract (const juce::File& archive, const juce::File& pack_folder)
{
    PresetPackImport result;
    juce::ZipFile zip (archive);
    const int count = zip.getNumEntries();
    if (count > kPresetPackMaxEntries)
    {
        result.error = PRESET_PACK_TOO_LARGE;
        return result;
    }

    // The entries the import takes, and what they claim to hold, before anything is written.
    juce::Array<int> taken;
    juce::StringArray names;
    juce::int64 stated = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr || entry->isSymbolicLink)
            continue;
        const auto name = PresetPack_entry_file_name (entry->filename);
        if (name.isEmpty())
            continue;
        taken.add (i);
        names.add (name);
        // A negative stated size counts as 0, so it cannot lower the sum and hide large entries.
        stated += juce::jmax ((juce::int64) 0, entry->uncompressedSize);
    }
    if (taken.isEmpty())
    {
        result.error = PRESET_PACK_NO_ARCHIVE;
        return result;
    }
    // Each entry must later match its stated size exactly, so this check also bounds what the
    // whole import can write.
    if (stated > kPresetPackMaxArchiveBytes)
    {
        result.error = PRESET_PACK_TOO_LARGE;
        return result;
    }

    juce::MemoryBlock data;
    for (int k = 0; k < taken.size(); ++k)
    {
        const auto* entry = zip.getEntry (taken[k]);
        const juce::File target = pack_folder.getChildFile (names[k]);
        // The target has to lie directly in the pack folder, whatever the entry's name resolves
        // to.
        if (target.getParentDirectory() != pack_folder || names[k].getNumBytesAsUTF8() > kSafeFileMaxNameBytes)
        {
            result.error = PRESET_PACK_WRITE;
            return result;
        }
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (taken[k]));
        if (in == nullptr)
        {
            result.error = PRESET_PACK_ENTRY_UNOPENED;
            return result;
        }
        const auto size = entry->uncompressedSize;
        // Nothing, more than the preset limit, or other than the stated size (a cut archive, a bomb).
        if (size <= 0 || size > kPresetTextMaxFileBytes || ! preset_packs::read_capped (*in, size, data)
            || (juce::int64) data.getSize() != size)
        {
            result.error = PRESET_PACK_ENTRY_DATA;
            return result;
        }
        // The folder is created only after an entry's data has been verified, so an archive whose
        // first entry fails leaves no new folder behind.
        if (! pack_folder.createDirectory())
        {
            result.error = PRESET_PACK_NO_FOLDER;
            return result;
        }
        if (! PresetText_replace_file (target, data.getData(), data.getSize()))
        {
            result.error = PRESET_PACK_WRITE;
            return result;
        }
        // A later failure does not remove files already written; written tells how many entries
        // got through.
        ++result.written;
    }
    return result;
}

juce::String PresetPack_clean_typed_name (const juce::String& typed)
{
    juce::String kept;
    // "." is not among the kept characters, so "../Lead" becomes "Lead"; the result can be empty.
    for (auto p = typed.getCharPointer(); ! p.isEmpty(); ++p)
        if (preset_packs::is_allowed_name_character (*p))
            kept += juce::String::charToString (*p);
    return kept.trim();
}

juce::String PresetPack_cleared_tag (const juce::String& tag)
{
    if (tag.isEmpty())
        return {};
    // Clears the user and favourite flags that check_if_tagged reads and keeps the letter and a
    // fourth character: "C11" becomes "C00".
    return tag.substring (0, 1) + "00" + tag.substring (3, 4);
}

bool PresetPack_move_and_retag (const juce::File& source, const juce::File& destination, const juce::String& prefix)
{
    if (! source.existsAsFile())
        return false;
    juce::MemoryBlock text;
    if (PresetText_read_file (source.getFullPathName().toRawUTF8(), text) != PRESET_TEXT_OK)
        return false;
    const auto* data = static_cast<const char*> (text.getData());
    const auto end = preset_packs::find_last_end (data, text.getSize());
    if (end < 0)
        return false;
    const auto body_size = (size_t) end + 4;
    const auto tail = juce::String::fromUTF8 (data + body_size, (int) (text.getSize() - body_size));
    juce::String old_name, tag;
    if (! PresetTag_split (tail, old_name, tag))
        tag.clear();

    juce::MemoryBlock result (data, body_size);
    // With prefix "Pack", destination "Bass.txt" and tag "B11" the tail becomes "Pack/Bass(B00)";
    // without a tag it ends in "()".
    const auto new_tail = prefix + "/" + destination.getFileNameWithoutExtension() + "("
                          + PresetPack_cleared_tag (tag.trim()) + ")";
    result.append (new_tail.toRawUTF8(), new_tail.getNumBytesAsUTF8());
    // was_free must be taken before the write, which creates the destination. Equal paths mean a
    // retag in place, with nothing to delete.
    const bool moving = source != destination, was_free = ! destination.exists();
    if (! PresetText_replace_file (destination, result.getData(), result.getSize()))
        return false;
    // The source goes only once its destination holds the new bytes; a source that cannot go
    // takes its new copy back with it, so the preset is never listed twice.
    if (moving && ! source.deleteFile())
    {
        // A destination that existed before keeps its new bytes, since deleting it would not bring
        // the old ones back.
        if (was_free)
            destination.deleteFile();
        return false;
    }
    return true;
}

juce::File PresetPack_free_destination (const juce::File& folder, const juce::String& name)
{
    auto candidate = folder.getChildFile (name + ".txt");
    // Numbering starts at 2: if "Bass.txt" and "Bass 2.txt" exist, the result is "Bass 3.txt". The
    // name is not reserved, so it should be used at once.
    for (int n = 2; candidate.exists() && n < 100000; ++n)
        candidate = folder.getChildFile (name + " " + juce::String (n) + ".txt");
    return candidate;
}

bool PresetPack_write_archive (const juce::Array<juce::File>& files, const juce::File& archive)
{
    juce::ZipFile::Builder builder;
    for (const auto& file : files)
        builder.addFile (file, 9, file.getFileName());
    return PresetText_replace_file (archive, [&builder] (juce::OutputStream& out)
                                    { return builder.writeToStream (out, nullptr); });
}
