#pragma once

// Stand-in until the shape generator node lands: command records only delete copies of it.
class SG
{
public:
    SG() = default;
    ~SG() = default;
};
