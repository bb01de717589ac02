// Enumerated parameter descriptors: labels spread uniformly (TplEnum) or on a binary
// subdivision that keeps earlier labels in place when labels are added (TplEnumEvol).
#pragma once

#include "dsp/pi/param/EnumLabels.h"
#include "dsp/piapi/ParamDescInterface.h"

#include <string>
#include <vector>

namespace vad
{
namespace pi
{
namespace param
{

class TplEnum : public piapi::ParamDescInterface
{
public:
    // Labels separated by line feeds (at least two); "%d" conversions of name receive index.
    TplEnum (const char* labels, const char* name, const char* unit, int index = 0, const char* format = "%s");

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
    EnumLabels _labels;
    std::string _name;
    std::string _unit;
    int _flags = 0;
};

class TplEnumEvol : public piapi::ParamDescInterface
{
public:
    // As TplEnum; base_count is 2 everywhere (only the binary subdivision is built).
    TplEnumEvol (int base_count, const char* labels, const char* name, const char* unit, int index = 0, const char* format = "%s");

    // Flags.
    void set_flags (int flags) noexcept { _flags = flags; }
    // Grid size G: grid point i stands for the normalised position i / G.
    int get_grid_size () const noexcept { return _grid_size; }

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
    EnumLabels _labels;
    std::string _name;
    std::string _unit;
    int _flags = 0;
    int _grid_size = 1;
    std::vector<int> _grid_to_label;     // G + 1 entries
    std::vector<double> _label_to_nrm;   // one position per label
};

} // namespace param
} // namespace pi
} // namespace vad
