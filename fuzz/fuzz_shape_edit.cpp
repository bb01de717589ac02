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
    const std::string fault = shape_edit_ops::run_input (*table, sg, data, size, shape_edit_ops::kFuzzInputSteps);
    if (! fault.empty())
    {
        std::fprintf (stderr, "shape edit invariant broken at %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
