// Parameter descriptor with a linear natural range.
#pragma once

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/piapi/ParamDescInterface.h"

#include <string>

namespace vad
{
namespace pi
{
namespace param
{

class TplLin : public piapi::ParamDescInterface
{
public:
    // Natural range val_min..val_max; "%d" conversions of name receive index.
    TplLin (double val_min, double val_max, const char* name, const char* unit, int index = 0, const char* format = "%f");

    // Display settings of the value.
    HelperDispNum& use_disp_num () noexcept { return _disp_num; }
    // Category number.
    void set_categ (int categ) noexcept { _categ = categ; }
    // Flags.
    void set_flags (int flags) noexcept { _flags = flags; }

protected:
    std::string do_get_name (int len) const override;
    std::string do_get_unit (int len) const override;
    int do_get_range () const override;
    int do_get_categ () const override;
    int do_get_flags () const override;
    double do_get_nat_min () const override;
    double do_get_nat_max () const override;
    std::string do_conv_nat_to_str (double nat, int len) const override;
    bool do_conv_str_to_nat (double& nat, const std::string& txt) const override;
    double do_conv_nrm_to_nat (double nrm) const override;
    double do_conv_nat_to_nrm (double nat) const override;

private:
    HelperDispNum _disp_num;
    std::string _name;
    std::string _unit;
    int _categ = 0;
    int _flags = 0;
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
