// Parameter descriptor with a linear natural range.
#pragma once

#include "dsp/pi/param/TplNamed.h"

namespace vad
{
namespace pi
{
namespace param
{

class TplLin : public TplDispNum
{
public:
    // Natural range val_min..val_max; "%d" conversions of name receive index.
    TplLin (double val_min, double val_max, const char* name, const char* unit, int index = 0, const char* format = "%f");

    // Category number.
    using TplNamed::set_categ;

protected:
    double do_conv_nrm_to_nat (double nrm) const override;
    double do_conv_nat_to_nrm (double nat) const override;
};

// A TplLin over 0..1 shown in percent, flags 1.
class Simple : public TplLin
{
public:
    // "%d" conversions of name receive index.
    explicit Simple (const char* name, int index = 0);
};

} // namespace param
} // namespace pi
} // namespace vad
