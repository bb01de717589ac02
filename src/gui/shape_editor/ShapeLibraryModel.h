#pragma once

#include "gui/shape_editor/ShapeLibraryFiles.h"

#include <memory>
#include <vector>

class SG;

/// One morph entry as the library shows it, in sorted order.
struct ShapeLibraryModelEntry
{
    juce::String name;         ///< the "_0" file's name without ".xml"
    juce::String path;         ///< the "_0" file's full path (the preview path)
    int rating = 0;            ///< from the rating file beside it
    std::vector<int> members;  ///< indices into files(), "_0" first
};

/// What the shape library browser shows of its kind folder, without its components: the files
/// that read as shapes, the morph entries sorted by the stored sort mode, the count of files that
/// could not be read, the sort mode with "SORT.txt", and the trash move of an entry. The browser
/// builds its thumbnails from it after every load.
class ShapeLibraryModel
{
public:
    /// Reads the sort mode from "SORT.txt" (used unchanged; the selector shows it clamped).
    ShapeLibraryModel();

    /// Reads the kind folder of `kind` again, groups and sorts.
    void load (int kind);

    const std::vector<ShapeLibraryFile>& files() const { return listing.files; }
    const std::vector<ShapeLibraryModelEntry>& entries() const { return sorted; }
    /// Files read as shapes (the browser's single-shape count).
    int single_count() const { return (int) listing.files.size(); }
    /// "*.xml" entries of the folder that did not read as shapes.
    int unreadable_count() const { return listing.unreadable; }
    int sort_mode() const { return mode; }

    /// The sort selector chose `m` (5104): nothing when it is the mode already; else the mode is
    /// stored in "SORT.txt" and the entries re-sorted. Returns whether anything changed.
    bool choose_sort_mode (int m);

    /// Moves entry n's set of shape files with their ratings to the trash (message 40000 + n in
    /// trash mode) and reloads when it moved. Returns whether it moved.
    bool trash_entry (int n);

    /// A new shape generator holding copies of entry n's shapes in entry order (the payload of
    /// 1035), or null for a position outside the entries.
    std::unique_ptr<SG> entry_generator (int n) const;

    /// The page row's text: page and last page counted from 1 ("1/3"), then, after a gap,
    /// "n unreadable" when files of the folder could not be read.
    juce::String page_text (int page, int last_page) const;

private:
    void sort_entries();

    ShapeLibraryListing listing;
    std::vector<ShapeLibraryModelEntry> sorted;
    int mode = 0;
    int kind_loaded = -1;
};
