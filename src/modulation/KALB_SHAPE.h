#pragma once

#include <vector>

// The editor's form of a shape segment: the six geometry values in the order of the stored
// segment, the derived box values, then editing state. Only the layout, the fresh-segment
// constructor and update_box live here; the editing operations belong to the shape editor.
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
    // A fresh segment from geometry: the six values clamped to 0..1, then update_box.
    KALB_SHAPE_SEGMENT (float x1, float y1, float bendX, float bendY, float x2, float y2);

    // Orders the x values (the y values stay) and recomputes width, height and handle_weight.
    void update_box();
};

// The editor's form of a shape: drag state, the link flag, start, speed and the owned segments.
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
    // Deletes every segment.
    ~KALB_SHAPE();
    KALB_SHAPE (const KALB_SHAPE&) = delete;
    KALB_SHAPE& operator= (const KALB_SHAPE&) = delete;

    // Appends the segment at the end; the shape takes ownership.
    void push_segment (KALB_SHAPE_SEGMENT* segment) { segments.push_back (segment); }
    // Deletes every segment and empties the list.
    void clear_segments();
};
