// Labels of an enumerated parameter: printing a label through a format and finding the
// label named in a text. Shared by TplEnum and TplEnumEvol.
#pragma once

#include <string>
#include <vector>

namespace vad
{
namespace pi
{
namespace param
{

class EnumLabels
{
public:
    // Labels separated by line feeds; format receives the label as its one string argument.
    EnumLabels (const char* labels, const char* format);

    // Number of labels.
    int get_nbr_labels () const noexcept { return int (_label_list.size ()); }
    // Label index of a natural value: rounded (ties to even), limited to the labels.
    int conv_nat_to_index (double nat) const noexcept;
    // The format applied to the label of nat, at most len bytes, cut at whole characters.
    std::string print (double nat, int len) const;
    // The first label occurring in txt (case-insensitive), else a decimal integer within the
    // labels. An integer outside the labels is stored into nat and gives false.
    bool parse (double& nat, const std::string& txt) const;

private:
    std::vector<std::string> _label_list;
    std::string _format;
};

} // namespace param
} // namespace pi
} // namespace vad
