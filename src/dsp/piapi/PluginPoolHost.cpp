/*
 * Stores the pool id as given and hands it back.
 */
#include "dsp/piapi/PluginPoolHost.h"

namespace vad
{

void PluginPoolHostMini::do_set_plugin_id (int id)
{
    _plugin_id = id;
}

int PluginPoolHostMini::do_get_plugin_id () const
{
    return _plugin_id;
}

} // namespace vad
