// The shape library's file side: reading and grouping a kind folder of saved sets, and the
// NEWEST sort with its keys read once.
#include "TestHome.h"

#include "gui/shape_editor/ShapeLibraryFiles.h"
#include "modulation/SG.h"

#include <benchmark/benchmark.h>

namespace shape_library_bench
{
/// A kind folder holding `files` shape files in sets of three (each shape of 16 segments).
void fill_folder (int files)
{
    const juce::File dir (ShapeLibrary_kind_folder (1));
    // Deletes the whole folder, so that files of an earlier, larger fill can't add to the count.
    // Both callers create their ScopedTestHome before they get here.
    dir.deleteRecursively();
    dir.createDirectory();
    SG sg;
    // Emptied first so that the shape pushed below has index 0, the index passed to
    // Save_Shape_to_Path.
    sg.clear_SG_LFO_SHAPE();
    auto* shape = new KALB_SHAPE_Store();
    for (int i = 0; i < 16; ++i)
        shape->push_segment (new KALB_SHAPE_SEGMENT_Store (i / 16.0f, 0.2f, 0.5f, 0.5f, (i + 1) / 16.0f, 0.8f));
    sg.SG_LFO_SHAPE.push_back (shape);
    for (int n = 0; n < files; ++n)
    {
        // File 4 becomes "Curve 1_1.xml". A count that isn't a multiple of three leaves the last
        // set short: 200 files give 66 full sets and one of two.
        juce::String path = dir.getChildFile ("Curve " + juce::String (n / 3) + "_" + juce::String (n % 3) + ".xml").getFullPathName();
        sg.Save_Shape_to_Path (path, 0);
    }
}
} // namespace shape_library_bench

static void ShapeLibraryReadAndGroup (benchmark::State& state)
{
    ostrel_test::ScopedTestHome home (true);
    shape_library_bench::fill_folder ((int) state.range (0));
    const auto folder = ShapeLibrary_kind_folder (1);
    for (auto _ : state)
    {
        auto listing = ShapeLibrary_read_folder (folder);
        auto entries = ShapeLibrary_group (listing.files);
        benchmark::DoNotOptimize (entries.data());
    }
    // Counts files rather than folder reads, so the reported rate is files per second.
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (ShapeLibraryReadAndGroup)->Arg (200)->Arg (1000)->Unit (benchmark::kMillisecond);

static void ShapeLibraryNewestSort (benchmark::State& state)
{
    ostrel_test::ScopedTestHome home (true);
    // 999 divides by three, which gives 333 full sets.
    shape_library_bench::fill_folder (999);
    const auto listing = ShapeLibrary_read_folder (ShapeLibrary_kind_folder (1));
    // The keys are gathered before the loop, so only the ordering is timed; each takes the path of
    // its set's first member and the set's size.
    std::vector<ShapeLibrarySortKey> keys;
    for (const auto& e : ShapeLibrary_group (listing.files))
        keys.push_back ({ listing.files[(size_t) e.members[0]].path, 0, (int) e.members.size() });
    for (auto _ : state)
    {
        auto order = ShapeLibrary_sort_order (keys, SHAPE_LIBRARY_NEWEST);
        benchmark::DoNotOptimize (order.data());
    }
    state.counters["entries"] = (double) keys.size();
}
BENCHMARK (ShapeLibraryNewestSort)->Unit (benchmark::kMicrosecond);
