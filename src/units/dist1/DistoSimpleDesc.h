// Descriptor of the simple distortion: identity and its three parameter descriptors.
#pragma once

#include "dsp/pi/ParamDescSet.h"
#include "dsp/piapi/PluginDescInterface.h"

#include <string>
#include <vector>

namespace vad
{
namespace pi
{
namespace dist1
{

class DistoSimpleDesc : public piapi::PluginDescInterface
{
public:
    // Parameter indices.
    enum Param
    {
        Param_GAIN = 0, // drive, 0.1 .. 1000 (-20 .. +60 dB)
        Param_HPF_FREQ, // input high-pass cutoff, 3 .. 3000 Hz
        Param_BIAS,     // envelope bias, -1 .. 1

        Param_NBR_ELT
    };

    DistoSimpleDesc ();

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

} // namespace dist1
} // namespace pi
} // namespace vad
