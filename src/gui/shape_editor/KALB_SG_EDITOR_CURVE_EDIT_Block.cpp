/*
 * Turns a press on a block zone, and the pointer movement after it, into a moved, copied, repeated
 * or stretched block of the curve. A prepare method orders the selected range, builds the scratch
 * shapes, stores the range in block_op_start and block_op_end, sets block_op and fills
 * block_snap_x. block_drag_step depends on all of that: it derives one new edge position from the
 * press values, snaps and limits it, and assembles the shape and selection range from fresh copies
 * of the pieces. Shapes are cut at the borders of a range before that range is copied out or
 * filled.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_CURVE_EDIT.h"

#include <algorithm>
#include <cmath>

// Block operations: the press builds four scratch shapes from the shape as it was (the block,
// the cut base, the untouched copy with the repeat already tiled into it, and the base with the
// block replaced by level 0); every drag step rebuilds the shape from them for the new position,
// so that no error adds up from step to step.
namespace kalb_curve_block
{
float block_clamp01 (float v) { return std::min (1.0f, std::max (0.0f, v)); }

// The entry of the list nearest to v (the earliest on equal distances); 0.5 for an empty list.
float block_nearest (const std::vector<float>& list, float v)
{
    if (list.empty())
        return 0.5f;
    float best = list.front(), best_distance = std::fabs (best - v);
    for (float entry : list)
        if (std::fabs (entry - v) < best_distance)
            best = entry, best_distance = std::fabs (entry - v);
    return best;
}

// A range copy of source over from..to; null when it fails.
std::unique_ptr<KALB_SHAPE> block_range_copy (const KALB_SHAPE* source, float from, float to)
{
    // Accepting null lets copies be chained: a base that failed to build makes the piece derived
    // from it null as well.
    if (source == nullptr)
        return nullptr;
    bool ok = false;
    auto copy = std::make_unique<KALB_SHAPE> (source, from, to, ok);
    return ok ? std::move (copy) : nullptr;
}

// Replaces from..to of target by the pattern, then repairs.
void block_insert (KALB_SHAPE& target, const KALB_SHAPE* pattern, float from, float to)
{
    // A failed range copy arrives here as null and leaves the target as it was.
    if (pattern == nullptr)
        return;
    target.insert_shape_STEP_no_repare (pattern, from, to, false);
    target.Repare_in_case_lot_of_point_mess (false);
}

// One flat segment at level 0, the filling of an emptied block.
std::unique_ptr<KALB_SHAPE> block_flat_line()
{
    auto flat = std::make_unique<KALB_SHAPE>();
    flat->push_segment (new KALB_SHAPE_SEGMENT (0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f));
    return flat;
}

// Room left for tiling a repeat before the segment limit.
bool block_has_room (const KALB_SHAPE& target, const KALB_SHAPE& added)
{
    // By this count at least 4 segments stay free after the insertion; each tiling pass makes four
    // cuts before it asks.
    return target.count() + added.count() + 4 <= kalb_shape::kMaxSegments;
}
} // namespace kalb_curve_block

// Emptying the slots also turns block_drag_step off, since it returns as soon as one piece is
// null. block_op keeps its value.
void KALB_SG_EDITOR_CURVE_EDIT::delete_block_pieces()
{
    for (auto& piece : block_pieces)
        piece.reset();
}

// The undo copy is pushed before the pieces are built, so it exists even when the result is false.
// The result is all or nothing: one failed piece deletes the others, and block_op keeps its old
// value.
bool KALB_SG_EDITOR_CURVE_EDIT::prepare_block_move_copy (int zone)
{
    using namespace kalb_curve_block;
    // The selection may have been dragged from right to left, so its ends are put in order first.
    const float lo = std::min (sel_start, sel_end), hi = std::max (sel_start, sel_end);
    delete_block_pieces();
    begin_gesture();

    block_pieces[1] = block_range_copy (&shape, 0.0f, 1.0f);
    // Only a move needs the cuts in this base, because its emptied base is copied from it below
    // and the flat line has to fit exactly between lo and hi.
    if (block_pieces[1] != nullptr && zone == 2)
    {
        block_pieces[1]->Chop_Segment (lo, bezier);
        block_pieces[1]->Chop_Segment (hi, bezier);
    }
    block_pieces[2] = block_range_copy (&shape, 0.0f, 1.0f);
    auto cut = block_range_copy (&shape, 0.0f, 1.0f);
    if (cut != nullptr)
    {
        cut->Chop_Segment (lo, bezier);
        cut->Chop_Segment (hi, bezier);
        block_pieces[0] = block_range_copy (cut.get(), lo, hi);
    }
    // Only a move draws from the emptied base. A copy needs it merely to exist, because a drag
    // step stops when any piece is missing.
    block_pieces[3] = block_range_copy (block_pieces[1].get(), 0.0f, 1.0f);
    if (block_pieces[3] != nullptr)
    {
        const auto flat = block_flat_line();
        block_insert (*block_pieces[3], flat.get(), lo, hi);
    }
    if (block_pieces[0] != nullptr && cut != nullptr && block_pieces[1] != nullptr && block_pieces[2] != nullptr
        && block_pieces[3] != nullptr)
    {
        block_op = zone;
        block_op_start = lo;
        block_op_end = hi;
        Generate_Move_All_Block_Grid();
        return true;
    }
    delete_block_pieces();
    return false;
}

// Builds the pieces for a dragged block edge. For a repeat, the tiling is computed once here up to
// the end of the curve, and the drag steps later reveal as much of it as the pointer asks for.
bool KALB_SG_EDITOR_CURVE_EDIT::prepare_block_corner (int zone)
{
    using namespace kalb_curve_block;
    const float lo = std::min (sel_start, sel_end), hi = std::max (sel_start, sel_end);
    const float w = hi - lo;
    delete_block_pieces();
    if (! (w > 0.0f))
        return false;

    block_pieces[1] = block_range_copy (&shape, 0.0f, 1.0f);
    block_pieces[2] = block_range_copy (&shape, 0.0f, 1.0f);
    if (block_pieces[2] != nullptr)
    {
        auto& tiled = *block_pieces[2];
        if (zone == 9)
        {
            // Tiles to the right, shortening the last tile. With a block 0.2..0.5 the first pass
            // fills 0.5..0.8 from the whole block, the second fills 0.8..1.0 from 0.2..0.4.
            for (float u = hi; u < 1.0f;)
            {
                const float t = std::min (1.0f, u + w);
                // Ends the loop when w is so small that adding it no longer changes u in float
                // precision.
                if (! (t > u))
                    break;
                tiled.Chop_Segment (lo, bezier);
                tiled.Chop_Segment (lo + (t - u), bezier);
                tiled.Chop_Segment (u, bezier);
                tiled.Chop_Segment (t, bezier);
                // The source can be read from the shape being tiled, because the tiles go beyond
                // hi and leave the block itself alone.
                auto part = block_range_copy (&tiled, lo, lo + (t - u));
                if (part != nullptr)
                {
                    // Without room the tiling stops here, and the curve beyond u keeps its own
                    // course.
                    if (! block_has_room (tiled, *part))
                        break;
                    block_insert (tiled, part.get(), u, t);
                }
                // Advancing even after a failed copy skips that tile instead of trying it forever.
                u = t;
            }
        }
        else if (zone == 6)
        {
            for (float u = lo; u > 0.0f;)
            {
                const float t = std::max (0.0f, u - w);
                if (! (u > t))
                    break;
                float source = lo;
                // The last tile on the left is cut off at 0, so it must show the tail of the
                // block, not its head. With a block 0.5..0.8, the strip 0..0.2 gets source 0.5 +
                // (0.3 - 0.2) = 0.6 and so takes 0.6..0.8.
                if (u - w < 0.0f)
                {
                    source = lo + (w - (u - t));
                    // For an extremely thin remaining strip, rounding can bring source up to hi;
                    // stepping back keeps it inside the curve before the cut.
                    if (source >= hi)
                        source = hi - 0.01f;
                }
                tiled.Chop_Segment (source, bezier);
                tiled.Chop_Segment (source + (u - t), bezier);
                tiled.Chop_Segment (t, bezier);
                tiled.Chop_Segment (u, bezier);
                auto part = block_range_copy (&tiled, source, source + (u - t));
                if (part != nullptr)
                {
                    if (! block_has_room (tiled, *part))
                        break;
                    block_insert (tiled, part.get(), t, u);
                }
                u = t;
            }
        }
    }
    auto cut = block_range_copy (&shape, 0.0f, 1.0f);
    if (cut != nullptr)
    {
        cut->Chop_Segment (lo, bezier);
        cut->Chop_Segment (hi, bezier);
        block_pieces[0] = block_range_copy (cut.get(), lo, hi);
    }
    block_pieces[3] = block_range_copy (block_pieces[1].get(), 0.0f, 1.0f);
    if (block_pieces[3] != nullptr)
    {
        // Here block_pieces[1] stays uncut, so the borders are cut in this copy before the flat
        // line goes in.
        block_pieces[3]->Chop_Segment (lo, bezier);
        block_pieces[3]->Chop_Segment (hi, bezier);
        const auto flat = block_flat_line();
        block_insert (*block_pieces[3], flat.get(), lo, hi);
    }
    if (block_pieces[0] != nullptr && block_pieces[1] != nullptr && block_pieces[2] != nullptr
        && block_pieces[3] != nullptr)
    {
        block_op = zone;
        block_op_start = lo;
        block_op_end = hi;
        // The repeat trail is measured from the edge the repeats grow from: the right one for zone
        // 9, the left one for zone 6.
        block_op_anchor = zone == 9 ? hi : lo;
        Generate_Move_All_Block_Grid();
        return true;
    }
    delete_block_pieces();
    return false;
}

// Only dx, the Shift key and the state from the press steer the step. Since the position is
// computed from the press and not from the previous step, dragging back retraces the same
// positions.
void KALB_SG_EDITOR_CURVE_EDIT::block_drag_step (const juce::ModifierKeys& mods, float x, float y, float dx, float dy)
{
    using namespace kalb_curve_block;
    (void) x, (void) y, (void) dy;
    for (const auto& piece : block_pieces)
        if (piece == nullptr)
            return;
    if (! std::isfinite (dx) || ! (area_w > 0.0f))
        return;

    const float s0 = block_op_start, e0 = block_op_end, w = e0 - s0;
    const bool from_end = block_op == 9 || block_op == 10;
    // v is the new position of the dragged edge, or of the block's start for a move or copy. With
    // area_w 300, dx 60 and a right edge at 0.5 it becomes 60 / 300 + 0.5 = 0.7.
    float v = dx / area_w + (from_end ? e0 : s0);
    if (! std::isfinite (v))
        return;
    if (! mods.isShiftDown())
        v = block_nearest (block_snap_x, v);
    // The limits come after snapping, because a snap target can lie outside what the operation
    // allows: a moved block 0.3 wide that snaps to 0.75 is held at 0.7. Repeats cannot go inside
    // the block, and a stretch leaves it at least 0.01 wide.
    switch (block_op)
    {
        case 2: case 3: v = std::min (1.0f - w, std::max (0.0f, v)); break;
        case 6: v = std::min (s0, std::max (0.0f, v)); break;
        case 7: v = std::min (e0 - 0.01f, std::max (0.0f, v)); break;
        case 9: v = std::min (1.0f, std::max (e0, v)); break;
        case 10: v = std::min (1.0f, std::max (s0 + 0.01f, v)); break;
        default: return;
    }

    // Kept so that the range can be put back if the rebuilt shape turns out too large.
    const float previous_start = sel_start, previous_end = sel_end;
    auto* block = block_pieces[0].get();
    auto* cut_base = block_pieces[1].get();
    auto* untouched = block_pieces[2].get();
    auto* emptied = block_pieces[3].get();

    if (block_op == 2 || block_op == 3)
    {
        const float o = v;
        // While the pointer stays at the same snap target there is nothing to rebuild.
        if (o == sel_start)
            return;
        const float h = block_clamp01 (o + w);
        // A move starts from the emptied base, so the old place drops to level 0; a copy starts
        // from the base that still holds the block. Working on a copy keeps the piece intact for
        // the next step.
        auto c = block_range_copy (block_op == 2 ? emptied : cut_base, 0.0f, 1.0f);
        if (c != nullptr && o != s0)
        {
            c->Chop_Segment (o, bezier);
            c->Chop_Segment (h, bezier);
        }
        if (block_op == 2)
        {
            // Back at the start position the untouched copy goes in whole, because c has the level
            // 0 gap where the block belongs.
            if (o != s0)
            {
                block_insert (shape, c.get(), 0.0f, 1.0f);
                block_insert (shape, block, o, h);
            }
            else
                block_insert (shape, untouched, 0.0f, 1.0f);
        }
        else
        {
            block_insert (shape, c.get(), 0.0f, 1.0f);
            if (o != s0)
                block_insert (shape, block, o, h);
        }
        sel_start = o;
        sel_end = h;
    }
    else if (block_op == 6 || block_op == 9)
    {
        const float t = v;
        if (t != block_op_anchor)
        {
            if (w > 0.0f)
            {
                // Folds the stretch passed since the last step back into the block by whole
                // widths. With a block 0.2..0.5 and a move from 0.5 to 0.6, a becomes 0.2 and b
                // 0.3. The comparisons differ on purpose of the borders: a starting at 0.5 wraps
                // to 0.2, while b ending at 0.8 stops at 0.5.
                float a = block_op_anchor, b = t;
                if (block_op == 6)
                {
                    while (a <= s0)
                        a += w;
                    while (b < s0)
                        b += w;
                }
                else
                {
                    while (a >= e0)
                        a -= w;
                    while (b > e0)
                        b -= w;
                }
                // The index advances before the write, so trail_next names the newest entry; after
                // column 47 it wraps to 0 and overwrites the oldest.
                trail_next = (trail_next + 1) % kTrailColumns;
                trail_start[trail_next] = std::min (a, b);
                trail_end[trail_next] = std::max (a, b);
                trail_level[trail_next] = 1.0f;
            }
            block_op_anchor = t;
        }
        const bool grows = block_op == 6 ? t < s0 : t > e0;
        const float edge = block_op == 6 ? s0 : e0;
        auto c = block_range_copy (cut_base, 0.0f, 1.0f);
        if (c != nullptr && grows)
        {
            c->Chop_Segment (edge, bezier);
            c->Chop_Segment (t, bezier);
        }
        block_insert (shape, c.get(), 0.0f, 1.0f);
        if (grows)
        {
            // Takes only the strip between the block's edge and t from the tiling. With a block
            // 0.2..0.5 and t at 0.6, that is 0.5..0.6, and beyond it the base shows. Only t needs
            // a cut, as the edge was cut during tiling.
            if (auto tiled = block_range_copy (untouched, 0.0f, 1.0f))
            {
                tiled->Chop_Segment (t, bezier);
                const float from = std::min (t, edge), to = std::max (t, edge);
                if (auto part = block_range_copy (tiled.get(), from, to))
                    block_insert (shape, part.get(), from, to);
            }
        }
        sel_start = block_op == 6 ? t : block_clamp01 (s0);
        sel_end = block_op == 6 ? block_clamp01 (e0) : t;
    }
    else if (block_op == 7)
    {
        const float t = v, e = block_clamp01 (e0);
        // Pulling the left edge inward uncovers a strip that must be at level 0: with a block
        // 0.2..0.5 and t at 0.3, 0.2..0.3 is empty and the whole block goes into 0.3..0.5. Pulled
        // outward, the block covers the base, so no gap is needed.
        auto c = block_range_copy (t > s0 ? emptied : cut_base, 0.0f, 1.0f);
        if (t != s0)
        {
            if (c != nullptr)
            {
                c->Chop_Segment (t, bezier);
                c->Chop_Segment (e, bezier);
            }
            block_insert (shape, c.get(), 0.0f, 1.0f);
            block_insert (shape, block, t, e);
        }
        else
            block_insert (shape, c.get(), 0.0f, 1.0f);
        sel_start = t;
        sel_end = e;
    }
    else if (block_op == 10)
    {
        const float t = v, s = block_clamp01 (s0);
        if (t != e0)
        {
            // The right edge mirrors this: moving inward leaves t..e0 at level 0, moving outward
            // lays the block over the base.
            auto c = block_range_copy (t < e0 ? emptied : cut_base, 0.0f, 1.0f);
            if (c != nullptr)
            {
                c->Chop_Segment (s, bezier);
                c->Chop_Segment (t, bezier);
            }
            block_insert (shape, c.get(), 0.0f, 1.0f);
            block_insert (shape, block, s, t);
        }
        sel_start = s;
        sel_end = t;
    }

    // A step past the segment limit is refused: the caller restores the previous step's shape.
    if (shape.count() > kalb_shape::kMaxSegments)
    {
        // Only the range is put back here; GL_mouseDrag calls keep_step_within_limit right after
        // this step for the shape.
        sel_start = previous_start;
        sel_end = previous_end;
    }
}

// Collects the positions an edge or block start may snap to: curve points, grid lines and
// multiples of the block's width. It reads the current shape and selection, so the prepare methods
// call it before the first step changes them.
void KALB_SG_EDITOR_CURVE_EDIT::Generate_Move_All_Block_Grid()
{
    const float w = sel_end - sel_start;
    block_snap_x.clear();
    for (size_t i = 1; i < shape.segments.size(); ++i)
    {
        const float x1 = shape.segments[i]->x1;
        block_snap_x.push_back (x1);
        // The start position that puts the block's end on this point: for a point at 0.8 and a
        // width of 0.3 it is 0.5.
        const float back = std::min (1.0f, std::max (0.0f, x1 - w));
        if (back > 0.0f && back < 1.0f)
            block_snap_x.push_back (back);
    }
    const float step = 1.0f / (float) grid_x;
    // p is how far the block starts past a grid line. With 16 columns and a start of 0.2 it is 0.2
    // - 3 * 0.0625 = 0.0125; the grid shifted by p lets the block move by whole columns and keep
    // that offset.
    float p = sel_start - std::floor (sel_start / step) * step;
    p = std::min (step, std::max (0.0f, p));
    // A block practically on the grid gets no shifted lines, which would lie almost on top of the
    // plain ones and survive the exact comparison below.
    if (p < 0.0001f || ! std::isfinite (p))
        p = 0.0f;
    for (int k = 0; k <= grid_x; ++k)
    {
        block_snap_x.push_back ((float) k * step);
        const float shifted = (float) k * step + p;
        if (p > 0.0f && shifted > 0.0f && shifted < 1.0f)
            block_snap_x.push_back (shifted);
    }
    if (w > 0.0f)
    {
        // The block's own repetitions; a block narrower than the limit adds at most that many.
        int n = 0;
        // With a start of 0.5 and a width of 0.25 this adds 0.25, and the loop to the right adds
        // 0.75; 0 and 1 already come from the grid.
        for (float v = sel_start - w; v > 0.0f && n < kalb_shape::kMaxSegments; v -= w, ++n)
            block_snap_x.push_back (v);
        n = 0;
        for (float v = sel_start + w; v < 1.0f && n < kalb_shape::kMaxSegments; v += w, ++n)
            block_snap_x.push_back (v);
    }
    // Sorting must come first, since std::unique drops only neighbouring duplicates. It also means
    // that block_nearest picks the lower of two equally distant targets.
    std::sort (block_snap_x.begin(), block_snap_x.end());
    block_snap_x.erase (std::unique (block_snap_x.begin(), block_snap_x.end()), block_snap_x.end());
}
