#pragma once

#include "modulation/PayloadPool.h"

#include <utility>
#include <vector>

class fast_Bezier;
class KALB_SHAPE;

// One shape segment: start point, bend point (fractions of the segment's own box; equal fractions
// give a straight line) and end point. x1 == x2 is a vertical jump that evaluates to y2.
struct KALB_SHAPE_SEGMENT_Store
{
    float x1 = 0.0f; // start x, 0..1
    float y1 = 0.0f; // start y, 0..1
    float xc = 0.5f; // bend x as a fraction of the box (0 at x1, 1 at x2)
    float yc = 0.5f; // bend y as a fraction of the box (0 at y1, 1 at y2)
    float x2 = 1.0f; // end x, 0..1
    float y2 = 1.0f; // end y, 0..1

    KALB_SHAPE_SEGMENT_Store() = default;
    // A segment from the six values in stored order.
    KALB_SHAPE_SEGMENT_Store (float ax1, float ay1, float axc, float ayc, float ax2, float ay2)
        : x1 (ax1), y1 (ay1), xc (axc), yc (ayc), x2 (ax2), y2 (ay2) {}

    // Made on the audio thread inside shape copies for the editor: from the payload stores there.
    KALB_PAYLOAD_POOLED_NEW
};

// A store's segment list; on the audio thread its memory comes from the payload stores.
using KALB_SHAPE_SEGMENT_LIST = std::vector<KALB_SHAPE_SEGMENT_Store*, KALB_PAYLOAD_ALLOCATOR<KALB_SHAPE_SEGMENT_Store*>>;

// One segment of the front panel's drawing copy: the six values, then the panel's drawing state.
struct KALB_SHAPE_SEGMENT_Short
{
    float x1 = 0.0f, y1 = 0.0f, xc = 0.5f, yc = 0.5f, x2 = 1.0f, y2 = 1.0f; // as in the store
    float draw_state[4] = { 0.0f, 0.0f, 0.0f, 0.0f }; // panel state; the first two survive a copy
};

// The front panel's drawing copy of a shape (never looked up, so no lookup cache).
class KALB_SHAPE_Short
{
public:
    std::vector<KALB_SHAPE_SEGMENT_Short*> segments; // owned segments
    bool linked = false; // as in the store
    float start = 0.0f;  // as in the store
    float speed = 1.0f;  // as in the store
    float changed = 0.0f; // as in the store

    KALB_SHAPE_Short() = default;
    // Deep copy; each segment keeps its six values and the leading drawing state.
    explicit KALB_SHAPE_Short (const KALB_SHAPE_Short* source);
    ~KALB_SHAPE_Short();
    KALB_SHAPE_Short (const KALB_SHAPE_Short&) = delete;
    KALB_SHAPE_Short& operator= (const KALB_SHAPE_Short&) = delete;
    // Deletes every segment.
    void clear_segments();
};

// A shape as the engine stores and evaluates it: owned segments in x order covering 0..1.
class KALB_SHAPE_Store
{
public:
    KALB_SHAPE_SEGMENT_LIST segments; // owned segments in x order
    bool linked = false;  // start and end linked ("LI")
    float start = 0.0f;   // play position offset ("ST")
    float speed = 1.0f;   // runs per cycle and fold count ("SP")
    float changed = 0.0f; // 1.0: rebuilt since a consumer last built its derived form
    int last_segment = 0; // index of the segment found by the last lookup
    // Display fields, filled only on the curves the distortion unit hands back for display (no
    // copy takes them over): the unit's input level, its output level and the curve's speed.
    float display_input_level = 0.0f;
    float display_output_level = 0.0f;
    float display_speed = 0.0f;

    // An empty shape with the defaults.
    KALB_SHAPE_Store() = default;
    // Deep copy of segments, linked, start, speed and changed.
    explicit KALB_SHAPE_Store (const KALB_SHAPE_Store* source);
    // The copy moved towards the ramp y = x by amount (1 = unchanged, 0 = the ramp).
    KALB_SHAPE_Store (const KALB_SHAPE_Store* source, float amount);
    // Folded copy: the source repeated speed times, mirrored into a point-symmetric curve. The
    // flag, the integer, the second float and the table do not change the result.
    KALB_SHAPE_Store (const KALB_SHAPE_Store* source, float amount, bool, int, float, fast_Bezier*);
    // From an editor shape (null gives the defaults): the six values, link, start and speed.
    explicit KALB_SHAPE_Store (const KALB_SHAPE* shape);
    ~KALB_SHAPE_Store();
    KALB_SHAPE_Store (const KALB_SHAPE_Store&) = delete;
    KALB_SHAPE_Store& operator= (const KALB_SHAPE_Store&) = delete;

    // The copies the audio thread posts to the editor come from the payload stores there.
    KALB_PAYLOAD_POOLED_NEW

    // Appends the segment; the store takes ownership.
    void push_segment (KALB_SHAPE_SEGMENT_Store* segment);
    // Appends a segment given in file units: x as 1/64, y and bends as 1e-5.
    void add_segment_abcdef (double a, double b, double c, double d, double e, double f);
    // Mirrors the shape horizontally.
    void function_FLIP_H();
    // Replaces the segments by copies of the source's; copies linked, start and speed.
    void copy_from_store (const KALB_SHAPE_Store* source);
    // Fills the drawing copy, leaving out zero-length points; its linked flag stays.
    void copy_to_short_remove_zero_points (KALB_SHAPE_Short* target) const;
    // Replaces the segments by the six values of the short copy's; copies start and speed.
    void copy_from_short (const KALB_SHAPE_Short* source);
    // Fills an editor shape (values clamped to 0..1, x ordered); nothing for null.
    void update_to_SHAPE (KALB_SHAPE* target) const;
    // Deletes every segment.
    void clear_segments();

    // The shape's value at x (clamped to 0..1); 0.5 for an empty store. Never allocates.
    float get_value_at_X_Position (float x, fast_Bezier* table);
    // A new list of the segment start points, then the last end point; the caller owns all.
    std::vector<std::pair<float, float>*>* get_points_vector() const;

    // Rebuilds the shape as n equal cells.
    void chop_on_grid (int n, fast_Bezier* table);
    // The same, keeping starts on grid lines and the bends of segments that fill one cell.
    void chop_on_grid_keep_vertical (int n, fast_Bezier* table);
    // Cuts the shape at ascending positions (0 first, 1 last), keeping bends of uncut segments.
    void chop_on_grid_from_vector (std::vector<float>& positions, fast_Bezier* table);

    // The straight ramp (0,0)-(1,1) with bends 0.5, start 0, speed 1.
    static KALB_SHAPE_Store* make_default_ramp();

private:
    void copy_segments_from (const KALB_SHAPE_Store* source);
};
