#pragma once

namespace vad
{
namespace dsp
{

// 2x2 stereo gain matrix.
class StereoLevel
{
public:
    float l2l = 1; // left input to left output
    float l2r = 0; // left input to right output
    float r2l = 0; // right input to left output
    float r2r = 1; // right input to right output

    // True when all four gains are equal (NaN never is).
    bool operator== (const StereoLevel& o) const noexcept
    {
        return l2l == o.l2l && l2r == o.l2r && r2l == o.r2l && r2r == o.r2r;
    }
    // Opposite of ==.
    bool operator!= (const StereoLevel& o) const noexcept { return ! (*this == o); }
};

} // namespace dsp
} // namespace vad
