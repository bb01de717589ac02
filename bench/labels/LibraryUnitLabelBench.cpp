// Cost of one library-unit parameter text from a held descriptor, and of building descriptors.

#include "dsp/pi/param/TplLin.h"
#include "effects/library/LibraryUnitRegistry.h"
#include "labels/KALB_LibraryUnitLabels.h"
#include "units/scheme/UnitScheme.h"

#include <benchmark/benchmark.h>

namespace library_unit_label_bench
{
// A descriptor like the compressor's makeup: -8..8 log2 units in dB, "%+5.1f".
class MakeupDesc : public vad::pi::UnitDescScheme
{
public:
    MakeupDesc() : UnitDescScheme (1, "makeup", "Makeup", {})
    {
        auto& g = add<vad::pi::param::TplLin> (0, -8.0, 8.0, "G\nGain\nMakeup gain", "dB", 0, "%+5.1f");
        g.use_disp_num().set_preset (vad::pi::param::HelperDispNum::Preset_DGLOG2);
    }
};

void BM_LibraryTextHeldDescriptor (benchmark::State& state)
{
    const MakeupDesc desc;
    char text[KALB_LIBRARY_LABEL_BUFFER_SIZE];
    float x = 0.0f;
    for (auto _ : state)
    {
        UNIT_get_MR_String_from_Desc (desc, 0, x, nullptr, text);
        benchmark::DoNotOptimize (text);
        x = x > 1.0f ? 0.0f : x + 0.013f;
    }
}
BENCHMARK (BM_LibraryTextHeldDescriptor);

// Building the descriptor of one type (stand-ins until the units land).
void BM_LibraryDescriptorBuild (benchmark::State& state)
{
    const int type = (int) state.range (0);
    for (auto _ : state)
    {
        auto d = library_unit_make_desc (type);
        benchmark::DoNotOptimize (d.get());
    }
}
BENCHMARK (BM_LibraryDescriptorBuild)->Arg (61)->Arg (69)->Arg (75)->Arg (76);
} // namespace library_unit_label_bench
