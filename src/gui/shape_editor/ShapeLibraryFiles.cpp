#include "gui/shape_editor/ShapeLibraryFiles.h"

#include "modulation/SG.h"
#include "files/SafeFileIO.h"
#include "gui/presets/PresetTrash.h"
#include "files/DataFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace shape_library_files
{
// "SORT.txt" and rating files hold a few digits; nothing past this is ever looked at.
constexpr size_t kSmallTextBytes = 32;

/// The first bytes of a regular file (links followed); empty for anything else. Opened without
/// blocking, so a FIFO under a file's name cannot stall the editor.
std::string read_small_regular (const juce::String& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &st) != 0 || ! S_ISREG (st.st_mode))
        return {};
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    char buffer[kSmallTextBytes];
    ssize_t got = -1;
    struct stat opened {};
    if (::fstat (fd, &opened) == 0 && S_ISREG (opened.st_mode))
        do
            got = ::read (fd, buffer, sizeof (buffer));
        while (got < 0 && errno == EINTR);
    ::close (fd);
    return got > 0 ? std::string (buffer, (size_t) got) : std::string();
}

/// The leading decimal integer of `text` as `atoi` reads it, saturated to the int range.
int leading_integer (const std::string& text, bool skipSpace)
{
    size_t i = 0;
    if (skipSpace)
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    juce::int64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<juce::int64> (value * 10 + (text[i] - '0'), (juce::int64) std::numeric_limits<int>::max() + 1);
    value = negative ? -value : value;
    return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), value);
}

/// The path up to the first (`first`) or last occurrence of ".xml" in any case; the whole path
/// when there is none.
juce::String up_to_xml (const juce::String& path, bool first)
{
    const int at = first ? path.indexOfIgnoreCase (".xml") : path.toLowerCase().lastIndexOf (".xml");
    return at < 0 ? path : path.substring (0, at);
}

bool entry_exists (const juce::String& path)
{
    struct stat st {};
    return ::lstat (path.toRawUTF8(), &st) == 0;
}

/// A regular file at `path` itself (a link counts as its own entry and moves as it is).
bool is_file_entry (const juce::String& path)
{
    struct stat st {};
    if (::lstat (path.toRawUTF8(), &st) != 0)
        return false;
    if (S_ISLNK (st.st_mode))
        return ::stat (path.toRawUTF8(), &st) == 0 && S_ISREG (st.st_mode);
    return S_ISREG (st.st_mode);
}

juce::File sort_file()
{
    juce::String folder;
    _get_path_VEXO_CURRENT_PLUGIN_Preferences (folder);
    return juce::File (folder).getChildFile ("SORT.txt");
}
} // namespace shape_library_files

juce::String ShapeLibrary_kind_folder (int kind)
{
    juce::String path;
    switch (kind)
    {
        case 0: case 1: case 4: case 5: case 6: _get_path_VEXO_SHAPES_LFO (path); break;
        case 2: _get_path_VEXO_SHAPES_SEQ (path); break;
        case 3: _get_path_VEXO_SHAPES_ENV (path); break;
        default: break;
    }
    return path;
}

ShapeLibraryListing ShapeLibrary_read_folder (const juce::String& folder)
{
    ShapeLibraryListing listing;
    if (folder.isEmpty())
        return listing;
    DIR* dir = ::opendir (folder.toRawUTF8());
    if (dir == nullptr)
        return listing;
    const juce::String base = folder.endsWithChar ('/') ? folder : folder + "/";
    while (const dirent* d = ::readdir (dir))
    {
        const size_t length = std::strlen (d->d_name);
        // "*.xml" with the case rule of Linux file names: ".xml" itself matches, "X.XML" does not.
        if (length < 4 || std::memcmp (d->d_name + length - 4, ".xml", 4) != 0)
            continue;
        if (! juce::CharPointer_UTF8::isValidString (d->d_name, (int) length))
        {
            ++listing.unreadable; // a name that cannot be written back as a path
            continue;
        }
        const juce::String fileName = juce::String::fromUTF8 (d->d_name, (int) length);
        juce::String path = base + fileName;
        std::unique_ptr<KALB_SHAPE_Store> shape (SG::Load_Current_Shape_from_Path (path));
        if (shape == nullptr)
        {
            ++listing.unreadable;
            continue;
        }
        listing.files.push_back ({ fileName.dropLastCharacters (4), path, std::move (shape) });
    }
    ::closedir (dir);
    return listing;
}

std::vector<ShapeLibraryEntry> ShapeLibrary_group (const std::vector<ShapeLibraryFile>& files)
{
    // Names in one folder are unique, so one index by name finds each member in constant time.
    std::unordered_map<std::string, int> byName;
    byName.reserve (files.size());
    for (size_t i = 0; i < files.size(); ++i)
        byName.emplace (files[i].name.toStdString(), (int) i);

    std::vector<bool> used (files.size(), false);
    std::vector<ShapeLibraryEntry> entries;
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (used[i] || ! files[i].name.endsWith ("_0"))
            continue;
        ShapeLibraryEntry entry;
        entry.members.push_back ((int) i);
        used[i] = true;
        const juce::String prefix = files[i].name.dropLastCharacters (1);
        for (int k = 1; k <= 9; ++k)
        {
            const auto found = byName.find ((prefix + juce::String (k)).toStdString());
            if (found != byName.end() && ! used[(size_t) found->second])
            {
                entry.members.push_back (found->second);
                used[(size_t) found->second] = true;
            }
        }
        entries.push_back (std::move (entry));
    }
    return entries;
}

juce::String ShapeLibrary_rating_path (const juce::String& shapePath)
{
    const int name_start = shapePath.lastIndexOfChar ('/') + 1;
    return shapePath.substring (0, name_start) + shape_library_files::up_to_xml (shapePath.substring (name_start), false)
           + juce::translate (".txt");
}

int ShapeLibrary_read_rating (const juce::String& shapePath)
{
    if (shapePath.isEmpty())
        return 0;
    return shape_library_files::leading_integer (
        shape_library_files::read_small_regular (ShapeLibrary_rating_path (shapePath)), true);
}

juce::int64 ShapeLibrary_creation_ms (const juce::String& path)
{
    struct statx sx {};
    if (path.isEmpty() || ::statx (AT_FDCWD, path.toRawUTF8(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0)
        return 0;
    // Not every file system keeps a birth time; the modification time is the next best (the
    // status-change time moves with every rename and rating).
    const auto& t = (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime : sx.stx_mtime;
    return (juce::int64) t.tv_sec * 1000 + (juce::int64) t.tv_nsec / 1000000;
}

std::vector<int> ShapeLibrary_sort_order (const std::vector<ShapeLibrarySortKey>& keys, int mode)
{
    std::vector<int> order (keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int) i;
    if (mode < SHAPE_LIBRARY_NEWEST || mode > SHAPE_LIBRARY_MORE_SHAPES)
        return order;

    // One key per entry, read before the sort: the comparison never touches the file system.
    std::vector<juce::int64> value (keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        switch (mode)
        {
            case SHAPE_LIBRARY_NEWEST:
            case SHAPE_LIBRARY_OLDEST: value[i] = ShapeLibrary_creation_ms (keys[i].path); break;
            case SHAPE_LIBRARY_FAVORITE: value[i] = keys[i].rating; break;
            default: value[i] = keys[i].shapes; break;
        }
    }
    const bool descending = mode == SHAPE_LIBRARY_NEWEST || mode == SHAPE_LIBRARY_FAVORITE
                            || mode == SHAPE_LIBRARY_MORE_SHAPES;
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) {
        return descending ? value[(size_t) a] > value[(size_t) b] : value[(size_t) a] < value[(size_t) b];
    });
    return order;
}

int ShapeLibrary_read_sort_mode()
{
    return shape_library_files::leading_integer (
        shape_library_files::read_small_regular (shape_library_files::sort_file().getFullPathName()), true);
}

bool ShapeLibrary_write_sort_mode (int mode)
{
    const juce::String text (mode);
    return PresetText_replace_file (shape_library_files::sort_file(), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool ShapeLibrary_trash_entry (const juce::String& previewPath)
{
    // The ".xml" is looked for in the file name: a folder named "x.xml.d" must not cut the path.
    const int name_start = previewPath.lastIndexOfChar ('/') + 1;
    const juce::String base = previewPath.substring (0, name_start)
                              + shape_library_files::up_to_xml (previewPath.substring (name_start), true);
    if (! base.endsWith ("_0") || ! shape_library_files::is_file_entry (previewPath))
        return false;
    // The whole set goes, "_0" to "_9" with their ratings: a member left behind would never show
    // again, and one trashed alone could not be put back as a set.
    juce::Array<juce::File> set { juce::File (previewPath) };
    const auto add_rating = [&set] (const juce::String& rating) {
        if (shape_library_files::is_file_entry (rating))
            set.add (juce::File (rating));
    };
    add_rating (base + juce::translate (".txt"));
    const juce::String stem = base.dropLastCharacters (1), extension = previewPath.substring (base.length());
    for (int k = 1; k <= 9; ++k)
    {
        const juce::String member = stem + juce::String (k) + extension;
        if (! shape_library_files::is_file_entry (member))
            continue;
        set.add (juce::File (member));
        add_rating (ShapeLibrary_rating_path (member));
    }
    return PresetTrash_move_together (set);
}

juce::String ShapeLibrary_set_base_name (const juce::String& folder, juce::Time now)
{
    const juce::String stem = folder + "Curve " + now.toString (true, true).replaceCharacter (':', '_');
    auto taken = [] (const juce::String& base) {
        for (int k = 0; k < SG::kMaxShapes; ++k)
            if (shape_library_files::entry_exists (base + juce::String (k) + ".xml"))
                return true;
        return false;
    };
    juce::String base = stem + "_";
    for (int n = 2; taken (base) && n < 10000; ++n)
        base = stem + " " + juce::String (n) + "_";
    return base;
}

bool ShapeLibrary_save_set (SG& sg, const juce::String& base)
{
    bool all = true;
    for (size_t k = 0; k < sg.SG_LFO_SHAPE.size(); ++k)
    {
        juce::String path = base + juce::String ((int) k) + ".xml";
        all = sg.Save_Shape_to_Path (path, (int) k) && all;
    }
    return all;
}
