// What every parameter descriptor template holds: its name and unit texts (with their short
// variants), its range kind, its category and its flags.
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

class TplNamed : public piapi::ParamDescInterface
{
public:
    // Flags.
    void set_flags (int flags) noexcept { _flags = flags; }

protected:
    // "%d" conversions of name receive index; range is Range_CONTINUOUS or Range_DISCRETE.
    TplNamed (const char* name, const char* unit, int index, int range);

    // Category number (0 unless a template offers to set it).
    void set_categ (int categ) noexcept { _categ = categ; }

    std::string do_get_name (int len) const override;
    std::string do_get_unit (int len) const override;
    int do_get_range () const override;
    int do_get_categ () const override;
    int do_get_flags () const override;

private:
    std::string _name;
    std::string _unit;
    int _range;
    int _categ = 0;
    int _flags = 0;
};

// A descriptor whose natural range, value texts and text parsing are a HelperDispNum's.
class TplDispNum : public TplNamed
{
public:
    // Display settings of the value.
    HelperDispNum& use_disp_num () noexcept { return _disp_num; }

protected:
    // Natural range val_min..val_max printed with format; the rest as TplNamed.
    TplDispNum (double val_min, double val_max, const char* name, const char* unit, int index, const char* format, int range);

    const HelperDispNum& get_disp_num () const noexcept { return _disp_num; }

    double do_get_nat_min () const override;
    double do_get_nat_max () const override;
    std::string do_conv_nat_to_str (double nat, int len) const override;
    bool do_conv_str_to_nat (double& nat, const std::string& txt) const override;

private:
    HelperDispNum _disp_num;
};

} // namespace param
} // namespace pi
} // namespace vad
