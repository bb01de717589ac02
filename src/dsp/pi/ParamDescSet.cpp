/*
 * Fills and reads per-category lists of shared descriptors; the constructor fixes the length of
 * the global list, and add_glob must fill an entry before use_param dereferences it.
 */
#include "dsp/pi/ParamDescSet.h"

namespace vad
{
namespace pi
{

ParamDescSet::ParamDescSet (int nbr_glob, int /*nbr_note*/)
{
    // A negative count gives an empty list instead of wrapping to a huge size_t.
    _desc_arr [piapi::ParamCateg_GLOBAL].resize (size_t (nbr_glob > 0 ? nbr_glob : 0));
}

void ParamDescSet::add_glob (int index, DescSPtr desc_sptr)
{
    _desc_arr [piapi::ParamCateg_GLOBAL] [size_t (index)] = std::move (desc_sptr);
}

int ParamDescSet::get_nbr_param (piapi::ParamCateg categ) const noexcept
{
    return int (_desc_arr [categ].size ());
}

const piapi::ParamDescInterface& ParamDescSet::use_param (piapi::ParamCateg categ, int index) const noexcept
{
    return *_desc_arr [categ] [size_t (index)];
}

} // namespace pi
} // namespace vad
