#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The geometry of the shape editor's frame, properties panel and library, apart from their
// components: every bound the components set comes from here.

/// The frame's three children: the properties panel and the canvas in the edit view, the library
/// over the whole frame in the library view. All empty while the frame is smaller than 1 pixel.
struct ShapeEditorFrameLayout
{
    juce::Rectangle<int> props, canvas, library;
    int divider_x = 0;  ///< x of the one-pixel divider (edit view only)
    bool valid = false;
};
ShapeEditorFrameLayout ShapeEditorFrame_layout (int w, int h, float canvas_ratio);

/// The properties panel's measures for a w x h panel and a generator of n shapes.
struct ShapeEditorPanelLayout
{
    int hdr = 0, top = 0, controls_height = 0;
    float strip_width = 0.0f, left = 0.0f, controls_width = 0.0f;
    bool rows_laid_out = false;                      ///< V > 39 and X >= 10
    std::array<juce::Rectangle<int>, 31> buttons {}; ///< tool buttons 0..30 (10 and 20 hidden)
    juce::Rectangle<int> attack_knob, decay_knob, help, close, strip, value_label, kind_selector;
};
ShapeEditorPanelLayout ShapeEditorPanel_layout (int w, int h, int shapes);

/// The properties panel's header text: `SG_NAME` cut at its last "_", then at its first ":", in
/// upper case; or the shown value with two decimals when it is shown and not 0.
juce::String ShapeEditorPanel_header_text (const char* sg_name, bool show_value, float shown_value);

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
