#pragma once

#include <vector>

/// One front-panel element as the engine describes it. Stand-in until the panel feed is built.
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
