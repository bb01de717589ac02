// The distortion and Live Control units allocate nothing per block: the distortion with x4 on,
// its strength and shape moving, only for the display copies it hands back; Live Control while
// the keys send messages into a MIDI buffer with room.

#include "AllocationCounter.h"

#include "../engine/SlotProcessTestSupport.h"

#include "effects/own/Didadu_FX_Distortion.h"
#include "effects/own/live_control/Didadu_FX_LiveControl.h"
#include "effects/own/live_control/Live_Control_Keys.h"
#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/fast_Bezier.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace distortion_live_allocation
{
TEST (DistortionAllocation, MovingStrengthAndShapeAllocateOnlyTheDisplayCopies)
{
    auto table = std::make_unique<fast_Bezier>();
    Didadu_FX_Distortion unit (96000.0, table.get());
    KALB_SHAPE_Store shape;
    for (int k = 0; k < 8; ++k)
        shape.push_segment (new KALB_SHAPE_SEGMENT_Store (k / 8.0f, k / 8.0f, 0.3f, 0.6f, (k + 1) / 8.0f,
                                                          (k + 1) / 8.0f));
    std::mt19937 rng (4);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    float wet[64], mix[64], l[64], r[64];
    long quietAllocations = 0;
    int displays = 0;
    for (int b = 0; b < 400; ++b)
    {
        for (int i = 0; i < 64; ++i)
        {
            wet[i] = u (rng);
            mix[i] = u (rng);
            l[i] = u (rng) - 0.5f;
            r[i] = u (rng) - 0.5f;
        }
        // The strength moves every block; the drawn shape is redrawn every tenth.
        const float strength = u (rng);
        if (b % 10 == 0)
        {
            shape.segments[3]->y2 = shape.segments[4]->y1 = u (rng);
            shape.changed = 1.0f;
        }
        const bool on = b < 300 || b > 340;
        if (b >= 2)
            ostrel_test::start_counting_allocations();
        KALB_SHAPE_Store* display = unit.filter (l, r, &shape, strength, true, 1.0, wet, 1, true, 1.0f, mix, 1, on, 64);
        const long made = b >= 2 ? ostrel_test::stop_counting_allocations() : 0;
        if (display == nullptr)
            quietAllocations += made;
        else
            ++displays;
        delete display;
    }
    EXPECT_EQ (quietAllocations, 0);
    EXPECT_GT (displays, 20);
}

struct PedalKeys : Live_Control_Key_Source
{
    bool up = false, down = false;
    void read_keys (bool& a, bool& b) override
    {
        a = up;
        b = down;
    }
};

TEST (LiveControlAllocation, MessagesGoIntoTheMidiBufferWithoutAllocating)
{
    PedalKeys keys;
    live_control_keys::install_source (&keys);
    slot_test::PreparedSlot slot (9, 48000.0);
    slot.fx->set_unit_call_hook (nullptr, nullptr);
    for (int k = 0; k < 12; ++k)
        slot.set (k, k == 6 ? 0.8538f : (k >= 10 ? 1.0f : 0.0f));
    slot.midi.ensureSize (4096);
    float l[64] = {}, r[64] = {};
    long allocations = 0;
    int events = 0;
    for (int b = 0; b < 6000; ++b)
    {
        // Page down tapped every 400 blocks, held for a song change now and then; page up held in
        // a stretch of the run for record, undo and level messages.
        const int phase = b % 1600;
        keys.down = phase % 400 < 8 || (phase >= 600 && phase < 1500);
        keys.up = b > 3000 && b < 5000;
        slot.midi.clear();
        ostrel_test::start_counting_allocations();
        slot.process (l, r, 64);
        allocations += ostrel_test::stop_counting_allocations();
        events += slot.midi.getNumEvents();
    }
    live_control_keys::install_source (nullptr);
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (events, 10);
}
} // namespace distortion_live_allocation
