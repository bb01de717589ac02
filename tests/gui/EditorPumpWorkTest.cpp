// The work of the editor's pump, counted (its times are measured in bench/gui/EditorPumpBench.cpp):
// an empty tick while blocks arrive takes nothing, sends nothing and never runs the engine itself;
// a batch of 4096 knob updates is taken and applied whole in one tick; a 255-element list in one pass.
#include "GuiTestSupport.h"

#include "modulation/KALB_SHAPE_Store.h"

#include <map>

using namespace gui_test;

TEST_F (EditorFixture, EmptyTicksDoNoWorkAndFullBatchesAreTakenInOneTick)
{
    shell_test::run_block (*processor, 64);
    tick (3); // the editor's first posts (its height) go out, the block's posts come in
    const auto sent = processor->ring_b.get_write_count();
    int engine_runs = 0;
    for (int i = 0; i < 2000; ++i)
    {
        if (i % 100 == 0)
        {
            // A host block: the engine's posts of it are the only records the ticks see.
            shell_test::run_block (*processor, 64);
            editor->timerCallback();
        }
        const auto blocks = processor->block_count.load();
        const auto written = processor->ring_a.get_write_count();
        editor->timerCallback();
        // A tick that finds the engine stopped drives it: blocks counted, posts written.
        engine_runs += ! editor->is_engine_running() || processor->block_count.load() != blocks
                       || processor->ring_a.get_write_count() != written;
    }
    EXPECT_EQ (engine_runs, 0) << "with blocks arriving, the editor never runs the engine itself";
    EXPECT_EQ (processor->ring_b.get_write_count(), sent) << "empty ticks send nothing";
    EXPECT_EQ (processor->ring_a.get_fill(), 0) << "whatever the blocks posted was taken";

    // A 255-element list in one pass: the panel holds it whole.
    auto list_of_255 = [] {
        auto* r = post (512, 0, 0, 1);
        auto* list = new FFX_Element_List();
        for (int i = 0; i < 255; ++i)
        {
            list->push_back (new FFX_Element());
            list->back()->kind = 17;
        }
        COMMAND_POST_attach (*r, FFX_Element_List_payload (list));
        return r;
    };
    execute ({ list_of_255() });
    ASSERT_EQ (panel().FFX_ALL_ELEMENTS.size(), 255u);

    // 4096 knob updates (the most one pump executes) reach the ring at once: one tick takes all of
    // them, and every knob shows the last value sent to it.
    std::vector<COMMAND_POST*> batch;
    std::map<int, float> last;
    for (int i = 0; i < 4096; ++i)
    {
        const float value = (float) (i / 255 + 1) / 32.0f;
        batch.push_back (post (514, i % 255, 16, 16, 1, value, value, value));
        COMMAND_POST_attach (*batch.back(), COMMAND_POST_owned (new KALB_SHAPE_Store()));
        COMMAND_POST_attach2 (*batch.back(), COMMAND_POST_owned (new KALB_KNOB_ANIMATION()));
        last[i % 255] = value;
    }
    const auto before = processor->ring_a.get_read_count();
    processor->ring_a.push_all (batch);
    ASSERT_EQ (processor->ring_a.get_fill(), 4096);
    editor->timerCallback();
    EXPECT_EQ (processor->ring_a.get_read_count() - before, 4096) << "taken in one tick";
    int shown = 0;
    for (const auto& [knob, value] : last)
        shown += panel().FFX_ALL_ELEMENTS[(size_t) knob]->value == value ? 1 : 0;
    EXPECT_EQ (shown, 255) << "every update of the batch was applied in that tick";
}
