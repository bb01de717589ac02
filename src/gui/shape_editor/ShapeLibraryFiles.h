#pragma once

#include "modulation/KALB_SHAPE_Store.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class SG;

// The file side of the shape library: the kind folders, the shape files read from them, the
// morph entries they group into, the five sort orders with "SORT.txt", the trash move of an entry
// and the file names of a saved morph set. No display is needed.

/// Sort modes of the library, in the order of its sort selector.
enum ShapeLibrarySortMode
{
    SHAPE_LIBRARY_NEWEST = 0,
    SHAPE_LIBRARY_OLDEST = 1,
    SHAPE_LIBRARY_FAVORITE = 2,
    SHAPE_LIBRARY_LESS_SHAPES = 3,
    SHAPE_LIBRARY_MORE_SHAPES = 4
};

/// One "*.xml" file of a kind folder that reads as a shape.
struct ShapeLibraryFile
{
    juce::String name;                        ///< file name without ".xml"
    juce::String path;                        ///< full path
    std::unique_ptr<KALB_SHAPE_Store> shape;  ///< the file's shape (never null in a listing)
};

/// What a kind folder holds: the files that read as shapes, in the order the file system lists
/// them, and how many "*.xml" entries did not (not files, not shapes, names not in UTF-8).
struct ShapeLibraryListing
{
    std::vector<ShapeLibraryFile> files;
    int unreadable = 0;
};

/// A morph entry: a "_0" file and the files "_1" to "_9" of the same base name, in that order.
struct ShapeLibraryEntry
{
    std::vector<int> members;  ///< indices into the listing's files; members[0] is the "_0" file
};

/// The key of one entry for sorting.
struct ShapeLibrarySortKey
{
    juce::String path;  ///< the entry's "_0" file (its preview path)
    int rating = 0;     ///< its star rating
    int shapes = 1;     ///< its shape count (1 when it has none)
};

/// The kind folder of a shape generator kind (0, 1, 4, 5, 6 LFO, 2 SEQ, 3 ENV), created when
/// missing, with a trailing separator; empty for any other kind.
juce::String ShapeLibrary_kind_folder (int kind);

/// Reads the kind folder's own entries named "*.xml" (case-sensitive, not recursive; links are
/// followed for reading). Every file is read once, capped at the shape file limit; FIFOs, devices
/// and folders are counted as unreadable without being opened.
ShapeLibraryListing ShapeLibrary_read_folder (const juce::String& folder);

/// Groups the files into morph entries, in the order of their "_0" files; linear in the count.
std::vector<ShapeLibraryEntry> ShapeLibrary_group (const std::vector<ShapeLibraryFile>& files);

/// The rating file beside a shape file: its path up to the last ".xml" (any case) + ".txt".
juce::String ShapeLibrary_rating_path (const juce::String& shapePath);

/// The star rating stored beside a shape file: the leading decimal integer of its rating file
/// (read from its first bytes only), 0 when there is none.
int ShapeLibrary_read_rating (const juce::String& shapePath);

/// A file's creation time in milliseconds: its birth time where the file system keeps one, else
/// its modification time; 0 when its status cannot be read.
juce::int64 ShapeLibrary_creation_ms (const juce::String& path);

/// The order of `keys` under `mode`: position i of the result holds the index of the entry that
/// goes there. Each key's file time is read once; entries with equal keys keep their order. A mode
/// outside 0..4 keeps the order as it is.
std::vector<int> ShapeLibrary_sort_order (const std::vector<ShapeLibrarySortKey>& keys, int mode);

/// The sort mode stored in "SORT.txt" of the Preferences folder: the integer at the start of its
/// text (leading white space skipped), 0 when the file is missing, not a file or holds no number.
int ShapeLibrary_read_sort_mode();

/// Writes `mode` into "SORT.txt" through a hidden sibling and a rename; true when written.
bool ShapeLibrary_write_sort_mode (int mode);

/// Moves a morph entry's whole set to the trash when the path up to its first ".xml" (any case)
/// ends in "_0": the "_0" file, the files of the same name with "_1" to "_9" and the rating file
/// of each, all or none. A link moves as itself, never its target. True when the set moved (the
/// library then reloads); false leaves every file where it was.
bool ShapeLibrary_trash_entry (const juce::String& previewPath);

/// The base name of a saved morph set in `folder` (with its separator): "Curve " + the local time
/// as `juce::Time::toString (true, true)` gives it, colons made underscores, then " 2", " 3"...
/// when a set of that name exists already, then "_".
juce::String ShapeLibrary_set_base_name (const juce::String& folder, juce::Time now);

/// Saves every shape of `sg` as the set `base` + k + ".xml"; true when every file was written.
bool ShapeLibrary_save_set (SG& sg, const juce::String& base);
