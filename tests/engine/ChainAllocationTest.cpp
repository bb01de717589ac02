// Steady-state sub-blocks of a small tree allocate nothing, also across the periodic work (the
// active slot list every 370 ms, the preparation every 500 evaluations, MIDI-forced preparation).
// The count replaces the global operator new, which the sanitizers own: without them only.

#include "ChainTestSupport.h"

#include "effects/own/Didadu_FX_Volume_Pedal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#if ! defined(__SANITIZE_ADDRESS__)

// The replacements below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
thread_local bool counting_new = false;
thread_local long counted_new = 0;
} // namespace

void* operator new (std::size_t size)
{
    if (counting_new)
        ++counted_new;
    if (void* p = std::malloc (size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (ChainAllocation, SteadyStateSubBlocksAllocateNothing)
{
    // The count sees an allocation at all.
    counting_new = true;
    counted_new = 0;
    void* (*volatile allocate) (std::size_t) = &::operator new; // a call the compiler cannot drop
    ::operator delete (allocate (4));
    counting_new = false;
    ASSERT_EQ (counted_new, 1);

    chain_test::Root root;
    auto& chain = *root.chain;
    chain.SG_LIST->push_back (chain_test::node (0, 0));
    auto* lfo = chain_test::node (0, 1);
    lfo->data->SG_MODE = 1;
    chain.SG_LIST->push_back (lfo);
    auto* volume = root.add_slot (6);
    auto* filter = root.add_slot (1);
    chain_test::follow ((*volume->FX->sg_list)[0], 0, 0);
    chain_test::follow ((*filter->FX->sg_list)[3], 0, 1);
    chain.Rebuild_FX_and_send_to_GUI (false, false);
    chain.prepareToPlay (44100.0, 256);

    // The first sub-blocks after a rebuild take the first active slot lists and fill the visited
    // list in the room the rebuild reserved.
    counting_new = true;
    counted_new = 0;
    for (int b = 0; b < 40; ++b, ++root.clock)
        root.process (false);
    counting_new = false;
    EXPECT_EQ (counted_new, 0) << "first sub-blocks after the rebuild";

    struct Phase
    {
        const char* what;
        bool midi;
    };
    for (const Phase phase : { Phase { "no MIDI", false }, Phase { "MIDI in every block", true } })
    {
        root.midi.clear();
        if (phase.midi)
            root.midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
        for (int b = 0; b < 100; ++b, ++root.clock)
            root.process (false);

        long allocations = 0;
        for (int b = 0; b < 1000; ++b, ++root.clock)
        {
            // The active slot list changes now and then, as an on switch fades in and out.
            volume->FX->unit_Volume->on_off_level = (b / 400) % 2 == 0 ? 1.0f : 0.0f;
            counting_new = true;
            counted_new = 0;
            root.process (false);
            counting_new = false;
            allocations += counted_new;
        }
        EXPECT_EQ (allocations, 0) << phase.what;
    }
}

#endif
