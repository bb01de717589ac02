#pragma once

// Stand-in until the shape data lands: only what command records need to free a shape.
struct KALB_SHAPE_SEGMENT_Store
{
    float x1 = 0, y1 = 0, xc = 0.5f, yc = 0.5f, x2 = 1, y2 = 1;
};

struct KALB_SHAPE_Store
{
};
