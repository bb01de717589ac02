// Cost of a preset load (text file to chain, as the preset-change fade runs it on the audio
// thread) and of a preset save, on a tree of 17 preset-covered generators with drawn shapes,
// the size of a factory preset. Reports the median and the worst single run.

#include "engine/chain/Engine_FX_Chain.h"
#include "modulation/SG.h"
#include "messages/COMMAND_POST.h"
#include "files/DataFolders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The preset elements every factory preset holds.
constexpr int kPresetIndices[] = { 3, 7, 8, 10, 11, 12, 13, 14, 15, 16, 23, 24, 27, 28, 29, 31, 32 };

// A chain with one generator per preset index, each listed twice: the node itself in SG_LIST and
// an entry made from it in MASTER_SG_LIST.
struct BenchTree
{
    BenchTree() : root (0, 0, -1, nullptr, nullptr, nullptr)
    {
        std::strcpy (root.device_name, "VEXO Ostrel 15");
        int n = 0;
        for (int index : kPresetIndices)
        {
            auto* node = new SG();
            auto* d = node->data;
            // Sixteen generators per level: n = 15 becomes level 1, number 15, and n = 16 becomes
            // level 2, number 0.
            d->ID_LV = 1 + n / 16;
            d->ID_SG = n % 16;
            // Every third generator gets mode 0 (n = 2, 5, 8, 11, 14), the other twelve mode 1.
            d->SG_MODE = n % 3 == 2 ? 0 : 1;
            d->SG_IS_CONNECTED_TO_MASTER = true;
            d->SG_GUI_SHOWS_AS = 5;
            d->SG_VPG[KALB_VPG_PRESET] = index;
            d->SG_GUI_POS_CURRENT_IN = 0.01f * (float) n;
            // Emptied first, so that the two shapes pushed below are the only ones.
            node->clear_SG_LFO_SHAPE();
            // Two shapes of eight segments each.
            for (int s = 0; s < 2; ++s)
            {
                auto* shape = new KALB_SHAPE_Store();
                // Each segment ends where the next one begins. In the first shape segment 0 runs
                // from (0, 0) to (0.125, 1) and segment 1 starts at (0.125, 1); the second shape
                // has the heights swapped.
                for (int j = 0; j < 8; ++j)
                    shape->push_segment (new KALB_SHAPE_SEGMENT_Store ((float) j / 8.0f, (float) ((j + s) % 2), 0.25f,
                                                                      0.75f, (float) (j + 1) / 8.0f,
                                                                      (float) ((j + s + 1) % 2)));
                node->SG_LFO_SHAPE.push_back (shape);
            }
            node->Update_Morph();
            root.SG_LIST->push_back (node);
            // Made only after the node has its numbers, shapes and morph, since the entry is
            // constructed from it.
            auto* entry = new SG (node);
            entry->data->SG_IS_MASTER = true;
            root.MASTER_SG_LIST->push_back (entry);
            ++n;
        }
    }

    // Takes the posts the chain has queued and frees them, so that repeated loads do not let them
    // accumulate.
    void drop_posts()
    {
        std::vector<COMMAND_POST*> posts;
        root.fill_all_posts (&posts);
        for (auto* post : posts)
            COMMAND_POST_free (&post);
    }

    Engine_FX_Chain root;
};

// Moves HOME to a fresh temporary folder on the first call, before the preset path is asked for,
// so that the benchmark's file stays away from the user's own presets. Later calls keep that
// folder.
juce::String bench_preset_path()
{
    static bool homeSet = false;
    if (! homeSet)
    {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // X characters.
        char pattern[] = "/tmp/ostrel-bench-XXXXXX";
        if (const char* folder = ::mkdtemp (pattern))
            ::setenv ("HOME", folder, 1);
        homeSet = true;
    }
    juce::String presets, unused;
    _get_path_VEXO_CURRENT_PLUGIN_Presets (presets, unused);
    return presets + "Bench.txt";
}

/// Times each run by hand and reports the median and the worst in microseconds.
template <typename Run>
void timed (benchmark::State& state, Run&& run)
{
    // At least one iteration is needed, as the median and the worst are read from this list. With
    // an even count the median is the upper middle value: index 1000 of 2000.
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        // The duration is computed before push_back runs, so growth of the vector is not counted
        // in it.
        times.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }
    std::sort (times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["worst_us"] = times.back();
}

// One tree writes the file once, untimed, and a second tree loads it again and again. Freeing the
// posts of each load is part of the measured run.
void PresetLoadTextToChain (benchmark::State& state)
{
    const auto path = bench_preset_path();
    BenchTree tree;
    char buffer[512] = {};
    path.copyToUTF8 (buffer, sizeof (buffer));
    tree.root.Save_VEXO_Preset (buffer, false, nullptr, false);
    BenchTree target;
    timed (state, [&] {
        target.root.Load_VEXO_Preset (path.toRawUTF8(), nullptr);
        target.drop_posts();
    });
    state.counters["file_bytes"] = (double) juce::File (path).getSize();
}
BENCHMARK (PresetLoadTextToChain)->Unit (benchmark::kMicrosecond)->Iterations (2000);

void PresetSaveChainToText (benchmark::State& state)
{
    const auto path = bench_preset_path();
    BenchTree tree;
    timed (state, [&] {
        // The path is copied into a new buffer in each run, so this copy is included in the time.
        char buffer[512] = {};
        path.copyToUTF8 (buffer, sizeof (buffer));
        tree.root.Save_VEXO_Preset (buffer, true, nullptr, false);
    });
}
BENCHMARK (PresetSaveChainToText)->Unit (benchmark::kMicrosecond)->Iterations (1000);
} // namespace
