#include "engine/chain/Engine_FX_Chain.h"

// Stand-in until the front-panel elements are built.
void Engine_FX_Chain::OPENGL_Send_FFX_Data (bool, bool) {}
