// Descriptor of the vowel formant filter "colorme": identity and its 14 parameters.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad
{
namespace pi
{
namespace colorme
{

class ColorMeDesc : public UnitDescScheme
{
public:
    // Parameter indices; the vowels' type and set alternate from index 6 on.
    enum Param
    {
        Param_VOW_MORPH = 0,     // 0..1
        Param_FORMANT_RESO,      // peak gain 1..100
        Param_FORMANT_Q,         // quality factor 1..100
        Param_FORMANT_TRANSP,    // -12..12 semitones
        Param_NBR_FORMANTS,      // 2..3
        Param_NBR_VOWELS,        // 2..4
        Param_VOW_BASE,          // vowel k (0..3): type at Param_VOW_BASE + 2k, set at + 2k + 1
        Param_NBR_ELT = Param_VOW_BASE + 8
    };
    static constexpr int _nbr_vow_max = 4;     // vowels that morph can visit
    static constexpr int _nbr_vow_types = 10;  // "i" .. "o"
    static constexpr int _nbr_vow_sets = 3;    // "Call", "GD", "G&A"

    // Builds the 14 parameter descriptors.
    ColorMeDesc ();
};

} // namespace colorme
} // namespace pi
} // namespace vad
