#include "gui/KALB_PANEL_PICTURES.h"

juce::Image KALB_panel_picture (const char*)
{
    return {};
}
