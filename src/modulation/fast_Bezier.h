#pragma once

// Stand-in until the bend-curve table lands: the processor builds one and copies it for the editor.
class fast_Bezier
{
public:
    fast_Bezier() = default;
    fast_Bezier (const fast_Bezier&) = default;
};
