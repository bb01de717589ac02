#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"

#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

#include <cmath>

KALB_SG_EDITOR_CURVE_GL::KALB_SG_EDITOR_CURVE_GL() = default;
KALB_SG_EDITOR_CURVE_GL::~KALB_SG_EDITOR_CURVE_GL() = default;

void KALB_SG_EDITOR_CURVE_GL::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF0C0D10));
    if (dim_level > 0.0f)
        g.fillAll (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, dim_level)));
}

int KALB_SG_EDITOR_CURVE_GL::shape_index_for_morph (float v, int n)
{
    if (n <= 0 || ! (v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return n - 1;
    if (n == 1)
        return 0;
    const int k = (int) std::floor ((v + 0.5f / (float) (n - 1)) * (float) (n - 1));
    return juce::jlimit (0, n - 1, k);
}

void KALB_SG_EDITOR_CURVE_GL::update_SG_Current (SG* sg)
{
    edited = sg;
    reset_SG_SHAPE_SELECT();
}

void KALB_SG_EDITOR_CURVE_GL::reset_SG_SHAPE_SELECT()
{
    ++reloads;
    if (edited == nullptr || edited->data == nullptr)
        return;
    const int n = (int) edited->SG_LFO_SHAPE.size();
    shape_index = shape_index_for_morph (edited->data->SGC_GUI_CURRENT_IN[SG_PORT_MORPH], n);
    if (shape_index < n && edited->SG_LFO_SHAPE[(size_t) shape_index] != nullptr)
        edited->SG_LFO_SHAPE[(size_t) shape_index]->update_to_SHAPE (&shape);
}

void KALB_SG_EDITOR_PROPS::set_Preference (int index, bool value)
{
    if (index >= 0 && index < 23)
        preferences[index] = value;
}

KALB_SG_EDITOR_COMMON::KALB_SG_EDITOR_COMMON (SG* sg, fast_Bezier* table, int, int, int, int)
    : edited (sg), curve_table (table)
{
    canvas = std::make_unique<KALB_SG_EDITOR_CURVE_GL>();
    properties = std::make_unique<KALB_SG_EDITOR_PROPS>();
    library = std::make_unique<KALB_SG_EDITOR_LOAD>();
    addAndMakeVisible (*canvas);
    addAndMakeVisible (*properties);
    addChildComponent (*library);
    canvas->update_SG_Current (sg);
}

KALB_SG_EDITOR_COMMON::~KALB_SG_EDITOR_COMMON() = default;

void KALB_SG_EDITOR_COMMON::set_SG (SG* sg, const int newIds[4])
{
    edited = sg;
    for (int i = 0; i < 4; ++i)
        ids[i] = newIds[i];
}

void KALB_SG_EDITOR_COMMON::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF15171C));
}

void KALB_SG_EDITOR_COMMON::resized()
{
    auto area = getLocalBounds();
    const float s = std::isfinite (split) ? juce::jlimit (0.1f, 0.9f, split) : 0.75f;
    canvas->setBounds (area.removeFromLeft ((int) ((float) area.getWidth() * s)));
    properties->setBounds (area);
    library->setBounds (getLocalBounds());
}
