#pragma once

namespace vad
{
namespace piapi
{

// Parameter category: every parameter of this system is global.
enum ParamCateg
{
    ParamCateg_GLOBAL = 0,  // the parameters of the whole unit
    ParamCateg_NOTE,        // per-note parameters, always empty
    ParamCateg_NBR_ELT      // number of categories
};

} // namespace piapi
} // namespace vad
