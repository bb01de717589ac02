// Branches of the delay, filter, flanger/chorus, phaser and reverb slots (types 0, 1, 3, 4, 5) and
// of the distortion slot (type 2) with its hand-back of the applied transfer shape.

#include "engine/slot/Engine_FX.h"

#include "effects/AllUnits.h"
#include "engine/slot/Slot_Read.h"
#include "modulation/SG.h"
#include "modulation/SG_Processor.h"

// Hands the evaluated parameters of six unit types to their units, which work on the left and
// right buffers. A parameter goes as its value array, mostly with its varies flag, or as a first
// value or switch state read once per call. The distortion also takes the morphed shape of the
// node driving its parameter 3 and passes the shape it applied back to that node.
void Engine_FX::process_delay_family (float* left, float* right, int n)
{
    using slot_read::choice_index;
    switch (unit_type)
    {
        case 0:
            run_unit ("Didadu_FX_Delay::filter", unit_Delay, &Didadu_FX_Delay::filter, left, right, values (0),
                      varies (0), values (1), varies (1), values (2), varies (2), values (3), varies (3), values (4),
                      on_switch (5), n);
            break;
        case 1:
            // Parameter 5 is not passed; the constant 0.0f sits between switch 4 and parameter 6.
            run_unit ("Didadu_FX_Filter::filter", unit_Filter, &Didadu_FX_Filter::filter, left, right, values (0),
                      varies (0), first (1), choice_index (first (2), 15), values (3), varies (3), on_switch (4),
                      0.0f, values (6), varies (6), values (7), varies (7), on_switch (8), values (9), varies (9),
                      values (10), varies (10), on_switch (11), n);
            break;
        case 3:
            // The unit takes parameter 4 before 3, and 2 last with its sign inverted, so the
            // argument order differs from the parameter order.
            run_unit ("Didadu_FX_Flanger::filter", unit_Flanger, &Didadu_FX_Flanger::filter, left, right, values (0),
                      varies (0), values (1), varies (1), values (4), varies (4), values (3), varies (3),
                      slot_read::invert_sign (first (2)), on_switch (5), n);
            break;
        case 4:
            run_unit ("Didadu_FX_Phaser::filter", unit_Phaser, &Didadu_FX_Phaser::filter, left, right, values (0),
                      varies (0), values (1), varies (1), values (2), varies (2), values (3), varies (3), 1.0f,
                      on_switch (4), n);
            break;
        case 5:
            // Arguments run from parameter 2 down to 0, and only 2 carries a varies flag.
            run_unit ("Didadu_FX_Freeverb::filter", unit_Freeverb, &Didadu_FX_Freeverb::filter, left, right,
                      values (2), varies (2), values (1), values (0), on_switch (3), n);
            break;
        default:
            break;
    }
}

void Engine_FX::process_distortion (float* left, float* right, int n)
{
    // Evaluator 3 must be bound before this runs. With no parent or no node behind it, the unit
    // gets a null shape.
    SG_Processor* parent = sg_proc[3]->parent;
    SG* parentNode = parent != nullptr ? parent->node : nullptr;
    KALB_SHAPE_Store* shape = parentNode != nullptr ? parentNode->SG_LFO_SHAPE_MORPHED : nullptr;

    KALB_SHAPE_Store* applied = run_unit ("Didadu_FX_Distortion::filter", unit_Distortion,
                                          &Didadu_FX_Distortion::filter, left, right, shape, first (9),
                                          on_switch (10), 1.0, values (11), varies (11), on_switch (12), 1.0f,
                                          values (13), varies (13), on_switch (14), n);
    // A null result means there is no shape to hand over, so the node keeps its pending one.
    if (applied == nullptr)
        return;
    if (parentNode == nullptr)
    {
        // Nobody shows it: the slot owns the shape and drops it.
        delete applied;
        return;
    }
    // A shape still pending from an earlier block is freed first, or overwriting the pointer would
    // leak it.
    delete parentNode->pending_shape;
    parentNode->pending_shape = applied;
    parentNode->morph_dirty = true;
}
