// The attack/release follower against its recurrence.

#include "dsp/dyn/EnvFollowerARHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace env_follower_test
{

// Hand-computed steps pin the recurrence state += coef * (input - state), with the attack
// coefficient when rising and the release one when falling.
TEST(EnvFollowerARHelper, RisesByAttackAndFallsByRelease)
{
    vad::dsp::dyn::EnvFollowerARHelper env;
    EXPECT_EQ(env.env_state, 0.0f);
    EXPECT_EQ(env.coef_atk, 1.0f);
    EXPECT_EQ(env.coef_rls, 1.0f);
    env.set_coefs(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(env.process_sample(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(env.process_sample(1.0f), 0.75f);
    // The fall from 0.75 uses the release coefficient: 0.75 + 0.25 * (0 - 0.75) = 0.5625.
    EXPECT_FLOAT_EQ(env.process_sample(0.0f), 0.5625f);
    // A step up settles geometrically: after k samples 1 - (1 - a)^k.
    env.clear_buffers();
    env.set_coefs(0.1f, 0.01f);
    std::vector<float> x(100, 1.0f), y(100);
    env.process_block(y.data(), x.data(), 100);
    // 0.9^100 is about 0.000027, so the last sample should be near 0.99997.
    EXPECT_NEAR(y[99], 1.0 - std::pow(0.9, 100), 1e-5);
    // The block form equals the per-sample form, in place too.
    vad::dsp::dyn::EnvFollowerARHelper a, b;
    a.set_coefs(0.3f, 0.02f);
    b.set_coefs(0.3f, 0.02f);
    std::vector<float> s(64);
    for (int i = 0; i < 64; ++i)
        s[size_t(i)] = std::fabs(std::sin(0.3f * float(i)));
    std::vector<float> ref(64);
    // The reference has to be computed first, since the block call below overwrites s with its own
    // output.
    for (int i = 0; i < 64; ++i)
        ref[size_t(i)] = a.process_sample(s[size_t(i)]);
    b.process_block(s.data(), s.data(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(s[size_t(i)], ref[size_t(i)]);
}

TEST(EnvFollowerARHelper, ClearKeepsCoefficients)
{
    vad::dsp::dyn::EnvFollowerARHelper env;
    env.set_coefs(0.2f, 0.3f);
    // Moves the state away from zero so that the clear has something to reset.
    env.process_sample(5.0f);
    env.clear_buffers();
    EXPECT_EQ(env.env_state, 0.0f);
    EXPECT_EQ(env.coef_atk, 0.2f);
    EXPECT_EQ(env.coef_rls, 0.3f);
}

} // namespace env_follower_test
