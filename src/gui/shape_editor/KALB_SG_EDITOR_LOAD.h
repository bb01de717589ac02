#pragma once

#include "gui/KALB_ARRAY.h"
#include "gui/shape_editor/KALB_SHAPE_PREVIEW_CONTAINER.h"
#include "shell/COMMAND_POST.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SG;
class fast_Bezier;

/// Stand-in of the shape library: the operations the frame and the main window call.
class KALB_SG_EDITOR_LOAD : public juce::Component,
                            public POST_COMMAND,
                            public juce::Timer,
                            public juce::DragAndDropContainer
{
public:
    KALB_SG_EDITOR_LOAD (const int address[4], SG* sg, fast_Bezier* bezier);
    ~KALB_SG_EDITOR_LOAD() override;

    void update_SG_Current (SG* sg);
    /// Reads the shape files of the edited generator's kind folder again.
    void Load_All_Shapes();
    void refresh_thumbnails() { ++thumbnail_refreshes; }

    void timerCallback() override {}

    int SG_address[4] = { 0, 0, 0, 0 };
    SG* SG_Current = nullptr;
    fast_Bezier* bezier = nullptr;
    std::unique_ptr<KALB_SHAPE_PREVIEW_CONTAINER> strip_thumbnails[10];
    std::unique_ptr<KALB_ARRAY> strip;

    SG* edited = nullptr;
    int rebinds = 0, thumbnail_refreshes = 0, loads = 0;
};
