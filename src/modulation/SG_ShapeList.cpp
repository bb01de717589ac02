/*
 * Maps shape indices to MORPH positions and back, reorders a node's shapes and builds the start
 * and end shapes of presets. The selection is not kept as an index here: it is worked out from the
 * port value and the current number of shapes, so changing that number can change which shape a
 * position names. An order is a plain index list that must pass the permutation test before the
 * shape pointers are rearranged. The preset makers allocate new shapes and touch no node.
 */
#include "modulation/SG_ShapeList.h"

#include "modulation/FactoryShapes.h"
#include "modulation/SG.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

float SG_position_of_shape (int k, int n)
{
    if (n <= 0)
        return 0.0f;
    // Tested before k <= 0 so that a single shape (k = 0, n = 1) gives 1, and so that the division
    // below is never reached with n - 1 equal to 0.
    if (k >= n - 1)
        return 1.0f;
    if (k <= 0)
        return 0.0f;
    return (float) k / (float) (n - 1);
}

int SG_shape_from_position (float p, int n)
{
    if (n <= 1)
        return 0;
    if (p >= 1.0f)
        return n - 1;
    if (! (p > 0.0f)) // also a NaN position
        return 0;
    // Half a step added before the floor rounds to the nearest shape. With n = 5, p = 0.3 gives
    // (0.3 + 0.125) * 4 = 1.7, so shape 1, and p = 0.4 gives 2.1, so shape 2.
    const int index = (int) std::floor ((p + 0.5f / (float) (n - 1)) * (float) (n - 1));
    return std::min (n - 1, std::max (0, index));
}

int SG_get_selected_shape (const SG* sg)
{
    if (sg == nullptr)
        return 0;
    // An empty shape list also gives 0, so the result is an index only when the list holds
    // something.
    return SG_shape_from_position (sg->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH], (int) sg->SG_LFO_SHAPE.size());
}

bool SG_is_shape_permutation (const int* order, int count, int n)
{
    if (count != n || count < 0)
        return false;
    // An empty order fits an empty list even when the pointer is null, hence this comes before the
    // null test.
    if (count == 0)
        return true;
    if (order == nullptr)
        return false;
    std::vector<bool> seen ((size_t) n, false);
    for (int j = 0; j < count; ++j)
    {
        const int s = order[j];
        // The range test must come first, as it guards the index into seen. With count equal to n,
        // no value out of range and none repeated, every value must occur, so no final pass is
        // needed.
        if (s < 0 || s >= n || seen[(size_t) s])
            return false;
        seen[(size_t) s] = true;
    }
    return true;
}

std::vector<int> SG_order_moving_last_to (int k, int n)
{
    std::vector<int> order;
    if (n <= 0)
        return order;
    // A position outside the list is pulled to its nearest end. For n = 4 and k = 1 the result is
    // 0, 3, 1, 2.
    k = std::min (n - 1, std::max (0, k));
    order.reserve ((size_t) n);
    for (int j = 0; j < k; ++j)
        order.push_back (j);
    order.push_back (n - 1);
    for (int j = k; j < n - 1; ++j)
        order.push_back (j);
    return order;
}

bool SG_apply_shape_order (SG* sg, const int* order, int count)
{
    if (sg == nullptr)
        return false;
    auto& shapes = sg->SG_LFO_SHAPE;
    if (! SG_is_shape_permutation (order, count, (int) shapes.size()))
        return false;
    // Filled separately because writing into shapes directly would overwrite pointers still to be
    // read. After the swap the old vector holds the same raw pointers, and its destruction deletes
    // no shape.
    std::vector<KALB_SHAPE_Store*> reordered ((size_t) count, nullptr);
    for (int j = 0; j < count; ++j)
        reordered[(size_t) j] = shapes[(size_t) order[j]];
    shapes.swap (reordered);
    sg->invalidate_fast_process();
    return true;
}

// Takes x, y pairs: m points give m - 1 segments, fewer than two points give a shape without
// segments, and an odd last number is ignored. The caller owns the result.
KALB_SHAPE_Store* SG_make_straight_shape (std::initializer_list<float> xy)
{
    auto* shape = new KALB_SHAPE_Store();
    const float* p = xy.begin();
    const int points = (int) xy.size() / 2;
    for (int i = 0; i + 1 < points; ++i)
        shape->push_segment (new KALB_SHAPE_SEGMENT_Store (p[2 * i], p[2 * i + 1], 0.5f, 0.5f, p[2 * i + 2],
                                                           p[2 * i + 3]));
    return shape;
}

namespace
{
KALB_SHAPE_Store* factory (int kind, bool flatten, bool flat_at_half)
{
    auto* shape = new KALB_SHAPE_Store();
    _fill_factory_shape (shape, kind, flatten, flat_at_half);
    return shape;
}

// Low for the first half, then high: (0,0)-(0.5,0), a jump up, (0.5,1)-(1,1), a jump down at 1.
KALB_SHAPE_Store* square() { return SG_make_straight_shape ({ 0, 0, 0.5f, 0, 0.5f, 1, 1, 1, 1, 0 }); }
} // namespace

bool SG_make_start_end_preset (int preset, KALB_SHAPE_Store** start, KALB_SHAPE_Store** end)
{
    if (start == nullptr || end == nullptr)
        return false;
    switch (preset)
    {
        case 0: // "Unipolar 0 to 1"
            *start = SG_make_straight_shape ({ 0, 0, 1, 0 });
            *end = SG_make_straight_shape ({ 0, 1, 1, 1 });
            return true;
        case 1: // "Unipolar 0 to Sine"
            *start = factory (2, true, false);
            *end = factory (2, false, false);
            return true;
        // The flat start is split at 0.5 too, so it has the same two segments as the triangle.
        case 2: // "Unipolar 0 to Triangle"
            *start = SG_make_straight_shape ({ 0, 0, 0.5f, 0, 1, 0 });
            *end = SG_make_straight_shape ({ 0, 0, 0.5f, 1, 1, 0 });
            return true;
        case 3: // "Unipolar 0 to Square"
            *start = factory (0, true, false);
            *end = square();
            return true;
        case 4: // "Bipolar Center to Sine"
            *start = factory (2, true, true);
            *end = factory (2, false, false);
            return true;
        case 5: // "Bipolar Center to Triangle"
            *start = SG_make_straight_shape ({ 0, 0.5f, 0.5f, 0.5f, 1, 0.5f });
            *end = SG_make_straight_shape ({ 0, 0, 0.5f, 1, 1, 0 });
            return true;
        case 6: // "Bipolar Center to Square"
            *start = factory (0, true, true);
            *end = square();
            return true;
        default:
            return false;
    }
}

bool SG_make_groove_preset (int preset, KALB_SHAPE_Store** start, KALB_SHAPE_Store** end)
{
    if (start == nullptr || end == nullptr)
        return false;
    switch (preset)
    {
        case 0: // "Basic Groove"
        case 1: // "Inverted Groove"
        {
            *start = SG_make_straight_shape ({ 0, 0, 1, 1 });
            *end = new KALB_SHAPE_Store();
            // Preset 0 bends at (0.8, 0.2), below the diagonal, and preset 1 at (0.2, 0.8), above
            // it.
            const float xc = preset == 0 ? 0.8f : 0.2f;
            (*end)->push_segment (new KALB_SHAPE_SEGMENT_Store (0, 0, xc, 1.0f - xc, 1, 1));
            return true;
        }
        case 2: // "Basic Reverse"
            *start = SG_make_straight_shape ({ 0, 0, 1, 1 });
            *end = SG_make_straight_shape ({ 0, 1, 1, 0 });
            return true;
        case 3: // "Basic Forward/Reverse"
            *start = SG_make_straight_shape ({ 0, 1, 0.5f, 0, 1, 1 });
            *end = SG_make_straight_shape ({ 0, 0, 0.5f, 1, 1, 0 });
            return true;
        default:
            return false;
    }
}
