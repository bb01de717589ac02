#pragma once

class fast_Bezier;

// Stand-in until the evaluator lands: the processor pre-allocates a pool of these.
class SG_Processor
{
public:
    explicit SG_Processor (fast_Bezier* curves) : curve_table (curves) {}

private:
    fast_Bezier* curve_table;
};
