#pragma once

struct KALB_SHAPE_SEGMENT;

// The shared bend-curve table: 16 x 16 cubic curves from (0,0) to (1,1), both inner control points
// at (i/15, j/15), each sampled as y at 1024 evenly spaced x positions. A lookup blends the four
// curves around a segment's bend and interpolates between two samples. Every lookup writes the two
// caches, so one table serves one thread; the editor works on its own copy.
class fast_Bezier
{
public:
    static constexpr int kGrid = 16;        // curves per bend axis (bend values on a 1/15 grid)
    static constexpr int kSamples = 1024;   // samples per curve, sample k at x = k / 1023

    // Builds the whole table (about 1 MB); the caches start empty.
    fast_Bezier();
    // Copies the curve data; the copy starts with empty caches, as if freshly built.
    fast_Bezier (const fast_Bezier& other);
    fast_Bezier& operator= (const fast_Bezier&) = delete;

    // Value of the segment (x1,y1)-(x2,y2) with bend (xc,yc) at x; width = x2 - x1, height = y2 - y1.
    // 0.5 outside the segment; y2 for a vertical segment. Uses and updates both caches.
    float get_Y_01_from_X_01_DATA (float x, float x1, float x2, float y1, float y2,
                                   float xc, float yc, float width, float height);

    // Normalised curve value (0..1 in the segment's own box) of an editor segment at x; the start y
    // outside the segment. Replaces a non-finite bend by 0.5 in the segment. Uses the cell cache only.
    float get_Y_01_from_X_01 (KALB_SHAPE_SEGMENT* segment, float x);

    // The same normalised value for hit testing, or -1 outside the segment. Uses the cell cache only.
    float get_Y_01_from_X_01_for_testing_mouse (KALB_SHAPE_SEGMENT* segment, float x);

    // The 1024 samples of curve (i, j), for callers that blend the curves themselves.
    const float* get_curve (int i, int j) const { return table[i][j]; }

    // Sample k of curve (i, j); for tests and the editor's drawing.
    float get_table_sample (int i, int j, int k) const { return table[i][j][k]; }

    // Sample index held in the sample cache, -1 when none (lets tests see the cache at work).
    int get_cached_sample_index() const { return cache_sample_index; }

    // Number of t steps the build loop of curve (i, j) takes (for tests of the build).
    static int count_build_steps (int i, int j);

private:
    float table[kGrid][kGrid][kSamples];

    // Cell cache: the bends of the last cell choice, their fractional grid positions and the four
    // curves around them.
    float cache_bend_x = -1.0f, cache_bend_y = -1.0f;
    float cache_fx = 0.0f, cache_fy = 0.0f;
    const float* curve_00 = nullptr; // curve (i, j)
    const float* curve_01 = nullptr; // curve (i, j + 1)
    const float* curve_10 = nullptr; // curve (i + 1, j)
    const float* curve_11 = nullptr; // curve (i + 1, j + 1)

    // Sample cache: the two blended samples at k and k + 1 for the cell above.
    int cache_sample_index = -1;
    float cache_s0 = 0.0f, cache_s1 = 0.0f;

    void choose_cell (float xc, float yc);
    float blended_sample (int m) const;
    float editor_value (float u);
    static void build_curve (float* samples, int i, int j);
};
