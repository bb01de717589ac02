/*
 * Lines up the segment boundaries of an SG's shapes so that they can be morphed segment by
 * segment. It first measures the narrowest segment and tests whether all shapes are flat steps on
 * multiples of that width. If so, each shape is replaced by a new one sampled on the common grid;
 * otherwise, unless only the morph is wanted, the shapes are cut in place at collected boundary
 * positions. Either way the morph is refreshed last, once the shapes are final.
 */
#include "modulation/ShapeChopOptimize.h"

#include "modulation/SG.h"
#include "modulation/fast_Bezier.h"

#include <algorithm>
#include <cmath>

namespace
{
// Widths at or below this count as vertical segments.
constexpr float kMinWidth = 0.0001f;
// Largest rise of a segment that still counts as a flat step.
constexpr float kFlatRise = 0.005f;
// A step may span up to this many cells of the common grid.
constexpr int kMaxCellsPerStep = 8;

float smallest_width (const std::vector<KALB_SHAPE_Store*>& shapes)
{
    // The full width is the starting point, so shapes holding only vertical segments give 1.
    float w = 1.0f;
    for (const auto* shape : shapes)
        for (const auto* s : shape->segments)
        {
            const float width = std::fabs (s->x1 - s->x2);
            if (width > kMinWidth)
                w = std::min (w, width);
        }
    return w;
}

bool are_step_patterns (const std::vector<KALB_SHAPE_Store*>& shapes, float w)
{
    for (const auto* shape : shapes)
        for (const auto* s : shape->segments)
        {
            const float width = std::fabs (s->x1 - s->x2);
            if (width <= kMinWidth)
                continue;
            if (std::fabs (s->y1 - s->y2) > kFlatRise)
                return false;
            bool onGrid = false;
            // With w = 0.25, widths of 0.25, 0.5 and 0.75 pass, while 0.375 matches no multiple
            // and rejects the whole set.
            for (int m = 1; m <= kMaxCellsPerStep && ! onGrid; ++m)
                onGrid = std::fabs (width - static_cast<float> (m) * w) <= kMinWidth;
            if (! onGrid)
                return false;
        }
    return true;
}

// Builds n flat cells joined by n - 1 vertical jumps. The caller owns the result and must keep the
// old shape alive until this returns, since it is sampled throughout.
KALB_SHAPE_Store* rebuild_as_steps (KALB_SHAPE_Store* old, int n, fast_Bezier* table)
{
    auto* fresh = new KALB_SHAPE_Store();
    fresh->linked = old->linked;
    fresh->start = old->start;
    fresh->speed = old->speed;
    fresh->changed = old->changed;
    const float c = 1.0f / static_cast<float> (n);
    fresh->segments.reserve (static_cast<size_t> (2 * n));
    for (int h = 0; h < n; ++h)
    {
        const float a = static_cast<float> (h) * c, b = static_cast<float> (h + 1) * c;
        // Sampling mid-cell keeps clear of the jumps at the cell edges: with n = 4, cell 1 spans
        // 0.25 to 0.5 and is read at 0.375.
        const float v = old->get_value_at_X_Position ((static_cast<float> (h) + 0.5f) * c, table);
        fresh->push_segment (new KALB_SHAPE_SEGMENT_Store (a, v, 0.5f, 0.5f, b, v));
        if (h + 1 < n)
        {
            const float next = old->get_value_at_X_Position ((static_cast<float> (h) + 1.5f) * c, table);
            fresh->push_segment (new KALB_SHAPE_SEGMENT_Store (b, v, 0.5f, 0.5f, b, next));
        }
    }
    return fresh;
}

void add_inner_starts (const KALB_SHAPE_Store* shape, std::vector<float>& positions)
{
    // The first segment is skipped because finish_positions supplies both outer edges.
    for (size_t i = 1; i < shape->segments.size(); ++i)
    {
        const float x = shape->segments[i]->x1;
        if (x > 0.0f && x < 1.0f)
            positions.push_back (x);
    }
}

void finish_positions (std::vector<float>& positions)
{
    positions.push_back (0.0f);
    positions.push_back (1.0f);
    // Sorting must come first, as std::unique drops only neighbouring duplicates.
    std::sort (positions.begin(), positions.end());
    positions.erase (std::unique (positions.begin(), positions.end()), positions.end());
}
} // namespace

bool ELG_CHOP_OPTIMIZE (SG* sg, bool together, bool morph_only, bool, fast_Bezier* table, ChopOptimizeHost* host)
{
    if (sg == nullptr || table == nullptr || sg->SG_LFO_SHAPE.size() < 2)
        return false;
    auto& shapes = sg->SG_LFO_SHAPE;
    const float w = smallest_width (shapes);

    if (are_step_patterns (shapes, w))
    {
        // Rounds to the nearest whole number of cells, so a w slightly off 0.0625 still gives 16.
        const int n = std::max (1, static_cast<int> (std::floor (1.0f / w + 0.5f)));
        for (auto*& shape : shapes)
        {
            KALB_SHAPE_Store* fresh = rebuild_as_steps (shape, n, table);
            delete shape;
            shape = fresh;
        }
    }
    else if (! morph_only)
    {
        // Two shapes are each other's only neighbours, so they share one list of positions even
        // without the flag.
        if (together || shapes.size() == 2)
        {
            std::vector<float> positions;
            for (const auto* shape : shapes)
                add_inner_starts (shape, positions);
            finish_positions (positions);
            for (auto* shape : shapes)
                shape->chop_on_grid_from_vector (positions, table);
        }
        else
        {
            // Shapes are cut from left to right: shape k - 1 is read after its own cut, shape k +
            // 1 before it.
            for (size_t k = 0; k < shapes.size(); ++k)
            {
                std::vector<float> positions;
                if (k > 0)
                    add_inner_starts (shapes[k - 1], positions);
                add_inner_starts (shapes[k], positions);
                if (k + 1 < shapes.size())
                    add_inner_starts (shapes[k + 1], positions);
                finish_positions (positions);
                shapes[k]->chop_on_grid_from_vector (positions, table);
            }
        }
    }

    sg->Update_Morph();
    sg->morph_dirty = true;
    if (host != nullptr)
    {
        host->Update_Morph_TRANSFORMED();
        host->GUI_Update_ALL_Editor (sg);
    }
    return true;
}
