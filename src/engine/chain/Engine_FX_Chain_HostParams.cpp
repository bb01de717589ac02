#include "engine/chain/Engine_FX_Chain.h"

// Stand-ins until the host parameters are built.
void Engine_FX_Chain::HOST_PARAM_create_vector() {}
void Engine_FX_Chain::HOST_PARAM_link_to_master_list() {}
KALB_HOST_PARAM* Engine_FX_Chain::HOST_PARAM_get_HOST_PARAM_from_MASTER_SG (SG*, int) { return nullptr; }
void Engine_FX_Chain::HOST_PARAM_update_from_host (bool, bool, bool) {}
float Engine_FX_Chain::get_HOST_PARAM_shape_morph (int) { return 0.5f; }
void Engine_FX_Chain::HOST_PARAM_init_all_values_before_preset_Load() {}
void Engine_FX_Chain::HOST_PARAM_update_all_values_after_preset_Load() {}
