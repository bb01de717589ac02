// Tag that tells a SIMD kernel whether the buffers it gets start on 16-byte boundaries.
#pragma once

namespace vbase
{

template <bool AF>
class DataAlign
{
public:
    // True when the marked buffers are 16-byte aligned.
    static constexpr bool _check_flag = AF;
};

} // namespace vbase
