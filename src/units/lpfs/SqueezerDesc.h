// Descriptor of the driven low-pass filter: identity and its five parameter descriptors.
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::lpfs
{

class SqueezerDesc : public UnitDescScheme
{
public:
    /// Parameter indices.
    enum Param
    {
        Param_CUTOFF = 0, ///< 20 .. 20480 Hz
        Param_RESO,       ///< 0 .. 1
        Param_COLOUR,     ///< 0 .. 1, quantised share of the feedback
        Param_DRIVE,      ///< 0.125 .. 32, input gain
        Param_FOLDBACK,   ///< "Hard", "Soft", "None"

        Param_NBR_ELT
    };

    /// Foldback types, in label order.
    enum Fold
    {
        Fold_HARD = 0,
        Fold_SOFT,
        Fold_NONE,

        Fold_NBR_ELT
    };

    /// "lpfs", one input and one output.
    SqueezerDesc();
};

} // namespace vad::pi::lpfs
