// Descriptor of a library unit: identity, pins and parameter descriptors.
#pragma once

#include "dsp/piapi/ParamCateg.h"
#include "dsp/piapi/ParamDescInterface.h"
#include "dsp/piapi/PluginIdentity.h"

namespace vad
{
namespace piapi
{

class PluginDescInterface
{
public:
    PluginDescInterface () = default;
    PluginDescInterface (const PluginDescInterface&) = default;
    PluginDescInterface (PluginDescInterface&&) = default;
    virtual ~PluginDescInterface () = default;
    virtual PluginDescInterface& operator= (const PluginDescInterface&) = default;
    virtual PluginDescInterface& operator= (PluginDescInterface&&) = default;

    // A copy of the unit's identity.
    PluginIdentity get_info () const { return do_get_info (); }
    // Numbers of input pins, output pins and a third count that is always 0.
    void get_nbr_io (int& nbr_i, int& nbr_o, int& nbr_s) const { do_get_nbr_io (nbr_i, nbr_o, nbr_s); }
    // Number of parameter descriptors of the category.
    int get_nbr_param (ParamCateg categ) const { return do_get_nbr_param (categ); }
    // Parameter descriptor; index below get_nbr_param (not checked).
    const ParamDescInterface& get_param_info (ParamCateg categ, int index) const { return do_get_param_info (categ, index); }

protected:
    virtual PluginIdentity do_get_info () const = 0;
    virtual void do_get_nbr_io (int& nbr_i, int& nbr_o, int& nbr_s) const = 0;
    virtual int do_get_nbr_param (ParamCateg categ) const = 0;
    virtual const ParamDescInterface& do_get_param_info (ParamCateg categ, int index) const = 0;
};

} // namespace piapi
} // namespace vad
