// One-channel attack/release envelope follower: the state moves towards the input by the attack
// coefficient while the input is above it and by the release coefficient otherwise.
#pragma once

namespace vad::dsp::dyn
{

class EnvFollowerARHelper
{
public:
    float env_state = 0.0f; ///< the envelope
    float coef_atk = 1.0f;  ///< share of the distance taken per sample while rising, 0..1
    float coef_rls = 1.0f;  ///< share of the distance taken per sample while falling, 0..1

    /// Sets both coefficients (each 0..1; 1 follows at once).
    void set_coefs(float atk, float rls) noexcept
    {
        coef_atk = atk;
        coef_rls = rls;
    }

    /// One sample: d = x - s, s += d x (attack when d > 0, else release); returns the new state.
    float process_sample(float x) noexcept
    {
        const float d = x - env_state;
        env_state += d * (d > 0.0f ? coef_atk : coef_rls);
        return env_state;
    }

    /// n samples of src into dst (dst may equal src).
    void process_block(float* dst, const float* src, int n) noexcept
    {
        float s = env_state;
        const float a = coef_atk;
        const float r = coef_rls;
        for (int i = 0; i < n; ++i)
        {
            const float d = src[i] - s;
            s += d * (d > 0.0f ? a : r);
            dst[i] = s;
        }
        env_state = s;
    }

    /// The envelope back to 0; the coefficients stay.
    void clear_buffers() noexcept { env_state = 0.0f; }
};

} // namespace vad::dsp::dyn
