// The shared parameter descriptors of a unit descriptor, one list per category.
#pragma once

#include "dsp/piapi/ParamCateg.h"
#include "dsp/piapi/ParamDescInterface.h"

#include <array>
#include <memory>
#include <vector>

namespace vad
{
namespace pi
{

class ParamDescSet
{
public:
    // Shared ownership of one descriptor.
    using DescSPtr = std::shared_ptr<piapi::ParamDescInterface>;

    // nbr_glob empty global entries; the per-note list stays empty (nbr_note is not used).
    ParamDescSet (int nbr_glob, int nbr_note);

    // Stores the descriptor of global parameter index.
    void add_glob (int index, DescSPtr desc_sptr);
    // Number of entries of the category.
    int get_nbr_param (piapi::ParamCateg categ) const noexcept;
    // Descriptor of an entry (filled by add_glob; index not checked).
    const piapi::ParamDescInterface& use_param (piapi::ParamCateg categ, int index) const noexcept;

private:
    std::array<std::vector<DescSPtr>, piapi::ParamCateg_NBR_ELT> _desc_arr;
};

} // namespace pi
} // namespace vad
