#pragma once

#include <vector>

// Payload types that the chain's editor feeds hand over in command records.
// Stand-ins: the front-panel element, the knob animation record and the shape-editor property
// snapshot get their fields with the chain's feeds.

/// One front-panel element as the engine describes it.
struct FFX_Element
{
};

/// The list of elements posted with code 512.
using FFX_Element_List = std::vector<FFX_Element*>;

/// Frees a 512 list that no front panel took over, elements included.
inline void FFX_Element_List_free (FFX_Element_List* list)
{
    if (list == nullptr)
        return;
    for (auto* element : *list)
        delete element;
    delete list;
}

/// The animation record of a master knob (payload2 of code 514).
struct KALB_KNOB_ANIMATION
{
};

/// The shape editor's property snapshot (payload of code 562).
struct SG_EDITOR_PROPERTY_SNAPSHOT
{
};
