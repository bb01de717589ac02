/*
 * Turns a pixel size and item counts into the shape library's rectangles, and splits thumbnail
 * command ids into their parts. ShapeLibrary_layout gives library_width and the two tops as
 * fractions, the form in which ShapeLibrary_grid takes them to place thumbnails. Nothing is kept
 * between calls, so a new size or count needs a fresh result.
 */
#include "gui/shape_editor/ShapeEditorLayout.h"

#include <algorithm>
#include <cmath>

namespace shape_editor_layout
{
int nearest (double v)
{
    return juce::roundToInt (v);
}
} // namespace shape_editor_layout

ShapeLibraryLayout ShapeLibrary_layout (int w, int h, int factory_count)
{
    using shape_editor_layout::nearest;
    ShapeLibraryLayout out;
    if (w <= 0 || h <= 0)
        return out;
    const double W = w, H = h;
    out.upper_top = 0.015f;
    if (factory_count <= 0)
        out.morph_top = 0.045f;
    else
    {
        // A row holds 13 thumbnails, so 13 items take one row and 14 take two. With w = 1300, h =
        // 1000 and 14 items, a row is floor (100 * 207 / 300) = 69 pixels high and morph_top is
        // 0.095 + 138 / 1000 = 0.233.
        const int rows = (factory_count - 1) / 13 + 1;
        out.morph_top = (float) (0.045 + 0.05 + rows * std::floor (std::floor (W / 13.0) * 207.0 / 300.0) / H);
    }
    out.close = { w - nearest (0.045 * H), nearest (0.01 * H), nearest (0.0405 * H), nearest (0.0405 * H) };
    const double s = nearest (0.82 * H) / 10.0 * 1.5;
    // The strip's frame grows 0.12 s on every side with a line of 0.06 s: the strip keeps 0.16 s
    // from the right edge, so the whole frame stays inside the library.
    const double margin = 0.16 * s;
    out.library_width = (float) ((W - s - margin) / W);
    out.strip = { nearest (out.library_width * W), nearest (0.09 * H), nearest (s), (int) (s * 10.0 / 1.48) };
    out.sort_selector = { nearest (0.197 * W), nearest (out.morph_top * H), nearest (0.136 * W), nearest (0.0435 * H) };
    const int arrow_y = nearest ((out.morph_top + 0.005) * H), side = nearest (0.03 * H);
    out.page_left = { nearest (0.0995 * W), arrow_y, side, side };
    out.page_right = { nearest (0.11415 * W), arrow_y, side, side };
    return out;
}

ShapeLibraryGrid ShapeLibrary_grid (int w, int h, float library_width, float top, int count, bool paged, int page)
{
    ShapeLibraryGrid out;
    if (w <= 0 || h <= 0 || count <= 0)
        return out;
    const int c = (int) std::floor (std::floor (w * ((double) library_width - 0.046)) / 13.0);
    const int th = (int) std::floor (2.0 * c / 3.0);
    const int pitch = (int) std::floor (c * 207.0 / 300.0);
    const int y0 = (int) (h * ((double) top + 0.03 + 0.02));
    int first = 0;
    if (paged)
    {
        // The last index that fits gives a page of whole rows, or the full list if shorter. With
        // 30 items and room for two rows, per_page is 26 and last_page 29 / 26 = 1; page 2 would
        // fall back to 0.
        int largest = -1;
        for (int i = 0; i < count; ++i)
            if ((i / 13) * pitch + y0 + th < h)
                largest = i;
        out.per_page = largest >= 0 ? largest + 1 : 1;
        if (out.per_page < count)
        {
            out.last_page = (count - 1) / out.per_page;
            out.page = page > out.last_page || page < 0 ? 0 : page;
        }
        first = out.page * out.per_page;
    }
    // Thumbnails on other pages or below the bottom edge keep this placeholder at the origin, so
    // test shown before using bounds.
    out.bounds.assign ((size_t) count, { 0, 0, c, th });
    out.shown.assign ((size_t) count, false);
    for (int i = 0; first + i < count; ++i)
    {
        const int y = y0 + (i / 13) * pitch;
        if (y + th < h)
        {
            out.bounds[(size_t) (first + i)] = { (i % 13) * c, y, c, th };
            out.shown[(size_t) (first + i)] = true;
        }
    }
    return out;
}

ShapeLibraryId ShapeLibrary_decode_id (int id)
{
    ShapeLibraryId out;
    // The six id ranges do not overlap: 50007 matches b = 5 and gives list 1, gesture 1, position
    // 7.
    for (int b = 1; b <= 6; ++b)
    {
        const int n = id - b * 10000;
        if (n >= 0 && n <= 9999)
        {
            out.valid = true;
            out.list = b <= 3 ? 0 : 1;
            out.gesture = (b - 1) % 3;
            out.position = n;
            return out;
        }
    }
    return out;
}
