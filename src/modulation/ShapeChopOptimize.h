#pragma once

class SG;
class fast_Bezier;

// What the chop optimisation tells the rest of the engine when it is done (the shape editor's
// commands implement both; the defaults do nothing).
class ChopOptimizeHost
{
public:
    virtual ~ChopOptimizeHost() = default;
    // The root chain's Update_Morph_TRANSFORMED.
    virtual void Update_Morph_TRANSFORMED() {}
    // The processor's GUI_Update_ALL_Editor.
    virtual void GUI_Update_ALL_Editor (SG*) {}
};

// Aligns the segment boundaries of all shapes of sg so that a morph between them lines up:
// step patterns are rebuilt on their common grid; other shapes are cut at each other's
// boundaries (all together, or each with its neighbours). Nothing happens with fewer than two
// shapes; the fourth flag is not used. Returns whether it acted (and told the host).
bool ELG_CHOP_OPTIMIZE (SG* sg, bool together, bool morph_only, bool, fast_Bezier* table, ChopOptimizeHost* host);
