// Parameter descriptor over a range of integers.
#pragma once

#include "dsp/pi/param/TplNamed.h"

namespace vad
{
namespace pi
{
namespace param
{

class TplInt : public TplDispNum
{
public:
    // Natural range val_min..val_max, shown rounded; "%d" conversions of name receive index.
    TplInt (int val_min, int val_max, const char* name, const char* unit, int index = 0, const char* format = "%.0f");

protected:
    std::string do_conv_nat_to_str (double nat, int len) const override;
    bool do_conv_str_to_nat (double& nat, const std::string& txt) const override;
    double do_conv_nrm_to_nat (double nrm) const override;
    double do_conv_nat_to_nrm (double nat) const override;
};

} // namespace param
} // namespace pi
} // namespace vad
