#pragma once

#include <cstdint>

class fast_Bezier;
class SG;

// Stand-in until the evaluator lands: the processor pre-allocates a pool of these and every slot
// parameter reads its values from one. The fields below are the evaluator's public outputs.
class SG_Processor
{
public:
    static constexpr int kBlock = 64;          // largest sub-block
    static constexpr int kValues = kBlock + 1; // one value per sample plus the look-ahead value

    SG_Processor (SG* node, fast_Bezier* curves) : sg (node), curve_table (curves) {}
    explicit SG_Processor (fast_Bezier* curves) : SG_Processor (nullptr, curves) {}

    alignas (16) float values[kValues] = {};   // this block's values
    int32_t varies = 0;                        // 1 when the values differ within the block

private:
    SG* sg;
    fast_Bezier* curve_table;
};
