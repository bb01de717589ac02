// The strip container's drag start: the order tables of every target slot, for 33, 200 and 1000
// children (quadratic in the count; tests/gui/StripContainerTest.cpp checks their sizes).

#include "gui/KALB_ARRAY.h"

#include <benchmark/benchmark.h>

namespace strip_drag_bench
{
// Times a press and the first drag movement on a strip of plain components, using hand-made mouse
// events. Each iteration then releases the strip and steps it on with the timer paused, so that
// the next press doesn't start in the middle of a drag.
void Strip_dragStart (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component owner;
    owner.setBounds (0, 0, 600, 2000);
    KALB_ARRAY strip (0, 0, 0, 0, 0, 0, false, 0, 0, false);
    owner.addAndMakeVisible (strip);
    strip.setBounds (0, 0, 300, 2000);
    std::vector<std::unique_ptr<juce::Component>> children;
    for (int k = 0; k < (int) state.range (0); ++k)
    {
        children.push_back (std::make_unique<juce::Component>());
        strip.COMP_ADD (children.back().get(), 0.0f, 100 + k);
    }
    strip.refresh_comp_sizes();
    const auto t = juce::Time::getCurrentTime();
    auto event = [&] (juce::Point<float> p, juce::Point<float> down)
    {
        // The last argument marks the event as a drag: false for the press, where both points are
        // equal, and true at y = 60.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0, 0, 0, 0, 0, &strip,
                                 &strip, t, down, t, 1, p != down);
    };
    const juce::Point<float> down (150.0f, 5.0f);
    for (auto _ : state)
    {
        strip.mouseDown (event (down, down));
        strip.mouseDrag (event ({ 150.0f, 60.0f }, down));
        state.PauseTiming();
        strip.mouseUp (event ({ 150.0f, 60.0f }, down));
        // 200 steps of 0.015 advance the strip by 3.0 in total before the next press.
        for (int k = 0; k < 200; ++k)
            strip.step (0.015f);
        state.ResumeTiming();
    }
}
BENCHMARK (Strip_dragStart)->Arg (33)->Arg (200)->Arg (1000)->Unit (benchmark::kMillisecond);
} // namespace strip_drag_bench
