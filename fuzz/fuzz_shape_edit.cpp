// Fuzzes the shape editor's edits: the bytes are read as a sequence of edits on one editor
// shape; after each finished edit the shape's invariants must hold, else the target aborts.

#include "ShapeEditOps.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* table = new fast_Bezier();
    static auto* sg = new SG();
    shape_edit_ops::Harness harness (*table);
    harness.sg_for_rate = sg;
    shape_edit_ops::ByteReader in (data, size);
    // Inputs stop after a bounded number of edits, so one input never takes seconds.
    for (int step = 0; step < 64 && ! in.empty(); ++step)
    {
        const std::string fault = harness.step (in);
        if (! fault.empty())
        {
            std::fprintf (stderr, "shape edit invariant broken at step %d: %s\n", step, fault.c_str());
            std::abort();
        }
    }
    return 0;
}
