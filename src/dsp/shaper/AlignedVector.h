// 16-byte aligned std::vector storage for the DSP building blocks.
#pragma once

#include "dsp/vbase/AllocAlign.h"

#include <vector>

namespace vad::dsp::blocks_detail
{

// A vector whose data is 16-byte aligned.
template <typename T>
using AlignedVector = std::vector<T, vbase::AllocAlign<T, 16>>;

} // namespace vad::dsp::blocks_detail
