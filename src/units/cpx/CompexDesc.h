// Descriptor of the compressor/expander: identity and its seven parameter descriptors.
#pragma once

#include "dsp/pi/ParamDescSet.h"
#include "dsp/piapi/PluginDescInterface.h"

#include <string>
#include <vector>

namespace vad
{
namespace pi
{
namespace cpx
{

class CompexDesc : public piapi::PluginDescInterface
{
public:
    // Parameter indices (what wrappers address and label codes name).
    enum Param
    {
        Param_RATIO_HI = 0, // slope above the threshold, 1/16 .. 4
        Param_RATIO_LO,     // slope below the threshold, 1/16 .. 4
        Param_THRESHOLD,    // log2 units, -14 .. 2
        Param_ATTACK,       // seconds, 0.0001 .. 0.1
        Param_RELEASE,      // seconds, 0.001 .. 1
        Param_MAKEUP,       // log2 units, -8 .. 8
        Param_KNEE,         // knee width in log2 units, 0 .. 4

        Param_NBR_ELT
    };

    CompexDesc ();

    // The shared parameter descriptors (the unit's state set points into them).
    const ParamDescSet& use_desc_set () const noexcept { return desc_set; }

protected:
    piapi::PluginIdentity do_get_info () const override;
    void do_get_nbr_io (int& nbr_i, int& nbr_o, int& nbr_s) const override;
    int do_get_nbr_param (piapi::ParamCateg categ) const override;
    const piapi::ParamDescInterface& do_get_param_info (piapi::ParamCateg categ, int index) const override;

private:
    ParamDescSet desc_set;
    std::string unique_id;
    std::string name;
    std::vector<std::string> tag_list;
    int channel_mode = 0;
};

} // namespace cpx
} // namespace pi
} // namespace vad
