#include "resources/FactoryPresetBundle.h"

// Stand-in until the factory preset texts are generated: the bundle is empty.
const char* const PRESET_BUNDLE_STRINGS[] = { nullptr };
const int PRESET_BUNDLE_COUNT = 0;
