/*
 * Builds the canvas, the properties panel and the library, passes the bound generator on to them
 * and lays them out. The library_shown flag decides in resized() which view is visible, so a view
 * change sets the flag first and then calls resized(). The timer gathers slow work: it posts the
 * pending shape record and matches four tool buttons to the canvas tool. Engine messages take
 * their address from the data of SG_Current.
 */
#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"

#include "gui/shape_editor/ShapeEditorPanelCommands.h"
#include "modulation/SG.h"

#include <cmath>

KALB_SG_EDITOR_COMMON::KALB_SG_EDITOR_COMMON (SG* sg, int, int, int, int, fast_Bezier* table)
    : SG_Current (sg), bezier (table)
{
    setOpaque (true);
    shape_index = selected_shape_index (sg);

    // The children get the frame's address, still all zero; binding fills it in.
    canvas = std::make_unique<KALB_SG_EDITOR_CURVE_GL> (sg, nullptr, table);
    addAndMakeVisible (*canvas);
    props = std::make_unique<KALB_SG_EDITOR_PROPS> (SG_address, sg, table);
    addAndMakeVisible (*props);
    library = std::make_unique<KALB_SG_EDITOR_LOAD> (SG_address, sg, table);
    addChildComponent (*library); // the edit view comes first
    // A resting canvas ticks with the panel, so that the two wake the message thread once.
    props->on_tick = [this] {
        if (canvas != nullptr)
            canvas->tick_at_rest();
    };

    // Makes the first opening of the library load its shapes, as show_library() loads only when
    // this is set.
    library_dirty = true;
    startTimer (300);
}

KALB_SG_EDITOR_COMMON::~KALB_SG_EDITOR_COMMON()
{
    // The canvas goes before the panel whose on_tick callback reaches it; once reset, the pointer
    // is null and the callback's test skips it.
    canvas.reset();
    props.reset();
    library.reset();
    stopTimer();
}

int KALB_SG_EDITOR_COMMON::selected_shape_index (const SG* sg)
{
    return ShapeEditor_selected_index (sg);
}

void KALB_SG_EDITOR_COMMON::bind (SG* sg)
{
    // Without a generator or its data the former binding stays as it was, ids included.
    if (sg == nullptr || sg->data == nullptr)
        return;
    setVisible (true);
    setEnabled (true);
    SG_Current = sg;
    SG_address[0] = sg->data->ID_RK;
    SG_address[1] = sg->data->ID_LV;
    SG_address[2] = sg->data->ID_FX;
    SG_address[3] = sg->data->ID_SG;
    shape_index = selected_shape_index (sg);
    if (canvas != nullptr)
        canvas->update_SG_Current (sg);
    if (library != nullptr)
        library->update_SG_Current (sg);
    if (props != nullptr)
        props->update_SG_Current (sg);
    // Visibility comes from library_shown here, so a new binding keeps the view that was open.
    resized();
}

float KALB_SG_EDITOR_COMMON::effective_canvas_ratio() const
{
    // The main window writes the split it receives from the engine; keep both panes usable.
    return std::isfinite (canvas_ratio) ? juce::jlimit (0.1f, 0.9f, canvas_ratio) : 0.75f;
}

void KALB_SG_EDITOR_COMMON::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w < 1 || h < 1)
        return;
    g.fillAll (juce::Colours::black);
    if (! library_shown)
    {
        g.setColour (juce::Colour (0xFF404040));
        g.fillRect (juce::roundToInt ((float) w * effective_canvas_ratio()), 0, 1, h);
    }
}

void KALB_SG_EDITOR_COMMON::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (w < 1.0f || h < 1.0f)
        return;
    const float r = effective_canvas_ratio();
    if (props != nullptr)
    {
        // At 1000 by 500 with a ratio of 0.75 the canvas is 750 wide, the divider takes column
        // 750, and the panel starts at 752, 248 wide and 480 high.
        props->setBounds (juce::roundToInt (r * w + 2.0f), 0, juce::roundToInt ((1.0f - r) * w - 2.0f),
                          juce::roundToInt (0.96f * h));
        props->setVisible (! library_shown);
    }
    if (canvas != nullptr)
    {
        canvas->setBounds (0, 0, juce::roundToInt (r * w), juce::roundToInt (h));
        canvas->setVisible (! library_shown);
        canvas->setEnabled (! library_shown);
        canvas->setAlwaysOnTop (true);
    }
    if (library != nullptr)
    {
        library->setBounds (0, 0, juce::roundToInt (w), juce::roundToInt (h));
        library->setVisible (library_shown);
        library->setEnabled (library_shown);
    }
}

void KALB_SG_EDITOR_COMMON::timerCallback()
{
    if (morph_update_pending)
    {
        morph_update_pending = false;
        if (SG_Current != nullptr && SG_Current->data != nullptr)
            post_to_sg (kCommandShapesSent, 1, 0);
    }
    if (props != nullptr && canvas != nullptr)
    {
        const bool pencil_envelope = canvas->tool == 2 || canvas->tool == 3;
        // The tool is polled, so the highlight can trail a tool change by one timer period; a
        // button repaints only when its state differs.
        for (int b = 11; b <= 14; ++b)
            if (auto* button = props->tool_buttons[b].get())
                if (button->highlighted != pencil_envelope)
                {
                    button->highlighted = pencil_envelope;
                    button->repaint();
                }
    }
}

void KALB_SG_EDITOR_COMMON::visibilityChanged()
{
    if (! isVisible())
        return;
    if (canvas != nullptr)
        canvas->resume_tick();
    if (props != nullptr)
        props->resume_tick();
    if (library != nullptr)
        library->resume_tick();
}

// SG_Current and its data must both exist: they are dereferenced without a test, so callers check
// them first.
void KALB_SG_EDITOR_COMMON::post_to_sg (int code, int i0, int i1)
{
    const auto& d = *SG_Current->data;
    ___POST (true, code, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0, i0, i1, 0, nullptr, nullptr);
}
