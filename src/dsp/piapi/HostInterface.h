#pragma once

namespace vad
{
namespace piapi
{

// The host object every unit constructor receives; units keep it and call nothing on it.
class HostInterface
{
public:
    virtual ~HostInterface () = default;
};

} // namespace piapi
} // namespace vad
