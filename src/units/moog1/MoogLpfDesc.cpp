/*
 * Builds the moog1 unit's descriptor entirely at construction time. The base class first receives
 * the identity and the parameter count, then each add call registers one parameter under its Param
 * index. Where defaults are not enough, the reference that add returns is used to set the
 * category, the flags or the breakpoints of the value curve.
 */
#include "units/moog1/MoogLpfDesc.h"

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad::pi::moog1
{

MoogLpfDesc::MoogLpfDesc()
    : UnitDescScheme(Param_NBR_ELT, "moog1", "Moog filter\nMoog flt\nMoogF", {"eq:filter"}, 0, 2, 1)
{
    using vad::pi::param::MapLog;
    using vad::pi::param::MapPiecewiseLinLog;
    using vad::pi::param::Simple;
    using vad::pi::param::TplEnum;
    using vad::pi::param::TplMapped;

    // The names follow the row order of MoogLpfTables::_weight_table: the third one, BP4,
    // corresponds to the row 0, 0, 4, -8, 4. Reorder both together.
    add<TplEnum>(Param_MODE, "LP4\nLP2\nBP4\nBP2\nHP4\nHP2\nN4\nN2\nN2X\nPK", "Mode\nMo", "", 0, "%s");
    add<TplEnum>(Param_VARIANT, "Standard\nQuantize\nFlip", "Variant\nVar", "", 0, "%s");

    // The range spans a ratio of 1024, or ten octaves, so on the logarithmic map each octave takes
    // a tenth of the travel and the middle is 640 Hz.
    auto &freq = add<TplMapped<MapLog>>(Param_FREQ, 20.0, 20480.0, "Cutoff frequency\nCutoff freq\nCutoff\nFreq\nF",
                                        "Hz", 0, 0, "%7.1f");
    freq.set_categ(3);

    // Resonance: linear through 0.9 at 0.45 and 1.05 at 0.75, up to 1.5 at the top.
    auto &reso = add<TplMapped<MapPiecewiseLinLog>>(Param_RESO, 0.0, 1.5, "Resonance\nReso\nR", "%", 1, 0, "%5.1f");
    // The slope drops from 2 to 0.5 between 0.45 and 0.75, which gives finer control around 1.0,
    // reached at position 0.65.
    reso.use_mapper().set_first_value(0);
    reso.use_mapper().add_segment(0.45, 0.9, false);
    reso.use_mapper().add_segment(0.75, 1.05, false);
    // This end value repeats the maximum declared in add, so change both together.
    reso.use_mapper().add_segment(1.0, 1.5, false);

    auto &gcomp = add<Simple>(Param_GCOMP, "DC gain compensation\nGain compensation\nGain comp\nGComp\nGC", 0);
    gcomp.set_flags(0);

    add<TplEnum>(Param_SC_FM, "Off\nOn", "Side chain FM\nSideC FM\nScFM", "", 0, "%s");

    // Side-chain FM amplitude: linear to 1 at the middle, logarithmic to 10 at the top.
    auto &sc_amp = add<TplMapped<MapPiecewiseLinLog>>(
        Param_SC_FM_AMP, 0.0, 10.0, "Side chain FM amplitude\nSide chain FM amp\nSideC FM amp\nScFM amp\nScA", "dB", 4,
        0, "%+5.1f");
    sc_amp.use_mapper().set_first_value(0);
    // The segment from 0 has to be linear, as a logarithmic curve cannot start at zero.
    sc_amp.use_mapper().add_segment(0.5, 1.0, false);
    sc_amp.use_mapper().add_segment(1.0, 10.0, true);

    add<TplEnum>(Param_SELF_FM, "Off\nOn", "Self-FM\nSelFM\nSlFM", "", 0, "%s");

    // Self-FM amplitude: linear to 1 at the middle, logarithmic to 100 at the top.
    auto &self_amp = add<TplMapped<MapPiecewiseLinLog>>(
        Param_SELF_FM_AMP, 0.0, 100.0, "Self-FM amplitude\nSelf-FM amp\nSelFM amp\nSlFM amp\nSlA", "dB", 4, 0,
        "%+5.1f");
    self_amp.use_mapper().set_first_value(0);
    self_amp.use_mapper().add_segment(0.5, 1.0, false);
    // Position 0.75, halfway through this segment, gives the geometric mean of 1 and 100, which is
    // 10.
    self_amp.use_mapper().add_segment(1.0, 100.0, true);

    // Shares the cutoff's range and map, so equal positions give equal frequencies.
    auto &lpf = add<TplMapped<MapLog>>(Param_SELF_FM_LPF_FREQ, 20.0, 20480.0,
                                       "Self-FM low-pass filter frequency\nSelf-FM LPF frequency\nSelf-FM LPF freq\n"
                                       "SelFM LP freq\nSelFM freq\nSlFm freq\nSlF",
                                       "Hz", 0, 0, "%5.0f");
    lpf.set_categ(3);
}

} // namespace vad::pi::moog1
