// Enumerated parameter descriptors: labels spread uniformly (TplEnum) or on a binary
// subdivision that keeps earlier labels in place when labels are added (TplEnumEvol).
#pragma once

#include "dsp/pi/param/EnumLabels.h"
#include "dsp/pi/param/TplNamed.h"

#include <string>
#include <vector>

namespace vad
{
namespace pi
{
namespace param
{

// What both enumerations share: the labels as the natural range 0..count-1 and as its texts.
class TplEnumBase : public TplNamed
{
protected:
    // Labels separated by line feeds (at least two); "%d" conversions of name receive index.
    TplEnumBase (const char* labels, const char* name, const char* unit, int index, const char* format);

    const EnumLabels& get_labels () const noexcept { return _labels; }

    double do_get_nat_min () const override;
    double do_get_nat_max () const override;
    std::string do_conv_nat_to_str (double nat, int len) const override;
    bool do_conv_str_to_nat (double& nat, const std::string& txt) const override;

private:
    EnumLabels _labels;
};

class TplEnum : public TplEnumBase
{
public:
    // Labels separated by line feeds (at least two); "%d" conversions of name receive index.
    TplEnum (const char* labels, const char* name, const char* unit, int index = 0, const char* format = "%s");

protected:
    double do_conv_nrm_to_nat (double nrm) const override;
    double do_conv_nat_to_nrm (double nat) const override;
};

class TplEnumEvol : public TplEnumBase
{
public:
    // As TplEnum; base_count is 2 everywhere (only the binary subdivision is built).
    TplEnumEvol (int base_count, const char* labels, const char* name, const char* unit, int index = 0, const char* format = "%s");

    // Grid size G: grid point i stands for the normalised position i / G.
    int get_grid_size () const noexcept { return _grid_size; }

protected:
    double do_conv_nrm_to_nat (double nrm) const override;
    double do_conv_nat_to_nrm (double nat) const override;

private:
    int _grid_size = 1;
    std::vector<int> _grid_to_label;     // G + 1 entries
    std::vector<double> _label_to_nrm;   // one position per label
};

} // namespace param
} // namespace pi
} // namespace vad
