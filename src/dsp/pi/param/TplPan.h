// Pan position descriptor, -1 (left) to 1 (right), finer around the centre and the ends.
#pragma once

#include "dsp/pi/param/TplNamed.h"

#include <string>

namespace vad
{
namespace pi
{
namespace param
{

class TplPan : public TplNamed
{
public:
    // "%d" conversions of name receive index; the unit is "%".
    explicit TplPan (const char* name, int index = 0);

protected:
    double do_get_nat_min () const override;
    double do_get_nat_max () const override;
    std::string do_conv_nat_to_str (double nat, int len) const override;
    bool do_conv_str_to_nat (double& nat, const std::string& txt) const override;
    double do_conv_nrm_to_nat (double nrm) const override;
    double do_conv_nat_to_nrm (double nat) const override;
};

} // namespace param
} // namespace pi
} // namespace vad
