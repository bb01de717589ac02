#pragma once

// Payload types that the chain's editor feeds hand over in command records.
#include "engine/chain/FFX_Element.h"
#include "engine/chain/KnobFeedPayloads.h"
