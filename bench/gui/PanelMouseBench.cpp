// The front panel's mouse path and its widgets: one knob drag event through the drag law, the
// snapping and the host parameter; the preset-sized menu with eleven sub-menus built and its items
// drawn; a strip drag start over 200 children.

#include "engine/chain/KALB_HOST_PARAM.h"
#include "gui/CustomPopupMenu.h"
#include "gui/KALB_ARRAY.h"
#include "gui/KALB_OPENGL_FINAL_FX.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// Builds a left-button event that both comes from and targets `c`. `p` is the current position and
// `down` the press position, so their difference is the drag distance. Press and event share one
// timestamp, and the last argument marks the mouse as dragged on every event made here, the press
// and release included.
juce::MouseEvent panel_bench_event (juce::Component& c, juce::Point<float> p, juce::Point<float> down)
{
    const auto t = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0, 0, 0, 0, 0, &c, &c, t, down, t, 1, true);
}
} // namespace

static void BM_KnobDragEvent (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    KALB_OPENGL_FINAL_FX panel;
    panel.setBounds (0, 0, 1056, 387);
    KALB_HOST_PARAM link;
    link.float_parameter = new juce::AudioParameterFloat ("p0", "Gain", 0.0f, 100.0f, 0.0f);
    std::vector<KALB_HOST_PARAM*> links { &link };
    auto* list = new FFX_Element_List();
    // The row spans 0.2 to 0.98 of the panel width (60 steps of 0.013), so every knob lies inside
    // the bounds.
    for (int i = 0; i < 60; ++i)
    {
        auto* e = new FFX_Element();
        e->kind = 17;
        std::strcpy (e->label, "Gain");
        e->x = 0.2f + 0.013f * (float) i, e->y = 0.1f, e->w = 0.013f, e->h = 0.1f;
        // Knob 30 alone is tied to entry 0 of `links`; -1 leaves the other 59 without a host
        // parameter.
        e->host_param_index = i == 30 ? 0 : -1;
        // The two registered arguments differ in this slot alone, so comparing their times shows
        // what the 0.05 costs.
        e->FFX_PARAM[48] = state.range (0) == 1 ? 0.05f : 0.0f;
        list->push_back (e);
    }
    panel.set_FFX_List_And_Rebuilt_OPENGL (list);
    panel.HOST_PARAMS = &links;
    const auto& k = *panel.FFX_ALL_ELEMENTS[30];
    // Element geometry is in fractions of the panel, so the factors must match `setBounds`. Knob
    // 30 starts at x = 0.59 and its centre lands near pixel (629.9, 58.1).
    const juce::Point<float> c ((k.x + 0.5f * k.w) * 1056.0f, (k.y + 0.5f * k.h) * 387.0f);
    panel.mouseDown (panel_bench_event (panel, c, c));
    int dy = 0;
    for (auto _ : state)
    {
        // Runs 1 to 149, then 0, so successive events never repeat a position and the pointer
        // stays within 149 pixels above the press.
        dy = (dy + 1) % 150;
        panel.mouseDrag (panel_bench_event (panel, c - juce::Point<float> (0.0f, (float) dy), c));
        // Emptied on every pass so posts cannot pile up over the run; collecting and freeing them
        // is part of the measured time.
        std::vector<COMMAND_POST*> posts;
        panel.fill_all_posts (&posts);
        for (auto* r : posts)
            COMMAND_POST_free (&r);
    }
    panel.mouseUp (panel_bench_event (panel, c, c));
}
BENCHMARK (BM_KnobDragEvent)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

static void BM_PresetSizedMenuBuiltAndDrawn (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Image image (juce::Image::ARGB, 300, 30, true);
    for (auto _ : state)
    {
        CustomPopupMenu menu;
        CustomPopupMenu packs[11];
        for (int p = 0; p < 11; ++p)
        {
            // Ids run from 1 to 24 in pack 0 and from 1001 to 1024 in pack 10. They stay unique
            // while a pack holds at most 100 items, and never reach 0, which JUCE returns for a
            // dismissed menu.
            for (int i = 0; i < 24; ++i)
                packs[p].addItem (p * 100 + i + 1, "Preset " + juce::String (i), true, i == 3);
            menu.addSubMenu ("Pack " + juce::String (p), packs[p]);
        }
        // Argument 0 measures building and destroying the menus alone; argument 1 adds the
        // drawing.
        if (state.range (0) == 0)
            continue;
        // The first frame of the top menu: each of its items drawn once.
        juce::Graphics g (image);
        // The iterator does not descend into sub-menus by default, so it visits the 11 pack rows
        // and not their 264 presets. All rows are painted over the same 300 x 30 area.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            menu.look->drawPopupMenuItem (g, { 0, 0, 300, 30 }, item.isSeparator, item.isEnabled, false, item.isTicked,
                                          item.subMenu != nullptr, item.text, item.shortcutKeyDescription, nullptr, nullptr);
        }
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_PresetSizedMenuBuiltAndDrawn)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

static void BM_StripDragStart200 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    KALB_ARRAY strip (0, 0, 0, 0, 0, 0, false, 0, 0, false);
    strip.setBounds (0, 0, 300, 2000);
    std::vector<std::unique_ptr<juce::Component>> children;
    for (int k = 0; k < 200; ++k)
    {
        // The vector owns the children and the strip receives raw pointers, so they must outlive
        // the timed loop.
        children.push_back (std::make_unique<juce::Component>());
        strip.COMP_ADD (children.back().get(), 0.0f, k);
    }
    strip.refresh_comp_sizes();
    for (auto _ : state)
    {
        strip.Start_Drag_Comp (7);
        benchmark::DoNotOptimize (strip.drag_positions.back().back());
        // Puts the drag state back by hand, so each pass starts a new drag from rest. This walk
        // over the items is timed too.
        strip.drag_index = -1;
        for (auto& item : strip.items)
            item->lift = 0.0f, item->moving = false;
    }
    children.clear();
}
BENCHMARK (BM_StripDragStart200)->Unit (benchmark::kMicrosecond);
