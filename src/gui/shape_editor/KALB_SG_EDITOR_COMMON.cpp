#include "gui/shape_editor/KALB_SG_EDITOR_COMMON.h"

#include "gui/shape_editor/ShapeEditorFrameCommands.h"

#include "modulation/KALB_SHAPE_Store.h"
#include "modulation/SG.h"

#include <cmath>

KALB_SG_EDITOR_COMMON::KALB_SG_EDITOR_COMMON (SG* sg, fast_Bezier* table, int, int, int, int)
    : edited (sg), curve_table (table)
{
    canvas = std::make_unique<KALB_SG_EDITOR_CURVE_GL> (sg, nullptr, table);
    const int address[4] = { 0, 0, 0, 0 };
    properties = std::make_unique<KALB_SG_EDITOR_PROPS> (address, sg, table);
    library = std::make_unique<KALB_SG_EDITOR_LOAD> (address, sg, table);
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

void KALB_SG_EDITOR_COMMON::handleCommandMessage (int code)
{
    switch (code)
    {
        case 5000:
            if (auto* parent = getParentComponent())
                parent->postCommandMessage (5000);
            break;
        case 5004:
        case 5005:
            if (edited != nullptr && edited->data != nullptr)
                ShapeEditorFrame_send_shape (*this, *edited, *canvas);
            break;
        case 5046:
            global_undo = false;
            if (edited != nullptr && edited->data != nullptr)
            {
                const auto& d = *edited->data;
                ___POST (true, 1042, false, d.ID_RK, d.ID_LV, d.ID_FX, d.ID_SG, 0, 0, 0, 1, 0, 0, nullptr, nullptr);
            }
            break;
        default:
            break;
    }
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
