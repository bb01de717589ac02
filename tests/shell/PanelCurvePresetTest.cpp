// Curves drawn on the front panel's tiles, kept by the musician's presets and by the host state.

#include "DispatchTestSupport.h"

#include <gtest/gtest.h>

using namespace dispatch_test;

namespace
{
/// A tile of the built-in panel and the master node it edits.
struct Tile
{
    const char* name;
    int level, generator;
    bool indexed; ///< the generator has a preset index: every preset, a factory one too, holds its drawing
};

// Every kind of tile: the sequencer whose generator presets index, the curves that follow a knob
// (no preset index), a curve under a curve (Pitch follows the pitch range curve) and a morph curve
// of two shapes that follows nothing.
const Tile kTiles[] = {
    { "FLUX RESONATOR", 27, 0, true }, { "Rate", 27, 1, false },  { "LP", 8, 0, false },    { "Gain", 3, 0, false },
    { "Gain (Tube)", 6, 0, false },    { "Pitch", 15, 0, false }, { "Level", 1, 0, false },
};

using Segment = std::array<float, 6>;
using Drawing = std::vector<std::vector<Segment>>;

/// A zigzag of `steps` segments whose heights depend on `seed`, some of them bent.
KALB_SHAPE_Store* drawn_shape (int steps, int seed)
{
    auto* shape = new KALB_SHAPE_Store();
    auto height = [seed] (int i) { return (float) ((i * 3 + seed) % 9) / 8.0f; };
    for (int i = 0; i < steps; ++i)
    {
        const bool bent = (i + seed) % 3 == 0;
        shape->push_segment (new KALB_SHAPE_SEGMENT_Store ((float) i / (float) steps, height (i), bent ? 0.25f : 0.5f,
                                                           bent ? 0.75f : 0.5f, (float) (i + 1) / (float) steps,
                                                           height (i + 1)));
    }
    return shape;
}

Drawing drawing_of (const SG* node)
{
    Drawing d;
    for (const auto* shape : node->SG_LFO_SHAPE)
    {
        d.emplace_back();
        for (const auto* s : shape->segments)
            d.back().push_back ({ s->x1, s->y1, s->xc, s->yc, s->x2, s->y2 });
    }
    return d;
}

void expect_same_drawing (const Drawing& expected, const Drawing& got, const char* step)
{
    ASSERT_EQ (got.size(), expected.size()) << step << ": shapes";
    for (size_t k = 0; k < expected.size(); ++k)
    {
        ASSERT_EQ (got[k].size(), expected[k].size()) << step << ": segments of shape " << k;
        for (size_t j = 0; j < expected[k].size(); ++j)
            for (size_t v = 0; v < 6; ++v)
                EXPECT_NEAR (got[k][j][v], expected[k][j][v], 1.0e-5f) << step << ": shape " << k << " segment " << j;
    }
}

/// What a drawing session leaves on a tile: its shapes and its grid.
struct TileState
{
    Drawing drawing;
    int grid_x = 0, grid_y = 0, snap = 0;
};

struct PanelCurves : TemplateDispatchFixture
{
    PanelCurves() { p.prepareToPlay (48000.0, 512); }

    SG* node_of (const Tile& t) { return p.root_chain->get_SG (0, t.level, 0, t.generator); }

    /// Draws every shape of the tile as the shape editor sends it and sets its grid.
    void draw (const Tile& t, int seed, int grid, int snap)
    {
        SG* node = node_of (t);
        ASSERT_NE (node, nullptr) << t.name;
        dispatch (record_for (1002, node)); // the tile's click opens the shape editor on it
        for (int k = 0; k < (int) node->SG_LFO_SHAPE.size(); ++k)
            dispatch (record_for (1030, node, k, 1, 0.0f, drawn_shape (5 + k + seed % 4, seed + k)));
        dispatch (record_for (1057, node, grid));
        dispatch (record_for (1060, node, snap));
        dispatch (record_for (1007, nullptr));
    }

    void draw_all (int seed, int grid, int snap)
    {
        int s = seed;
        for (const auto& t : kTiles)
            draw (t, s++, grid, snap);
    }

    std::vector<TileState> states()
    {
        std::vector<TileState> all;
        for (const auto& t : kTiles)
        {
            const SG* node = node_of (t);
            all.push_back ({ drawing_of (node), node->data->SG_GRID_X, node->data->SG_GRID_Y, node->data->SG_GRID_SNAP });
        }
        return all;
    }

    void expect_states (const std::vector<TileState>& expected, const char* step, bool indexedToo = true)
    {
        const auto got = states();
        for (size_t i = 0; i < expected.size(); ++i)
        {
            if (kTiles[i].indexed && ! indexedToo)
                continue;
            SCOPED_TRACE (kTiles[i].name);
            expect_same_drawing (expected[i].drawing, got[i].drawing, step);
            EXPECT_EQ (got[i].grid_x, expected[i].grid_x) << step;
            EXPECT_EQ (got[i].grid_y, expected[i].grid_y) << step;
            EXPECT_EQ (got[i].snap, expected[i].snap) << step;
        }
    }

    juce::String save_as (const char* name)
    {
        const auto path = shell_test::presets_folder().getChildFile (juce::String (name) + ".txt").getFullPathName();
        auto* r = shell_test::make_record (1011, 1);
        r->text = COMMAND_POST_copy_text (path.toRawUTF8(), 512);
        dispatch (r);
        EXPECT_TRUE (juce::File (path).existsAsFile()) << name;
        return path;
    }

    /// Loads a preset as the preset bar does and plays blocks until the change has faded back in.
    void load (const juce::String& path)
    {
        auto* r = shell_test::make_record (1010);
        r->text = COMMAND_POST_copy_text (path.toRawUTF8(), 512);
        dispatch (r);
        ASSERT_TRUE (p.preset_fade_out) << path;
        for (int b = 0; b < 400 && (p.preset_fade_out || p.preset_fade_in); ++b)
            shell_test::run_block (p, 512);
        ASSERT_FALSE (p.preset_fade_out || p.preset_fade_in) << path;
    }
};
} // namespace

TEST_F (PanelCurves, DrawingsAndGridsComeBackWithTheirPreset)
{
    shell_test::run_block (p, 512);
    draw_all (1, 24, 1);
    const auto first = states();
    const auto a = save_as ("Curves A");
    draw_all (7, 8, 0);
    const auto second = states();
    const auto b = save_as ("Curves B");
    for (size_t i = 0; i < first.size(); ++i)
    {
        // The editor's commands reached every tile: the two sessions left different drawings.
        ASSERT_FALSE (first[i].drawing.empty() || second[i].drawing.empty()) << kTiles[i].name;
        EXPECT_NE (first[i].drawing[0].size(), second[i].drawing[0].size()) << kTiles[i].name;
        EXPECT_EQ (first[i].grid_x, 24) << kTiles[i].name;
        EXPECT_EQ (second[i].grid_x, 8) << kTiles[i].name;
    }

    // A factory preset holds no drawing of the tiles without a preset index and leaves them as they are.
    load (shell_test::presets_folder().getChildFile ("INIT.txt").getFullPathName());
    expect_states (second, "INIT after B", false);
    load (a);
    expect_states (first, "A");
    load (b);
    expect_states (second, "B");
    load (a);
    expect_states (first, "A again");
}

TEST_F (PanelCurves, DrawingsAndGridsComeBackWithTheProject)
{
    shell_test::run_block (p, 512);
    draw_all (3, 24, 1);
    shell_test::run_block (p, 512);
    const auto drawn = states();
    juce::MemoryBlock project;
    p.getStateInformation (project);
    ASSERT_GT (project.getSize(), 0u);

    // The project closed and opened again: a new instance of the plug-in gets the saved state.
    processor.reset();
    processor = std::make_unique<KALBAudioProcessor>();
    processor->prepareToPlay (48000.0, 512);
    processor->setStateInformation (project.getData(), (int) project.getSize());
    shell_test::run_block (*processor, 512);
    auto* root = processor->root_chain;
    for (size_t i = 0; i < std::size (kTiles); ++i)
    {
        SCOPED_TRACE (kTiles[i].name);
        const SG* node = root->get_SG (0, kTiles[i].level, 0, kTiles[i].generator);
        ASSERT_NE (node, nullptr);
        expect_same_drawing (drawn[i].drawing, drawing_of (node), "restored");
        EXPECT_EQ (node->data->SG_GRID_X, drawn[i].grid_x);
        EXPECT_EQ (node->data->SG_GRID_Y, drawn[i].grid_y);
        EXPECT_EQ (node->data->SG_GRID_SNAP, drawn[i].snap);
    }
}
