#pragma once

#include <string>
#include <vector>

namespace vad
{
namespace piapi
{

// What a unit descriptor tells about its unit.
class PluginIdentity
{
public:
    std::string unique_id;              // lower-case letters and digits, e.g. "distapf"
    std::string name;                   // name variants, longest first, separated by line feeds
    std::vector<std::string> tag_list;  // e.g. "distortion", "dyn:compressor"
    int chn_mode = 0;                   // 2 for units building a stereo image, else 0; read by nothing
};

} // namespace piapi
} // namespace vad
