/*
 * Exercises an undo/redo history that owns its entries and keeps at most 169 in each list.
 * AddPrevValue records a new change and drops everything waiting for redo. The push and take calls
 * move one entry at a time between the two lists and leave the other entries alone.
 */
#include "modulation/ChangesManager.h"

#include <gtest/gtest.h>

#include <utility>

using KnobHistory = ChangesManager<std::pair<int, float>>;

namespace
{
// Counts live entries, so the tests see that the history deletes what it drops.
struct Tracked
{
    // Shared by the tests that use Tracked, so each has to bring it back to 0 before it ends.
    static int alive;
    int id;
    explicit Tracked (int i) : id (i) { ++alive; }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;
} // namespace

TEST (ChangesManager, KeepsTheNewest169AndDeletesTheRest)
{
    {
        ChangesManager<Tracked> h;
        for (int i = 0; i < 200; ++i)
            h.AddPrevValue (new Tracked (i));
        // 200 added minus 169 kept means entries 0 to 30 were deleted and 31 to 199 remain.
        EXPECT_EQ (h.get_undo_count(), 169);
        EXPECT_EQ (Tracked::alive, 169);
        EXPECT_EQ (h.peek_undo()->id, 199);
        // The oldest kept is entry 31: take all and look at the last one out.
        std::unique_ptr<Tracked> last;
        while (auto e = h.take_undo())
            last = std::move (e);
        EXPECT_EQ (last->id, 31);
    }
    EXPECT_EQ (Tracked::alive, 0);
}

TEST (ChangesManager, AddingAChangeEmptiesTheRedoList)
{
    KnobHistory h;
    h.AddPrevValue (new std::pair<int, float> (3, 0.2f));
    h.push_redo (std::make_unique<std::pair<int, float>> (3, 0.7f));
    h.push_redo (std::make_unique<std::pair<int, float>> (4, 0.1f));
    EXPECT_EQ (h.get_redo_count(), 2);
    h.AddPrevValue (new std::pair<int, float> (5, 0.9f));
    EXPECT_EQ (h.get_redo_count(), 0);
    EXPECT_EQ (h.get_undo_count(), 2);
}

TEST (ChangesManager, StepBackAndForwardMoveEntriesBetweenTheLists)
{
    // Knob 3 was 0.2, the user turned it to 0.7: stepping back brings 0.2 and parks 0.7 for redo.
    KnobHistory h;
    auto current = std::make_unique<std::pair<int, float>> (0, 0.0f);
    h.AddPrevValue (new std::pair<int, float> (3, 0.2f));
    *current = { 3, 0.7f };
    // The present state must be parked before take_undo overwrites current, or 0.7 would be lost.
    h.push_redo (std::move (current));
    current = h.take_undo();
    EXPECT_EQ (current->second, 0.2f);
    EXPECT_EQ (h.get_undo_count(), 0);
    EXPECT_EQ (h.peek_redo()->second, 0.7f);

    // AddPrevValue here would empty the redo list, and the 0.7 would be gone before take_redo.
    h.push_undo (std::move (current));
    current = h.take_redo();
    EXPECT_EQ (current->second, 0.7f);
    EXPECT_EQ (h.get_undo_count(), 1);
    EXPECT_EQ (h.get_redo_count(), 0);
    EXPECT_EQ (h.take_redo(), nullptr);
}

TEST (ChangesManager, RedoListIsBoundedAndClearEmptiesBoth)
{
    ChangesManager<Tracked> h;
    for (int i = 0; i < 180; ++i)
        h.push_redo (std::make_unique<Tracked> (i));
    EXPECT_EQ (h.get_redo_count(), 169);
    h.AddPrevValue (new Tracked (1));
    h.push_redo (std::make_unique<Tracked> (2));
    // Each list holds one entry at this point, since AddPrevValue discarded the 169 redo entries.
    h.Clear();
    EXPECT_EQ (h.get_undo_count(), 0);
    EXPECT_EQ (h.get_redo_count(), 0);
    EXPECT_EQ (Tracked::alive, 0);
}
