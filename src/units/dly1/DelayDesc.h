// Identity and parameter descriptors of the stereo delay ("delay1").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::dly1
{

/// Parameter indices of the delay.
enum Param
{
    Param_DRY_LEVEL = 0, ///< input mix 0..10
    Param_DLY_LEVEL,     ///< delay mix 0..10
    Param_TIME_L,        ///< left time 1/64..4 s
    Param_FDBK_L,        ///< left feedback 0..1
    Param_FILTER_L,      ///< left tone -1..1
    Param_LINK,          ///< right side follows the left settings
    Param_TIME_R,        ///< right time
    Param_FDBK_R,        ///< right feedback
    Param_FILTER_R,      ///< right tone
    Param_PINGPONG,      ///< cross-feed of the delayed signals 0..1

    Param_NBR_ELT
};

/// Descriptor of the delay: id "delay1", ten parameters.
class DelayDesc : public UnitDescScheme
{
public:
    DelayDesc();

private:
    void init_level(bool input);
    void init_time(int side);
    void init_fdbk(int side);
    void init_filter(int side);
};

} // namespace vad::pi::dly1
