/*
 * Registers the ten controls of a stereo delay, giving each an index, a natural range, a value
 * mapping, a list of names and a display format. The constructor calls one helper per kind of
 * control, with an argument that picks left or right, or input or delayed level. Both sides
 * therefore share ranges and mappings, and differ only in index and names.
 */
#include "units/dly1/DelayDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::dly1
{

using param::HelperDispNum;

DelayDesc::DelayDesc()
    : UnitDescScheme(Param_NBR_ELT, "delay1", "Delay", { "delay" }, 2)
{
    init_level(false);
    init_level(true);
    init_time(0);
    init_fdbk(0);
    init_filter(0);
    init_time(1);
    init_fdbk(1);
    init_filter(1);
    add<param::TplEnum>(Param_LINK, "Off\nOn", "Link\nChn Link\nChannel Link", "", 0, "%s");
    add<param::TplMapped<param::MapS<false>>>(Param_PINGPONG, 0.0, 1.0, "PP\nPiPo\nPing-pong\nPing-pong feedback", "%",
                                              HelperDispNum::Preset_PERCENT, 0, "%5.1f");
}

void DelayDesc::init_level(bool input)
{
    // Levels are linear gains shown in dB: 1 reads as 0 dB and 10 as +20 dB. The range includes 0,
    // which a purely logarithmic mapping could not reach.
    if (input)
        add<param::TplMapped<param::MapPseudoLog>>(Param_DRY_LEVEL, 0.0, 10.0, "MixI\nMix In\nInput mix\nInput mix level",
                                                   "dB", HelperDispNum::Preset_DB, 0, "%+5.1f");
    else
        add<param::TplMapped<param::MapPseudoLog>>(Param_DLY_LEVEL, 0.0, 10.0, "MixD\nMix Dly\nDelay mix\nDelay mix level",
                                                   "dB", HelperDispNum::Preset_DB, 0, "%+5.1f");
}

void DelayDesc::init_time(int side)
{
    // The range spans a ratio of 256, so a logarithmic mapping gives each of its eight octaves
    // equal travel, with 0.25 s at the centre. The top equals DelayChn::max_time, so the two must
    // change together.
    add<param::TplMapped<param::MapLog>>(side == 0 ? Param_TIME_L : Param_TIME_R, 0.015625, 4.0,
                                         side == 0 ? "TL\nTime L\nTime Left" : "TR\nTime R\nTime Right", "ms",
                                         HelperDispNum::Preset_MILLIS, 0, "%6.1f");
}

void DelayDesc::init_fdbk(int side)
{
    auto& p = add<param::TplLin>(side == 0 ? Param_FDBK_L : Param_FDBK_R, 0.0, 1.0,
                                 side == 0 ? "FbkL\nFdbk L\nFeedback L\nFeedback Left"
                                           : "FbkR\nFdbk R\nFeedback R\nFeedback Right",
                                 "%", 0, "%5.1f");
    p.use_disp_num().set_preset(HelperDispNum::Preset_PERCENT);
}

void DelayDesc::init_filter(int side)
{
    auto& p = add<param::TplLin>(side == 0 ? Param_FILTER_L : Param_FILTER_R, -1.0, 1.0,
                                 side == 0 ? "FltL\nFilter L\nFilter Left" : "FltR\nFilter R\nFilter Right", "%", 0,
                                 "%+6.1f");
    p.use_disp_num().set_preset(HelperDispNum::Preset_PERCENT);
}

} // namespace vad::pi::dly1
