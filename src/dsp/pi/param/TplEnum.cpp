#include "dsp/pi/param/TplEnum.h"

#include <cmath>

namespace vad
{
namespace pi
{
namespace param
{

TplEnumBase::TplEnumBase (const char* labels, const char* name, const char* unit, int index, const char* format)
: TplNamed (name, unit, index, Range_DISCRETE)
, _labels (labels, format)
{
}

double TplEnumBase::do_get_nat_min () const
{
    return 0;
}

double TplEnumBase::do_get_nat_max () const
{
    return _labels.get_nbr_labels () - 1;
}

std::string TplEnumBase::do_conv_nat_to_str (double nat, int len) const
{
    return _labels.print (nat, len);
}

bool TplEnumBase::do_conv_str_to_nat (double& nat, const std::string& txt) const
{
    return _labels.parse (nat, txt);
}

TplEnum::TplEnum (const char* labels, const char* name, const char* unit, int index, const char* format)
: TplEnumBase (labels, name, unit, index, format)
{
}

double TplEnum::do_conv_nrm_to_nat (double nrm) const
{
    return std::floor ((get_labels ().get_nbr_labels () - 1) * nrm + 0.5);
}

double TplEnum::do_conv_nat_to_nrm (double nat) const
{
    return std::floor (nat + 0.5) / (get_labels ().get_nbr_labels () - 1);
}

// Binary subdivision: label 0 at 0, label 1 at 1, label 2 at 1/2, labels 3 and 4 at 1/4 and
// 3/4, labels 5 to 8 at the odd eighths, and so on.
TplEnumEvol::TplEnumEvol (int /*base_count*/, const char* labels, const char* name, const char* unit, int index, const char* format)
: TplEnumBase (labels, name, unit, index, format)
{
    const int n = get_labels ().get_nbr_labels ();
    _label_to_nrm.resize (size_t (n));
    for (int j = 0; j < n; ++j)
    {
        if (j < 2)
        {
            _label_to_nrm [size_t (j)] = j;
            continue;
        }
        int t = 1;
        while (t * 2 <= j - 1)
        {
            t *= 2;
        }
        _label_to_nrm [size_t (j)] = double (2 * (j - 1 - t) + 1) / double (2 * t);
    }

    // G: the smallest power of two above n - 2 (1 for fewer than three labels).
    _grid_size = 1;
    if (n >= 3)
    {
        while (_grid_size <= n - 2)
        {
            _grid_size *= 2;
        }
    }
    _grid_to_label.resize (size_t (_grid_size) + 1);
    for (int i = 0; i <= _grid_size; ++i)
    {
        if (i == 0 || i == _grid_size)
        {
            _grid_to_label [size_t (i)] = (i == 0) ? 0 : 1;
            continue;
        }
        // i / G reduced to m / 2^L with m odd.
        int m = i;
        int p2 = _grid_size;
        while ((m & 1) == 0)
        {
            m >>= 1;
            p2 >>= 1;
        }
        int label = 0;
        for (;;)
        {
            const int t = p2 / 2;
            label = t + 1 + (m - 1) / 2;
            if (label < n || p2 <= 2)
            {
                break;
            }
            // Missing label: take the parent position, the next coarser one beside it.
            m = 2 * (m / 2 / 2) + 1;
            p2 /= 2;
        }
        _grid_to_label [size_t (i)] = (label < n) ? label : n - 1;
    }
}

double TplEnumEvol::do_conv_nrm_to_nat (double nrm) const
{
    const float g = std::nearbyintf (float (_grid_size) * float (nrm));
    const int gp = (g > 0) ? ((g < float (_grid_size)) ? int (g) : _grid_size) : 0;
    return _grid_to_label [size_t (gp)];
}

double TplEnumEvol::do_conv_nat_to_nrm (double nat) const
{
    return _label_to_nrm [size_t (get_labels ().conv_nat_to_index (nat))];
}

} // namespace param
} // namespace pi
} // namespace vad
