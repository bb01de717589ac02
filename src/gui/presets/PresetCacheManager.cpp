#include "gui/presets/PresetCacheManager.h"

#include "engine/chain/PresetText.h"
#include "files/DataFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace preset_cache
{
/// Only regular files are read: a FIFO or device named "*.txt" would block the message thread.
bool is_regular_file (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

/// Text from bytes that should be UTF-8; bytes of a broken sequence stand for themselves (Latin-1).
juce::String text_from_bytes (const char* data, size_t size)
{
    if (juce::CharPointer_UTF8::isValidString (data, (int) size))
        return juce::String::fromUTF8 (data, (int) size);
    juce::String text;
    text.preallocateBytes (size * 2);
    for (size_t i = 0; i < size; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) data[i]);
    return text;
}

/// False when the JSON text nests arrays or objects deeper than `limit` levels (JUCE's parser
/// descends once per level on the stack). Brackets inside strings do not count.
bool nesting_is_within (const juce::String& text, int limit)
{
    int depth = 0;
    bool in_string = false, escaped = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (in_string)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        }
        else if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

/// The file-name key of the rebuild order: the name after the last "/", before the last ".txt",
/// with " 0" appended when its trailing number is 0 (none, or all zeros).
juce::String file_name_key (const juce::String& path)
{
    auto key = path.substring (path.lastIndexOfChar ('/') + 1);
    const int extension = key.lastIndexOfIgnoreCase (".txt");
    if (extension >= 0)
        key = key.substring (0, extension);
    if (key.getTrailingIntValue() == 0)
        key << " 0";
    return key;
}
} // namespace preset_cache

bool PresetTag_split (const juce::String& text, juce::String& name, juce::String& tag)
{
    const int open = text.lastIndexOfChar ('(');
    const int close = text.lastIndexOfChar (')');
    if (open < 0 || close < open)
        return false;
    name = text.substring (0, open).trim();
    tag = text.substring (open + 1, close).trim();
    return true;
}

PresetInfo parsePresetMetadata (const juce::File& presetFile)
{
    PresetInfo info { "Unknown", "F00", presetFile.getFullPathName() };
    // One open, one status and one read: a rebuild does this for every preset. Opening without
    // blocking keeps a FIFO from stopping the message thread; anything but a regular file gives
    // the defaults.
    const int fd = ::open (info.path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return info;
    struct stat status {};
    char tail_bytes[kPresetCacheTailBytes];
    ssize_t got = -1;
    if (::fstat (fd, &status) == 0 && S_ISREG (status.st_mode))
    {
        // Only the tail is wanted: the last 4 KB hold it for every name the save can write.
        const auto start = juce::jmax ((off_t) 0, status.st_size - (off_t) kPresetCacheTailBytes);
        got = ::pread (fd, tail_bytes, (size_t) juce::jmin ((off_t) kPresetCacheTailBytes, status.st_size - start), start);
    }
    ::close (fd);
    if (got <= 0)
        return info;
    juce::MemoryBlock bytes (tail_bytes, (size_t) got);

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    size_t end_marker = size;
    for (size_t i = size >= 4 ? size - 4 + 1 : 0; i-- > 0;)
        if (data[i] == ':' && data[i + 1] == 'E' && data[i + 2] == 'N' && data[i + 3] == 'D')
        {
            end_marker = i;
            break;
        }
    if (end_marker == size)
        return info;

    const auto tail = preset_cache::text_from_bytes (data + end_marker + 4, size - end_marker - 4).trim();
    juce::String name, tag;
    if (PresetTag_split (tail, name, tag))
    {
        info.name = name;
        info.rank = tag;
    }
    return info;
}

PresetCacheManager::PresetCacheManager()
{
    juce::String preferences, plugin;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (preferences);
    _get_path_VEXO_CURRENT_PLUGIN (plugin);
    cacheFile = juce::File (preferences + "presets_cache.json");
    presetsFolder = juce::File (plugin + "Presets");
    if (! cacheFile.existsAsFile() || ! cacheFileIsReadable())
        rebuildCacheFromDisk();
}

PresetCacheManager::PresetCacheManager (juce::File cache, juce::File folder)
    : cacheFile (std::move (cache)), presetsFolder (std::move (folder))
{
}

bool PresetCacheManager::readCacheFile (juce::var& result) const
{
    if (! preset_cache::is_regular_file (cacheFile) || cacheFile.getSize() > kPresetCacheMaxFileBytes)
        return false;
    juce::FileInputStream in (cacheFile);
    if (! in.openedOk())
        return false;
    const auto text = in.readEntireStreamAsString();
    // The cache is an array of flat objects: two levels; deeper text is no cache of ours.
    if (! preset_cache::nesting_is_within (text, 2))
        return false;
    if (juce::JSON::parse (text, result).failed())
        return false;
    return result.isArray();
}

bool PresetCacheManager::cacheFileIsReadable() const
{
    juce::var ignored;
    return readCacheFile (ignored);
}

bool PresetCacheManager::isInPresetsFolder (const juce::File& file) const
{
    const auto parent = file.getParentDirectory();
    return parent == presetsFolder || parent.getParentDirectory() == presetsFolder;
}

void PresetCacheManager::loadCache()
{
    juce::var parsed;
    if (! readCacheFile (parsed))
        return;
    presets.clear();
    if (auto* array = parsed.getArray())
        for (const auto& element : *array)
            presets.add (PresetInfo::fromVar (element));
    sortPresetsByName();
}

void PresetCacheManager::saveCache()
{
    juce::Array<juce::var> array;
    array.ensureStorageAllocated (presets.size());
    for (const auto& info : presets)
        array.add (info.toVar());
    const auto text = juce::JSON::toString (juce::var (array), false, 15);
    // Written beside the cache and renamed over it: a failed write leaves the old file whole.
    PresetText_replace_file (cacheFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
    sortPresetsByName();
    cacheChanged = true;
}

void PresetCacheManager::addNewPreset (const juce::File& presetFile)
{
    // Saves elsewhere (the desktop export) have no place in the list.
    if (! isInPresetsFolder (presetFile))
        return;
    const auto path = presetFile.getFullPathName();
    for (const auto& info : presets)
        if (info.path == path)
            return;
    presets.add (parsePresetMetadata (presetFile));
    saveCache();
}

void PresetCacheManager::removePreset (const juce::File& presetFile)
{
    const auto path = presetFile.getFullPathName();
    for (int i = presets.size(); --i >= 0;)
        if (presets.getReference (i).path == path)
        {
            presets.remove (i);
            saveCache();
            return;
        }
}

void PresetCacheManager::rebuildCacheFromDisk()
{
    presets.clear();
    juce::StringArray paths;
    juce::String init_path;
    const auto take_files_of = [&] (const juce::File& folder, bool is_root)
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.txt"))
        {
            // JUCE matches wildcards ignoring case; the preset list takes ".txt" as written.
            if (! file.getFileName().endsWith (".txt") || ! preset_cache::is_regular_file (file))
                continue;
            if (file.getFileNameWithoutExtension().equalsIgnoreCase ("INIT"))
            {
                // INIT is the Presets folder's own "INIT.txt"; any other INIT stays out.
                if (is_root && file.getFileName() == "INIT.txt")
                    init_path = file.getFullPathName();
                continue;
            }
            paths.add (file.getFullPathName());
        }
    };
    if (presetsFolder.isDirectory())
    {
        take_files_of (presetsFolder, true);
        for (const auto& pack : presetsFolder.findChildFiles (juce::File::findDirectories, false))
            take_files_of (pack, false);
    }

    std::vector<std::pair<juce::String, juce::String>> keyed; // (key, path)
    keyed.reserve ((size_t) paths.size());
    for (const auto& path : paths)
        keyed.emplace_back (preset_cache::file_name_key (path), path);
    std::stable_sort (keyed.begin(), keyed.end(),
                      [] (const auto& a, const auto& b) { return a.first.compareIgnoreCase (b.first) < 0; });

    presets.ensureStorageAllocated ((int) keyed.size() + 1);
    if (init_path.isNotEmpty())
        presets.add (parsePresetMetadata (juce::File (init_path)));
    for (const auto& entry : keyed)
        presets.add (parsePresetMetadata (juce::File (entry.second)));
    saveCache();
}

bool PresetCacheManager::comesBeforeByFileName (const juce::String& a, const juce::String& b)
{
    return preset_cache::file_name_key (a).compareIgnoreCase (preset_cache::file_name_key (b)) < 0;
}

bool PresetCacheManager::comesBeforeByName (const juce::String& a, const juce::String& b)
{
    return a.toUpperCase().compare (b.toUpperCase()) < 0;
}

void PresetCacheManager::sortPresetsByName()
{
    // Keys are upper-cased once; records of equal names keep no defined order.
    std::vector<std::pair<juce::String, int>> keys;
    keys.reserve ((size_t) presets.size());
    for (int i = 0; i < presets.size(); ++i)
        keys.emplace_back (presets.getReference (i).name.toUpperCase(), i);
    std::sort (keys.begin(), keys.end(),
               [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });
    juce::Array<PresetInfo> sorted;
    sorted.ensureStorageAllocated (presets.size());
    for (const auto& key : keys)
        sorted.add (presets.getReference (key.second));
    presets.swapWith (sorted);
}
