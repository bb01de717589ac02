#pragma once

#include "gui/KALB_FONTS.h"

#include <juce_gui_basics/juce_gui_basics.h>

/// A popup menu drawn with the editor's look and feel (dark colours, the embedded UI font).
class CustomPopupMenu : public juce::PopupMenu
{
public:
    CustomPopupMenu() { setLookAndFeel (&look_and_feel.get()); }

private:
    juce::SharedResourcePointer<KALB_LOOK_AND_FEEL> look_and_feel;
};
