// Identity and parameter descriptors of the pedal-model wah ("wah2").
#pragma once

#include "units/scheme/UnitScheme.h"

namespace vad::pi::wah2
{

/// Parameter indices of the pedal-model wah.
enum Param
{
    Param_POSITION = 0, ///< pedal position 0..1
    Param_TYPE,         ///< pedal model 0..5

    Param_NBR_ELT
};

/// Labels of the type parameter, one per pedal model.
inline constexpr const char* type_labels = "GCB-95\nV-847\nOriginal\nMcCoy\nVocal\nExtreme";
/// Number of pedal models.
inline constexpr int nbr_types = 6;

/// Descriptor of the pedal-model wah: id "wah2", two parameters.
class Wah2Desc : public UnitDescScheme
{
public:
    Wah2Desc();
};

} // namespace vad::pi::wah2
