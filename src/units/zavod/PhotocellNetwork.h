// One channel of the photocell phaser's signal path: a lamp with a 12 ms lag drives a photocell
// whose resistance (about 500 kOhm dark, 2.7 kOhm lit) tunes four phase-shift stages of four
// first-order sections each, retuned every 4 samples, with a saturator at the input and after
// every stage and a feedback path from the last stage. Single precision throughout.
#pragma once

namespace vad::pi::zavod
{

/// Constants that depend on the rate only, shared by both channels.
struct PhotocellRate
{
    float ts = 1.0f / 44100.0f; ///< sample period
    float c_lamp = 0.0f;        ///< lamp coefficient Ts / (0.012 + Ts)
    float k = 0.0f;             ///< 2 fs
    float kc = 0.0f;            ///< C1 K
    float kb = 0.0f;            ///< -beta K

    void set_sample_freq(float fs) noexcept;
};

/// y = b0 t + b1 x1 - a1 y1.
struct PhotocellSection
{
    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;

    float process(float t) noexcept
    {
        const float y = b0 * t + b1 * x1 - a1 * y1;
        x1 = t;
        y1 = y;
        return y;
    }
};

/// One phase-shift stage around capacitance c.
struct PhotocellStage
{
    PhotocellSection s0, s1, s2, s3;
    float c = 1e-8f;
    float alpha = 0.0f, n3 = 0.0f, p = 0.0f, q = 0.0f, m = 0.0f;
    float k_prev = 0.0f; ///< output of s1 at the previous sample
};

class PhotocellNetwork
{
public:
    /// Stage capacitances 15 nF, 220 nF, 470 pF and 4.7 nF.
    PhotocellNetwork() noexcept;

    /// Photocell coefficients and the stages' fixed constants for the rate.
    void reset(const PhotocellRate& rate) noexcept;
    /// Empties the lamp, photocell, feedback and section states.
    void clear() noexcept;
    /// One sample: input x, lamp drive 0..1, feedback gain, index j within the sub-block.
    float process_sample(float x, float drive, float fdbk, int j, const PhotocellRate& rate) noexcept;

    /// The saturating curve, bounded to [-0.88235295, 0.99264717].
    static float saturate(float w) noexcept;
    /// Resistance of the photocell at state s.
    static float resistance(float s) noexcept;
    /// Time constant of the photocell at state s.
    static float time_constant(float s) noexcept;

    float get_lamp() const noexcept { return lamp; }
    float get_photocell() const noexcept { return cell; }
    float get_tau() const noexcept { return tau; }
    /// Coefficients of section `sec` (0..3) of stage `st`, for tests.
    const PhotocellSection& use_section(int st, int sec) const noexcept;

private:
    void retune(float r, const PhotocellRate& rate) noexcept;

    float tau = 0.045f, pa = 0.0f, pb = 1.0f;
    float cell = 0.0f;
    float fb = 0.0f;
    float lamp = 0.0f;
    PhotocellStage stage_arr[4];
};

} // namespace vad::pi::zavod
