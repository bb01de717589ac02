#pragma once

#include <utility>
#include <vector>

class fast_Bezier;

// Clamps shared by every editing operation of the editor shape. A value that is not a finite
// number never enters a point: the old value stays; a bend that is not finite becomes straight.
namespace kalb_shape
{
// The most segments an editor shape may hold after a finished edit (a stored preset keeps no more).
constexpr int kMaxSegments = 1024;

// v clamped to 0..1; `previous` when v is not a finite number.
float clamp_point (float v, float previous);
// v clamped to 0..1; 0.5 when v is not a finite number.
float clamp_bend (float v);
// (v - from) / (to - from) clamped to 0..1; 0.5 when the box has no extent on that axis.
float bend_fraction (float v, float from, float to);
// True when v is a finite number.
bool is_finite (float v);
// The bend of a merged segment (ax, ay)-(bx, by), ax <= bx, passing near the removed point
// (px, py): fractions of the merged box, 0.5 across an axis without extent, the level itself
// across a flat box.
void merge_bend (float px, float py, float ax, float ay, float bx, float by, float& bend_x, float& bend_y);

// A selection rectangle in shape x and in y measured downwards from the top.
struct Rect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};
} // namespace kalb_shape

// The editor's form of a shape segment: the six geometry values in the order of the stored
// segment, the derived box values, then editing state.
struct KALB_SHAPE_SEGMENT
{
    float x1 = 0.0f, y1 = 0.0f;         // start point
    float bend_x = 0.5f, bend_y = 0.5f; // bend point as fractions of the segment's box
    float x2 = 1.0f, y2 = 1.0f;         // end point
    float width = 1.0f;                 // x2 - x1
    float height = 1.0f;                // y2 - y1
    float handle_weight = 100.0f;       // 0 when |height| < 0.005, else |width| * 0.5 / 0.005
    bool delete_mark = false;           // marked for removal by the editor's clean-up
    float glow_start = 0.0f;            // fading highlight of the start point
    float glow_end = 0.0f;              // fading highlight of the end point
    bool drag_start_point = false;      // the start point is being dragged
    bool drag_end_point = false;        // the end point is being dragged
    bool drag_bend = false;             // the bend handle is being dragged
    float drag_x1 = 0.0f, drag_y1 = 0.0f, drag_x2 = 0.0f, drag_y2 = 0.0f; // geometry at drag start
    float drag_bend_x = 0.0f, drag_bend_y = 0.0f;                       // bend at drag start
    float pixel_to_x = 1.0f, pixel_to_y = 1.0f;   // canvas pixel factors set when a drag starts
    float start_limits[4] = { 0.0f, 1.0f, 0.0f, 1.0f }; // x min, x max, y min, y max of the start point
    float end_limits[4] = { 0.0f, 1.0f, 0.0f, 1.0f };   // the same for the end point
    int end_link_index = -1;            // segment whose point moves with this end point, -1 none
    int start_link_index = -1;          // segment whose end point moves with this start point, -1 none
    bool selected_start = false, selected_bend = false, selected_end = false; // selection
    float fade_start = 0.0f, fade_bend = 0.0f, fade_end = 0.0f;               // selection highlights

    KALB_SHAPE_SEGMENT() = default;
    // A fresh segment from geometry: the six values clamped to 0..1 (a non-finite position takes
    // the default ramp's, a non-finite bend 0.5), then update_box.
    KALB_SHAPE_SEGMENT (float x1, float y1, float bendX, float bendY, float x2, float y2);
    // Copy of a segment, transposed with `flip` (x from the levels, y from 1 - x, bends exchanged);
    // the selection is copied only with `keep_selection`; delete_mark is cleared.
    KALB_SHAPE_SEGMENT (const KALB_SHAPE_SEGMENT* source, bool flip, bool keep_selection);

    // Orders the x values (the y values stay) and recomputes width, height and handle_weight.
    void update_box();
    // Recomputes width, height and handle_weight without exchanging the x values.
    void update_extent();
    // Clears the three selection flags and fades.
    void clear_selection();
    // Sets the start point (finite values only), snapped to the nearest grid line inside the
    // limits when a grid count is above 1, then limited; update_box.
    void set_XY1_with_limit (int grid_x, int grid_y, float x, float y, float x_min, float x_max, float y_min, float y_max);
    // The same for the end point.
    void set_XY2_with_limit (int grid_x, int grid_y, float x, float y, float x_min, float x_max, float y_min, float y_max);
};

// The editor's form of a shape: drag state, the link flag, start, speed and the owned segments.
// The C++ copy is deleted; the explicit copies below say what they keep.
class KALB_SHAPE
{
public:
    int drag_index = 0;         // segment whose point is being dragged
    bool drag_is_end = false;   // the dragged point is the end point of segment drag_index
    float drag_x = 0.0f;        // dragged point's position when the drag started
    float drag_y = 0.0f;
    bool link = false;          // first point follows the level of the last point ("LI")
    float start = 0.0f;         // start value ("ST")
    float speed = 1.0f;         // speed value ("SP")
    std::vector<KALB_SHAPE_SEGMENT*> segments; // owned segments in x order

    KALB_SHAPE() = default;
    // Deep copy: segments with their selection, link, start and speed; drag fields 0.
    explicit KALB_SHAPE (const KALB_SHAPE* source);
    // The segments lying wholly inside x_from..x_to, rescaled to 0..1, leading and trailing vertical
    // segments dropped; ok false when the range is empty or reversed (the whole shape is then
    // copied) or nothing was kept.
    KALB_SHAPE (const KALB_SHAPE* source, float x_from, float x_to, bool& ok);
    // Deletes every segment.
    ~KALB_SHAPE();
    KALB_SHAPE (const KALB_SHAPE&) = delete;
    KALB_SHAPE& operator= (const KALB_SHAPE&) = delete;

    int count() const { return static_cast<int> (segments.size()); }
    // Appends the segment at the end; the shape takes ownership.
    void push_segment (KALB_SHAPE_SEGMENT* segment) { segments.push_back (segment); }
    // Inserts the segment at the front; the shape takes ownership.
    void insert_segment (KALB_SHAPE_SEGMENT* segment);
    // Deletes every segment and empties the list.
    void clear_segments();
    // Replaces the segments, link, start and speed by copies of the source's (selection kept).
    void copy_from (const KALB_SHAPE* source);
    // True when both shapes have the same geometry, link, start and speed.
    bool same_geometry (const KALB_SHAPE* other) const;

    // ---------------------------------------------------------------- model
    // Merges segment index into the one before it (1 <= index < count); true when the removed
    // point was selected.
    bool remove_point_X1 (int index);
    // Toggles link when the point is the start of the first or the end of the last segment.
    void link_unlink (int index, bool is_first);
    // Restores the shape's invariants: values in 0..1, contiguous, 0..1 covered; with
    // merge_verticals opposite vertical jumps at one x are merged.
    void Repare_in_case_lot_of_point_mess (bool merge_verticals);
    // Removes duplicate, coincident and collinear straight segments until nothing changes.
    void Clean_Segment();
    // Level at x; 0.5 for a shape without segments.
    float get_value_at_X_Position (float x, fast_Bezier* table);
    // Hit test at (x, y) with y measured downwards; returns 0 nothing, 1 curve, 2 start point,
    // 3 bend handle, 4 end of the last segment, and fills the out values.
    int get_X_Y_From_shape (float x, float y, int width_px, int height_px, float& out_x, float& out_y,
                            int& out_index, fast_Bezier* table, bool points_only, float handle_zoom);
    // Stable sort by x1: stored shapes may hold segments out of order.
    void sort_by_x1();
    // Index of the first segment with x1 <= x < x2 (first at x <= 0, last at x >= 1); -1 when empty.
    int find_segment_at (float x) const;

    // ---------------------------------------------------------------- splitting and insertion
    // Splits segment index at (x, y) into two halves following the old curve.
    void insert_point_in_segment (int index, float x, float y, bool glow);
    // Repair pass, then a point on the curve at x unless a segment starts there.
    void Chop_Segment (float x, fast_Bezier* table);
    // A point on the curve at x (no repair); existed tells whether nothing had to be added.
    void Chop_Segment_with_index_returned (float x, fast_Bezier* table, bool& existed);
    // Replaces x_from..x_to by the pattern scaled into it (mirrored when x_from > x_to).
    void insert_shape_STEP_no_repare (const KALB_SHAPE* pattern, float x_from, float x_to, bool glow);
    // Removes points between x_from and x_to that add nothing at the level (0..32).
    void SIMPLIFY (float x_from, float x_to, int level, bool loose);
    // Rolls the shape so that its next point to the right (or left) comes to x = 0.
    void do_Shift (bool to_right);
    // Stretches the levels to fill low..high.
    void function_Normalize (float low, float high);
    // Puts the whole shape, compressed, into each half (shapes of at most 256 segments).
    void function_DIV (fast_Bezier* table);

    // ---------------------------------------------------------------- pencils
    // Replaces x_from..x_to by a straight ramp joining the level to a neighbouring level.
    void draw_step_Lin (float x_from, float x_to, float pointer_x, float level, fast_Bezier* table);
    // Replaces x_from..x_to by a flat piece at the level.
    void draw_step_H (float x_from, float x_to, float level, fast_Bezier* table);

    // ---------------------------------------------------------------- selection and dragging
    // Selects the points (with_bends: also the bend handles) inside the rectangle; without add
    // the selection is replaced.
    void Selection_Point_Select (kalb_shape::Rect rect, bool with_bends, bool add);
    // Clears every selection flag.
    void clear_selection();
    // Prepares the drag of segment index's start point and, when it is selected, of every
    // selected point.
    void Drag_Start_X1 (int index, int width_px, int height_px);
    // Prepares the drag of segment index's bend handle and, when it is selected, of every
    // selected bend handle.
    void Drag_Start_XC (int index, int width_px, int height_px, float handle_zoom);
    // Prepares the drag of the last segment's end point (its x stays 1).
    void Drag_Start_End (int width_px, int height_px);
    // Clears every drag flag.
    void end_drag();
    // True when some segment has a drag flag.
    bool is_dragging() const;
    // Moves everything being dragged by (dx, dy) pixels since the press; returns the bend of the
    // last dragged bend handle, (0.5, 0.5) when none.
    std::pair<float, float> Drag (float dx, float dy, int grid_x, int grid_y, bool free, float block_start,
                                  float block_end, float tilt);

private:
    void replace_segments (std::vector<KALB_SHAPE_SEGMENT*>& fresh);
};
