/*
 * Declares the parameters' ranges, names and display formats. ColorMe uses the natural values
 * directly in its formulas and table lookups, so ranges and label order here must match that code.
 */
#include "units/colorme/ColorMeDesc.h"

#include "dsp/pi/param/Maps.h"
#include "dsp/pi/param/TplEnum.h"
#include "dsp/pi/param/TplInt.h"
#include "dsp/pi/param/TplLin.h"
#include "dsp/pi/param/TplMapped.h"

namespace vad
{
namespace pi
{
namespace colorme
{

ColorMeDesc::ColorMeDesc ()
: UnitDescScheme (Param_NBR_ELT, "colorme", "Color Me\nColorMe\nColMe", { "eq:filter", "vocal" })
{
    using TplLog = param::TplMapped<param::MapLog>;

    // Morph: a TplLin over 0..1 in percent with flags 1.
    add<param::Simple> (Param_VOW_MORPH, "Vowel morphing\nMorphing\nMorph\nMor");
    // A linear amplitude factor shown in dB: 1 is 0 dB, 10 is 20 dB.
    add<TplLog> (Param_FORMANT_RESO, 1, 100, "Formant resonance\nFormant reso\nReso\nRes", "dB",
                 param::HelperDispNum::Preset_DB, 0, "%+5.1f");
    // The lower bound of 1 keeps ColorMe's 1 / selectivity finite.
    add<TplLog> (Param_FORMANT_Q, 1, 100, "Formant selectivity\nFormant Q\nQ", "", param::HelperDispNum::Preset_FL,
                 0, "%5.1f");
    add<param::TplLin> (Param_FORMANT_TRANSP, -12, 12, "Formant transpose\nFormant transp\nTranspose\nTransp\nTrn",
                        "semitones", 0, "%+5.1f")
        .use_disp_num ()
        .set_preset (param::HelperDispNum::Preset_FL);
    add<param::TplInt> (Param_NBR_FORMANTS, 2, 3, "Number of formants\nN formants\nFormants\nFrm", "", 0, "%.0f");
    add<param::TplInt> (Param_NBR_VOWELS, 2, 4, "Number of vowels\nN vowels\nVowels\nVow", "", 0, "%.0f");
    // Label positions are the indices into ColorMe's formant table, so reordering labels means
    // reordering its rows. For k = 3 the indices are 12 and 13, and the user sees vowel 4.
    for (int k = 0; k < _nbr_vow_max; ++k)
    {
        // Labels in UTF-8: i, é, è, a, u, eu, œ, ou, au, o.
        add<param::TplEnum> (Param_VOW_BASE + 2 * k, "i\n\xC3\xA9\n\xC3\xA8\na\nu\neu\n\xC5\x93\nou\nau\no",
                             "Vowel %d type\nV %d type\nV%dT", "", k + 1, "%s");
        add<param::TplEnum> (Param_VOW_BASE + 2 * k + 1, "Call\nGD\nG&A", "Vowel %d set\nV %d set\nV%dS", "", k + 1,
                             "%s");
    }
}

} // namespace colorme
} // namespace pi
} // namespace vad
