/*
 * Describes the twenty parameters of the plate reverb, giving each a range, labels, a display and
 * a curve between the 0..1 control position and the natural value. Everything happens once in the
 * constructor, and the processor later reads the natural values under the same indices. Paired
 * parameters are added in loops that count up from the first index, so those enum entries must
 * stay next to each other. Defaults are not set here: the processor keeps them in an array in the
 * same parameter order.
 */
#include "units/verb2/RorevizovDesc.h"

#include "dsp/pi/param/HelperDispNum.h"
#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplInt.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::verb2
{

namespace
{

// A 0..1 value shown in percent.
void rorevizov_add_percent(param::TplLin& p)
{
    // The stored value stays 0..1 and just the text is scaled, so a stereo depth of 0.25 reads
    // 25.0.
    p.use_disp_num().set_kind(param::HelperDispNum::DispKind_FLOAT);
    p.use_disp_num().set_scale(100);
}

} // namespace

RorevizovDesc::RorevizovDesc()
    : UnitDescScheme(Param_NBR_ELT, "rorevizov", "Rorevizov Reverb\nRorevizovVerb\nRorevizov\nPlat\nPV",
                     { "reverb", "spatial" }, 2)
{
    using namespace param;
    using PwMap = TplMapped<MapPiecewiseLinLog>;

    // Dry level: linear to -40 dB at 0.2, then exponential to 0 dB.
    auto& dry = add<PwMap>(Param_LVL_DRY, 0.0, 1.0, "Dry level\nDry lvl\nDry", "dB", HelperDispNum::Preset_DB, 0,
                           "%+5.1f");
    // The linear foot lets the level reach a true 0, which an exponential segment cannot start
    // from. Position 0.6 is halfway along the upper part and gives 0.1, or -20 dB.
    dry.use_mapper().set_first_value(0);
    dry.use_mapper().add_segment(0.2, 0.01, false);
    dry.use_mapper().add_segment(1.0, 1.0, true);
    // The two wet levels: linear to -20 dB at 0.2, then exponential to +20 dB.
    const char* lvl_names[2] = {
        "Early reflection level\nEarly ref level\nEarly ref lvl\nEarly lvl\nER lvl\nERl",
        "Diffuse field level\nDiffuse fld level\nDiffuse fld lvl\nDiffuse lvl\nDiffuse\nDif",
    };
    // k = 0 is the early level and k = 1 the diffuse level, which follows it in the enum.
    for (int k = 0; k < 2; ++k)
    {
        auto& lvl = add<PwMap>(Param_LVL_EARLY + k, 0.0, 10.0, lvl_names[k], "dB", HelperDispNum::Preset_DB, 0,
                               "%+5.1f");
        lvl.use_mapper().set_first_value(0);
        lvl.use_mapper().add_segment(0.2, 0.1, false);
        // Position 0.6 gives the geometric middle of 0.1 and 10, so unity gain sits there.
        lvl.use_mapper().add_segment(1.0, 10.0, true);
    }

    auto& pdl = add<PwMap>(Param_PREDELAY, 0.0, 0.5, "Predelay time\nPredelay T\nPredelay\nPredly\nPdl", "ms",
                           HelperDispNum::Preset_MILLIS, 0, "%5.1f");
    pdl.use_mapper().gen_log(8, 2.0);
    pdl.set_categ(1);
    // The range 0..50 has 51 values, the count that update_early_ref passes to clamp_index; change
    // the two together.
    add<TplInt>(Param_ER_NBR_TAPS, 0, 50, "Number of taps\nNbr taps\nER taps\nETp", "", 0, "%.0f");
    auto& dur = add<PwMap>(Param_ER_DURATION, 0.001, 0.5,
                           "Early reflection duration\nEarly ref duration\nEarly ref dur\nER dur\nEDu", "ms",
                           HelperDispNum::Preset_MILLIS, 0, "%5.1f");
    dur.use_mapper().gen_log(8, 2.0);
    dur.set_categ(1);
    auto& dcy = add<PwMap>(Param_ER_DECAY, 0.01, 1.0, "Early reflection decay\nEarly ref decay\nER decay\nER dcy\nEDc",
                           "dB", HelperDispNum::Preset_DB, 0, "%+5.1f");
    dcy.use_mapper().gen_log(8, 2.0);
    rorevizov_add_percent(add<TplLin>(Param_ER_STEREO, 0.0, 1.0,
                                      "Early reflection stereo depth\nEarly ref stereo\nER stereo\nER st\nESt", "%", 0,
                                      "%5.1f"));

    // Both cuts span ten octaves from 20 Hz, so a tenth of the log travel is one octave and the
    // middle is 640 Hz. Despite the labels, update_output_stage hands them, and the diffusion
    // below, to the output stage of the tank.
    auto& ilc = add<TplMapped<MapLog>>(Param_IN_LOW_CUT, 20.0, 20480.0,
                                       "Input low-cut frequency\nInput LC freq\nIn LC freq\nInLCFrq\nILF", "Hz",
                                       HelperDispNum::Preset_FL, 0, "%5.0f");
    ilc.set_categ(3);
    auto& ihc = add<TplMapped<MapLog>>(Param_IN_HIGH_CUT, 20.0, 20480.0,
                                       "Input high-cut frequency\nInput HC freq\nIn HC freq\nInHCFrq\nIHF", "Hz",
                                       HelperDispNum::Preset_FL, 0, "%5.0f");
    ihc.set_categ(3);
    rorevizov_add_percent(
        add<TplLin>(Param_IN_DIFFUSION, 0.0, 1.0, "Input diffusion\nInput diff\nIn diff\nIDf", "%", 0, "%5.1f"));

    // The map ignores the range passed to its config, so 0 and 1 must agree with the ends of its
    // own formula. The middle position gives 1.5 - 0.75 / 1 = 0.75.
    add<TplMapped<MapRorevizovDecay>>(Param_DECAY, 0.0, 1.0, "Decay coefficient\nDecay coef\nDecay\nDcy", "",
                                      HelperDispNum::Preset_PERCENT, 0, "%5.1f");
    // Room size: exponential from 1/256 to 1 at 0.75, then linear to 4.
    auto& room = add<PwMap>(Param_ROOM_SIZE, 1.0 / 256, 4.0, "Room size\nSize\nSz", "%",
                            HelperDispNum::Preset_PERCENT, 0, "%5.1f");
    // Eight octaves fill the first three quarters: position 0.375 gives 1/16. The linear rest
    // reaches 2.5 at 0.875.
    room.use_mapper().set_first_value(1.0 / 256);
    room.use_mapper().add_segment(0.75, 1.0, true);
    room.use_mapper().add_segment(1.0, 4.0, false);
    auto& pitch = add<PwMap>(Param_PITCH, -1200.0, 1200.0, "Pitch shift\nPitch\nPtS", "cents",
                             HelperDispNum::Preset_FL, 0, "%+5.0f");
    pitch.use_mapper().set_first_value(-1200);
    // The points mirror each other around position 0.5, which gives no shift. The middle half of
    // the travel covers just -50..50 cents for fine tuning, so 0.625 gives 25 cents, while the
    // outer parts grow steeper.
    const double pitch_pts[7][2] = { { 0.15, -250 }, { 0.2, -100 }, { 0.25, -50 }, { 0.75, 50 },
                                     { 0.8, 100 },   { 0.85, 250 }, { 1.0, 1200 } };
    // Linear segments are needed here, as a log segment cannot cross zero.
    for (const auto& pt : pitch_pts)
        pitch.use_mapper().add_segment(pt[0], pt[1], false);
    // The order follows PitchMode, and update_tank_shape takes a non-zero entry as multi.
    add<TplEnum>(Param_PITCH_MODE, "Single\nMulti", "Pitch shift mode\nPitch mode\nPitchM\nPSM", "", 0, "%s");

    const char* tank_names[2] = {
        "Tank low-cut frequency\nTank LC freq\nTnk LC freq\nTkLCFrq\nTLF",
        "Tank high-cut frequency\nTank HC freq\nTnk HC freq\nTkHCFrq\nTHF",
    };
    // Low cut first, then high cut, on the same curve.
    for (int k = 0; k < 2; ++k)
    {
        auto& f = add<PwMap>(Param_TANK_LOW_CUT + k, 2.5, 40960.0, tank_names[k], "Hz", HelperDispNum::Preset_FL, 0,
                             "%5.0f");
        // The middle section runs at one octave per tenth of the travel, so 0.5 gives 640 Hz. The
        // ends are squeezed: four octaves below 40 Hz and two above 10240 Hz share a tenth each.
        // The top can lie above half the sample rate, so update_tank_filter limits it to 0.4999 of
        // the rate.
        f.use_mapper().set_first_value(2.5);
        f.use_mapper().add_segment(0.1, 40.0, true);
        f.use_mapper().add_segment(0.9, 10240.0, true);
        f.use_mapper().add_segment(1.0, 40960.0, true);
        f.set_categ(3);
    }
    rorevizov_add_percent(
        add<TplLin>(Param_TANK_DIFFUSION, 0.0, 1.0, "Tank diffusion\nTank diff\nTk diff\nTDf", "%", 0, "%5.1f"));
    add<TplEnum>(Param_FREEZE, "Off\nOn", "Freeze\nFrz", "", 0, "%s");
    // The processor acts on the change from Off to On; leaving the switch on does not empty the
    // tank again.
    add<TplEnum>(Param_FLUSH, "Off\nOn", "Flush\nFlu", "", 0, "%s");
}

} // namespace vad::pi::verb2
