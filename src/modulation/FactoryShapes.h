#pragma once

class KALB_SHAPE_Store;

// The twelve built-in shapes, numbered 0..11. Appends the segments of factory shape n to shape
// (after any it already holds); n outside 0..11 appends nothing. With flatten set, every segment
// of the shape then gets y1 = y2 = 0.5 (flat_at_half) or 0, keeping its bends and x values.
void _fill_factory_shape (KALB_SHAPE_Store* shape, int n, bool flatten, bool flat_at_half);

// The curve that computed factory shapes 2, 3, 6, 7, 8 and 9 are sampled from; 0.5 for any other n.
float _get_Factory_Shapes_Y (float x, int n);
