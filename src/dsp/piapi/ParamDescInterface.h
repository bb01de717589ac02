// Descriptor of one parameter: names, unit, range and the conversions between normalised,
// natural and text values.
#pragma once

#include <string>

namespace vad
{
namespace piapi
{

class ParamDescInterface
{
public:
    // Results of get_range.
    enum Range
    {
        Range_CONTINUOUS = 0,
        Range_DISCRETE = 1
    };

    ParamDescInterface () = default;
    ParamDescInterface (const ParamDescInterface&) = default;
    ParamDescInterface (ParamDescInterface&&) = default;
    virtual ~ParamDescInterface () = default;
    virtual ParamDescInterface& operator= (const ParamDescInterface&) = default;
    virtual ParamDescInterface& operator= (ParamDescInterface&&) = default;

    // Name: all variants for len 0, else the best variant of at most len characters.
    std::string get_name (int len) const { return do_get_name (len); }
    // Unit text, chosen like the name.
    std::string get_unit (int len) const { return do_get_unit (len); }
    // Range_CONTINUOUS or Range_DISCRETE.
    int get_range () const { return do_get_range (); }
    // Category number (no behaviour attached).
    int get_categ () const { return do_get_categ (); }
    // Flags (read by nothing).
    int get_flags () const { return do_get_flags (); }
    // Lowest natural value.
    double get_nat_min () const { return do_get_nat_min (); }
    // Highest natural value.
    double get_nat_max () const { return do_get_nat_max (); }
    // Text of a natural value, at most len bytes (len outside 1..1023 means 1024).
    std::string conv_nat_to_str (double nat, int len) const { return do_conv_nat_to_str (nat, len); }
    // Reads a text into a natural value; false when the text is not understood.
    bool conv_str_to_nat (double& nat, const std::string& txt) const { return do_conv_str_to_nat (nat, txt); }
    // Normalised to natural value.
    double conv_nrm_to_nat (double nrm) const { return do_conv_nrm_to_nat (nrm); }
    // Natural to normalised value.
    double conv_nat_to_nrm (double nat) const { return do_conv_nat_to_nrm (nat); }

protected:
    virtual std::string do_get_name (int len) const = 0;
    virtual std::string do_get_unit (int len) const = 0;
    virtual int do_get_range () const = 0;
    virtual int do_get_categ () const = 0;
    virtual int do_get_flags () const = 0;
    virtual double do_get_nat_min () const = 0;
    virtual double do_get_nat_max () const = 0;
    virtual std::string do_conv_nat_to_str (double nat, int len) const = 0;
    virtual bool do_conv_str_to_nat (double& nat, const std::string& txt) const = 0;
    virtual double do_conv_nrm_to_nat (double nrm) const = 0;
    virtual double do_conv_nat_to_nrm (double nat) const = 0;
};

} // namespace piapi
} // namespace vad
