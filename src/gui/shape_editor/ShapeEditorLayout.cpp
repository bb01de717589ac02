#include "gui/shape_editor/ShapeEditorLayout.h"

#include <algorithm>
#include <cmath>

namespace shape_editor_layout
{
int nearest (double v)
{
    return juce::roundToInt (v);
}

/// One cell of the panel's rows: button (>= 0) or knob (-1 attack, -2 decay) over columns f1..f2.
struct Cell
{
    int row;
    int item;
    float f1, f2;
};

constexpr Cell kPanelCells[] = {
    { 1, 29, 0.0f, 0.375f }, { 1, 6, 0.375f, 0.625f }, { 1, 30, 0.625f, 1.0f },
    { 2, 7, 0.0f, 0.375f },  { 2, 8, 0.375f, 0.625f }, { 2, 9, 0.625f, 1.0f },
    { 3, 3, 0.0f, 0.25f },   { 3, 0, 0.25f, 0.75f },   { 3, 1, 0.75f, 1.0f },
    { 4, 4, 0.0f, 0.25f },   { 4, 5, 0.25f, 0.75f },   { 4, 2, 0.75f, 1.0f },
    { 5, -1, 0.0f, 0.2f },   { 5, -2, 0.2f, 0.4f },
    { 6, 15, 0.0f, 0.25f },  { 6, 16, 0.25f, 0.5f },   { 6, 23, 0.5f, 0.75f },  { 6, 14, 0.75f, 1.0f },
    { 7, 17, 0.0f, 0.25f },  { 7, 18, 0.25f, 0.5f },   { 7, 24, 0.5f, 0.75f },  { 7, 13, 0.75f, 1.0f },
    { 8, 21, 0.0f, 0.25f },  { 8, 22, 0.25f, 0.5f },   { 8, 19, 0.5f, 0.75f },  { 8, 12, 0.75f, 1.0f },
    { 9, 25, 0.0f, 0.25f },  { 9, 26, 0.25f, 0.5f },   { 9, 20, 0.5f, 0.75f },  { 9, 11, 0.75f, 1.0f },
    { 10, 27, 0.0f, 0.5f },  { 10, 28, 0.5f, 1.0f },
};
} // namespace shape_editor_layout

ShapeEditorFrameLayout ShapeEditorFrame_layout (int w, int h, float canvas_ratio)
{
    using shape_editor_layout::nearest;
    ShapeEditorFrameLayout out;
    if (w < 1 || h < 1)
        return out;
    out.valid = true;
    out.props = { nearest (canvas_ratio * w + 2.0), 0, nearest ((1.0 - canvas_ratio) * w - 2.0), nearest (0.96 * h) };
    out.canvas = { 0, 0, nearest (canvas_ratio * w), h };
    out.library = { 0, 0, w, h };
    out.divider_x = nearest (w * (double) canvas_ratio);
    return out;
}

ShapeEditorPanelLayout ShapeEditorPanel_layout (int w, int h, int shapes)
{
    using shape_editor_layout::nearest;
    ShapeEditorPanelLayout out;
    if (w <= 0 || h <= 0)
        return out;
    out.hdr = 7 * h / 100;
    out.top = 15 * h / 100;
    out.controls_height = h - out.top;
    const int m = std::max (shapes, 10);
    out.strip_width = std::trunc ((float) (h - out.hdr) / (float) m * 1.5f);
    const float s = out.strip_width;
    out.left = 0.03f * ((float) w - s);
    out.controls_width = ((float) w - s) - 1.6f * out.left;
    const float V = (float) out.controls_height, X = out.controls_width, L = out.left;
    const float c = (float) out.top;

    out.rows_laid_out = out.controls_height > 39 && X >= 10.0f;
    if (out.rows_laid_out)
    {
        const float r = 0.1f * V, dx = 0.015f * r, dy = 1.2f * dx;
        for (const auto& cell : shape_editor_layout::kPanelCells)
        {
            const float x1 = L + cell.f1 * X, x2 = L + cell.f2 * X;
            const float y1 = c + (float) (cell.row - 1) / 10.0f * V;
            const juce::Rectangle<int> b (nearest (x1 + dx), nearest (y1 + dy), nearest (std::max (0.0f, x2 - x1 - 2.0f * dx)),
                                          nearest (std::max (0.0f, r - 2.0f * dy)));
            if (cell.item >= 0)
                out.buttons[(size_t) cell.item] = b;
            else
                (cell.item == -1 ? out.attack_knob : out.decay_knob) = b;
        }
    }
    const int help_top = nearest (c + 0.4f * V);
    out.help = { 0, help_top, nearest ((float) w - s), nearest (c + 0.5f * V) - help_top };
    out.close = { w - out.hdr + 4, 4, out.hdr - 9, out.hdr - 9 };
    out.strip = { nearest ((float) w - s), out.hdr, nearest (s), h - out.hdr };
    out.value_label = { nearest (0.01 * w), nearest (0.15 * h), nearest (0.4 * w), nearest (0.06 * h) };
    out.kind_selector = { 0, 0, nearest (0.233 * w), nearest (0.029 * h) };
    return out;
}

juce::String ShapeEditorPanel_header_text (const char* sg_name, bool show_value, float shown_value)
{
    if (show_value && shown_value != 0.0f)
        return juce::String (shown_value, 2);
    juce::String name = sg_name != nullptr ? juce::String::fromUTF8 (sg_name) : juce::String();
    if (name.containsChar ('_'))
        name = name.upToLastOccurrenceOf ("_", false, false);
    name = name.upToFirstOccurrenceOf (":", false, false);
    return name.toUpperCase();
}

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
