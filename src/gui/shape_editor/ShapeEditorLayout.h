#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The geometry of the shape editor's library, apart from its components: the library's fixed
// children, its thumbnail grid and the decoding of its command ids.

/// The library's fixed children and the top of its lower area.
struct ShapeLibraryLayout
{
    float upper_top = 0.015f, morph_top = 0.045f, library_width = 0.85f;
    juce::Rectangle<int> close, strip, sort_selector, page_left, page_right;
};
ShapeLibraryLayout ShapeLibrary_layout (int w, int h, int factory_count);

/// One laid-out thumbnail list of the library.
struct ShapeLibraryGrid
{
    int per_page = 1, last_page = 0, page = 0;
    std::vector<juce::Rectangle<int>> bounds; ///< one per thumbnail
    std::vector<bool> shown;                  ///< one per thumbnail
};
/// The 13-column grid of `count` thumbnails from `top` (a fraction of h); a paged list keeps
/// `page` when it is within the pages, else starts again at 0.
ShapeLibraryGrid ShapeLibrary_grid (int w, int h, float library_width, float top, int count, bool paged, int page);

/// What a library thumbnail's command id names: the list (0 upper, 1 morph), the gesture (0
/// pressed, 1 dropped on a strip thumbnail, 2 double-clicked or dropped beside) and the position.
struct ShapeLibraryId
{
    bool valid = false;
    int list = 0, gesture = 0, position = 0;
};
ShapeLibraryId ShapeLibrary_decode_id (int id);
