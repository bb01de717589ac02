#pragma once

class SG;
class fast_Bezier;

// What the chop optimisation tells the rest of the engine when it is done. The processor
// implements both; until then the defaults do nothing.
class ChopOptimizeHost
{
public:
    virtual ~ChopOptimizeHost() = default;
    // Stand-in for Engine_FX_Chain::Update_Morph_TRANSFORMED on the root chain (awaits the chain).
    virtual void Update_Morph_TRANSFORMED() {}
    // Stand-in for KALBAudioProcessor::GUI_Update_ALL_Editor (awaits the processor's editor feed).
    virtual void GUI_Update_ALL_Editor (SG*) {}
};

// Aligns the segment boundaries of all shapes of sg so that a morph between them lines up:
// step patterns are rebuilt on their common grid; other shapes are cut at each other's
// boundaries (all together, or each with its neighbours). Nothing happens with fewer than two
// shapes; the fourth flag is not used. Returns whether it acted (and told the host).
bool ELG_CHOP_OPTIMIZE (SG* sg, bool together, bool morph_only, bool, fast_Bezier* table, ChopOptimizeHost* host);
