/*
 * Checks that a slot built without an element has six parameters.
 */
#include "engine/slot/Engine_FX.h"
#include <gtest/gtest.h>
TEST (Smoke, Builds) { Engine_FX fx (nullptr, 44100.0, 0, false, nullptr); EXPECT_EQ (fx.param_count, 6); }
