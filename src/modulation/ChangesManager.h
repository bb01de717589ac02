#pragma once

// Stand-in until the undo history lands: the processor keeps an empty knob history.
template <typename T>
class ChangesManager
{
public:
    void Clear() {}
    int get_undo_count() const { return 0; }
    int get_redo_count() const { return 0; }
};
