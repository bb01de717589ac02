// The edited shape that the editor sends with 1030 passes the import checks: an empty shape or one
// longer than a preset can hold is refused and the generator keeps its shape; values outside
// their ranges are checked as if read from a file. The editor gets the shape back either way.

#include "DispatchTestSupport.h"

#include "modulation/SG.h"

#include <cmath>
#include <limits>

using ShapeEditorImport = dispatch_test::DispatchFixture;

TEST_F (ShapeEditorImport, EmptyOrTooLongShapeIsRefusedAndSentBack)
{
    SG* node = add_node (27, 0, 3);
    auto* empty = new KALB_SHAPE_Store();
    dispatch (record_for (1030, node, 1, 0, 0.0f, empty));
    EXPECT_EQ (levels_of (node), (std::vector<float> { 0.1f, 0.2f, 0.3f }));
    EXPECT_EQ (codes(), std::vector<int> ({ 504, 546 }));

    auto* too_long = new KALB_SHAPE_Store();
    for (int i = 0; i <= SG::kMaxSegments; ++i)
        too_long->push_segment (new KALB_SHAPE_SEGMENT_Store ((float) i / 1025.0f, 0.9f, 0.5f, 0.5f,
                                                              (float) (i + 1) / 1025.0f, 0.9f));
    dispatch (record_for (1030, node, 1, 0, 0.0f, too_long));
    EXPECT_EQ (levels_of (node), (std::vector<float> { 0.1f, 0.2f, 0.3f }));
    EXPECT_EQ (codes(), std::vector<int> ({ 504, 546 }));

    auto* at_limit = new KALB_SHAPE_Store();
    for (int i = 0; i < SG::kMaxSegments; ++i)
        at_limit->push_segment (new KALB_SHAPE_SEGMENT_Store ((float) i / 1024.0f, 0.9f, 0.5f, 0.5f,
                                                              (float) (i + 1) / 1024.0f, 0.9f));
    dispatch (record_for (1030, node, 1, 0, 0.0f, at_limit));
    EXPECT_EQ (node->SG_LFO_SHAPE[1]->segments.size(), (size_t) SG::kMaxSegments);
}

TEST_F (ShapeEditorImport, OutOfRangeValuesAreChecked)
{
    SG* node = add_node (27, 0, 2);
    auto* bad = new KALB_SHAPE_Store();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    bad->push_segment (new KALB_SHAPE_SEGMENT_Store (0.0f, 2.0f, nan, -1.0f, 1.0f, nan));
    bad->start = 5000.0f;
    bad->speed = nan;
    dispatch (record_for (1030, node, 0, 0, 0.0f, bad));
    const auto* s = node->SG_LFO_SHAPE[0];
    ASSERT_EQ (s->segments.size(), 1u);
    const auto* g = s->segments[0];
    for (float v : { g->x1, g->y1, g->xc, g->yc, g->x2, g->y2 })
    {
        EXPECT_TRUE (std::isfinite (v));
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 1.0f);
    }
    EXPECT_LE (s->start, 1000.0f);
    EXPECT_EQ (s->speed, 1.0f);
}
