#pragma once

#include <memory>

class KALB_SHAPE_Store;

/// The model record of a shape editor knob: the value it edits and the values it shows. The owner
/// (a port tab or the properties panel) keeps it; an optional stored shape it holds is freed with it.
struct SG_GUI
{
    SG_GUI();
    ~SG_GUI();
    SG_GUI (const SG_GUI&) = delete;
    SG_GUI& operator= (const SG_GUI&) = delete;

    float pos_current_in = 0.0f;   ///< 0..1: the value the knob edits, drawn as its pointer
    float pos_current_out = 0.0f;  ///< 0..1: written by the owner, not drawn
    float pos_follow_out = 0.0f;   ///< 0..1: drawn as the coloured arc, written by the owner only
    float pos_default = 0.0f;      ///< 0..1: restored by a double click
    int arc_mode = 0;              ///< 0 arc from the scale's start, 1 arc from the top, other: no scale
    std::unique_ptr<KALB_SHAPE_Store> shape; ///< a stored shape the owner hands over, or null
};
