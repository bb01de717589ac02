// Identity and parameter descriptors of the diode clipper ("dclip").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::dclip
{

/// Parameter indices of the diode clipper.
enum Param
{
    Param_GAIN = 0, ///< distortion gain 0.1..1000, log map, shown in dB
    Param_LPF,      ///< circuit low-pass cutoff 20..20480 Hz
    Param_SHAPE,    ///< diode shape row 0..3
    Param_PRECLIP,  ///< preclip level 1..100, shown in dB

    Param_NBR_ELT
};

/// Labels of the shape parameter, one per diode row.
inline constexpr const char* shape_labels = "Sym-H\nAsym-H\nSym-S\nAsym-S";
/// Number of diode shapes.
inline constexpr int nbr_shapes = 4;

/// Descriptor of the diode clipper: id "dclip", four parameters.
class DiodeClipperDesc : public UnitDescScheme
{
public:
    DiodeClipperDesc();
};

} // namespace vad::pi::dclip
