/*
 * Keeps the listing of one kind folder and a sorted view of its morph entries, which refer to the
 * files by index. Loading replaces both, so an entry's indices hold only until the next load,
 * while sorting moves the entries and leaves the files in place. The sort mode is read once at
 * construction and outlives reloads.
 */
#include "gui/shape_editor/ShapeLibraryModel.h"

#include "modulation/SG.h"

ShapeLibraryModel::ShapeLibraryModel() : mode (ShapeLibrary_read_sort_mode()) {}

void ShapeLibraryModel::load (int kind)
{
    kind_loaded = kind;
    listing = ShapeLibrary_read_folder (ShapeLibrary_kind_folder (kind));
    sorted.clear();
    for (auto& e : ShapeLibrary_group (listing.files))
    {
        const auto& first = listing.files[(size_t) e.members.front()];
        // The braces evaluate left to right and `first` refers into the listing, so nothing here
        // reads the members after they are moved out.
        sorted.push_back ({ first.name, first.path, ShapeLibrary_read_rating (first.path), std::move (e.members) });
    }
    sort_entries();
}

void ShapeLibraryModel::sort_entries()
{
    std::vector<ShapeLibrarySortKey> keys;
    keys.reserve (sorted.size());
    for (const auto& e : sorted)
        keys.push_back ({ e.path, e.rating, std::max (1, (int) e.members.size()) });
    const auto order = ShapeLibrary_sort_order (keys, mode);
    std::vector<ShapeLibraryModelEntry> next;
    next.reserve (sorted.size());
    // The order holds each index once, so no entry is moved from twice.
    for (int i : order)
        next.push_back (std::move (sorted[(size_t) i]));
    sorted = std::move (next);
}

bool ShapeLibraryModel::choose_sort_mode (int m)
{
    if (m == mode)
        return false;
    mode = m;
    // A failed write leaves the old file; the new mode still holds while the library lives.
    ShapeLibrary_write_sort_mode (m);
    sort_entries();
    return true;
}

bool ShapeLibraryModel::trash_entry (int n)
{
    if (n < 0 || n >= (int) sorted.size())
        return false;
    if (! ShapeLibrary_trash_entry (sorted[(size_t) n].path))
        return false;
    // The listing still names the trashed files until it is read again; entry numbers from before
    // the reload no longer apply.
    load (kind_loaded);
    return true;
}

std::unique_ptr<SG> ShapeLibraryModel::entry_generator (int n) const
{
    if (n < 0 || n >= (int) sorted.size())
        return nullptr;
    auto sg = std::make_unique<SG>();
    sg->clear_SG_LFO_SHAPE();
    // Members past kMaxShapes are left out. The morph is updated once, after the last shape is in.
    for (int m : sorted[(size_t) n].members)
        if ((int) sg->SG_LFO_SHAPE.size() < SG::kMaxShapes)
            sg->SG_LFO_SHAPE.push_back (new KALB_SHAPE_Store (listing.files[(size_t) m].shape.get()));
    sg->Update_Morph();
    return sg;
}

juce::String ShapeLibraryModel::page_text (int page, int last_page) const
{
    juce::String text = juce::String (page + 1) + "/" + juce::String (last_page + 1);
    if (listing.unreadable > 0)
        text << "   " << juce::String (listing.unreadable) << TRANS (" unreadable");
    return text;
}
