// The host objects of library units: a pool id, -1 for units that are not in a pool.
#pragma once

#include "dsp/piapi/HostInterface.h"

namespace vad
{

class PluginPoolHostInterface : public piapi::HostInterface
{
public:
    // Stores the unit's pool id.
    void set_plugin_id (int id) { do_set_plugin_id (id); }
    // The unit's pool id.
    int get_plugin_id () const { return do_get_plugin_id (); }

protected:
    virtual void do_set_plugin_id (int id) = 0;
    virtual int do_get_plugin_id () const = 0;
};

class PluginPoolHostMini : public PluginPoolHostInterface
{
protected:
    void do_set_plugin_id (int id) override;
    int do_get_plugin_id () const override;

private:
    int _plugin_id = -1;
};

} // namespace vad
