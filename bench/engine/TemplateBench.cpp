// Cost of the built-in structure template at start-up: decoding the pieces, building the chain
// from them, and the whole processor construction around it.

#include "engine/chain/Engine_FX_Chain.h"
#include "modulation/SG_Processor.h"
#include "modulation/fast_Bezier.h"
#include "resources/template/StructureTemplate.h"
#include "shell/KALBAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// One table shared by the evaluators and chains here. It is built on the first call, which the
// pool setup makes before the timed loop starts, and it outlives them all.
fast_Bezier* curves()
{
    static fast_Bezier table;
    return &table;
}

// The decoded document is released at the end of each iteration, so the time covers freeing it as
// well as decoding it.
void BM_TemplateDecode (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto document = Engine_FX_Chain::decode_structure_template (HEXFILETOLOAD_HASH, HEXFILETOLOAD_HASH_COUNT);
        benchmark::DoNotOptimize (document.get());
    }
}
BENCHMARK (BM_TemplateDecode)->Unit (benchmark::kMillisecond);

void BM_TemplateDecodeAndBuild (benchmark::State& state)
{
    // The 18 evaluators are made once and reused by each chain, which keeps their construction out
    // of the timing. They are deleted only after the last chain is gone.
    std::vector<SG_Processor*> pool;
    for (int i = 0; i < 18; ++i)
        pool.push_back (new SG_Processor (nullptr, curves()));
    for (auto _ : state)
    {
        // A new chain per iteration, so the time includes its construction and destruction besides
        // the decode and build.
        Engine_FX_Chain root (0, 0, -1, curves(), &pool, nullptr);
        root.prepareToPlay (44100.0, 0);
        benchmark::DoNotOptimize (root.load_structure_template (HEXFILETOLOAD_HASH, HEXFILETOLOAD_HASH_COUNT, &pool));
        root.Rebuild_FX_and_send_to_GUI (false, false);
    }
    for (auto* p : pool)
        delete p;
}
BENCHMARK (BM_TemplateDecodeAndBuild)->Unit (benchmark::kMillisecond);

// The whole constructor, after a first instance has written the factory presets.
void BM_ProcessorConstruction (benchmark::State& state)
{
    const juce::File home = juce::File::createTempFile ("ostrel_bench_home");
    home.createDirectory();
    // Set before the first processor exists, so that the factory presets are written into the
    // temporary folder.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    std::make_unique<KALBAudioProcessor>().reset();
    for (auto _ : state)
    {
        // The processor is destroyed at the end of the loop body, so its destructor is timed too.
        auto processor = std::make_unique<KALBAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
    home.deleteRecursively();
}
BENCHMARK (BM_ProcessorConstruction)->Unit (benchmark::kMillisecond);
} // namespace
